// qxPhysicsWorld: the collision pass with its messages and contact joints, the step with its guard and
// sleep, and the space edits deferred while a pass runs.
#include "physics/qxPhysicsWorld.h"

#include "base/qxLog.h"
#include "physics/private/qxContactSurfaceMix.h"
#include "physics/private/qxOdeConvert.h"
#include "physics/qxContactJoint.h"
#include "physics/qxHingeJoint.h"
#include "physics/qxPhysicsMessages.h"
#include "physics/qxPhysicsObject.h"
#include "physics/qxPhysicsPass.h"
#include "physics/qxPhysicsSpace.h"
#include "physics/qxRigidBody.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
// The library's feedback record, in the room a joint keeps for it.
dJointFeedback* FeedbackIn(unsigned char (&room)[qxJoint::kFeedbackBytes])
{
    // The room is raw bytes inside the joint, so its size must follow the library's record: an ODE
    // built with another dReal precision stops the build here instead of writing past the room.
    static_assert(sizeof(dJointFeedback) == qxJoint::kFeedbackBytes && alignof(dJointFeedback) <= alignof(double));
    return std::launder(reinterpret_cast<dJointFeedback*>(room));
}

// Shared by every world for the whole process, so a pair test without a world never meets a missing buffer.
dContact* ContactBuffer()
{
    static dContact buffer[qxPhysicsWorld::kContactBufferSize] = {};
    return buffer;
}

bool IsUsableContact(const dContactGeom& geom)
{
    // This is the squared length, so the 1e-12 limit below refuses normals shorter than 1e-6,
    // which give the solver no usable direction.
    const dReal length =
        geom.normal[0] * geom.normal[0] + geom.normal[1] * geom.normal[1] + geom.normal[2] * geom.normal[2];
    for (int i = 0; i < 3; ++i)
    {
        if (!std::isfinite(geom.pos[i]) || !std::isfinite(geom.normal[i]))
        {
            return false;
        }
    }
    return std::isfinite(geom.depth) && length > 1e-12;
}

bool IsUsableSurface(const dContact& contact)
{
    const dSurfaceParameters& s = contact.surface;
    // An infinite mu is legal in ODE and means friction without a limit, so mu is tested for NaN
    // only while the other values must be finite.
    return !std::isnan(s.mu) && std::isfinite(s.slip1) && std::isfinite(s.slip2) && std::isfinite(s.soft_erp) &&
           std::isfinite(s.soft_cfm) && std::isfinite(s.bounce) && std::isfinite(s.bounce_vel) &&
           std::isfinite(contact.fdir1[0]) && std::isfinite(contact.fdir1[1]) && std::isfinite(contact.fdir1[2]);
}

void WriteGeom(dContactGeom& geom, const qxVector3& position, const qxVector3& normal, float depth)
{
    geom.pos[0] = position.x;
    geom.pos[1] = position.y;
    geom.pos[2] = position.z;
    geom.normal[0] = normal.x;
    geom.normal[1] = normal.y;
    geom.normal[2] = normal.z;
    geom.depth = depth;
}

// Describes the pair as self's owner sees it. The fields not set here keep their defaults, which
// stand as the answer when no handler changes them.
qxContactPayload MakeContactPayload(qxPhysicsObject& self, qxPhysicsObject& other)
{
    qxContactPayload payload;
    payload.self = &self;
    payload.other = &other;
    payload.selfBody = self.GetBody();
    payload.otherBody = other.GetBody();
    payload.selfOwner = self.GetOwner(0);
    payload.otherOwner = other.GetOwner(0);
    return payload;
}

void Wake(qxRigidBody* body)
{
    // A null body is the static side of a contact and has nothing to wake.
    if (body != nullptr)
    {
        body->Enable();
    }
}
} // namespace

bool IsBadPhysicsValue(double value)
{
    // The finite test is needed on its own because NaN > 1e6 is false. The limit itself passes:
    // 1e6 is good, 1000001 is bad.
    return !std::isfinite(value) || std::fabs(value) > 1e6;
}

void MixContactSurface(dContact& contact, const qxContactSurface& a, const qxContactSurface& b)
{
    // ODE reads the optional surface fields only when their mode bit is set, so the mode starts at
    // 0 and each value that is used sets its own bit.
    dSurfaceParameters& surface = contact.surface;
    surface.mode = 0;
    // Friction is a product: 0.5 and 2 give 1, and a zero on either side makes the contact
    // frictionless.
    surface.mu = static_cast<dReal>(a.mu) * b.mu;
    const qxVector3 zero;
    const qxContactSurface* direction = nullptr;
    // When both surfaces give a direction, a's is used. A NaN component also differs from zero, so
    // a bad direction is carried on and IsUsableSurface later drops the contact.
    if (a.frictionDirection.x != zero.x || a.frictionDirection.y != zero.y || a.frictionDirection.z != zero.z)
    {
        direction = &a;
    }
    else if (b.frictionDirection.x != zero.x || b.frictionDirection.y != zero.y || b.frictionDirection.z != zero.z)
    {
        direction = &b;
    }
    if (direction != nullptr)
    {
        surface.mode |= dContactFDir1;
        contact.fdir1[0] = direction->frictionDirection.x;
        contact.fdir1[1] = direction->frictionDirection.y;
        contact.fdir1[2] = direction->frictionDirection.z;
    }
    const auto mix = [&surface](float sum, int mode, dReal& field) {
        // Zero, negative and NaN sums set neither the bit nor the field. An infinite sum gets
        // through and is refused by IsUsableSurface.
        if (sum > 0.0f)
        {
            surface.mode |= mode;
            field = sum;
        }
    };
    mix(a.slip1 + b.slip1, dContactSlip1, surface.slip1);
    mix(a.slip2 + b.slip2, dContactSlip2, surface.slip2);
    mix(a.softErp + b.softErp, dContactSoftERP, surface.soft_erp);
    mix(a.softCfm + b.softCfm, dContactSoftCFM, surface.soft_cfm);
    const float bounce = a.bounce + b.bounce;
    // Bounce adds up but the bounce velocities multiply: with bounces 0.2 and 0.3 and velocities 2
    // and 0.5, the contact gets bounce 0.5 and velocity 1.
    if (bounce > 0.0f)
    {
        surface.mode |= dContactBounce;
        surface.bounce = bounce;
        surface.bounce_vel = static_cast<dReal>(a.bounceVelocity) * b.bounceVelocity;
    }
}

