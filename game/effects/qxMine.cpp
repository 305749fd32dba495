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

void qxMine::OnUpdate(void* payload, int32_t, int32_t)
{
    const float dt = static_cast<const qxStepPayload*>(payload)->seconds;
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

void qxMine::OnCollisionCull(void* payload, int32_t, int32_t)
{
    auto& cull = *static_cast<qxCollisionCullPayload*>(payload);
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

void qxMine::OnContact(void* payload, int32_t, int32_t)
{
    auto& contact = *static_cast<qxContactPayload*>(payload);
    PlayHitSound(contact.position);
    contact.keep = 1;
}
