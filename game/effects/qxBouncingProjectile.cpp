// qxBouncingProjectile: the body made and destroyed with the world, the hit sound, drawing, going off, and the
// pool that spawns grenades and mines.
#include "effects/qxBouncingProjectile.h"

#include "audio/qxSoundInstance.h"
#include "audio/qxVolumeGroup.h"
#include "base/qxFileSystem.h"
#include "base/qxLog.h"
#include "base/qxMatrix.h"
#include "base/qxRandom.h"
#include "core/qxAudioDevice.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxExplosion.h"
#include "effects/qxGameMessages.h"
#include "effects/qxGrenade.h"
#include "effects/qxMine.h"
#include "physics/qxPhysicsSphere.h"
#include "physics/qxPhysicsWorld.h"
#include "physics/qxRigidBody.h"
#include "render/qxCamera.h"
#include "render/qxMeshInstance.h"

#include <cmath>
#include <vector>

qxString ChooseHitSound(const qxString& pattern, const qxString& fallback)
{
    std::vector<qxString> files;
    ListFiles(files, pattern, false, true);
    // The empty list must be caught before the modulo below, where a size of 0 would be undefined.
    // With 3 files a draw of 7 gives 7 % 3 = 1, the second file.
    if (files.empty())
        return fallback;
    return files[static_cast<size_t>(RandomInt15()) % files.size()];
}

qxBouncingProjectile::qxBouncingProjectile(qxBouncingProjectilePool& pool, const Shape& shape, const qxString& hitSound)
    : m_pool(pool), m_shape(shape), m_sphere(std::make_unique<qxPhysicsSphere>(shape.radius))
{
    QX_REGISTER_MESSAGE(qxGameReset::kMessageId, OnGameReset);
    QX_REGISTER_MESSAGE(qxSceneAdd, OnSceneAdd);
    QX_REGISTER_MESSAGE(qxSceneDel, OnSceneDel);
    QX_REGISTER_MESSAGE(qxRender, OnRender);
    m_sphere->SetOwner(this);
    m_sphere->SetCategoryBits(shape.category);
    m_sphere->SetCollideBits(shape.collide);
    if (qxAudioDevice* const audio = pool.GetServices().audio)
    {
        m_hitSound = audio->CreateSound(hitSound, true, false, false);
        if (m_hitSound != nullptr)
        {
            m_hitSound->Set3DDistances(kHitSoundNear, kHitSoundFar);
            audio->Volumes().effects.AddChild(m_hitSound);
        }
    }
}

qxBouncingProjectile::~qxBouncingProjectile()
{
    if (m_sphere->IsInWorld() && m_pool.GetServices().physics != nullptr)
        m_sphere->RemoveFromWorld(*m_pool.GetServices().physics);
    m_body.reset();
    if (m_hitSound != nullptr)
        m_pool.GetServices().audio->ReleaseVoice(m_hitSound);
}

qxVector3 qxBouncingProjectile::GetPosition() const
{
    return m_body != nullptr ? m_body->GetPosition() : m_sphere->GetPosition();
}

qxVector3 qxBouncingProjectile::GetVelocity() const
{
    return m_body != nullptr ? m_body->GetLinearVelocity() : qxVector3();
}

void qxBouncingProjectile::Place(const qxVector3& position, const qxVector3& velocity)
{
    // No body exists before OnSceneAdd, after OnSceneDel or in a game without a physics world. The
    // velocity is then dropped, as only the sphere is there to take a place.
    if (m_body == nullptr)
    {
        m_sphere->SetPosition(position);
        return;
    }
    m_body->SetPosition(position);
    m_body->SetLinearVelocity(velocity);
    m_body->SetAngularVelocity({});
    m_body->Enable();
}

void qxBouncingProjectile::Explode(int32_t hit)
{
    // Several contacts of one collision pass may each call this before the object's update
    // releases it; the flag lets only the first through. It is set before the callback runs, so an
    // explosion that reaches back to this object cannot start a second one. With no explode
    // service the flag is still set, and the object still returns to its pool.
    if (exploded)
        return;
    exploded = true;
    const qxProjectileServices& services = m_pool.GetServices();
    if (services.explode)
        services.explode(LiveAttacker(GetManager(), owner), GetPosition(), {0.0f, 1.0f, 0.0f}, qxExplosionMine, hit);
}

bool qxBouncingProjectile::ReleaseIfExploded()
{
    if (!exploded)
        return false;
    m_pool.Release(this);
    return true;
}

bool qxBouncingProjectile::IsOwnerGeometry(const qxPhysicsObject* geometry) const
{
    // Without the test for 0, an object thrown by nobody would take a geometry whose handle is
    // also 0 for its owner's.
    return owner != 0 && OwnerHandle(geometry) == owner;
}

