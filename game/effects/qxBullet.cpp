// qxBullet: spawning, the flight step with its ray test, what a hit leaves (smoke, a hole or damage), the
// tracer's streak, and the pool.
#include "effects/qxBullet.h"

#include "base/qxLog.h"
#include "base/qxMatrix.h"
#include "base/qxMatrix3.h"
#include "base/qxRandom.h"
#include "core/qxEntityManager.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxDamageMessage.h"
#include "effects/qxDecalRenderer.h"
#include "effects/qxGameMessages.h"
#include "effects/qxParticle.h"
#include "effects/qxProjectileSpawn.h"
#include "physics/qxPhysicsMessages.h"
#include "physics/qxPhysicsRay.h"
#include "physics/qxPhysicsWorld.h"
#include "render/qxMeshInstance.h"
#include "render/qxSpatial.h"

#include <algorithm>

namespace
{

constexpr uint32_t kNoSmokeCategory = 0x1000; // bodies that bleed rather than smoke (pedestrians)
constexpr uint32_t kWorldMeshCategory = 0x1;
constexpr float kSmokeSpeed = 25.0f;
constexpr float kSmokeOpacity = 0.5f;
constexpr float kHoleHalfSize = 2.0f;
constexpr float kMaxPhase = 0.1f;

qxVector3 Lerp(const qxVector3& a, const qxVector3& b, float t)
{
    return a + (b - a) * t;
}

} // namespace

qxBullet::qxBullet(qxBulletPool& pool) : m_pool(pool), m_ray(std::make_unique<qxPhysicsRay>(1.0f))
{
    QX_REGISTER_MESSAGE(qxGameReset::kMessageId, OnGameReset);
    QX_REGISTER_MESSAGE(qxSceneAdd, OnSceneAdd);
    QX_REGISTER_MESSAGE(qxSceneDel, OnSceneDel);
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_REGISTER_MESSAGE(qxRender, OnRender);
    QX_REGISTER_MESSAGE(qxCollisionCull, OnCollisionCull);
    QX_REGISTER_MESSAGE(qxContact, OnContact);
    // Every contact along the ray is wanted (the nearest is picked), and the ray is kept out of the world's
    // own pass: it is collided by its bullet only, once per step.
    m_ray->SetParams(true, false);
    m_ray->Disable();
    m_ray->SetOneWay(true);
    m_ray->SetProbe(true);
    m_ray->SetCategoryBits(kCategory);
    m_ray->SetCollideBits(kCollide);
    m_ray->SetOwner(this);
}

qxBullet::~qxBullet() = default;

void qxBullet::OnGameReset()
{
    m_pool.Release(this);
}

void qxBullet::OnSceneAdd()
{
    if (qxPhysicsWorld* const physics = m_pool.GetServices().physics)
        m_ray->AddToWorld(*physics);
}

void qxBullet::OnSceneDel()
{
    if (qxPhysicsWorld* const physics = m_pool.GetServices().physics)
        m_ray->RemoveFromWorld(*physics);
}

void qxBullet::OnUpdate(const qxStepPayload& update, const qxMessageContext&)
{
    const float dt = update.seconds;
    const float speed = GetSpeed();

    // The shooter may have gone since it fired: the bullet then ignores nothing.
    m_attackerGeometry = nullptr;
    // Asked again at every step, because the handle may stop answering between two of them. The
    // pointer is kept for one pass only and cleared after it, so it is not carried over to a step
    // where the geometry may be gone.
    qxGetGeometry shooter;
    if (qxEntityManager* const manager = GetManager();
        manager != nullptr && attacker != 0 && manager->SendGetGeometry(attacker, &shooter, 0) != 0)
        m_attackerGeometry = shooter.object;

    m_hitGeometry = nullptr;
    // The ray covers just this step's stretch: it begins where the flight time puts the bullet and
    // is as long as the way flown in dt. At a speed of 1000 and steps of 0.1 it runs from 0 to
    // 100, once more from 0 to 100 as flightTime is still 0, then from 100 to 200, so the
    // stretches join without a gap however fast the bullet is.
    m_ray->Set(rayStart + rayDirection * (flightTime * speed), rayDirection);
    m_ray->SetRadius(speed * dt);
    // The pass calls OnCollisionCull and OnContact before it returns, and they leave the nearest
    // hit in m_hitGeometry.
    m_ray->CollideWithWorld();
    m_attackerGeometry = nullptr;

    if (m_hitGeometry != nullptr)
    {
        // The hit is dealt with after the pass, not in OnContact: only now is the nearest contact
        // known, and Release takes the ray out of the physics world, which must not happen while
        // it is being collided.
        Hit();
        m_hitGeometry = nullptr;
        m_pool.Release(this);
        return;
    }
    // The first stretch is tested twice: the flight time does not advance on the first step.
    if (firstStep != 0)
        firstStep = 0;
    else
        flightTime += dt;
    if (flightTime > kLifetime)
        m_pool.Release(this);
}

