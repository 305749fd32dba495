// qxPhysicsPlane: creation of the ODE plane.
#include "physics/qxPhysicsPlane.h"

#include "base/qxLog.h"
#include "physics/private/qxOdeConvert.h"

// Checks the plane's coefficients and creates it in no space; one bad value replaces all four, so
// a good normal with an infinite d still gives y = 0.
qxPhysicsPlane::qxPhysicsPlane(float a, float b, float c, float d)
{
    qxVector3 normal(a, b, c);
    if (!IsFinite(normal) || normal.LengthSq() <= 0.0f || !std::isfinite(d))
    {
        LogWarning("qxPhysicsPlane: invalid plane (%f, %f, %f, %f), using y = 0", a, b, c, d);
        normal = qxVector3(0.0f, 1.0f, 0.0f);
        d = 0.0f;
    }
    SetGeom(dCreatePlane(nullptr, normal.x, normal.y, normal.z, d));
}
