// qxBullet: the projectile of the chain gun, the character on foot and the scripted pedestrian. A bullet is no
// flying body but a ray that, every step, covers the stretch the bullet travels in that step and is tested
// against the world at once; the nearest thing it touches is the hit: a bullet hole on the city's mesh, or a
// damage message to the owner of whatever else was hit, with smoke at the impact. A tracer flies slower and
// draws a streak while it flies. Bullets are pooled; the shooter is a handle, so a bullet whose shooter has
// gone still flies and hurts, with no attacker.
#pragma once

#include "base/qxRepeatCount.h"
#include "base/qxVector3.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"
#include "effects/qxEntityPool.h"

#include <cstdint>
#include <memory>

class qxBulletPool;
class qxDecalRenderer;
class qxMeshInstance;
class qxParticleGroup;
class qxPhysicsObject;
class qxPhysicsRay;
class qxPhysicsWorld;
class qxShaderParams;
class qxVideoDevice;
struct qxCollisionCullPayload;
struct qxContactPayload;
struct qxDecalBatch;
struct qxRenderPayload;
struct qxStepPayload;

class qxBullet : public qxMessageReceiver, public qxPooledEntity
{
    QX_DECLARE_CLASS(qxBullet)
    QX_DECLARE_MESSAGE_MAP(qxBullet, qxMessageReceiver)

  public:
    static constexpr uint32_t kCategory = 0xa0;
    static constexpr uint32_t kCollide = 0x7;
    static constexpr float kTracerSpeed = 10000.0f; // units per second
    static constexpr float kSpeed = 50000.0f;
    static constexpr float kLifetime = 1.0f; // seconds of flight
    static constexpr float kNoHit = 1.0e9f;
    static constexpr float kDamage = 5.0f; // times the damage scale
    static constexpr float kTrailSpeed = 1000.0f;
    static constexpr float kTrailSwing = 20.0f; // the streak reaches the bullet's line after 1/20 s

    explicit qxBullet(qxBulletPool& pool);
    ~qxBullet() override;

    qxPhysicsRay& GetRay() { return *m_ray; }
    float GetSpeed() const { return tracer != 0 ? kTracerSpeed : kSpeed; }

    int32_t attacker = 0; // handle of the shooter; 0 for none
    float flightTime = 0.0f;
    qxVector3 rayStart;
    qxVector3 rayDirection; // unit
    qxVector3 trailStart;   // the muzzle
    qxVector3 trailDirection;
    float damageScale = 1.0f;
    float nearestDepth = kNoHit;
    qxVector3 hitPoint; // a unit off the surface, on the shooter's side
    qxVector3 hitNormal;
    qxVector3 hitDirection;
    uint8_t tracer = 0;
    float phase = 0.0f; // where the streak starts along its way, in [0, 0.1]
    uint8_t firstStep = 1;

  private:
    void OnGameReset();
    void OnSceneAdd();
    void OnSceneDel();
    void OnUpdate(const qxStepPayload& update, const qxMessageContext& context);
    void OnRender(const qxRenderPayload& render, const qxMessageContext& context);
    void OnCollisionCull(qxCollisionCullPayload& cull, const qxMessageContext& context);
    void OnContact(qxContactPayload& contact, const qxMessageContext& context);
    void Hit();
    void MakeHole();

    qxBulletPool& m_pool;
    std::unique_ptr<qxPhysicsRay> m_ray;
    // Both are only valid during one flight step: the shooter's geometry is looked up before the ray is
    // collided, and the hit geometry is used as soon as the collision call returns.
    const qxPhysicsObject* m_attackerGeometry = nullptr;
    qxPhysicsObject* m_hitGeometry = nullptr;
};

// What bullets use: the physics world their rays join, the smoke at impacts, the decal renderer the hole
// batch joins, and the device and parameter block the streak is made with. Any may be null (tests leave out
// what they do not look at); all outlive the pool.
struct qxBulletServices
{
    qxPhysicsWorld* physics = nullptr;
    qxParticleGroup* smoke = nullptr;
    qxDecalRenderer* decals = nullptr;
    qxVideoDevice* video = nullptr;
    qxShaderParams* parent = nullptr;
};

class qxBulletPool
{
  public:
    static constexpr int32_t kSmokePuffs = 4;

    qxBulletPool(qxEntityManager& manager, qxBulletServices services);
    ~qxBulletPool();

    // The bullet-hole decal batch, made once and joined to the decal renderer (the shooters' constructors
    // call it).
    void LoadAssets();

    // A bullet from the attacker (a handle, 0 for none) along the direction; its streak starts at the muzzle
    // along the trail direction. Its handle; 0 and nothing made when a point or direction is not usable.
    int32_t SpawnWithTrail(int32_t attacker, const qxVector3& rayStart, const qxVector3& rayDirection,
                           const qxVector3& trailStart, const qxVector3& trailDirection, bool tracer,
                           float damageScale);
    // The streak starts where the ray does.
    int32_t Spawn(int32_t attacker, const qxVector3& start, const qxVector3& direction, bool tracer, float damageScale);
    // Out of the world and back to the pool; false when it was not live.
    bool Release(qxBullet* bullet) { return m_pool.Release(bullet); }
    qxBullet* Find(int32_t handle) const { return m_pool.Find(handle); }

    const qxEntityPool<qxBullet>& GetPool() const { return m_pool; }
    const qxBulletServices& GetServices() const { return m_services; }
    qxDecalBatch* GetHoleBatch() const { return m_holes; }
    qxMeshInstance* GetTrail() const { return m_trail.get(); }

  private:
    std::unique_ptr<qxBullet> MakeBullet();

    qxEntityPool<qxBullet> m_pool;
    qxBulletServices m_services;
    // Refused spawns, said once and then counted: a weapon aimed from a broken point would refuse every shot.
    qxRepeatCount m_refusals;
    qxDecalBatch* m_holes = nullptr; // the decal renderer's
    std::unique_ptr<qxMeshInstance> m_trail;
};
