// qxPhysicsSphere: creation of the ODE sphere.
#include "physics/qxPhysicsSphere.h"

#include "base/qxLog.h"

#include <ode/ode.h>

#include <cmath>

// Creates the ODE sphere in no space and hands it to the base class, after replacing an unusable
// radius.
qxPhysicsSphere::qxPhysicsSphere(float radius)
{
    if (!std::isfinite(radius) || radius < 0.0f)
    {
        LogWarning("qxPhysicsSphere: invalid radius %f, using 0", radius);
        radius = 0.0f;
    }
    SetGeom(dCreateSphere(nullptr, radius));
}
