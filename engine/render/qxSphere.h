// qxSphere: centre and radius; points and spheres on the surface count as touching.
#pragma once
#include "base/qxVector3.h"

class qxSphere
{
  public:
    bool ContainsPoint(const qxVector3& point) const { return radius * radius >= (centre - point).LengthSq(); }
    bool IntersectsSphere(const qxSphere& other) const
    {
        const float reach = radius + other.radius;
        return reach * reach >= (centre - other.centre).LengthSq();
    }

    qxVector3 centre;
    float radius = 0.0f;
};
