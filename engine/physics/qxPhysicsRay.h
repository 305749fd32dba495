// qxPhysicsRay: a ray geometry for line probes (wheels, sight lines, projectiles). Its length is
// qxPhysicsObject::SetRadius.
#pragma once

#include "physics/qxPhysicsObject.h"

class qxPhysicsRay : public qxPhysicsObject
{
  public:
    explicit qxPhysicsRay(float length);

    // A zero or non-finite direction would abort ODE: it is refused with a log line.
    void Set(const qxVector3& origin, const qxVector3& direction);
    void SetParams(bool backfaceCull, bool firstContact);
};
