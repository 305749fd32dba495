// qxExplosion: spawning (flash, smoke, debris, sound), growth and following, the physics handlers that push
// and damage, the shock-wave rings, and the pool with its active list.
#include "effects/qxExplosion.h"

#include "audio/qxVolumeGroup.h"
#include "base/qxMatrix.h"
#include "base/qxMatrix3.h"
#include "base/qxRandom.h"
#include "core/qxAudioDevice.h"
#include "core/qxEntityManager.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxDamageMessage.h"
#include "effects/qxExplosionMaker.h"
#include "effects/qxGameMessages.h"
#include "effects/qxRockDebris.h"
#include "effects/qxTargetMessage.h"
#include "physics/qxContactJoint.h"
#include "physics/qxPhysicsMessages.h"
#include "physics/qxPhysicsSphere.h"
#include "physics/qxPhysicsWorld.h"
#include "physics/qxRigidBody.h"
#include "render/qxCamera.h"
#include "render/qxMeshInstance.h"
#include "render/qxSpatial.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr int32_t kDebrisMinimum = 12;
constexpr int32_t kDebrisMaximum = 23;
constexpr float kDebrisLife = 7.0f;    // seconds
constexpr float kDebrisSpeed = 100.0f; // units per second
constexpr float kDrift = 10.0f;        // largest sideways jitter of the sphere
constexpr float kSmokeSpread = 25.0f;  // half the edge of the cube the puffs start in
constexpr float kSmokeLift = 25.0f;    // along the surface normal
constexpr float kSmokeSpeed = 20.0f;
constexpr float kSmokeScale = 3.0f;
constexpr float kSmokeOpacity = 0.75f;
constexpr float kContactSoftErp = 0.6f; // a soft push rather than a hard wall
constexpr float kContactSoftCfm = 0.001f;
constexpr int32_t kRings = 10;

qxVector3 Normalized(qxVector3 v)
{
    v.Normalize();
    return v;
}

} // namespace

int32_t OwnerHandle(const qxPhysicsObject* geometry)
{
    const qxMessageReceiver* const owner = geometry != nullptr ? geometry->GetOwner(0) : nullptr;
    return owner != nullptr ? owner->GetHandle() : 0;
}

qxExplosion::qxExplosion(qxExplosionPool& pool) : m_pool(pool), m_sphere(std::make_unique<qxPhysicsSphere>(1.0f))
{
    QX_REGISTER_MESSAGE(qxGameReset::kMessageId, OnGameReset);
    QX_REGISTER_MESSAGE(qxSceneAdd, OnSceneAdd);
    QX_REGISTER_MESSAGE(qxSceneDel, OnSceneDel);
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_REGISTER_MESSAGE(qxRender, OnRender);
    QX_REGISTER_MESSAGE(qxCollisionCull, OnCollisionCull);
    QX_REGISTER_MESSAGE(qxCollision, OnCollision);
    QX_REGISTER_MESSAGE(qxContact, OnContact);
    QX_REGISTER_MESSAGE(qxPhysicsForce, OnPhysicsForce);
    // A probe meets bodies and static geometries alike, and its contacts still make joints: the push.
    m_sphere->SetProbe(true);
    m_sphere->SetCategoryBits(kCategory);
    m_sphere->SetCollideBits(kCollide);
    m_sphere->SetOwner(this);
}

qxExplosion::~qxExplosion()
{
    if (physical && m_pool.GetPhysics() != nullptr)
        m_sphere->RemoveFromWorld(*m_pool.GetPhysics());
}

float qxExplosion::GetVisualRadius() const
{
    return 3.0f * m_sphere->GetRadius();
}

void qxExplosion::OnGameReset()
{
    m_pool.Release(this);
}

void qxExplosion::OnSceneAdd()
{
    qxPhysicsWorld* const physics = m_pool.GetPhysics();
    // The active list does not hold this one yet: it is counted among the others only.
    physical = physics != nullptr && static_cast<int32_t>(m_pool.GetActive().size()) < qxExplosionPool::kMaxPhysical;
    if (physical)
        m_sphere->AddToWorld(*physics);
}

void qxExplosion::OnSceneDel()
{
    if (physical && m_pool.GetPhysics() != nullptr)
        m_sphere->RemoveFromWorld(*m_pool.GetPhysics());
    physical = false;
}

