// qxChopperBoss: the gunship a mission spawns. It picks the highest-priority target among what its triggers
// report, closes in to 1000 units, turns its nose on the target and fires bursts of rockets at where the target
// will be; damaged it trails smoke, and shot down it falls spinning. The host decides: it chooses the target,
// fires, and sends its pose, each rocket and the chopper's death to the peers, whose copies follow.
#pragma once

#include "base/qxQuaternion.h"
#include "base/qxVector3.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"
#include "vehicles/qxBossServices.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxEntityManager;
class qxMeshInstance;
class qxPhysicsBox;
class qxSoundInstance;
struct qxAddEntityListener;
struct qxDamageMessage;
struct qxDelEntityListener;
struct qxGetGeometry;
struct qxOrientation;
struct qxRenderPayload;
struct qxStepPayload;
struct qxTargetMessage;
struct qxVisTestPayload;

class qxChopperBoss : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxChopperBoss)
    QX_DECLARE_MESSAGE_MAP(qxChopperBoss, qxMessageReceiver)

  public:
    static constexpr float kMaxHealth = 4000.0f;
    static constexpr uint32_t kCategory = 0x8004;
    static constexpr uint32_t kCollide = 0x4;
    static constexpr float kSoundNear = 250.0f;
    static constexpr float kSoundFar = 2500.0f;
    static constexpr float kRocketSoundNear = 500.0f;
    static constexpr float kRocketSoundFar = 2500.0f;
    static constexpr float kHoverDistance = 1000.0f; // horizontal, to the target
    static constexpr float kApproachSpeed = 500.0f;  // units per second
    static constexpr float kCircleSpeed = 250.0f;    // the sideways step of the first update
    static constexpr float kFallSpeed = 100.0f;      // units per second, dying
    static constexpr float kRotorTurn = 10.0f;       // radians per update
    static constexpr float kFirstBurstPause = 3.5f;  // seconds
    static constexpr float kLeadTime = 3.0f;         // seconds of the target's velocity aimed ahead
    static constexpr float kAimJitter = 0.02f;
    static constexpr float kBulletFactor = 0.1f; // bullets hurt it a tenth as much
    static constexpr int32_t kTargetKind = 2;    // its column of the damage table
    static constexpr float kSmokePerSecond = 64.0f;
    // A client's copy never dies of the damage it sees itself: the host's record says when.
    static constexpr float kClientHealthFloor = 1.0f;

    enum State : int32_t
    {
        kApproach = 1,
        kAttack = 2,
        kDying = 3,
    };

    explicit qxChopperBoss(const qxBossServices& services);
    ~qxChopperBoss() override;
    qxChopperBoss(const qxChopperBoss&) = delete;
    qxChopperBoss& operator=(const qxChopperBoss&) = delete;

    // Puts the box into the physics world at the pose, takes the trigger list, registers under the handle
    // (0: a fresh one), the scene owning the boss from then on, and starts the rotor loop there. Null, with the
    // boss deleted (its box out of the world), when the handle is refused.
    static qxChopperBoss* Spawn(qxEntityManager& scene, std::unique_ptr<qxChopperBoss> boss, const qxVector3& position,
                                const qxQuaternion& orientation, const std::vector<int32_t>& triggerList,
                                int32_t handle);

    qxVector3 GetPosition() const;
    qxQuaternion GetOrientation() const;
    qxPhysicsBox& GetBox() { return *m_box; }
    qxMeshInstance* GetModel() const { return m_model.get(); }
    qxSoundInstance* GetRotorSound() const { return m_rotor; }
    const std::vector<int32_t>& GetListeners() const { return m_listeners; }

    float health = kMaxHealth;
    float maxHealth = kMaxHealth;
    std::vector<int32_t> triggers;
    int32_t target = 0;
    int32_t state = kApproach;
    float burstPause = 0.0f;  // seconds until the next burst
    float rocketTimer = 0.0f; // seconds until the burst's next rocket
    int32_t rocketsLeft = 0;  // in the burst under way
    float networkTimer = 0.0f;

  private:
    void OnGameReset();
    void OnOrientation(qxOrientation& answer, const qxMessageContext& context);
    void OnGetGeometry(qxGetGeometry& query, const qxMessageContext& context);
    void OnTargetMessage(qxTargetMessage& answer, const qxMessageContext& context);
    void OnUpdate(const qxStepPayload& update, const qxMessageContext& context);
    void OnVisTest(qxVisTestPayload& test, const qxMessageContext& context);
    void OnRender(const qxRenderPayload& render, const qxMessageContext& context);
    void OnDamage(const qxDamageMessage& damage, const qxMessageContext& context);
    void OnAddListener(const qxAddEntityListener& listener, const qxMessageContext& context);
    void OnDelListener(const qxDelEntityListener& listener, const qxMessageContext& context);
    void OnChopperData(qxMessageBytes bytes, const qxMessageContext& context);
    void OnChopperRocket(qxMessageBytes bytes, const qxMessageContext& context);
    void OnChopperKilled(qxMessageBytes bytes, const qxMessageContext& context);

    bool IsAuthoritative() const;
    bool IsHosting() const;
    void TurnRotors();
    // The best target the triggers report: the first of the highest non-zero priority; 0 for none.
    int32_t ChooseTarget() const;
    void Attack(float dt, const qxTargetMessage& aim, const qxVector3& position);
    void Launch(const qxVector3& position, const qxVector3& direction);
    void EmitSmoke(float dt, const qxVector3& position);
    void Die(int32_t killer);

    qxBossServices m_services;
    std::unique_ptr<qxMeshInstance> m_model;
    std::unique_ptr<qxPhysicsBox> m_box;
    std::vector<int32_t> m_listeners;
    qxSoundInstance* m_rotor = nullptr;
};