qxPhysicsWorld::qxPhysicsWorld()
{
    m_world = dWorldCreate();
    m_group = dJointGroupCreate(0);
    dWorldSetCFM(m_world, 1e-8);
    dWorldSetERP(m_world, 0.1);
    // With one block made here, the clamp in GetContactJoint has a valid range even before the
    // first contact.
    m_jointBlocks.push_back(std::make_unique<qxContactJoint[]>(kJointBlockSize));
}

qxPhysicsWorld::~qxPhysicsWorld()
{
    // Destroys that were queued on this world are carried out while its space still exists.
    FlushPending();
    for (qxPhysicsObject* object : m_objects)
    {
        // Only direct members of the world's space are taken out; a geometry inside a child space
        // stays in that one.
        if (m_space != nullptr && object->GetGeom() != nullptr && dGeomGetSpace(object->GetGeom()) == m_space)
        {
            dSpaceRemove(m_space, object->GetGeom());
        }
        object->OnWorldDestroyed();
    }
    for (BodyRecord& record : m_bodies)
    {
        if (dBodyID body = record.body->GetOdeBody(); body != nullptr)
        {
            // Each detach takes the geometry off the body's list, so asking for the first one
            // again walks the list until it is empty.
            while (dGeomID geom = dBodyGetFirstGeom(body))
            {
                dGeomSetBody(geom, nullptr);
            }
        }
        record.body->OnWorldDestroyed();
    }
    for (qxHingeJoint* hinge : m_hinges)
    {
        hinge->OnWorldDestroyed();
    }
    // The group destroys the joints of an unfinished step; the records must not destroy them again.
    for (int32_t i = 0; i < m_usedJoints; ++i)
    {
        Joint(i).m_joint = nullptr;
    }
    dJointGroupDestroy(m_group);
    if (m_space != nullptr)
    {
        // Geometries still in the space belong to objects that destroy them themselves.
        dSpaceSetCleanup(m_space, 0);
        dSpaceDestroy(m_space);
    }
    dWorldDestroy(m_world);
}

void qxPhysicsWorld::CreateSpace(const qxBox& bounds, int32_t depth)
{
    if (m_space != nullptr)
    {
        LogWarning("qxPhysicsWorld: the space exists already");
        return;
    }
    // Bad input is refused here, not repaired as in the qxPhysicsSpace constructor: the world
    // stays without a space, and Collide then does nothing.
    if (!IsFinite(bounds.centre) || !IsFinite(bounds.halfExtents) || depth < 1 || depth > qxPhysicsSpace::kMaxDepth)
    {
        LogPrint("qxPhysicsWorld: refusing space bounds or depth %d", depth);
        return;
    }
    const dVector3 centre = {bounds.centre.x, bounds.centre.y, bounds.centre.z, 0.0};
    const dVector3 extents = {bounds.halfExtents.x, bounds.halfExtents.y, bounds.halfExtents.z, 0.0};
    m_space = dQuadTreeSpaceCreate(nullptr, centre, extents, depth);
    dSpaceSetCleanup(m_space, 0);
    dGeomSetData(reinterpret_cast<dGeomID>(m_space), this);
    // Geometries added before the space existed have been waiting in m_pending and enter it now.
    // During a pass this does nothing, and EndPass applies them.
    FlushPending();
}

void qxPhysicsWorld::SetGravity(const qxVector3& gravity)
{
    if (!IsFinite(gravity))
    {
        LogWarning("qxPhysicsWorld: ignoring gravity that is not finite");
        return;
    }
    dWorldSetGravity(m_world, gravity.x, gravity.y, gravity.z);
}

qxVector3 qxPhysicsWorld::GetGravity() const
{
    dVector3 gravity;
    dWorldGetGravity(m_world, gravity);
    return ToVector3(gravity);
}

void qxPhysicsWorld::BeginPass()
{
    // Two counters are kept: m_lockCount defers edits of this world's own space through m_pending,
    // while the process-wide depth defers changes to geometries through qxPhysicsPass. A handler
    // that calls CollidePair on this world raises both to 2.
    ++m_lockCount;
    qxPhysicsPass::Enter();
}

