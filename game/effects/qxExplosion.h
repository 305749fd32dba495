// qxExplosion: what every explosion leaves in the world for about a second, whatever caused it: an invisible
// growing sphere that pushes the bodies it touches and damages what it touches, drawn as fading shock-wave
// rings, and staying with the entity it was caused by hitting while that entity moves. Spawning one also
// throws its flash, its smoke, its rock debris and its sound. Explosions are pooled; at most 20 of them take
// part in physics at a time.
#pragma once

#include "base/qxVector3.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"
#include "effects/qxEntityPool.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxAudioDevice;
class qxExplosionMaker;
class qxExplosionPool;
class qxMeshInstance;
class qxParticleGroup;
class qxPhysicsObject;
class qxPhysicsSphere;
class qxPhysicsWorld;
class qxRockDebrisPool;
struct qxCollisionCullPayload;
struct qxCollisionPayload;
struct qxContactPayload;
struct qxPhysicsForcePayload;
struct qxRenderPayload;
struct qxStepPayload;

// Explosion kinds by cause.
enum : int32_t
{
    qxExplosionGeneral = 0,
    qxExplosionRocket = 1,
    qxExplosionMine = 2,
    qxExplosionMissile = 3,
    qxExplosionAirstrike = 4,
};

// The handle of the geometry's owner: 0 for a null geometry or one without an owner. Callers that hold a
// geometry turn it into a handle before anything can end its owner.
int32_t OwnerHandle(const qxPhysicsObject* geometry);

class qxExplosion : public qxMessageReceiver, public qxPooledEntity
{
    QX_DECLARE_CLASS(qxExplosion)
    QX_DECLARE_MESSAGE_MAP(qxExplosion, qxMessageReceiver)

  public:
    static constexpr uint32_t kCategory = 0x40;
    static constexpr uint32_t kCollide = 0x4;
    static constexpr float kStartRadius = 5.0f;
    static constexpr float kSink = 20.0f;                 // the sphere sits this far below the explosion point
    static constexpr float kMaxVisualRadius = 200.0f;     // released past it
    static constexpr float kGrowth = 40000.0f;            // squared visual radius gained per second
    static constexpr float kContactDamageRate = 250.0f;   // per second of contact, to what has no body
    static constexpr float kForceDamageFactor = 2.5e-10f; // per squared newton and second

    explicit qxExplosion(qxExplosionPool& pool);
    ~qxExplosion() override;

    qxPhysicsSphere& GetSphere() { return *m_sphere; }
    // Three times the sphere's radius: what the shock wave shows.
    float GetVisualRadius() const;

    int32_t followed = 0; // handle of the entity it stays with; 0 for none
    float followDistance = 0.0f;
    qxVector3 basePoint;  // the explosion point; moves while following
    qxVector3 drift;      // added to the base point for the sphere
    float ceiling = 0.0f; // the highest the sphere goes while following: the explosion point's height less the sink
    float maxVisualRadius = kMaxVisualRadius;
    float growth = kGrowth;
    float strength = 1.0f; // factor on all damage
    int32_t attacker = 0;  // handle; 0 for none
    bool physical = false; // whether the sphere is in the physics world

  private:
    void OnGameReset();
    void OnSceneAdd();
    void OnSceneDel();
    void OnUpdate(const qxStepPayload& update, const qxMessageContext& context);
    void OnRender(const qxRenderPayload& render, const qxMessageContext& context);
    void OnCollisionCull(qxCollisionCullPayload& cull, const qxMessageContext& context);
    void OnCollision(qxCollisionPayload& collision, const qxMessageContext& context);
    void OnContact(qxContactPayload& contact, const qxMessageContext& context);
    void OnPhysicsForce(const qxPhysicsForcePayload& force, const qxMessageContext& context);
    void Damage(qxMessageReceiver* victim, float amount, const qxVector3& direction);

    qxExplosionPool& m_pool;
    std::unique_ptr<qxPhysicsSphere> m_sphere;
};

// What explosions use: the physics world their spheres join, the flashes, the smoke, the debris, the sound
// and the shock-wave model. Any may be null (tests leave out what they do not look at); all outlive the pool.
struct qxExplosionServices
{
    qxPhysicsWorld* physics = nullptr;
    qxExplosionMaker* flashes = nullptr;
    qxParticleGroup* smoke = nullptr;
    qxRockDebrisPool* debris = nullptr;
    qxAudioDevice* audio = nullptr;
    // The pool owns it; its "AlphaFader" fades the rings.
    std::unique_ptr<qxMeshInstance> shockwave;
};

class qxExplosionPool
{
  public:
    static constexpr int32_t kMaxPhysical = 20;
    static constexpr float kFlashLift = 15.0f; // along the surface normal
    static constexpr int32_t kSmokePuffs = 32;
    static constexpr float kSoundNear = 2500.0f;
    static constexpr float kSoundFar = 10000.0f;

    qxExplosionPool(qxEntityManager& manager, qxExplosionServices services);
    ~qxExplosionPool();

    // An explosion of the kind at the position on a surface of the normal, caused by the attacker (a handle,
    // 0 for none); with a hit handle whose entity answers the target query, it stays with that entity. Its
    // handle.
    int32_t Spawn(int32_t attacker, const qxVector3& position, const qxVector3& normal, int32_t kind, int32_t hit);
    // Out of the world, back to the pool and off the active list; false when it was not live.
    bool Release(qxExplosion* explosion);
    qxExplosion* Find(int32_t handle) const { return m_pool.Find(handle); }

    // The live explosions in spawn order.
    const std::vector<qxExplosion*>& GetActive() const { return m_active; }
    const qxEntityPool<qxExplosion>& GetPool() const { return m_pool; }
    qxPhysicsWorld* GetPhysics() const { return m_services.physics; }
    qxMeshInstance* GetShockwave() const { return m_services.shockwave.get(); }
    int32_t GetAlphaFaderId() const { return m_alphaFaderId; }

  private:
    void ThrowSmoke(const qxVector3& position, const qxVector3& normal);

    qxEntityPool<qxExplosion> m_pool;
    qxExplosionServices m_services;
    std::vector<qxExplosion*> m_active;
    int32_t m_alphaFaderId = -1;
};
