// qxPhysicsObject: placement, filtering, bounds and world membership of one ODE geometry, the transform
// wrapping used for offsets, and the pair filter.
#include "physics/qxPhysicsObject.h"

#include "base/qxLog.h"
#include "physics/private/qxOdeConvert.h"
#include "physics/qxPhysicsPass.h"
#include "physics/qxPhysicsWorld.h"
#include "physics/qxRigidBody.h"

// Geometry transforms are deprecated in ODE 0.16 but still the only way to keep GetPosition reporting the
// body's position for an offset geometry (native offsets would report the offset geometry's own).
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

qxPhysicsObject::qxPhysicsObject() = default;

qxPhysicsObject::~qxPhysicsObject()
{
    // A subclass may already have released the geometry in its own destructor; the second call
    // then finds m_geom null and stops there.
    ReleaseGeom();
}

void qxPhysicsObject::ReleaseGeom()
{
    // Edits handed to the pass capture this object, so they are dealt with before anything is torn
    // down.
    qxPhysicsPass::Forget(this);
    if (m_attachedBody != nullptr)
    {
        m_attachedBody->ForgetGeom(*this);
        m_attachedBody = nullptr;
    }
    if (m_geom == nullptr)
    {
        return;
    }
    dGeomID geom = m_geom;
    // Cleared early so that a repeated call stops at the null test above; the rest works on the
    // local handle.
    m_geom = nullptr;
    // The geometry may outlive this object until the current collision pass ends: make the pass treat it
    // as gone instead of reaching this object through it.
    dGeomSetData(geom, nullptr);
    // The inner geometry still carries the pointer SetGeom stored before the wrap, so both levels
    // have to be cleared.
    if (IsWrapped())
    {
        dGeomSetData(dGeomTransformGetGeom(geom), nullptr);
    }
    // Keeps the geometry out of further collision tests while its destruction is pending.
    dGeomDisable(geom);
    if (m_world != nullptr)
    {
        m_world->ForgetObject(*this);
        if (IsInWorld())
        {
            // Removal is queued ahead of destruction, so the space lets go of the handle while it
            // is still valid.
            m_world->QueueRemove(geom);
        }
        m_world->QueueDestroy(geom);
        return;
    }
    // Without a world the destruction goes straight to the pass. It is filed under no object and
    // captures only the handle, since this object may be gone when it runs.
    qxPhysicsPass::Edit(nullptr, [geom] { dGeomDestroy(geom); });
}

qxMessageReceiver* qxPhysicsObject::GetOwner(int32_t) const
{
    return m_owner;
}

void qxPhysicsObject::SetGeom(dGeomID geom)
{
    m_geom = geom;
    // The back pointer leads from an ODE geometry to its object; ReleaseGeom clears it again.
    dGeomSetData(m_geom, this);
}

dGeomID qxPhysicsObject::GetShapeGeom() const
{
    return IsWrapped() ? dGeomTransformGetGeom(m_geom) : m_geom;
}

bool qxPhysicsObject::IsPlaceable() const
{
    // The null test must come first, because the ODE queries after it need a real geometry.
    return m_geom != nullptr && !dGeomIsSpace(m_geom) && dGeomGetClass(m_geom) != dPlaneClass;
}

void qxPhysicsObject::SetPosition(const qxVector3& position)
{
    if (!IsPlaceable())
    {
        return;
    }
    if (!IsFinite(position))
    {
        LogWarning("qxPhysicsObject: ignoring a position that is not finite");
        return;
    }
    // ODE moves the body along when the geometry is attached to one. m_geom is read when the edit
    // runs, so after a wrap the transform is the one placed.
    qxPhysicsPass::Edit(this, [this, position] { dGeomSetPosition(m_geom, position.x, position.y, position.z); });
}

void qxPhysicsObject::SetOrientation(const qxQuaternion& orientation)
{
    if (!IsPlaceable())
    {
        return;
    }
    if (!IsUsableQuaternion(orientation))
    {
        LogWarning("qxPhysicsObject: ignoring a zero or non-finite orientation");
        return;
    }
    qxPhysicsPass::Edit(this, [this, orientation] {
        dQuaternion q;
        ToOdeQuaternion(orientation, q);
        dGeomSetQuaternion(m_geom, q);
    });
}