void qxPhysicsWorld::EndPass()
{
    // Both counters must drop before the flushes, which do nothing while theirs is above zero.
    // When a nested pass takes m_lockCount from 2 to 1, FlushPending returns at once and the edits
    // wait for the outer EndPass.
    --m_lockCount;
    const bool outermost = qxPhysicsPass::Leave();
    FlushPending();
    if (outermost)
    {
        qxPhysicsPass::RunQueued();
    }
}

void qxPhysicsWorld::Collide()
{
    if (m_space == nullptr)
    {
        return;
    }
    // The counters start again with each full pass; a later CollidePair adds to them. A child
    // space counts as one geometry in the number below.
    m_statistics = Statistics{};
    m_statistics.geometries = dSpaceGetNumGeoms(m_space);
    BeginPass();
    dSpaceCollide(m_space, this, &CollideNearPair);
    EndPass();
}

void qxPhysicsWorld::CollideObject(qxPhysicsObject& object)
{
    if (m_space == nullptr || object.GetGeom() == nullptr)
    {
        return;
    }
    // Only the counters are put back afterwards, so that a single probe does not disturb the
    // figures of the full pass. Contact joints made by the probe stay for the next Step.
    const Statistics kept = m_statistics;
    BeginPass();
    dSpaceCollide2(object.GetGeom(), reinterpret_cast<dGeomID>(m_space), this, &CollideNearPair);
    EndPass();
    m_statistics = kept;
}

bool qxPhysicsWorld::CollidePair(qxPhysicsWorld* world, qxPhysicsObject& a, qxPhysicsObject& b)
{
    // Both sides are asked, since CanCollideWith is virtual and either class may refuse.
    if (&a == &b || !a.CanCollideWith(b) || !b.CanCollideWith(a))
    {
        return false;
    }
    if (world == nullptr)
    {
        // Without a world there is no near-pair callback to go through a space's members, so a
        // pair with a space counts as not touching.
        if (dGeomIsSpace(a.GetGeom()) || dGeomIsSpace(b.GetGeom()))
        {
            return false;
        }
        // Only touching is tested here: no qxCollision or qxContact is sent and no joint is made.
        // The stride is sizeof(dContact) because each geom lies inside a whole dContact.
        return dCollide(a.GetGeom(), b.GetGeom(), kContactBufferSize, &ContactBuffer()[0].geom, sizeof(dContact)) > 0;
    }
    // This has to come before BeginPass, as FlushPending does nothing once the lock count is
    // raised.
    world->FlushPending();
    // The pair may involve a space, which ODE locks while colliding it: handlers' edits must wait.
    world->BeginPass();
    const bool touching = world->CollidePairNow(a, b);
    world->EndPass();
    return touching;
}

void qxPhysicsWorld::CollideNearPair(void* data, dGeomID geomA, dGeomID geomB)
{
    auto* world = static_cast<qxPhysicsWorld*>(data);
    ++world->m_statistics.pairsOffered;
    auto* a = static_cast<qxPhysicsObject*>(dGeomGetData(geomA));
    auto* b = static_cast<qxPhysicsObject*>(dGeomGetData(geomB));
    // Objects destroyed during this pass leave their geometries behind without data until the pass ends.
    if (a == nullptr || b == nullptr || a == b || !ShouldCollide(*a, *b))
    {
        return;
    }
    // The payload starts with collide at 1, so a pair goes on unless a handler clears it. The
    // second owner is asked only when the first has not refused.
    qxCollisionCullPayload cullA{a, b, 1};
    SendPhysicsMessage(a->GetOwner(0), qxCollisionCull, cullA);
    // The test goes through the ODE handles because a and b may have been deleted by the handler:
    // the handles last until the pass ends, the objects may not.
    if (cullA.collide == 0 || dGeomGetData(geomA) != a || dGeomGetData(geomB) != b)
    {
        return;
    }
    qxCollisionCullPayload cullB{b, a, 1};
    SendPhysicsMessage(b->GetOwner(0), qxCollisionCull, cullB);
    if (cullB.collide == 0 || dGeomGetData(geomA) != a || dGeomGetData(geomB) != b)
    {
        return;
    }
    world->CollidePairNow(*a, *b);
}

bool qxPhysicsWorld::AskCollision(qxPhysicsObject& self, qxPhysicsObject& other)
{
    // A one-way geometry does not make its partner hear of the collision, unless the partner is a probe.
    if (other.IsOneWay() && !self.IsProbe())
    {
        return true;
    }
    qxMessageReceiver* owner = self.GetOwner(0);
    if (owner == nullptr)
    {
        return true;
    }
    // Asked first: the handler may delete its owner, which the caller then sees through the geometry.
    const bool wantsForces = ReceiverHandles(owner, qxPhysicsForce);
    qxCollisionPayload payload{&self, &other, 1};
    SendPhysicsMessage(owner, qxCollision, payload);
    if (payload.keep == 0)
    {
        return false;
    }
    if (wantsForces)
    {
        // Collected for the current pair only; AddContactJoint copies the list into each joint it
        // makes, and Step sends the forces from there.
        m_forceReceivers.push_back(owner);
    }
    return true;
}

bool qxPhysicsWorld::IsLiveBody(const qxRigidBody* body) const
{
    // Null stands for the static side and counts as live. A stale pointer can be asked about too,
    // since FindBody looks up its address and reads nothing through it.
    return body == nullptr || FindBody(*body) != nullptr;
}

