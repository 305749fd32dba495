// qxPhysicsRay: creation, aiming and collider options of the ODE ray.
#include "physics/qxPhysicsRay.h"

#include "base/qxLog.h"
#include "physics/private/qxOdeConvert.h"
#include "physics/qxPhysicsPass.h"

// Creates an ODE ray in no space and aims it; Set filters its input and sends the ODE call through
// the pass queue, while SetParams writes the collider options at once.
qxPhysicsRay::qxPhysicsRay(float length)
{
    if (!std::isfinite(length) || length < 0.0f)
    {
        LogWarning("qxPhysicsRay: invalid length %f, using 0", length);
        length = 0.0f;
    }
    SetGeom(dCreateRay(nullptr, length));
}

void qxPhysicsRay::Set(const qxVector3& origin, const qxVector3& direction)
{
    if (!IsFinite(origin) || !IsFinite(direction) || direction.LengthSq() <= 0.0f)
    {
        ++m_refused;
        // Refusals 1 to 16 are logged, then number 1000, 2000 and so on.
        if (m_refused <= kLoggedRefusals || m_refused % kLogEvery == 0)
            LogWarning("qxPhysicsRay: refusing ray from (%f, %f, %f) along (%f, %f, %f) (%d refused so far)", origin.x,
                       origin.y, origin.z, direction.x, direction.y, direction.z, m_refused);
        return;
    }
    // The vectors are captured by value because the edit may run after the caller's are gone.
    qxPhysicsPass::Edit(this, [this, origin, direction] {
        dGeomRaySet(GetShapeGeom(), origin.x, origin.y, origin.z, direction.x, direction.y, direction.z);
    });
}

void qxPhysicsRay::SetParams(bool backfaceCull, bool firstContact)
{
    dGeomRaySetBackfaceCull(GetShapeGeom(), backfaceCull ? 1 : 0);
    dGeomRaySetFirstContact(GetShapeGeom(), firstContact ? 1 : 0);
}
