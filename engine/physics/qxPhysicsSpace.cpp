// qxPhysicsSpace: creation of the child quad-tree space and its membership edits.
#include "physics/qxPhysicsSpace.h"

#include "base/qxLog.h"
#include "physics/private/qxOdeConvert.h"
#include "physics/qxPhysicsPass.h"

#include <system_error>
#include <utility>

namespace
{
struct SpaceShape
{
    qxBox bounds;
    int32_t depth;
};

SpaceShape CheckedShape(const qxBox& bounds, int32_t depth)
{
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
    const dVector3 centre = {bounds.centre.x, bounds.centre.y, bounds.centre.z, 0.0};
    const dVector3 extents = {bounds.halfExtents.x, bounds.halfExtents.y, bounds.halfExtents.z, 0.0};
    return dQuadTreeSpaceCreate(nullptr, centre, extents, depth);
}
} // namespace

qxPreparedSpace::qxPreparedSpace(const qxBox& bounds, int32_t depth)
{
    const SpaceShape shape = CheckedShape(bounds, depth);
    m_bounds = shape.bounds;
    m_depth = shape.depth;
    // Why the worker needs no lock and no ODE thread data (ODE 0.16): dQuadTreeSpaceCreate without a parent
    // space allocates the space and its blocks (dAlloc, which only reads the allocator hooks) and fills them
    // in; it adds the space to nothing and reads no ODE global or per-thread data. Nothing else can reach
    // the space before Take joins the worker, and thread start and join order the memory both ways.
    try
    {
        m_worker = std::thread([this] { m_space = CreateQuadTree(m_bounds, m_depth); });
    }
    catch (const std::system_error&)
    {
        // No thread to be had: the space is made here.
        m_space = CreateQuadTree(m_bounds, m_depth);
    }
}

qxPreparedSpace::~qxPreparedSpace()
{
    if (dSpaceID space = Take(); space != nullptr)
    {
        dSpaceDestroy(space);
    }
}

qxSpaceId qxPreparedSpace::Take()
{
    if (m_worker.joinable())
    {
        m_worker.join();
    }
    return std::exchange(m_space, nullptr);
}

qxPhysicsSpace::qxPhysicsSpace(const qxBox& bounds, int32_t depth)
{
    const SpaceShape shape = CheckedShape(bounds, depth);
    dSpaceID space = CreateQuadTree(shape.bounds, shape.depth);
    // A child space destroys its members by default; they belong to other objects.
    dSpaceSetCleanup(space, 0);
    SetGeom(reinterpret_cast<dGeomID>(space));
    SetFlag(kIsSpace, true);
}

qxPhysicsSpace::qxPhysicsSpace(qxPreparedSpace& prepared)
{
    dSpaceID space = prepared.Take();
    // Taken before: made here after all.
    if (space == nullptr)
    {
        space = CreateQuadTree(prepared.GetBounds(), prepared.GetDepth());
    }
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