bool qxPhysicsWorld::CollidePairNow(qxPhysicsObject& a, qxPhysicsObject& b)
{
    ++m_statistics.pairsCollided;
    dGeomID geomA = a.GetGeom();
    dGeomID geomB = b.GetGeom();
    if (dGeomIsSpace(geomA) || dGeomIsSpace(geomB))
    {
        dSpaceCollide2(geomA, geomB, this, &CollideNearPair);
        // The result is false even when members touched: their pairs come back one by one through
        // CollideNearPair, each with its own messages and joints.
        return false;
    }
    // For a pair that came through CollideNearPair, the cull handlers have run since it was first
    // filtered and may have changed the answer.
    if (!a.CanCollideWith(b) || !b.CanCollideWith(a))
    {
        return false;
    }
    // The pair's contacts are kept on the stack: a handler may test another pair, which would overwrite
    // the shared buffer while these are still being offered.
    dContactGeom contacts[kMaxPairContacts];
    // At most kMaxPairContacts are returned, however many points touch. The stride is that of a
    // plain dContactGeom, unlike in CollidePair.
    const int count = dCollide(geomA, geomB, kMaxPairContacts, contacts, sizeof(dContactGeom));
    if (count <= 0)
    {
        return false;
    }
    ++m_statistics.pairsTouching;
    m_forceReceivers.clear();
    // A handler may destroy either object; its geometry then stays until the pass ends, without data.
    const auto alive = [&] { return dGeomGetData(geomA) == &a && dGeomGetData(geomB) == &b; };
    // The order matters: alive() follows each question, so b is neither asked nor read after a's
    // handler has destroyed one of the two.
    if (!AskCollision(a, b) || !alive() || !AskCollision(b, a) || !alive())
    {
        return false;
    }
    // With no owner on either side nobody can change a contact, so the message loop is skipped.
    if (a.GetOwner(0) == nullptr && b.GetOwner(0) == nullptr)
    {
        AddQuietContacts(a, b, contacts, count);
        return true;
    }
    // A snapshot of the removal counter lets the loop below skip the body lookups as long as no
    // body has been removed since.
    const uint32_t removalsBefore = m_bodyRemovals;
    for (int i = 0; i < count; ++i)
    {
        ++m_statistics.contactsExamined;
        dContactGeom& geom = contacts[i];

        // Built anew for each contact, so the answers given for one do not carry over to the next.
        qxContactPayload payloadA = MakeContactPayload(a, b);
        payloadA.position = ToVector3(geom.pos);
        payloadA.normal = ToVector3(geom.normal);
        payloadA.depth = static_cast<float>(geom.depth);
        bool keepA = true;
        if (SendPhysicsMessage(payloadA.selfOwner, qxContact, payloadA) != 0)
        {
            // Handler changes go back into the shared contact before b is asked, so b's owner sees
            // the position, normal and depth that a's owner left.
            WriteGeom(geom, payloadA.position, payloadA.normal, payloadA.depth);
            keepA = payloadA.keep != 0;
        }
        if (!alive())
        {
            // The pair did touch, so the result stays true, and joints already made from earlier
            // contacts are kept.
            return true;
        }
        if (!keepA)
        {
            // Refusing a contact drops that one alone; with continueContacts at 0 the rest of the
            // pair's contacts are dropped too.
            if (payloadA.continueContacts == 0)
            {
                break;
            }
            continue;
        }

        qxContactPayload payloadB = MakeContactPayload(b, a);
        payloadB.position = ToVector3(geom.pos);
        // Each owner gets the normal from its own side: (0, 1, 0) for a is (0, -1, 0) for b. It is
        // negated again when written back, so a value b leaves alone returns unchanged.
        payloadB.normal = ToVector3(geom.normal).Negated();
        payloadB.depth = static_cast<float>(geom.depth);
        bool keepB = true;
        if (SendPhysicsMessage(payloadB.selfOwner, qxContact, payloadB) != 0)
        {
            WriteGeom(geom, payloadB.position, payloadB.normal.Negated(), payloadB.depth);
            keepB = payloadB.keep != 0;
        }
        if (!alive())
        {
            return true;
        }
        if (!keepB)
        {
            if (payloadB.continueContacts == 0)
            {
                break;
            }
            continue;
        }

        // The bodies are read from the payloads and not from the objects, so a handler can name
        // another body for its own side. What it writes to otherBody has no effect here.
        qxRigidBody* c = payloadA.selfBody;
        qxRigidBody* d = payloadB.selfBody;
        // A handler may have destroyed a body while both geometries live on. Such a contact is
        // skipped before either pointer is used.
        if (m_bodyRemovals != removalsBefore && (!IsLiveBody(c) || !IsLiveBody(d)))
        {
            continue;
        }
        // The other side's body is cleared, which ties c to the static environment: c is pushed, d
        // feels nothing. When both sides are one-way, c is woken, then both end up null and
        // AddContactJoint makes no joint.
        if (a.IsOneWay() || payloadA.myBodyOnly != 0)
        {
            Wake(c);
            d = nullptr;
        }
        if (b.IsOneWay() || payloadB.myBodyOnly != 0)
        {
            Wake(d);
            c = nullptr;
        }
        const bool ignoreA = payloadA.ignoreMyBody == 1;
        const bool ignoreB = payloadB.ignoreMyBody == 1;
        // Two requests to ignore cancel out and the contact acts on both bodies. If only a asks, c
        // is cleared and d is woken and pushed as if a were static. Only the value 1 counts as a
        // request.
        if (!(ignoreA && ignoreB))
        {
            if (ignoreA && c != nullptr)
            {
                c = nullptr;
                Wake(d);
            }
            if (ignoreB && d != nullptr)
            {
                d = nullptr;
                Wake(c);
            }
        }
        // Zeroed first, so the surface fields and the friction direction that the mix leaves out
        // are finite when IsUsableSurface reads them.
        dContact contact{};
        contact.geom = geom;
        MixContactSurface(contact, payloadA.surface, payloadB.surface);
        AddContactJoint(a, b, contact, c, d);
    }
    return true;
}

