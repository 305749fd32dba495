// qxPhysicsPlane: the infinite plane a x + b y + c z = d. Planes cannot be placed or put on a body.
#pragma once

#include "physics/qxPhysicsObject.h"

class qxPhysicsPlane : public qxPhysicsObject
{
  public:
    // A zero or non-finite normal would abort ODE: it is replaced by (0, 1, 0) with a log line.
    qxPhysicsPlane(float a, float b, float c, float d);
};