qxVector3 qxPhysicsObject::GetPosition() const
{
    return IsPlaceable() ? ToVector3(dGeomGetPosition(m_geom)) : qxVector3();
}

qxQuaternion qxPhysicsObject::GetOrientation() const
{
    if (!IsPlaceable())
    {
        return {};
    }
    dQuaternion q;
    dGeomGetQuaternion(m_geom, q);
    return FromOdeQuaternion(q);
}

void qxPhysicsObject::SetBody(qxRigidBody* body)
{
    if (!IsPlaceable())
    {
        return;
    }
    // Only a different body is told to forget this geometry; asking for the same body again must
    // keep the existing link.
    if (m_attachedBody != nullptr && m_attachedBody != body)
    {
        m_attachedBody->ForgetGeom(*this);
    }
    m_attachedBody = body;
    // The ODE handle, not the object: the body may be destroyed before a deferred attach runs, and its own
    // destruction is queued after this.
    dBodyID id = body != nullptr ? body->GetOdeBody() : nullptr;
    // m_attachedBody has already changed, but ODE learns of it in this edit. During a pass
    // GetBody, which asks ODE, therefore still reports the former body.
    qxPhysicsPass::Edit(this, [this, id] { dGeomSetBody(m_geom, id); });
}

void qxPhysicsObject::AddToWorld(qxPhysicsWorld& world)
{
    if (m_geom == nullptr)
    {
        return;
    }
    // Moving between worlds: the old world must drop its references before m_world is overwritten.
    // The removal is skipped if RemoveFromWorld already asked for it.
    if (m_world != nullptr && m_world != &world)
    {
        if (IsInWorld())
        {
            m_world->QueueRemove(m_geom);
        }
        m_world->ForgetObject(*this);
    }
    m_flags |= kInWorld;
    m_world = &world;
    world.TrackObject(*this);
    world.QueueAdd(m_geom);
}

void qxPhysicsObject::RemoveFromWorld(qxPhysicsWorld& world)
{
    if (m_geom == nullptr)
    {
        return;
    }
    // Only the flag goes; m_world stays, so that ReleaseGeom still sends the geometry to that
    // world for destruction but queues no second removal. The world passed in must be the one the
    // object was added to.
    m_flags &= ~kInWorld;
    world.QueueRemove(m_geom);
}

void qxPhysicsObject::OnWorldDestroyed()
{
    // With m_world null, a later ReleaseGeom takes the path without a world instead of calling
    // into a destroyed one.
    m_world = nullptr;
    m_flags &= ~kInWorld;
}

void qxPhysicsObject::CollideWithWorld()
{
    if (m_world != nullptr)
    {
        m_world->CollideObject(*this);
    }
}

bool qxPhysicsObject::CollideWith(qxPhysicsObject& other)
{
    // The pair test is static and takes the world as a pointer, which is null here for an object
    // that was never added to one.
    return qxPhysicsWorld::CollidePair(m_world, *this, other);
}

void qxPhysicsObject::SetRotationMatrix(const qxMatrix& matrix)
{
    if (!IsPlaceable())
    {
        return;
    }
    if (!IsUsableRotation(matrix))
    {
        LogWarning("qxPhysicsObject: ignoring a rotation that is not finite");
        return;
    }
    qxPhysicsPass::Edit(this, [this, matrix] {
        dMatrix3 r;
        ToOdeRotation(matrix, r);
        dGeomSetRotation(m_geom, r);
    });
}

void qxPhysicsObject::SetTransform(const qxMatrix& matrix)
{
    if (!IsPlaceable())
    {
        return;
    }
    // The whole matrix is checked before either half is applied, so a bad translation cannot leave
    // just the rotation changed.
    if (!IsUsableTransform(matrix))
    {
        LogWarning("qxPhysicsObject: ignoring a transform that is not finite");
        return;
    }
    SetRotationMatrix(matrix);
    // SetPosition is virtual, so a subclass's own placement rule applies here as well.
    SetPosition(qxVector3(matrix.m[3][0], matrix.m[3][1], matrix.m[3][2]));
}

qxMatrix qxPhysicsObject::GetRotationMatrix() const
{
    if (!IsPlaceable())
    {
        dMatrix3 identity;
        dRSetIdentity(identity);
        return FromOdeRotation(identity);
    }
    return FromOdeRotation(dGeomGetRotation(m_geom));
}