void qxPhysicsWorld::AddQuietContacts(qxPhysicsObject& a, qxPhysicsObject& b, dContactGeom* contacts, int count)
{
    // As the default answers of both sides leave them: a one-way geometry wakes and moves its own body only.
    qxRigidBody* c = a.GetBody();
    qxRigidBody* d = b.GetBody();
    qxRigidBody* wakeA = nullptr;
    qxRigidBody* wakeB = nullptr;
    if (a.IsOneWay())
    {
        wakeA = c;
        d = nullptr;
    }
    // If a is one-way too, d is already null here: only a's body is woken and both ends become
    // null, the same outcome as in CollidePairNow.
    if (b.IsOneWay())
    {
        wakeB = d;
        c = nullptr;
    }
    // Two default surfaces are mixed once and serve all the contacts; only the geometry part
    // changes in the loop.
    const qxContactSurface surface;
    dContact contact{};
    MixContactSurface(contact, surface, surface);
    for (int i = 0; i < count; ++i)
    {
        ++m_statistics.contactsExamined;
        Wake(wakeA);
        Wake(wakeB);
        contact.geom = contacts[i];
        AddContactJoint(a, b, contact, c, d);
    }
}

void qxPhysicsWorld::AddContactJoint(qxPhysicsObject& a, qxPhysicsObject& b, const dContact& contact, qxRigidBody* c,
                                     qxRigidBody* d)
{
    // A joint needs at least one body, and two parts of the same body cannot push each other
    // apart.
    if ((c == nullptr && d == nullptr) || c == d)
    {
        return;
    }
    if ((c != nullptr && c->GetWorld() != this) || (d != nullptr && d->GetWorld() != this))
    {
        // ODE aborts on a joint to a body of another world.
        if (m_foreignContacts.Count())
        {
            LogWarning("qxPhysicsWorld: dropping a contact with a body of another world%s", m_foreignContacts.Tail());
        }
        return;
    }
    // Handlers may leave values that would turn the bodies to NaN inside the solver.
    if (!IsUsableContact(contact.geom) || !IsUsableSurface(contact))
    {
        if (m_unusableContacts.Count())
        {
            LogWarning("qxPhysicsWorld: dropping a contact with unusable values%s", m_unusableContacts.Tail());
        }
        return;
    }
    // Counted before the pool is asked, so contacts dropped because the pool is full still show in
    // the statistics.
    ++m_statistics.jointsWanted;
    qxContactJoint* const taken = TakeJoint();
    if (taken == nullptr)
    {
        return;
    }
    qxContactJoint& record = *taken;
    dJointID joint = dJointCreateContact(m_world, m_group, &contact);
    // ODE keeps this pointer, and the one to the feedback room below, until the joint is
    // destroyed. Records must therefore not move while they are in use.
    dJointSetData(joint, &record);
    dJointAttach(joint, c != nullptr ? c->GetOdeBody() : nullptr, d != nullptr ? d->GetOdeBody() : nullptr);
    record.m_joint = joint;
    // The record's first side holds a body in either case. When c is null the sides swap,
    // geometries included, just as ODE puts a lone body first, so forceA in Step belongs to
    // m_bodyA.
    if (c != nullptr)
    {
        record.m_bodyA = c;
        record.m_bodyB = d;
        record.m_geomA = &a;
        record.m_geomB = &b;
    }
    else
    {
        record.m_bodyA = d;
        record.m_bodyB = nullptr;
        record.m_geomA = &b;
        record.m_geomB = &a;
    }
    record.m_flags |= qxJoint::kAttached;
    // The solver writes forces only for joints with a feedback record, so the room is attached
    // only when somebody will be told. The receivers are copied because m_forceReceivers is
    // cleared for the next touching pair.
    if (!m_forceReceivers.empty())
    {
        dJointSetFeedback(joint, FeedbackIn(record.m_feedback));
        record.m_receivers = m_forceReceivers;
    }
    else
    {
        dJointSetFeedback(joint, nullptr);
        record.m_receivers.clear();
    }
}

