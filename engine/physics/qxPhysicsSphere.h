// qxPhysicsSphere: a sphere geometry; its radius is qxPhysicsObject::SetRadius / GetRadius.
#pragma once

#include "physics/qxPhysicsObject.h"

class qxPhysicsSphere : public qxPhysicsObject
{
  public:
    // A negative or non-finite radius would abort ODE: it becomes 0 with a log line.
    explicit qxPhysicsSphere(float radius);
};