qxMatrix qxPhysicsObject::GetTransform() const
{
    return WithTranslation(GetRotationMatrix(), GetPosition());
}

qxRigidBody* qxPhysicsObject::GetBody() const
{
    if (!IsPlaceable())
    {
        return nullptr;
    }
    dBodyID body = dGeomGetBody(m_geom);
    // The cast relies on the body's data pointer holding its qxRigidBody. Null means the geometry
    // is static.
    return body != nullptr ? static_cast<qxRigidBody*>(dBodyGetData(body)) : nullptr;
}

bool qxPhysicsObject::HasEnabledBody() const
{
    const qxRigidBody* body = GetBody();
    return body != nullptr && body->IsEnabled();
}

void qxPhysicsObject::Enable()
{
    if (m_geom != nullptr)
    {
        // Acts at once, even during a pass, unlike the setters that go through
        // qxPhysicsPass::Edit.
        dGeomEnable(m_geom);
    }
}

void qxPhysicsObject::Disable()
{
    if (m_geom != nullptr)
    {
        dGeomDisable(m_geom);
    }
}

bool qxPhysicsObject::IsEnabled() const
{
    return m_geom != nullptr && dGeomIsEnabled(m_geom) != 0;
}

void qxPhysicsObject::SetCategoryBits(uint32_t bits)
{
    if (m_geom != nullptr)
    {
        qxPhysicsPass::Edit(this, [this, bits] { dGeomSetCategoryBits(m_geom, bits); });
    }
}

uint32_t qxPhysicsObject::GetCategoryBits() const
{
    return m_geom != nullptr ? static_cast<uint32_t>(dGeomGetCategoryBits(m_geom)) : 0;
}

void qxPhysicsObject::SetCollideBits(uint32_t bits)
{
    if (m_geom != nullptr)
    {
        qxPhysicsPass::Edit(this, [this, bits] { dGeomSetCollideBits(m_geom, bits); });
    }
}

uint32_t qxPhysicsObject::GetCollideBits() const
{
    return m_geom != nullptr ? static_cast<uint32_t>(dGeomGetCollideBits(m_geom)) : 0;
}

qxBox qxPhysicsObject::GetBounds() const
{
    if (m_geom == nullptr)
    {
        return {};
    }
    // ODE's order is min x, max x, min y, max y, min z, max z.
    dReal aabb[6];
    dGeomGetAABB(m_geom, aabb);
    const qxVector3 min(static_cast<float>(aabb[0]), static_cast<float>(aabb[2]), static_cast<float>(aabb[4]));
    const qxVector3 max(static_cast<float>(aabb[1]), static_cast<float>(aabb[3]), static_cast<float>(aabb[5]));
    // Stored as centre and half size: an x range from 2 to 6 gives centre 4 and half size 2.
    return {(min + max) * 0.5f, (max - min) * 0.5f};
}

void qxPhysicsObject::SetOffsetPosition(const qxVector3& offset)
{
    if (!IsPlaceable())
    {
        LogWarning("qxPhysicsObject: a plane or a space cannot be offset");
        return;
    }
    if (!IsFinite(offset))
    {
        LogWarning("qxPhysicsObject: ignoring an offset that is not finite");
        return;
    }
    qxPhysicsPass::Edit(this, [this, offset] {
        // Wrapping comes first, so that GetShapeGeom returns the inner geometry, whose position is
        // relative to the transform. Unwrapped, the next line would move the geometry itself.
        // Later calls find it wrapped and only replace the offset.
        WrapInTransform();
        dGeomSetPosition(GetShapeGeom(), offset.x, offset.y, offset.z);
    });
}

void qxPhysicsObject::SetRadius(float radius)
{
    if (m_geom == nullptr)
    {
        return;
    }
    if (!std::isfinite(radius) || radius < 0.0f)
    {
        LogWarning("qxPhysicsObject: ignoring radius %f", radius);
        return;
    }
    qxPhysicsPass::Edit(this, [this, radius] {
        // Size belongs to the shape, not to the transform around it, so the class is tested on the
        // inner geometry.
        dGeomID shape = GetShapeGeom();
        switch (dGeomGetClass(shape))
        {
        case dSphereClass:
            dGeomSphereSetRadius(shape, radius);
            break;
        case dRayClass:
            dGeomRaySetLength(shape, radius);
            break;
        default:
            break;
        }
    });
}

