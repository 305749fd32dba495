// qxPhysicsSpace: creation of the child quad-tree space and its membership edits.
#include "qxPhysicsSpace.h"

#include "private/qxOdeConvert.h"
#include "qxLog.h"
#include "qxPhysicsPass.h"

qxPhysicsSpace::qxPhysicsSpace(const qxBox& bounds, int32_t depth)
{
    qxBox box = bounds;
    if (!IsFinite(box.centre) || !IsFinite(box.halfExtents))
    {
        LogWarning("qxPhysicsSpace: bounds are not finite, using a unit box");
        box = {qxVector3(), qxVector3(1.0f, 1.0f, 1.0f)};
    }
    if (depth < 1 || depth > kMaxDepth)
    {
        LogWarning("qxPhysicsSpace: depth %d out of range, using %d", depth, Clamp(depth, 1, kMaxDepth));
        depth = Clamp(depth, 1, kMaxDepth);
    }
    const dVector3 centre = {box.centre.x, box.centre.y, box.centre.z, 0.0};
    const dVector3 extents = {box.halfExtents.x, box.halfExtents.y, box.halfExtents.z, 0.0};
    dSpaceID space = dQuadTreeSpaceCreate(nullptr, centre, extents, depth);
    // A child space destroys its members by default; they belong to other objects.
    dSpaceSetCleanup(space, 0);
    SetGeom(reinterpret_cast<dGeomID>(space));
    SetFlag(kIsSpace, true);
}

void qxPhysicsSpace::AddMember(qxPhysicsObject& member)
{
    if (member.GetGeom() == nullptr || &member == this)
    {
        return;
    }
    qxPhysicsPass::Edit(this, &member, [this, &member] {
        // ODE aborts on a geometry that is already in a space.
        if (dGeomGetSpace(member.GetGeom()) == nullptr)
        {
            dSpaceAdd(GetSpace(), member.GetGeom());
        }
    });
}

void qxPhysicsSpace::RemoveMember(qxPhysicsObject& member)
{
    if (member.GetGeom() == nullptr)
    {
        return;
    }
    qxPhysicsPass::Edit(this, &member, [this, &member] {
        if (dGeomGetSpace(member.GetGeom()) == GetSpace())
        {
            dSpaceRemove(GetSpace(), member.GetGeom());
        }
    });
}

void qxPhysicsSpace::Clean()
{
    qxPhysicsPass::Edit(this, [this] { dSpaceClean(GetSpace()); });
}
