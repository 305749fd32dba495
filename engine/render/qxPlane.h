// qxPlane: a plane as normal and distance; a point p is on its inner side when normal . p - d > 0.
#pragma once
#include "base/qxVector3.h"

class qxPlane
{
  public:
    qxPlane() = default;
    qxPlane(const qxVector3& point, const qxVector3& normal_) : normal(normal_), d(point.Dot(normal_)) {}

    qxVector3 normal;
    float d = 0.0f;
};
