// qxMissile and qxRocket: spawning, the flight step (speed, motion, aim, turn, fuel), the hit, drawing, and the
// pool of each kind.
#include "effects/qxMissile.h"

#include "audio/qxSoundInstance.h"
#include "audio/qxVolumeGroup.h"
#include "base/qxLog.h"
#include "base/qxMath.h"
#include "base/qxMatrix.h"
#include "base/qxRandom.h"
#include "core/qxAudioDevice.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxDamageMessage.h"
#include "effects/qxExplosion.h"
#include "effects/qxGameMessages.h"
#include "effects/qxTargetMessage.h"
#include "physics/qxPhysicsMessages.h"
#include "physics/qxPhysicsSphere.h"
#include "physics/qxPhysicsWorld.h"
#include "render/qxMeshInstance.h"
#include "render/qxSpatial.h"

#include <algorithm>

namespace
{

constexpr float kConeCosine = 0.5f; // 60 degrees

const qxGuidedProjectilePool::Traits kMissileTraits{qxExplosionMissile,      10500.0f,           true, false,
                                                    u"Models\\HMissile.QXM", u"Missile_Loop.WAV"};
const qxGuidedProjectilePool::Traits kRocketTraits{qxExplosionRocket, 50.0f, false, true, u"Models\\Rocket.QXM",
                                                   u"Rocket_Loop.WAV"};

} // namespace

qxGuidedProjectile::qxGuidedProjectile(qxGuidedProjectilePool& pool)
    : m_pool(pool), m_sphere(std::make_unique<qxPhysicsSphere>(1.0f))
{
    QX_REGISTER_MESSAGE(qxGameReset::kMessageId, OnGameReset);
    QX_REGISTER_MESSAGE(qxSceneAdd, OnSceneAdd);
    QX_REGISTER_MESSAGE(qxSceneDel, OnSceneDel);
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_REGISTER_MESSAGE(qxRender, OnRender);
    QX_REGISTER_MESSAGE(qxCollisionCull, OnCollisionCull);
    QX_REGISTER_MESSAGE(qxContact, OnContact);
    if (qxAudioDevice* const audio = pool.GetServices().audio)
    {
        m_loop = audio->CreateSound(pool.GetTraits().loop, true, false, false);
        if (m_loop != nullptr)
        {
            m_loop->Set3DDistances(kSoundNear, kSoundFar);
            audio->Volumes().effects.AddChild(m_loop);
        }
    }
    // A sensor that pushes nothing: it meets static geometry and bodies alike, and its contacts make no joints.
    m_sphere->SetOneWay(true);
    m_sphere->SetProbe(true);
    m_sphere->SetCategoryBits(kCategory);
    m_sphere->SetCollideBits(kCollide);
    m_sphere->SetOwner(this);
    m_sphere->SetRadius(kRadius);
}

qxGuidedProjectile::~qxGuidedProjectile()
{
    if (m_sphere->IsInWorld() && m_pool.GetServices().physics != nullptr)
        m_sphere->RemoveFromWorld(*m_pool.GetServices().physics);
    if (m_loop != nullptr)
        m_pool.GetServices().audio->ReleaseVoice(m_loop);
}

qxVector3 qxGuidedProjectile::GetPosition() const
{
    return m_sphere->GetPosition();
}

bool qxGuidedProjectile::Release()
{
    if (m_loop != nullptr)
        m_loop->StopAndRewind();
    return m_pool.Release(this);
}

void qxGuidedProjectile::OnGameReset()
{
    // The round is over: gone without going off.
    Release();
}

void qxGuidedProjectile::OnSceneAdd()
{
    if (qxPhysicsWorld* const physics = m_pool.GetServices().physics)
        m_sphere->AddToWorld(*physics);
}

void qxGuidedProjectile::OnSceneDel()
{
    qxPhysicsWorld* const physics = m_pool.GetServices().physics;
    if (physics != nullptr && m_sphere->IsInWorld())
        m_sphere->RemoveFromWorld(*physics);
}

