// qxMissile and qxRocket: the homing missile of a car's launcher and the rocket of the rocket pods (also fired
// by the helicopter boss and the scripted pedestrian). Each is a bodiless sensor sphere that flies along a
// direction it turns a little every step, toward a target entity asked every step or onto the line the
// shooter aimed along, speeding up toward 5000 units per second. It goes off when it touches something it may
// hit (damaging it) or when its fuel runs out, and returns to its pool at the end of its own update. The two
// are twins: a qxGuidedProjectilePool of either kind spawns them. Holders keep the handle a spawn gave.
#pragma once

#include "base/qxRepeatCount.h"
#include "base/qxVector3.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"
#include "effects/qxEntityPool.h"
#include "effects/qxProjectileServices.h"

#include <cstdint>
#include <memory>

class qxGuidedProjectilePool;
class qxMeshInstance;
class qxPhysicsObject;
class qxPhysicsSphere;
class qxSoundInstance;
struct qxCollisionCullPayload;
struct qxContactPayload;
struct qxRenderPayload;
struct qxStepPayload;

class qxGuidedProjectile : public qxMessageReceiver, public qxPooledEntity
{
    QX_DECLARE_CLASS(qxGuidedProjectile)
    QX_DECLARE_MESSAGE_MAP(qxGuidedProjectile, qxMessageReceiver)

  public:
    static constexpr float kTopSpeed = 5000.0f;   // units per second, approached and never reached
    static constexpr float kSpeedUpRate = 0.2f;   // share of the missing speed gained per second
    static constexpr float kTurnRate = 8.0f;      // share of the way to the aim direction turned per second
    static constexpr float kLeadTime = 0.25f;     // seconds of the target's motion aimed ahead
    static constexpr float kAimLift = 5.0f;       // aimed this far above the target's centre
    static constexpr float kLineLookAhead = 5.0f; // seconds of flight ahead on the guide line
    static constexpr float kFuel = 5.0f;          // seconds, give or take kFuelSpread
    static constexpr float kFuelSpread = 0.5f;
    static constexpr float kRadius = 7.0f;
    static constexpr uint32_t kCategory = 0x120;
    static constexpr uint32_t kCollide = 0x7;
    static constexpr uint32_t kPedestrianBody = 0x1000; // missiles fly through pedestrians' body boxes
    static constexpr float kSoundNear = 250.0f;
    static constexpr float kSoundFar = 1000.0f;

    explicit qxGuidedProjectile(qxGuidedProjectilePool& pool);
    ~qxGuidedProjectile() override;

    qxVector3 GetPosition() const;
    qxPhysicsSphere& GetSphere() { return *m_sphere; }
    qxSoundInstance* GetLoopSound() const { return m_loop; }
    // Back to the pool with its loop sound stopped; false when it was not live.
    bool Release();

    int32_t target = 0; // handle of the entity it homes on; 0: the guide line
    qxVector3 guideOrigin;
    qxVector3 guideDirection;
    qxVector3 direction{0.0f, 0.0f, 1.0f}; // unit
    float speed = 0.0f;                    // units per second
    int32_t owner = 0;                     // handle of the shooter; never hit, the attacker in damage
    float fuel = 0.0f;                     // seconds of flight left
    bool exploded = false;

  private:
    friend class qxGuidedProjectilePool;

    void OnGameReset();
    void OnSceneAdd();
    void OnSceneDel();
    void OnUpdate(const qxStepPayload& update, const qxMessageContext& context);
    void OnRender(const qxRenderPayload& render, const qxMessageContext& context);
    void OnCollisionCull(qxCollisionCullPayload& cull, const qxMessageContext& context);
    void OnContact(qxContactPayload& contact, const qxMessageContext& context);
    void Explode(const qxVector3& position, const qxVector3& normal, int32_t hit);
    qxVector3 AimPoint(const qxVector3& from);
    void PlaceSound();

    qxGuidedProjectilePool& m_pool;
    std::unique_ptr<qxPhysicsSphere> m_sphere;
    qxSoundInstance* m_loop = nullptr; // the audio device's voice, released with the object
};

class qxMissile : public qxGuidedProjectile
{
    QX_DECLARE_CLASS(qxMissile)

  public:
    using qxGuidedProjectile::qxGuidedProjectile;
};

class qxRocket : public qxGuidedProjectile
{
    QX_DECLARE_CLASS(qxRocket)

  public:
    using qxGuidedProjectile::qxGuidedProjectile;
};

class qxGuidedProjectilePool
{
  public:
    enum class Kind
    {
        Missile,
        Rocket,
    };

    // What tells the twins apart.
    struct Traits
    {
        int32_t explosion = 0; // explosion kind
        float damage = 0.0f;   // to what it hits
        bool passesPedestrians = false;
        bool turnsOnlyAhead = false; // turns only toward aim points within 60 degrees
        const char16_t* mesh = u"";
        const char16_t* loop = u"";
    };

    // The kind's mesh is loaded here, once, with its "AlphaFader"; its parameters take the services' block as
    // parent.
    qxGuidedProjectilePool(qxEntityManager& manager, qxProjectileServices services, Kind kind);
    ~qxGuidedProjectilePool();

    // Along the shooter's aim line from the start point in the flight direction at the speed; an aim line of
    // zero direction (a shooter that never aimed) leaves it on its launch line, as SpawnHoming without a
    // target. The values may come from another machine: a point or direction that is not finite or out of
    // reach, or a zero flight direction, is refused (0 and nothing spawned, one log line); the speed is cut to
    // the spawn limits. The shooter's geometry may be null. Its handle.
    int32_t SpawnAlongLine(const qxPhysicsObject* owner, const qxVector3& guideOrigin, const qxVector3& guideDirection,
                           const qxVector3& start, const qxVector3& direction, float speed);
    // Homing on the target; the guide line is the launch line, so without a target (0, or one that stops
    // answering) it flies straight on.
    int32_t SpawnHoming(const qxPhysicsObject* owner, const qxVector3& start, const qxVector3& direction, float speed,
                        int32_t target);
    qxGuidedProjectile* Find(int32_t handle) const { return m_pool.Find(handle); }
    bool Release(qxGuidedProjectile* object) { return m_pool.Release(object); }

    Kind GetKind() const { return m_kind; }
    const Traits& GetTraits() const { return m_traits; }
    const qxProjectileServices& GetServices() const { return m_services; }
    qxMeshInstance* GetMesh() const { return m_mesh.get(); }
    int32_t GetAlphaFaderId() const { return m_alphaFaderId; }
    const qxEntityPool<qxGuidedProjectile>& GetPool() const { return m_pool; }

  private:
    qxGuidedProjectile* Launch(const qxPhysicsObject* owner, const qxVector3& start, const qxVector3& direction,
                               float speed, int32_t target);

    qxEntityPool<qxGuidedProjectile> m_pool;
    qxProjectileServices m_services;
    // Refused spawns, said once and then counted: a weapon aimed from a broken point would refuse every shot.
    qxRepeatCount m_refusals;
    Kind m_kind;
    Traits m_traits;
    std::unique_ptr<qxMeshInstance> m_mesh;
    int32_t m_alphaFaderId = -1;
};