void qxPhysicsWorld::Step(float dt)
{
    m_lastStep = dt;
    // Zero, negative, infinite and NaN steps skip the solver, but the joints are still released
    // below, so contacts do not pile up over refused steps.
    if (std::isfinite(dt) && dt > 0.0f)
    {
        // All the bodies are checked before the solver runs, guarded or not, because one bad body
        // can spoil others through their joints.
        for (BodyRecord& record : m_bodies)
        {
            CheckBeforeStep(record);
        }
        dWorldSetQuickStepNumIterations(m_world, 3);
        dWorldQuickStep(m_world, dt);
        for (BodyRecord& record : m_bodies)
        {
            if (record.body->IsGuarded())
            {
                GuardBody(record, dt);
            }
        }
    }
    else
    {
        LogWarning("qxPhysicsWorld: not stepping by %f seconds", dt);
    }

    // Handlers may destroy bodies and objects, which empties receiver lists: index, never iterate.
    for (int32_t i = 0; i < m_usedJoints; ++i)
    {
        qxContactJoint& record = Joint(i);
        for (size_t r = 0; r < record.m_receivers.size(); ++r)
        {
            const dJointFeedback& feedback = *FeedbackIn(record.m_feedback);
            qxPhysicsForcePayload payload;
            payload.joint = &record;
            payload.step = dt;
            payload.forceA = ToVector3(feedback.f1);
            payload.torqueA = ToVector3(feedback.t1);
            payload.forceB = ToVector3(feedback.f2);
            payload.torqueB = ToVector3(feedback.t2);
            SendPhysicsMessage(record.m_receivers[r], qxPhysicsForce, payload);
        }
    }
    // The records let go of their joints before dJointGroupEmpty destroys them all at once. The
    // blocks stay allocated for the next step, and setting m_usedJoints to 0 makes the records
    // free again.
    for (int32_t i = 0; i < m_usedJoints; ++i)
    {
        qxContactJoint& record = Joint(i);
        record.m_joint = nullptr;
        record.m_receivers.clear();
        record.m_flags = 0;
    }
    m_usedJoints = 0;
    dJointGroupEmpty(m_group);
}

void qxPhysicsWorld::CheckBeforeStep(BodyRecord& record)
{
    record.restoredBeforeStep = false;
    dBodyID body = record.body->GetOdeBody();
    if (body == nullptr)
    {
        return;
    }
    // Non-finite rotation, angular velocity or torque abort inside ODE's step before the guard could run;
    // non-finite linear values spread to every body they touch through contacts.
    const dReal* values[] = {dBodyGetPosition(body), dBodyGetLinearVel(body), dBodyGetAngularVel(body),
                             dBodyGetForce(body), dBodyGetTorque(body)};
    bool bad = false;
    for (const dReal* vector : values)
    {
        // Only finiteness matters here. A value that is large but finite passes, and GuardBody
        // judges it after the step if the body is guarded.
        bad = bad || !std::isfinite(vector[0]) || !std::isfinite(vector[1]) || !std::isfinite(vector[2]);
    }
    const dReal* q = dBodyGetQuaternion(body);
    // A quaternion shorter than 1e-6 cannot be normalised to a rotation, so it counts as bad too.
    bad = bad || !std::isfinite(q[0]) || !std::isfinite(q[1]) || !std::isfinite(q[2]) || !std::isfinite(q[3]) ||
          q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3] < 1e-12;
    if (bad)
    {
        RestoreBody(record);
        record.restoredBeforeStep = true;
    }
}

void qxPhysicsWorld::GuardBody(BodyRecord& record, float dt)
{
    dBodyID body = record.body->GetOdeBody();
    if (body == nullptr)
    {
        return;
    }
    // The solver does not move a disabled body, so it is neither checked nor saved, and its ring
    // keeps the last states from when it moved.
    if (dBodyIsEnabled(body))
    {
        const dReal* position = dBodyGetPosition(body);
        const dReal* orientation = dBodyGetQuaternion(body);
        const dReal* linear = dBodyGetLinearVel(body);
        const dReal* angular = dBodyGetAngularVel(body);
        bool bad = false;
        for (int i = 0; i < 3; ++i)
        {
            bad =
                bad || IsBadPhysicsValue(position[i]) || IsBadPhysicsValue(linear[i]) || IsBadPhysicsValue(angular[i]);
        }
        for (int i = 0; i < 4; ++i)
        {
            bad = bad || IsBadPhysicsValue(orientation[i]);
        }
        if (bad)
        {
            RestoreBody(record);
        }
        else if (!record.restoredBeforeStep)
        {
            const qxBodyState state{ToVector3(position), FromOdeQuaternion(orientation)};
            if (record.ring.size() < static_cast<size_t>(kStateRingSize))
            {
                record.ring.push_back(state);
            }
            else
            {
                // Once the ring is full, ringIndex marks the oldest state, which is overwritten
                // before the index moves on and wraps to 0.
                record.ring[record.ringIndex] = state;
                record.ringIndex = (record.ringIndex + 1) % kStateRingSize;
            }
        }
    }
    record.restoredBeforeStep = false;

    // Read after a possible restore, which sets both velocities to zero, so a restored body counts
    // as resting.
    const dReal* linear = dBodyGetLinearVel(body);
    const dReal* angular = dBodyGetAngularVel(body);
    const dReal linearSq = linear[0] * linear[0] + linear[1] * linear[1] + linear[2] * linear[2];
    const dReal angularSq = angular[0] * angular[0] + angular[1] * angular[1] + angular[2] * angular[2];
    if (dBodyIsEnabled(body) && linearSq < 1.0 && angularSq < 1.0)
    {
        record.restTime += dt;
        // The body must stay slow for more than a second: with steps of 0.25 the sum is 1.0 after
        // four, which is not enough, and the fifth puts it to sleep. One step at a speed of 1 or
        // more starts the count again.
        if (record.restTime > 1.0f)
        {
            dBodyDisable(body);
            record.restTime = 0.0f;
        }
    }
    else
    {
        record.restTime = 0.0f;
    }
}

