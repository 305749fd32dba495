// qxPhysicsSpace: creation of the child quad-tree space and its membership edits.
#include "physics/qxPhysicsSpace.h"

#include "base/qxLog.h"
#include "physics/private/qxOdeConvert.h"
#include "physics/qxPhysicsPass.h"

namespace
{
struct SpaceShape
{
    qxBox bounds;
    int32_t depth;
};

SpaceShape CheckedShape(const qxBox& bounds, int32_t depth)
{
    // Bounds and depth are checked apart, so bad bounds keep a good depth: depth 12 becomes 8 and
    // depth 0 becomes 1.
    SpaceShape shape{bounds, depth};
    if (!IsFinite(shape.bounds.centre) || !IsFinite(shape.bounds.halfExtents))
    {
        LogWarning("qxPhysicsSpace: bounds are not finite, using a unit box");
        shape.bounds = {qxVector3(), qxVector3(1.0f, 1.0f, 1.0f)};
    }
    if (depth < 1 || depth > qxPhysicsSpace::kMaxDepth)
    {
        shape.depth = Clamp(depth, 1, qxPhysicsSpace::kMaxDepth);
        LogWarning("qxPhysicsSpace: depth %d out of range, using %d", depth, shape.depth);
    }
    return shape;
}

dSpaceID CreateQuadTree(const qxBox& bounds, int32_t depth)
{
    // ODE's vectors have four elements; the last is padding.
    const dVector3 centre = {bounds.centre.x, bounds.centre.y, bounds.centre.z, 0.0};
    const dVector3 extents = {bounds.halfExtents.x, bounds.halfExtents.y, bounds.halfExtents.z, 0.0};
    return dQuadTreeSpaceCreate(nullptr, centre, extents, depth);
}
} // namespace

qxPhysicsSpace::qxPhysicsSpace(const qxBox& bounds, int32_t depth)
{
    const SpaceShape shape = CheckedShape(bounds, depth);
    dSpaceID space = CreateQuadTree(shape.bounds, shape.depth);
    // A child space destroys its members by default; they belong to other objects.
    dSpaceSetCleanup(space, 0);
    // An ODE space is itself a geometry, so the base class can hold it by the same handle.
    SetGeom(reinterpret_cast<dGeomID>(space));
    SetFlag(kIsSpace, true);
}

void qxPhysicsSpace::AddMember(qxPhysicsObject& member)
{
    // A space cannot be its own member.
    if (member.GetGeom() == nullptr || &member == this)
    {
        return;
    }
    // The edit holds references to both objects, so both are named as owners: destroying either
    // one drops it.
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
        // Membership is tested when the edit runs, since edits queued earlier may have changed it.
        // A geometry that sits in another space is left there.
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
