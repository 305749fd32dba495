// qxMine: the rolling step, the pair test that sets it off under another car, and the contacts.
#include "effects/qxMine.h"

#include "base/qxMath.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "physics/qxPhysicsMessages.h"
#include "physics/qxPhysicsSphere.h"
#include "physics/qxRigidBody.h"

qxMine::qxMine(qxBouncingProjectilePool& pool)
    : qxBouncingProjectile(pool, {kRadius, kCategory, kCollide, true},
                           ChooseHitSound(u"Audio\\MineHit*.WAV", u"MineHit.WAV"))
{
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_REGISTER_MESSAGE(qxCollisionCull, OnCollisionCull);
    QX_REGISTER_MESSAGE(qxContact, OnContact);
}

void qxMine::OnUpdate(const qxStepPayload& update, const qxMessageContext&)
{
    const float dt = update.seconds;
    // Set off under a car in the world's collision pass since the last update.
    if (ReleaseIfExploded())
        return;
    timeSinceContact += dt;
    if (GetSphere().IsInWorld())
        GetSphere().CollideWithWorld();
    if (ReleaseIfExploded())
        return;
    // Each step takes the step's share of its speed: about 37 % is left after a second.
    if (qxRigidBody* const body = GetBody())
        body->SetLinearVelocity(LerpVector3(body->GetLinearVelocity(), {}, dt));
    fuse -= dt;
    if (fuse < 0.0f)
        Explode(0);
    ReleaseIfExploded();
}

void qxMine::OnCollisionCull(qxCollisionCullPayload& cull, const qxMessageContext&)
{
    if (IsOwnerGeometry(cull.other) || GetBody() == nullptr || exploded)
    {
        cull.collide = 0;
        return;
    }
    qxMessageReceiver* const victim = cull.other != nullptr ? cull.other->GetOwner(0) : nullptr;
    if (victim != nullptr && (cull.other->GetCategoryBits() & kCarCategory) != 0)
    {
        // Before any contact joint: the car drives into the blast, not over a bump.
        Explode(victim->GetHandle());
        cull.collide = 0;
        return;
    }
    cull.collide = 1;
}

void qxMine::OnContact(qxContactPayload& contact, const qxMessageContext&)
{
    PlayHitSound(contact.position);
    contact.keep = 1;
}