void qxExplosion::OnUpdate(const qxStepPayload& update, const qxMessageContext&)
{
    const float dt = update.seconds;
    const float visual = GetVisualRadius();
    const float area = visual * visual + growth * dt;
    if (area > maxVisualRadius * maxVisualRadius)
    {
        m_pool.Release(this);
        return;
    }
    m_sphere->SetRadius(std::sqrt(area) / 3.0f);

    qxEntityManager* const manager = GetManager();
    qxOrientation pose;
    if (followed == 0 || manager == nullptr || manager->SendOrientation(followed, &pose, 0) == 0)
        return;
    // Dragged along, never farther behind the entity than it was when it went off.
    const qxVector3 lag = pose.position - (basePoint + drift);
    if (lag.Length() <= followDistance)
        return;
    basePoint = pose.position - Normalized(pose.position - basePoint) * followDistance;
    qxVector3 placed = pose.position - Normalized(lag) * followDistance - qxVector3(0.0f, kSink, 0.0f);
    // Never up with the entity, nor above where it went off (a moving entity's second of travel may have put the
    // sphere higher): the sphere pushes what it hit upwards, and one that rose after it would push it again every
    // step of its second, throwing a car hundreds of units into the sky, a second blast on it thousands.
    placed.y = std::min({placed.y, ceiling, m_sphere->GetPosition().y});
    m_sphere->SetPosition(placed);
}

void qxExplosion::OnRender(const qxRenderPayload& render, const qxMessageContext&)
{
    qxMeshInstance* const shockwave = m_pool.GetShockwave();
    if (shockwave == nullptr || render.camera == nullptr ||
        (shockwave->GetPassMask(render.styleId) & render.passMask) == 0 ||
        !render.camera->frustum.IntersectsBox({shockwave->box.centre + basePoint, shockwave->box.halfExtents}))
        return;
    const float visual = GetVisualRadius();
    const float fade = std::sqrt(std::max(1.0f - visual / kMaxVisualRadius, 0.0f));
    const qxMatrix placement(m_sphere->GetOrientation(), basePoint);
    // Concentric rings, the larger the fainter.
    for (int32_t n = 1; n <= kRings; ++n)
    {
        const float s = 0.2f * std::sqrt(2.0f * visual * visual / (4.0f * static_cast<float>(n)));
        qxMatrix world;
        world.Scale({s, 1.0f, s});
        shockwave->SetFloat(m_pool.GetAlphaFaderId(), std::min(0.1f * static_cast<float>(n) * fade, 1.0f));
        shockwave->Render(world * placement, render.pass, render.styleId);
    }
}

void qxExplosion::OnCollisionCull(qxCollisionCullPayload& cull, const qxMessageContext&)
{
    cull.collide = 1;
}

void qxExplosion::Damage(qxMessageReceiver* victim, float amount, const qxVector3& direction)
{
    qxEntityManager* const manager = GetManager();
    qxDamageMessage damage;
    // The attacker may have gone since the explosion went off.
    damage.attacker = manager != nullptr && manager->FindObjectByHandle(attacker) != nullptr ? attacker : 0;
    damage.direction = direction;
    damage.amount = amount;
    damage.kind = qxDamageBlast;
    victim->Handle(qxDamageMessage::kMessageId, &damage, static_cast<int32_t>(sizeof damage), 0);
}

void qxExplosion::OnCollision(qxCollisionPayload& collision, const qxMessageContext&)
{
    qxPhysicsObject* const other = collision.other;
    if (other == nullptr)
        return;
    if (qxRigidBody* const body = other->GetBody())
    {
        body->Enable();
        return;
    }
    qxMessageReceiver* const owner = other->GetOwner(0);
    qxPhysicsWorld* const physics = m_pool.GetPhysics();
    if (owner != nullptr && physics != nullptr)
        Damage(owner, physics->GetLastStep() * strength * kContactDamageRate, {});
}

void qxExplosion::OnContact(qxContactPayload& contact, const qxMessageContext&)
{
    contact.surface.softErp = kContactSoftErp;
    contact.surface.softCfm = kContactSoftCfm;
}

void qxExplosion::OnPhysicsForce(const qxPhysicsForcePayload& force, const qxMessageContext&)
{
    // The sphere has no body: the joint's first geometry and body are the pushed object's.
    qxPhysicsObject* const pushed = force.joint != nullptr ? force.joint->GetGeomA() : nullptr;
    qxMessageReceiver* const owner = pushed != nullptr ? pushed->GetOwner(0) : nullptr;
    if (owner == nullptr || owner == this)
        return;
    Damage(owner, force.forceA.LengthSq() * strength * force.step * kForceDamageFactor, Normalized(force.forceA));
}

qxExplosionPool::qxExplosionPool(qxEntityManager& manager, qxExplosionServices services)
    : m_pool(manager, [this] { return std::make_unique<qxExplosion>(*this); }), m_services(std::move(services))
{
    if (m_services.shockwave != nullptr)
        m_alphaFaderId = m_services.shockwave->AddParam(u"AlphaFader", 0, false);
}