void qxBullet::Hit()
{
    const uint32_t category = m_hitGeometry->GetCategoryBits();
    if ((category & kNoSmokeCategory) == 0)
    {
        if (qxParticleGroup* const smoke = m_pool.GetServices().smoke)
        {
            for (int32_t i = 0; i < qxBulletPool::kSmokePuffs; ++i)
            {
                qxParticle* const puff = smoke->NewParticle(qxParticleGroup::kAlwaysNew);
                if (puff == nullptr)
                    continue;
                puff->renderMode = qxParticleModulate;
                const float x = RandomFloat(-1.0f, 1.0f);
                const float y = RandomFloat(-1.0f, 1.0f);
                const float z = RandomFloat(-1.0f, 1.0f);
                puff->position = hitPoint + qxVector3(x, y, z);
                const float vx = RandomFloat(-0.5f, 0.5f) * kSmokeSpeed;
                // Only upward, from 0 to 25, while the two sideways parts run from -12.5 to 12.5,
                // so the puffs rise as they spread.
                const float vy = RandomFloat(0.0f, 1.0f) * kSmokeSpeed;
                const float vz = RandomFloat(-0.5f, 0.5f) * kSmokeSpeed;
                puff->velocity = {vx, vy, vz};
                puff->colour.a = kSmokeOpacity;
            }
        }
    }

    // The world's mesh takes a hole and no damage message; anything else takes damage if it has an
    // owner. This test is separate from the smoke test above, so one hit may leave both smoke and
    // a hole.
    if ((category & kWorldMeshCategory) != 0)
    {
        MakeHole();
        return;
    }
    qxMessageReceiver* const victim = m_hitGeometry->GetOwner(0);
    if (victim == nullptr)
        return;
    qxExtDamageMessage damage;
    qxEntityManager* const manager = GetManager();
    // The shooter may have gone while the bullet flew. Its handle is passed on only while it still
    // finds an object; otherwise the damage names no attacker (0) but is dealt all the same.
    damage.damage.attacker = manager != nullptr && manager->FindObjectByHandle(attacker) != nullptr ? attacker : 0;
    damage.damage.amount = damageScale * kDamage;
    damage.damage.kind = qxDamageBullet;
    damage.hitPoint = hitPoint;
    damage.hitDirection = hitDirection;
    SendExtDamageMessage(victim, damage, 0);
}