void qxPhysicsWorld::RestoreBody(BodyRecord& record)
{
    dBodyID body = record.body->GetOdeBody();
    qxBodyState state;
    if (!record.ring.empty())
    {
        const int32_t size = static_cast<int32_t>(record.ring.size());
        // This is the newest state, one place before ringIndex. With three states and ringIndex 0
        // it is (0 + 3 - 1) % 3 = 2, the last one pushed; in a full ring with ringIndex 1 it is 0,
        // the one just overwritten.
        state = record.ring[(record.ringIndex + size - 1) % size];
    }
    else
    {
        // Nothing good was ever saved: a finite rest state, keeping the position when it is usable.
        const dReal* position = dBodyGetPosition(body);
        if (!IsBadPhysicsValue(position[0]) && !IsBadPhysicsValue(position[1]) && !IsBadPhysicsValue(position[2]))
        {
            state.position = ToVector3(position);
        }
    }
    dQuaternion q;
    ToOdeQuaternion(state.orientation, q);
    dBodySetQuaternion(body, q);
    dBodySetPosition(body, state.position.x, state.position.y, state.position.z);
    dBodySetLinearVel(body, 0.0, 0.0, 0.0);
    dBodySetAngularVel(body, 0.0, 0.0, 0.0);
    // Force and torque add up until a step uses them. A bad one left here would spoil the very
    // step that CheckBeforeStep is preparing.
    dBodySetForce(body, 0.0, 0.0, 0.0);
    dBodySetTorque(body, 0.0, 0.0, 0.0);
    // Only the log lines are held back by this; the body has already been restored.
    if (!record.restores.Count())
    {
        return;
    }
    LogPrint("Fixing body. Resetting to:%s", record.restores.Tail());
    LogPrint("Pos = %.2f, %.2f, %.2f", state.position.x, state.position.y, state.position.z);
    LogPrint("Rot = %.2f, %.2f, %.2f", state.orientation.x, state.orientation.y, state.orientation.z);
}

// Keeps one entry per geometry, so several requests during a pass gather as flags in it. The
// reference is good only until the next entry is added, as the vector may then move.
qxPhysicsWorld::PendingEdit& qxPhysicsWorld::Pending(dGeomID geom)
{
    for (PendingEdit& edit : m_pending)
    {
        if (edit.geom == geom)
        {
            return edit;
        }
    }
    m_pending.push_back({0, geom});
    return m_pending.back();
}

void qxPhysicsWorld::EraseGeomFromPending(dGeomID geom)
{
    std::erase_if(m_pending, [geom](const PendingEdit& edit) { return edit.geom == geom; });
}

// The flags stay with the entry: a geometry that is replaced while its add is waiting is added
// under the new handle.
void qxPhysicsWorld::ReplacePendingGeom(dGeomID from, dGeomID to)
{
    for (PendingEdit& edit : m_pending)
    {
        if (edit.geom == from)
        {
            edit.geom = to;
        }
    }
}

void qxPhysicsWorld::QueueAdd(dGeomID geom)
{
    // Done at once when the space exists and no pass of this world runs. Otherwise the request
    // waits for EndPass, or for CreateSpace when there is no space yet.
    if (m_space != nullptr && m_lockCount == 0)
    {
        if (dGeomGetSpace(geom) == nullptr)
        {
            dSpaceAdd(m_space, geom);
        }
        return;
    }
    Pending(geom).flags |= kPendingAdd;
}

void qxPhysicsWorld::QueueRemove(dGeomID geom)
{
    if (m_space != nullptr && m_lockCount == 0)
    {
        // A geometry in a child space is not a direct member and is left alone; ODE accepts a
        // removal only from the space that holds it.
        if (dGeomGetSpace(geom) == m_space)
        {
            dSpaceRemove(m_space, geom);
        }
        return;
    }
    Pending(geom).flags |= kPendingRemove;
}

void qxPhysicsWorld::QueueDestroy(dGeomID geom)
{
    if (m_lockCount > 0)
    {
        Pending(geom).flags |= kPendingDestroy;
        return;
    }
    // Without a space, an add or remove may still be waiting for this handle. It is erased first,
    // so that a later flush does not use a destroyed geometry.
    EraseGeomFromPending(geom);
    // Another world's pass may be colliding a space this geometry sits in.
    qxPhysicsPass::Edit(nullptr, [geom] { dGeomDestroy(geom); });
}

void qxPhysicsWorld::FlushPending()
{
    if (m_lockCount > 0)
    {
        return;
    }
    std::vector<PendingEdit> waiting;
    for (const PendingEdit& edit : m_pending)
    {
        // Before CreateSpace only destroys can be carried out; plain adds and removes are carried
        // over to the next flush.
        if (m_space == nullptr && (edit.flags & kPendingDestroy) == 0)
        {
            // Kept until the space exists.
            waiting.push_back(edit);
            continue;
        }
        if ((edit.flags & kPendingAdd) != 0 && dGeomGetSpace(edit.geom) == nullptr)
        {
            dSpaceAdd(m_space, edit.geom);
        }
        if ((edit.flags & kPendingRemove) != 0 && m_space != nullptr && dGeomGetSpace(edit.geom) == m_space)
        {
            dSpaceRemove(m_space, edit.geom);
        }
        // Destroying comes last because the steps above still use the handle.
        if ((edit.flags & kPendingDestroy) != 0)
        {
            dGeomDestroy(edit.geom);
        }
    }
    m_pending.swap(waiting);
}

