// The rest frame and pivot that animation poses bones about.
#include "render/qxBone.h"
#include "render/qxSpatial.h"

qxMatrix3 qxBone::GetRestFrame() const
{
    qxVector3 direction = tail - head;
    direction.Normalize();
    return BuildRotationFromForwardWorldUp(direction);
}

qxVector3 qxBone::GetPivot() const
{
    const qxVector3& h = box.halfExtents;
    if (h.x == 0.0f && h.y == 0.0f && h.z == 0.0f)
        return (head + tail) * 0.5f;
    return box.centre.Rotate(GetRestFrame());
}