void qxBullet::MakeHole()
{
    // Only a surface that keeps a list of the decals lying on it (the city's mesh) gets a hole; any other
    // owner of that category is left alone rather than taken for one.
    qxMessageReceiver* const owner = m_hitGeometry->GetOwner(0);
    if (owner == nullptr || !owner->CanHandle(qxDecalLaidPayload::kMessageId))
        return;
    qxDecalRenderer* const decals = m_pool.GetServices().decals;
    qxDecalBatch* const batch = m_pool.GetHoleBatch();
    if (decals == nullptr || batch == nullptr)
        return;
    qxDecalLaidPayload laid;
    laid.decal = decals->GetCounter();
    owner->Handle(qxDecalLaidPayload::kMessageId, &laid, static_cast<int32_t>(sizeof laid), 0);
    qxDecal* const hole = decals->AllocDecal(batch);
    if (hole == nullptr)
        return;
    qxVector3 second;
    qxVector3 first;
    // One of the two axes is enough: with the normal as up it fixes the rotation, so the corners,
    // all at height 0, lie parallel to the surface hit. With s = 2 the hole is a square of 4 by 4,
    // its u running along local x and its v along local z.
    MakePerpendicularAxes(hitNormal, second, first);
    const qxMatrix rotation(BuildRotationFromUp(first, hitNormal), qxVector3());
    const float s = kHoleHalfSize;
    const qxVector3 corners[4] = {{-s, 0.0f, -s}, {-s, 0.0f, s}, {s, 0.0f, -s}, {s, 0.0f, s}};
    const float uv[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
    for (int32_t i = 0; i < 4; ++i)
    {
        hole->corners[i] = hitPoint + corners[i].TransformPoint(rotation);
        hole->uv[i][0] = uv[i][0];
        hole->uv[i][1] = uv[i][1];
    }
    hole->colour = {1.0f, 1.0f, 1.0f, 1.0f};
}

void qxBullet::OnRender(const qxRenderPayload& render, const qxMessageContext&)
{
    qxMeshInstance* const trail = m_pool.GetTrail();
    if (tracer == 0 || trail == nullptr || (trail->GetPassMask(render.styleId) & render.passMask) == 0)
        return;
    const float t = std::clamp(flightTime * kTrailSwing, 0.0f, 1.0f);
    const qxVector3 start = Lerp(trailStart, rayStart, t);
    qxVector3 direction = Lerp(trailDirection, rayDirection, t);
    // A blend of two different unit vectors is shorter than 1: halfway between two at right angles
    // it is about 0.71, and the streak would fall behind by that factor.
    direction.Normalize();
    // The random phase is a head start in time, so bullets fired in the same step can show their
    // streaks at different distances.
    const qxVector3 at = start + direction * ((phase + flightTime) * kTrailSpeed);
    trail->Render(qxMatrix(BuildRotationFromForwardWorldUp(direction), at), render.pass, render.styleId);
}

void qxBullet::OnCollisionCull(qxCollisionCullPayload& cull, const qxMessageContext&)
{
    // Asked during the pass that OnUpdate starts. With no live shooter m_attackerGeometry is null,
    // which no real geometry equals, so nothing is ignored.
    cull.collide = cull.other != m_attackerGeometry ? 1 : 0;
}

void qxBullet::OnContact(qxContactPayload& contact, const qxMessageContext&)
{
    // Strictly nearer: of two contacts at the same depth the first reported stays the hit.
    if (contact.depth < nearestDepth)
    {
        // nearestDepth starts at kNoHit for each spawn and is not reset between steps: it changes
        // only together with m_hitGeometry, and a step that finds a hit ends the flight. Contacts
        // at depths 40, 15 and 30 leave the one at 15.
        m_hitGeometry = contact.other;
        nearestDepth = contact.depth;
        // Moved off the surface along the normal, so a hole laid at this point is in front of the
        // surface rather than in its plane.
        hitPoint = contact.position + contact.normal;
        hitNormal = contact.normal;
        hitDirection = contact.position - rayStart;
        hitDirection.Normalize();
    }
    // No joint: a bullet pushes nothing; and every contact of the ray is seen.
    contact.keep = 0;
    contact.continueContacts = 1;
}

qxBulletPool::qxBulletPool(qxEntityManager& manager, qxBulletServices services)
    : m_pool(manager, [this] { return MakeBullet(); }), m_services(services)
{
}

qxBulletPool::~qxBulletPool()
{
    // The rays leave the physics world while the bullets still know it.
    for (const std::unique_ptr<qxBullet>& bullet : m_pool.GetAll())
        m_pool.Release(bullet.get());
}

std::unique_ptr<qxBullet> qxBulletPool::MakeBullet()
{
    // The streak is loaded with the first bullet: a game where nobody shoots never reads it.
    if (m_trail == nullptr && m_services.video != nullptr)
    {
        m_trail = std::make_unique<qxMeshInstance>(m_services.video, u"Models\\Bullet_Trail.QXM", u"");
        m_trail->SetParent(m_services.parent);
    }
    return std::make_unique<qxBullet>(*this);
}

void qxBulletPool::LoadAssets()
{
    // A call after the batch is loaded changes nothing. Without a batch MakeHole returns early,
    // and hits on the world leave no hole.
    if (m_holes == nullptr && m_services.decals != nullptr)
        m_holes = m_services.decals->SharedBatch(u"BulletHole.QXT", u"qxDecal_Mod.QXS");
}

int32_t qxBulletPool::SpawnWithTrail(int32_t attacker, const qxVector3& rayStart, const qxVector3& rayDirection,
                                     const qxVector3& trailStart, const qxVector3& trailDirection, bool tracer,
                                     float damageScale)
{
    qxVector3 direction = rayDirection;
    qxVector3 swing = trailDirection;
    if (!IsSaneSpawnPoint(rayStart) || !IsSaneSpawnPoint(trailStart) || !NormalizeSpawnDirection(direction) ||
        !NormalizeSpawnDirection(swing) || !std::isfinite(damageScale))
    {
        if (m_refusals.Count())
            LogWarning("qxBullet: refusing a shot from (%f, %f, %f) along (%f, %f, %f)%s", rayStart.x, rayStart.y,
                       rayStart.z, rayDirection.x, rayDirection.y, rayDirection.z, m_refusals.Tail());
        return 0;
    }
    qxBullet* const bullet = m_pool.Take();
    bullet->rayStart = rayStart;
    bullet->rayDirection = direction;
    bullet->trailStart = trailStart;
    bullet->trailDirection = swing;
    bullet->attacker = attacker;
    bullet->tracer = tracer ? 1 : 0;
    bullet->damageScale = damageScale;
    // A reused bullet carries its last flight's values. These restart the path, the search for the
    // nearest contact and the repeated first stretch; without kNoHit a short depth from an earlier
    // hit would hide farther ones.
    bullet->flightTime = 0.0f;
    bullet->nearestDepth = qxBullet::kNoHit;
    bullet->firstStep = 1;
    bullet->phase = RandomFloat(0.0f, kMaxPhase);
    return m_pool.Add(bullet);
}

int32_t qxBulletPool::Spawn(int32_t attacker, const qxVector3& start, const qxVector3& direction, bool tracer,
                            float damageScale)
{
    // With the same line for ray and trail the blend in OnRender changes nothing, so the streak
    // flies along the ray itself.
    return SpawnWithTrail(attacker, start, direction, start, direction, tracer, damageScale);
}
