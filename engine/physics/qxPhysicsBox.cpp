// qxPhysicsBox: creation and resizing of the ODE box.
#include "physics/qxPhysicsBox.h"

#include "base/qxLog.h"
#include "physics/private/qxOdeConvert.h"
#include "physics/qxPhysicsPass.h"

namespace
{
float ValidExtent(float value)
{
    return std::isfinite(value) && value >= 0.0f ? value : 0.0f;
}

qxVector3 ValidExtents(const qxVector3& halfExtents)
{
    const qxVector3 valid(ValidExtent(halfExtents.x), ValidExtent(halfExtents.y), ValidExtent(halfExtents.z));
    // A changed component betrays a rejected one. NaN differs even from its replacement 0, so it
    // is caught too: (1, -2, NaN) becomes (1, 0, 0) with a single log line.
    if (valid.x != halfExtents.x || valid.y != halfExtents.y || valid.z != halfExtents.z)
    {
        LogWarning("qxPhysicsBox: invalid half extents (%f, %f, %f)", halfExtents.x, halfExtents.y, halfExtents.z);
    }
    return valid;
}
} // namespace

qxPhysicsBox::qxPhysicsBox(const qxVector3& halfExtents)
{
    const qxVector3 valid = ValidExtents(halfExtents);
    // Made outside any space, as SetGeom requires; a half extent of 0.5 gives a side of 1.
    SetGeom(dCreateBox(nullptr, 2.0f * valid.x, 2.0f * valid.y, 2.0f * valid.z));
}

void qxPhysicsBox::SetHalfExtents(const qxVector3& halfExtents)
{
    const qxVector3 valid = ValidExtents(halfExtents);
    // The checked copy is captured by value because the edit may run after the caller's vector is
    // gone. The shape is looked up when the edit runs, so a wrap made meanwhile is respected.
    qxPhysicsPass::Edit(
        this, [this, valid] { dGeomBoxSetLengths(GetShapeGeom(), 2.0f * valid.x, 2.0f * valid.y, 2.0f * valid.z); });
}

qxVector3 qxPhysicsBox::GetHalfExtents() const
{
    dVector3 lengths;
    dGeomBoxGetLengths(GetShapeGeom(), lengths);
    return ToVector3(lengths) * 0.5f;
}