qxVector3 qxGuidedProjectile::AimPoint(const qxVector3& from)
{
    if (target != 0)
    {
        qxTargetMessage query;
        if (SendTargetMessage(GetManager(), target, query, 0) != 0)
            return query.position + query.velocity * kLeadTime + qxVector3(0.0f, kAimLift, 0.0f);
        // The target is gone: its defaults would aim at the world's origin. Fly straight on instead.
        target = 0;
        guideOrigin = from;
        guideDirection = direction;
    }
    const float lengthSq = guideDirection.LengthSq();
    const float t = lengthSq > 0.0f ? Clamp((from - guideOrigin).Dot(guideDirection) / lengthSq, 0.0f, 1.0f) : 0.0f;
    return guideOrigin + guideDirection * (t + speed * kLineLookAhead);
}

void qxGuidedProjectile::OnUpdate(const qxStepPayload& update, const qxMessageContext&)
{
    const float dt = update.seconds;
    // Gone off in the world's collision pass since the last update.
    if (exploded)
    {
        Release();
        return;
    }
    const qxVector3 from = m_sphere->GetPosition();
    speed += (kTopSpeed - speed) * Clamp(kSpeedUpRate * dt, 0.0f, 1.0f);
    m_sphere->SetPosition(from + direction * (speed * dt));
    m_sphere->SetRotationMatrix(qxMatrix(BuildRotationFromForwardWorldUp(direction), qxVector3()));

    qxVector3 wanted = AimPoint(from) - from;
    if (wanted.LengthSq() > 0.0f)
    {
        wanted.Normalize();
        const bool turns = !m_pool.GetTraits().turnsOnlyAhead || wanted.Dot(direction) > kConeCosine;
        const qxVector3 turned = LerpVector3(direction, wanted, Clamp(kTurnRate * dt, 0.0f, 1.0f));
        // Exactly opposite halves cancel: keep the heading rather than divide by zero.
        if (turns && turned.LengthSq() > 1.0e-8f)
        {
            direction = turned;
            direction.Normalize();
        }
    }

    fuel -= dt;
    PlaceSound();
    if (fuel < 0.0f)
        Explode(m_sphere->GetPosition(), {0.0f, 1.0f, 0.0f}, 0);
    if (exploded)
        Release();
}

void qxGuidedProjectile::PlaceSound()
{
    if (m_loop == nullptr)
        return;
    m_loop->Set3DPosition(m_sphere->GetPosition());
    m_loop->Set3DVelocity(direction * speed);
}

void qxGuidedProjectile::OnRender(const qxRenderPayload& render, const qxMessageContext&)
{
    qxMeshInstance* const mesh = m_pool.GetMesh();
    if (mesh == nullptr || (mesh->GetPassMask(render.styleId) & render.passMask) == 0)
        return;
    mesh->SetFloat(m_pool.GetAlphaFaderId(), 1.0f);
    mesh->Render(qxMatrix(m_sphere->GetOrientation(), m_sphere->GetPosition()), render.pass, render.styleId);
}

void qxGuidedProjectile::OnCollisionCull(qxCollisionCullPayload& cull, const qxMessageContext&)
{
    const bool ownShooter = owner != 0 && OwnerHandle(cull.other) == owner;
    const bool passedThrough = m_pool.GetTraits().passesPedestrians && cull.other != nullptr &&
                               (cull.other->GetCategoryBits() & kPedestrianBody) != 0;
    cull.collide = ownShooter || passedThrough ? 0 : 1;
}

void qxGuidedProjectile::OnContact(qxContactPayload& contact, const qxMessageContext&)
{
    // Never a joint, and the pair's other contacts of this step are not offered.
    contact.keep = 0;
    contact.continueContacts = 0;
    // A second contact in the same step (another geometry) finds it gone off already: one damage, one blast.
    if (exploded)
        return;
    const int32_t hit = OwnerHandle(contact.other);
    if (contact.otherOwner != nullptr)
    {
        qxDamageMessage damage;
        damage.attacker = LiveAttacker(GetManager(), owner);
        damage.amount = m_pool.GetTraits().damage;
        damage.kind = qxDamageBlast;
        contact.otherOwner->Handle(qxDamageMessage::kMessageId, &damage, static_cast<int32_t>(sizeof damage), 0);
    }
    Explode(contact.position, contact.normal, hit);
}

void qxGuidedProjectile::Explode(const qxVector3& position, const qxVector3& normal, int32_t hit)
{
    if (exploded)
        return;
    exploded = true;
    const qxProjectileServices& services = m_pool.GetServices();
    if (services.explode)
        services.explode(LiveAttacker(GetManager(), owner), position, normal, m_pool.GetTraits().explosion, hit);
}