void qxPhysicsWorld::CleanSpace()
{
    // Flushed first, so that geometries just added are sorted in the same call. During a pass
    // neither step does anything, and the clean is not queued for later.
    FlushPending();
    if (m_space != nullptr && m_lockCount == 0)
    {
        dSpaceClean(m_space);
    }
}

qxContactJoint& qxPhysicsWorld::Joint(int32_t index)
{
    // Index kJointBlockSize + 2 is the third record of the second block. The vector holds pointers
    // to blocks, so adding a block leaves existing records where they are, as ODE's pointers to
    // them require. The index is not checked here.
    return m_jointBlocks[static_cast<size_t>(index / kJointBlockSize)][index % kJointBlockSize];
}

qxContactJoint* qxPhysicsWorld::TakeJoint()
{
    if (m_usedJoints >= kJointPoolSize)
    {
        // The flag keeps the warning from being repeated for each further contact that is dropped.
        if (!m_toldPoolFull)
        {
            m_toldPoolFull = true;
            LogWarning("qxPhysicsWorld: more than %d contact joints in one step; dropping the rest", kJointPoolSize);
        }
        return nullptr;
    }
    // Every allocated record is taken, so one more block is made; the pool grows to the largest
    // need so far and no further.
    if (m_usedJoints == static_cast<int32_t>(m_jointBlocks.size()) * kJointBlockSize)
    {
        m_jointBlocks.push_back(std::make_unique<qxContactJoint[]>(kJointBlockSize));
    }
    return &Joint(m_usedJoints++);
}

void qxPhysicsWorld::AddBody(qxRigidBody& body)
{
    // The size before the push is the place the new record will get. A body that is already known
    // fails the emplace and is not added twice.
    if (!m_bodyIndex.emplace(&body, m_bodies.size()).second)
    {
        return;
    }
    BodyRecord record;
    record.body = &body;
    m_bodies.push_back(std::move(record));
}

void qxPhysicsWorld::RemoveBody(qxRigidBody& body)
{
    if (const auto found = m_bodyIndex.find(&body); found != m_bodyIndex.end())
    {
        const size_t index = found->second;
        m_bodyIndex.erase(found);
        // The last record fills the gap, so removal needs no shifting: taking index 1 out of four
        // moves record 3 to place 1. The moved body's index must be corrected, or later lookups
        // would find the wrong record.
        if (index + 1 != m_bodies.size())
        {
            m_bodies[index] = std::move(m_bodies.back());
            m_bodyIndex[m_bodies[index].body] = index;
        }
        m_bodies.pop_back();
    }
    // This tells a contact loop in CollidePairNow that the body pointers in its payloads may be
    // stale.
    ++m_bodyRemovals;
    for (int32_t i = 0; i < m_usedJoints; ++i)
    {
        qxContactJoint& record = Joint(i);
        if (record.m_bodyA == &body || record.m_bodyB == &body)
        {
            // No force is reported for a contact of a removed body. When a force handler removes
            // it, the emptied list also ends the inner loop of Step for that joint.
            record.m_receivers.clear();
        }
    }
}

const qxPhysicsWorld::BodyRecord* qxPhysicsWorld::FindBody(const qxRigidBody& body) const
{
    const auto found = m_bodyIndex.find(&body);
    // The pointer lasts until a body is added or removed, since both can move the records.
    return found != m_bodyIndex.end() ? &m_bodies[found->second] : nullptr;
}

void qxPhysicsWorld::TrackObject(qxPhysicsObject& object)
{
    m_objects.insert(&object);
}

void qxPhysicsWorld::ForgetObject(qxPhysicsObject& object)
{
    m_objects.erase(&object);
    // The owner usually goes with its geometry: no qxPhysicsForce may reach it after this.
    qxMessageReceiver* owner = object.GetOwner(0);
    for (int32_t i = 0; i < m_usedJoints; ++i)
    {
        qxContactJoint& record = Joint(i);
        if (record.m_geomA == &object || record.m_geomB == &object)
        {
            record.m_geomA = record.m_geomA == &object ? nullptr : record.m_geomA;
            record.m_geomB = record.m_geomB == &object ? nullptr : record.m_geomB;
        }
        // The owner leaves all the joints of this step, including those made by other objects it
        // owns.
        if (owner != nullptr)
        {
            std::erase(record.m_receivers, owner);
        }
    }
    // This list belongs to the pair being collided right now; without the erase, its remaining
    // contacts would copy the owner into new joints.
    std::erase(m_forceReceivers, owner);
}

void qxPhysicsWorld::TrackJoint(qxHingeJoint& joint)
{
    m_hinges.insert(&joint);
}

void qxPhysicsWorld::ForgetJoint(qxHingeJoint& joint)
{
    m_hinges.erase(&joint);
}

qxContactJoint& qxPhysicsWorld::GetContactJoint(int32_t index)
{
    // An index out of range gives the nearest allocated record. The range covers whole blocks, not
    // just the joints in use, so the record may hold no contact of the current step.
    return Joint(Clamp(index, 0, static_cast<int32_t>(m_jointBlocks.size()) * kJointBlockSize - 1));
}