void qxBouncingProjectile::PlayHitSound(const qxVector3& position)
{
    if (timeSinceContact > kHitSoundPause && m_hitSound != nullptr)
    {
        m_hitSound->StopAndRewind();
        m_hitSound->Set3DPosition(position);
        m_hitSound->Play(false);
    }
    // Restarted by every contact, the silent ones too. After a long pause, contacts at 0, 0.2 and
    // 0.4 seconds sound once, since the later two each come only 0.2 after the one before: a
    // rolling object stays quiet until it has been clear of contacts for more than kHitSoundPause.
    // This class only resets the timer, so a kind's own update has to advance it.
    timeSinceContact = 0.0f;
}

qxMatrix3 qxBouncingProjectile::DrawnRotation() const
{
    return qxMatrix3();
}

void qxBouncingProjectile::OnGameReset()
{
    // The round is over: the object disappears without going off.
    m_pool.Release(this);
}

void qxBouncingProjectile::OnSceneAdd()
{
    // One second is more than kHitSoundPause, so the first contact of a reused object is heard
    // however its last flight ended.
    timeSinceContact = 1.0f;
    qxPhysicsWorld* const physics = m_pool.GetServices().physics;
    if (physics == nullptr)
        return;
    // A fresh body for each stay in the world: no spin or sleep state of an earlier flight carries
    // over. The sphere is kept and only attached again.
    m_body = std::make_unique<qxRigidBody>(*physics);
    m_body->SetMass(kMass);
    m_body->SetSphereInertia(kInertiaRadius);
    m_body->AttachGeom(m_sphere.get());
    if (!m_shape.worldGravity)
        m_body->DisableGravity();
    m_body->Enable();
    m_sphere->AddToWorld(*physics);
}

void qxBouncingProjectile::OnSceneDel()
{
    qxPhysicsWorld* const physics = m_pool.GetServices().physics;
    // The sphere leaves the world before the body it is attached to is destroyed. From then on
    // GetPosition and Place work on the sphere alone.
    if (physics != nullptr && m_sphere->IsInWorld())
        m_sphere->RemoveFromWorld(*physics);
    m_body.reset();
}

void qxBouncingProjectile::OnRender(const qxRenderPayload& render, const qxMessageContext&)
{
    qxMeshInstance* const mesh = m_pool.GetMesh();
    if (mesh == nullptr || (mesh->GetPassMask(render.styleId) & render.passMask) == 0)
        return;
    mesh->Render(qxMatrix(DrawnRotation(), GetPosition()), render.pass, render.styleId);
}

qxBouncingProjectilePool::qxBouncingProjectilePool(qxEntityManager& manager, qxProjectileServices services, Kind kind)
    : m_pool(manager,
             [this]() -> std::unique_ptr<qxBouncingProjectile> {
                 // The factory reads m_kind when it runs. m_pool is initialised before m_kind, so
                 // no object may be made while m_pool itself is being constructed.
                 if (m_kind == Kind::Grenade)
                     return std::make_unique<qxGrenade>(*this);
                 return std::make_unique<qxMine>(*this);
             }),
      m_services(std::move(services)), m_kind(kind)
{
    if (m_services.video != nullptr)
    {
        m_mesh = std::make_unique<qxMeshInstance>(
            m_services.video, kind == Kind::Grenade ? u"Models\\Grenade.QXM" : u"Models\\Mine.QXM", u"");
        if (m_services.params != nullptr)
            m_mesh->SetParent(m_services.params);
    }
}

qxBouncingProjectilePool::~qxBouncingProjectilePool()
{
    // The bodies and spheres leave the physics world while the objects still know it.
    for (const std::unique_ptr<qxBouncingProjectile>& object : m_pool.GetAll())
        m_pool.Release(object.get());
}

int32_t qxBouncingProjectilePool::Spawn(const qxPhysicsObject* owner, const qxVector3& position,
                                        const qxVector3& velocity, float fuse, float reserved)
{
    qxVector3 start = velocity;
    if (!IsSaneSpawnPoint(position) || !SanitizeSpawnVelocity(start))
    {
        if (m_refusals.Count())
            LogWarning("%s: refusing a spawn at an unusable point or velocity%s",
                       m_kind == Kind::Grenade ? "qxGrenade" : "qxMine", m_refusals.Tail());
        return 0;
    }
    qxBouncingProjectile* const object = m_pool.Take();
    // A reused object still holds its last flight's values, so they are overwritten here before
    // Add puts it in the world. A reserved value that is not finite becomes 0 rather than refusing
    // the spawn.
    object->owner = OwnerHandle(owner);
    object->fuse = ClampSpawnFuse(fuse);
    object->reserved = std::isfinite(reserved) ? reserved : 0.0f;
    object->exploded = false;
    object->Reset();
    // Entering the world makes the body, which then takes the place and the velocity.
    const int32_t handle = m_pool.Add(object);
    object->Place(position, start);
    return handle;
}