qxGuidedProjectilePool::qxGuidedProjectilePool(qxEntityManager& manager, qxProjectileServices services, Kind kind)
    : m_pool(manager,
             [this]() -> std::unique_ptr<qxGuidedProjectile> {
                 if (m_kind == Kind::Missile)
                     return std::make_unique<qxMissile>(*this);
                 return std::make_unique<qxRocket>(*this);
             }),
      m_services(std::move(services)), m_kind(kind), m_traits(kind == Kind::Missile ? kMissileTraits : kRocketTraits)
{
    if (m_services.video == nullptr)
        return;
    m_mesh = std::make_unique<qxMeshInstance>(m_services.video, m_traits.mesh, u"");
    if (m_services.params != nullptr)
        m_mesh->SetParent(m_services.params);
    m_alphaFaderId = m_mesh->AddParam(u"AlphaFader", 0, false);
}

qxGuidedProjectilePool::~qxGuidedProjectilePool()
{
    // The spheres leave the physics world while the objects still know it.
    for (const std::unique_ptr<qxGuidedProjectile>& object : m_pool.GetAll())
        object->Release();
}

qxGuidedProjectile* qxGuidedProjectilePool::Launch(const qxPhysicsObject* owner, const qxVector3& start,
                                                   const qxVector3& direction, float speed, int32_t target)
{
    if (!IsSaneSpawnPoint(start) || !IsSaneDirection(direction))
    {
        if (m_refusals.Count())
            LogWarning("%s: refusing a launch from an unusable point or direction%s",
                       m_kind == Kind::Missile ? "qxMissile" : "qxRocket", m_refusals.Tail());
        return nullptr;
    }
    qxGuidedProjectile* const object = m_pool.Take();
    object->owner = OwnerHandle(owner);
    object->m_sphere->SetPosition(start);
    object->direction = direction;
    object->direction.Normalize();
    object->speed = ClampSpawnSpeed(speed);
    object->exploded = false;
    object->fuel =
        qxGuidedProjectile::kFuel + RandomFloat(-qxGuidedProjectile::kFuelSpread, qxGuidedProjectile::kFuelSpread);
    object->target = target;
    if (object->m_loop != nullptr)
    {
        object->PlaceSound();
        object->m_loop->Play(true);
    }
    m_pool.Add(object);
    return object;
}

int32_t qxGuidedProjectilePool::SpawnAlongLine(const qxPhysicsObject* owner, const qxVector3& guideOrigin,
                                               const qxVector3& guideDirection, const qxVector3& start,
                                               const qxVector3& direction, float speed)
{
    // A shooter that never aimed (the human driver leaves its aim at zero, and a wrecked car still lets its
    // last rocket go) gives a line without a direction: the projectile keeps to its launch line, as one
    // homing on nothing does. A line that is not finite or out of reach is broken and refused.
    if (IsSaneSpawnPoint(guideDirection) && !IsSaneDirection(guideDirection))
        return SpawnHoming(owner, start, direction, speed, 0);
    if (!IsSaneSpawnPoint(guideOrigin) || !IsSaneDirection(guideDirection))
    {
        if (m_refusals.Count())
            LogWarning("%s: refusing a launch along an unusable aim line%s",
                       m_kind == Kind::Missile ? "qxMissile" : "qxRocket", m_refusals.Tail());
        return 0;
    }
    qxGuidedProjectile* const object = Launch(owner, start, direction, speed, 0);
    if (object == nullptr)
        return 0;
    object->guideOrigin = guideOrigin;
    object->guideDirection = guideDirection;
    return object->GetHandle();
}

int32_t qxGuidedProjectilePool::SpawnHoming(const qxPhysicsObject* owner, const qxVector3& start,
                                            const qxVector3& direction, float speed, int32_t target)
{
    qxGuidedProjectile* const object = Launch(owner, start, direction, speed, target);
    if (object == nullptr)
        return 0;
    // A rocket flies on along its launch line when the target is 0 or stops answering. A missile's line is read
    // only once its target is gone, and is then replaced by its own flight line; taking the launch line here
    // too keeps a pooled object's old line from ever steering a missile spawned without a target.
    object->guideOrigin = start;
    object->guideDirection = object->direction;
    return object->GetHandle();
}
