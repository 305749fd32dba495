// qxGrenade: the flight step (smoke, half gravity, bounces, fuse), the pair test and the contacts.
#include "effects/qxGrenade.h"

#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxParticleMakers.h"
#include "physics/qxPhysicsMessages.h"
#include "physics/qxPhysicsSphere.h"
#include "physics/qxPhysicsWorld.h"
#include "physics/qxRigidBody.h"
#include "render/qxSpatial.h"

qxGrenade::qxGrenade(qxBouncingProjectilePool& pool)
    : qxBouncingProjectile(pool, {kRadius, kCategory, kCollide, false},
                           ChooseHitSound(u"Audio\\GrenadeHit*.WAV", u"GrenadeHit.WAV"))
{
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_REGISTER_MESSAGE(qxCollisionCull, OnCollisionCull);
    QX_REGISTER_MESSAGE(qxContact, OnContact);
}

void qxGrenade::Reset()
{
    bounces = 0;
    touched = false;
}

void qxGrenade::OnUpdate(const qxStepPayload& update, const qxMessageContext&)
{
    const float dt = update.seconds;
    // Gone off in the world's collision pass since the last update.
    if (ReleaseIfExploded())
        return;
    const bool wasTouched = touched;
    touched = false;
    timeSinceContact += dt;
    if (GetSphere().IsInWorld())
        GetSphere().CollideWithWorld();
    if (ReleaseIfExploded())
        return;

    smokeClock += dt;
    ThrowSmoke();
    if (qxRigidBody* const body = GetBody())
    {
        // Its own gravity is off: with its mass this force makes it fall at the given share of the world's.
        const qxPhysicsWorld* const physics = m_pool.GetServices().physics;
        body->AddForce(physics->GetGravity() * (kGravityShare * kMass));
    }
    // A bounce is a new touch: lying on the ground counts once.
    if (touched && !wasTouched)
        ++bounces;
    if (bounces >= kBouncesToExplode)
        Explode(0);
    else
    {
        fuse -= dt;
        if (fuse < 0.0f)
            Explode(0);
    }
    ReleaseIfExploded();
}

void qxGrenade::ThrowSmoke()
{
    qxParticleGroup* const smoke = m_pool.GetServices().smoke;
    const qxVector3 position = GetPosition();
    while (smokeClock >= 0.0f)
    {
        smokeClock -= kSmokeInterval;
        EmitTrailPuff(smoke, position);
    }
}

void qxGrenade::OnCollisionCull(qxCollisionCullPayload& cull, const qxMessageContext&)
{
    cull.collide = IsOwnerGeometry(cull.other) || exploded ? 0 : 1;
}

void qxGrenade::OnContact(qxContactPayload& contact, const qxMessageContext&)
{
    if (GetBody() == nullptr || exploded)
    {
        contact.keep = 0;
        contact.continueContacts = 0;
        return;
    }
    PlayHitSound(contact.position);
    touched = true;
    if (contact.other != nullptr && (contact.other->GetCategoryBits() & kHitCategories) != 0 &&
        contact.otherOwner != nullptr)
    {
        Explode(contact.otherOwner->GetHandle());
        contact.keep = 0;
        contact.continueContacts = 0;
        return;
    }
    contact.keep = 1;
}

qxMatrix3 qxGrenade::DrawnRotation() const
{
    qxVector3 heading = GetVelocity();
    // Lying still it has no heading: drawn as it was made.
    if (!(heading.LengthSq() > 1.0e-6f))
        return qxMatrix3();
    // The rotation keeps its forward row as given: a unit one, or the mesh would be scaled by the speed.
    heading.Normalize();
    return BuildRotationFromForwardWorldUp(heading);
}
