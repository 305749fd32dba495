// qxPhysicsSphere: creation of the ODE sphere.
#include "qxPhysicsSphere.h"

#include "qxPhysicsLog.h"

#include <cmath>

qxPhysicsSphere::qxPhysicsSphere(float radius)
{
    if (!std::isfinite(radius) || radius < 0.0f)
    {
        PhysicsLogWarning("qxPhysicsSphere: invalid radius %f, using 0", radius);
        radius = 0.0f;
    }
    SetGeom(dCreateSphere(nullptr, radius));
}