float qxPhysicsObject::GetRadius() const
{
    if (m_geom == nullptr)
    {
        return 0.0f;
    }
    dGeomID shape = GetShapeGeom();
    switch (dGeomGetClass(shape))
    {
    case dSphereClass:
        return static_cast<float>(dGeomSphereGetRadius(shape));
    case dRayClass:
        return static_cast<float>(dGeomRayGetLength(shape));
    default:
        return 0.0f;
    }
}

// Puts a transform in the geometry's place: body, filter words, enabled state and space move from
// the inner geometry to the transform, which becomes m_geom. It runs inside an edit, because it
// changes a space that a running pass may be walking.
void qxPhysicsObject::WrapInTransform()
{
    if (IsWrapped())
    {
        return;
    }
    dGeomID inner = m_geom;
    dBodyID body = dGeomGetBody(inner);
    const unsigned long category = dGeomGetCategoryBits(inner);
    const unsigned long collide = dGeomGetCollideBits(inner);
    const bool enabled = dGeomIsEnabled(inner) != 0;

    // ODE refuses to wrap a geometry that is on a body or in a space.
    dGeomSetBody(inner, nullptr);
    // The inner geometry is made neutral, all bits set and enabled, because the transform takes
    // over the filtering.
    dGeomSetCategoryBits(inner, ~0ul);
    dGeomSetCollideBits(inner, ~0ul);
    dGeomEnable(inner);
    dSpaceID space = dGeomGetSpace(inner);
    if (space != nullptr)
    {
        dSpaceRemove(space, inner);
    }

    dGeomID transform = dCreateGeomTransform(nullptr);
    dGeomTransformSetGeom(transform, inner);
    // Destroying the transform now destroys the inner geometry too, which is why ReleaseGeom hands
    // over a single handle.
    dGeomTransformSetCleanup(transform, 1);
    // Contacts name the transform, not the inner geometry, as their geometry.
    dGeomTransformSetInfo(transform, 1);
    // Handle and flag change together: GetShapeGeom trusts the flag and would otherwise unwrap
    // something that is not a transform.
    m_geom = transform;
    m_flags |= kWrapped;

    dGeomSetBody(transform, body);
    dGeomSetCategoryBits(transform, category);
    dGeomSetCollideBits(transform, collide);
    if (enabled)
    {
        dGeomEnable(transform);
    }
    else
    {
        dGeomDisable(transform);
    }
    if (space != nullptr)
    {
        dSpaceAdd(space, transform);
    }
    // As contacts name the transform, it needs the back pointer as well.
    dGeomSetData(transform, this);
    if (m_world != nullptr)
    {
        // An operation still queued under the inner handle must name the transform, or the inner
        // geometry would be the one put into the space.
        m_world->ReplacePendingGeom(inner, transform);
    }
}

// The outcome does not depend on the order of a and b. Two one-way geometries that are not probes
// are never tested; a probe meets another probe or anything not one-way even without bodies; other
// pairs need an enabled body on at least one side.
bool ShouldCollide(const qxPhysicsObject& a, const qxPhysicsObject& b)
{
    // A space is let through because the filter is meant for the geometries inside it.
    if (a.IsSpace() || b.IsSpace())
    {
        return true;
    }
    if (a.IsProbe() && b.IsProbe())
    {
        return true;
    }
    if (a.IsProbe() && !b.IsOneWay())
    {
        return true;
    }
    // A probe b against an a that is not one-way passes here, mirroring the test above. Past that,
    // a is one-way, and a one-way b is refused unless one of them is a probe.
    if (b.IsProbe() || a.IsOneWay())
    {
        if (!a.IsOneWay())
        {
            return true;
        }
        if (b.IsOneWay() && !a.IsProbe() && !b.IsProbe())
        {
            return false;
        }
    }
    // Two static geometries, or ones whose bodies are both disabled, end here with false. A probe
    // against a one-way geometry that is no probe is also decided by this line.
    return a.HasEnabledBody() || b.HasEnabledBody();
}