qxExplosionPool::~qxExplosionPool()
{
    // The spheres leave the physics world while the explosions still know it.
    for (qxExplosion* explosion : std::vector<qxExplosion*>(m_active))
        Release(explosion);
}

bool qxExplosionPool::Release(qxExplosion* explosion)
{
    if (!m_pool.Release(explosion))
        return false;
    std::erase(m_active, explosion);
    return true;
}

void qxExplosionPool::ThrowSmoke(const qxVector3& position, const qxVector3& normal)
{
    qxParticleGroup* const smoke = m_services.smoke;
    if (smoke == nullptr)
        return;
    for (int32_t i = 0; i < kSmokePuffs; ++i)
    {
        qxParticle* const puff = smoke->NewParticle(qxParticleGroup::kRecycleOldest);
        if (puff == nullptr)
            continue;
        const float x = RandomFloat(-kSmokeSpread, kSmokeSpread);
        const float y = RandomFloat(-kSmokeSpread, kSmokeSpread);
        const float z = RandomFloat(-kSmokeSpread, kSmokeSpread);
        puff->position = position + qxVector3(x, y, z) + normal * kSmokeLift;
        puff->renderMode = qxParticleModulate;
        const float vx = RandomFloat(-0.5f, 0.5f) * kSmokeSpeed;
        const float vy = RandomFloat(0.0f, 1.0f) * kSmokeSpeed;
        const float vz = RandomFloat(-0.5f, 0.5f) * kSmokeSpeed;
        puff->velocity = {vx, vy, vz};
        if (!puff->sprites.empty())
        {
            qxParticleSprite& sprite = puff->sprites.front();
            sprite.x *= kSmokeScale;
            sprite.y *= kSmokeScale;
            sprite.width *= kSmokeScale;
            sprite.height *= kSmokeScale;
        }
        puff->colour.a = kSmokeOpacity;
    }
}

int32_t qxExplosionPool::Spawn(int32_t attacker, const qxVector3& position, const qxVector3& normal, int32_t kind,
                               int32_t hit)
{
    const qxExplosionKind* const chosen = m_services.flashes != nullptr ? m_services.flashes->FindKind(kind) : nullptr;
    qxExplosion* const explosion = m_pool.Take();

    const float r1 = RandomFloat(-kDrift, kDrift);
    const float r2 = RandomFloat(-kDrift, kDrift);
    explosion->drift = {r2, 0.0f, r1};
    explosion->followed = 0;
    explosion->followDistance = 0.0f;
    qxTargetMessage target;
    if (hit != 0 && SendTargetMessage(&m_pool.GetManager(), hit, target, 0) != 0)
    {
        // Ahead of the point of impact by a second of the target's travel, so the blast meets it.
        explosion->followDistance = (position - target.position).Length();
        explosion->followed = hit;
        explosion->drift = {target.velocity.x + r2, target.velocity.y, target.velocity.z + r1};
    }
    explosion->basePoint = position;
    explosion->ceiling = position.y - qxExplosion::kSink;
    explosion->attacker = attacker;

    qxPhysicsSphere& sphere = explosion->GetSphere();
    sphere.SetPosition(position + explosion->drift - qxVector3(0.0f, qxExplosion::kSink, 0.0f));
    const qxVector3 forward =
        std::fabs(normal.x) >= std::fabs(normal.z) ? qxVector3(0.0f, 0.0f, 1.0f) : qxVector3(1.0f, 0.0f, 0.0f);
    sphere.SetRotationMatrix(qxMatrix(BuildRotationFromUp(forward, normal), qxVector3()));
    sphere.SetRadius(qxExplosion::kStartRadius);
    explosion->maxVisualRadius = qxExplosion::kMaxVisualRadius;
    explosion->growth = qxExplosion::kGrowth;
    explosion->strength = 1.0f;

    if (chosen != nullptr)
    {
        if (qxExplosionFlash* const flash = m_services.flashes->NewFlash(*chosen))
            flash->position = position + normal * kFlashLift;
    }
    ThrowSmoke(position, normal);

    const int32_t handle = m_pool.Add(explosion);
    m_active.push_back(explosion);

    if (m_services.debris != nullptr)
        m_services.debris->Spawn(position, kDebrisLife, static_cast<float>(kDebrisMinimum),
                                 static_cast<float>(kDebrisMaximum), kDebrisSpeed, false, qxString());
    if (chosen != nullptr && !chosen->sounds.empty() && m_services.audio != nullptr)
    {
        const qxString& sound = chosen->sounds[static_cast<size_t>(RandomInt15()) % chosen->sounds.size()];
        m_services.audio->PlaySound3D(sound, position, kSoundNear, kSoundFar,
                                      m_services.audio->Volumes().effects.GetVolume(), nullptr);
    }
    return handle;
}
