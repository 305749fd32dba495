// qxScriptPed: the armed pedestrian that missions place and command. A qxPedScript command sets what it does
// (walk or run to its target, stand, walk or run while shooting, pray, or the terrorist behaviour that looks
// for a line of sight), an animation, its health and the entity it is after. It shoots with the weapon mounts
// of its body (machine gun bursts, pistol shots timed on its animation, homing rockets), fights hand to hand
// when close, frightens the crowd while it fires and tells its listeners when it is killed.
#pragma once

#include "base/qxHash.h"
#include "base/qxMatrix.h"
#include "base/qxQuaternion.h"
#include "base/qxVector3.h"
#include "characters/qxSmartPed.h"
#include "world/qxNavigationGraph.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class qxAnimation;
class qxBulletPool;
class qxDetector;
class qxGuidedProjectilePool;
class qxMeshInstance;
class qxPhysicsObject;
class qxShellPool;
class qxSoundInstance;
class qxViewRay;
struct qxAddEntityListener;
struct qxCollisionPayload;
struct qxDamageMessage;
struct qxDelEntityListener;
struct qxExtDamageMessage;
struct qxGetGeometry;
struct qxOrientation;
struct qxRenderPayload;
struct qxStepPayload;
struct qxTargetMessage;
struct qxVisTestPayload;

// The command. In-process only: it carries a pointer to an animation already registered with the receiving
// pedestrian's skeleton, so it is never saved or sent to a peer (the mission actions send handles and names).
struct qxPedScript
{
    static constexpr int32_t kMessageId = HashName("qxPedScript");

    uint8_t setBehaviour = 0;
    int32_t behaviour = 0;
    uint8_t loop = 0;
    const qxAnimation* animation = nullptr;
    uint8_t setHealth = 0;
    float health = 0.0f;
    uint8_t setMaxHealth = 0;
    float maxHealth = 0.0f;
    int32_t target = 0; // 0 keeps the current target
};

// What the pedestrian shoots with and looks through. The game's own is made on the game world; tests record.
class qxScriptPedWeapons
{
  public:
    virtual ~qxScriptPedWeapons() = default;
    virtual void FireBullet(int32_t attacker, const qxVector3& start, const qxVector3& direction,
                            float damageScale) = 0;
    virtual void EjectShell(const qxVector3& position, const qxQuaternion& orientation, const qxVector3& velocity,
                            const qxVector3& spin) = 0;
    virtual void LaunchRocket(const qxPhysicsObject* owner, const qxVector3& start, const qxVector3& direction,
                              int32_t target) = 0;
    // Whether the target geometry is the first thing met from the origin along the unit direction.
    virtual bool CanSee(const qxVector3& origin, const qxVector3& direction, qxPhysicsObject* target,
                        const qxPhysicsObject* viewer, bool worldObjects, float length) = 0;
};

// The game's bullets, shells and view ray (asked at each look, aimed at the city as it stands then), and a
// rocket pool (null: no rockets are launched).
class qxWorldPedWeapons : public qxScriptPedWeapons
{
  public:
    qxWorldPedWeapons(qxBulletPool& bullets, qxShellPool& shells, qxGuidedProjectilePool* rockets,
                      std::function<qxViewRay*()> viewRay)
        : m_bullets(bullets), m_shells(shells), m_rockets(rockets), m_viewRay(std::move(viewRay))
    {
    }
    void FireBullet(int32_t attacker, const qxVector3& start, const qxVector3& direction, float damageScale) override;
    void EjectShell(const qxVector3& position, const qxQuaternion& orientation, const qxVector3& velocity,
                    const qxVector3& spin) override;
    void LaunchRocket(const qxPhysicsObject* owner, const qxVector3& start, const qxVector3& direction,
                      int32_t target) override;
    bool CanSee(const qxVector3& origin, const qxVector3& direction, qxPhysicsObject* target,
                const qxPhysicsObject* viewer, bool worldObjects, float length) override;

  private:
    qxBulletPool& m_bullets;
    qxShellPool& m_shells;
    qxGuidedProjectilePool* m_rockets;
    std::function<qxViewRay*()> m_viewRay;
};

class qxScriptPed : public qxSmartPed
{
    QX_DECLARE_CLASS(qxScriptPed)
    QX_DECLARE_MESSAGE_MAP(qxScriptPed, qxSmartPed)

  public:
    // The numbers mission scripts store and the editor writes.
    enum Behaviour : int32_t
    {
        kBehaviourIdle = 0,
        kBehaviourWalk = 1,
        kBehaviourRun = 2,
        kBehaviourDead = 3,
        kBehaviourStandFire = 4,
        kBehaviourWalkFire = 5,
        kBehaviourRunFire = 6,
        kBehaviourFire = 7,
        kBehaviourLaunch = 8,
        kBehaviourPray = 9,
        kBehaviourTerrorist = 10,
    };
    // The pedestrian's own state beyond the base's.
    static constexpr int32_t kPray = 8;

    static constexpr float kStartMaxHealth = 50.0f;
    static constexpr float kPriority = 0.1f;
    static constexpr float kTargetSize = 0.5f;
    static constexpr float kAimHeight = 10.0f;
    static constexpr float kAlertRadius = 200.0f;
    static constexpr uint32_t kAlertCategory = 0x6010;
    static constexpr uint32_t kAlertCollide = 0x1000;
    static constexpr float kPistolWarmUp = 0.1725f; // of the animation's length
    static constexpr float kBazookaWarmUp = 0.5f;
    static constexpr float kGunInterval = 0.05f; // seconds between machine-gun bullets
    static constexpr float kGunOwed = 0.1f;      // the gun fires while it is owed more than this
    static constexpr float kGunDamageScale = 0.25f;
    static constexpr float kSightInterval = 0.25f; // seconds between line-of-sight tests of the target
    static constexpr float kSightLength = 10000.0f;
    static constexpr float kTerroristSightLength = 50000.0f;
    static constexpr float kTerroristReachSq = 1000000.0f;
    static constexpr float kTerroristCloseSq = 10000.0f;
    static constexpr float kNearBase = 5.0f;
    static constexpr float kDestroyDistance = 4000.0f;

    qxScriptPed(const qxPedServices& services, qxPedType* type, qxScriptPedWeapons* weapons);
    ~qxScriptPed() override;

    // Where it stands and which way it faces, registered under the handle every peer uses (a new one for 0);
    // the scene owns it from then on. Null, with the pedestrian deleted, when it has no scene or the handle is
    // refused.
    static qxScriptPed* Place(std::unique_ptr<qxScriptPed> ped, const qxVector3& position, const qxQuaternion& rotation,
                              int32_t handle);
    void SetState(int32_t state) override;
    // Starts (or keeps) firing this update toward the direction.
    void StartFiring(const qxVector3& direction);
    // An animation a mission action loaded, registered with the skeleton once however often it is given, and
    // held for as long as the pedestrian lives: commands point at it, and the action that loaded it may go
    // first. Null is ignored.
    void AdoptAnimation(std::shared_ptr<const qxAnimation> animation);

    int32_t GetBehaviour() const { return m_behaviour; }
    const std::vector<int32_t>& GetListeners() const { return m_listeners; }
    qxPathNode& GetNodeA() { return m_nodeA; }
    qxPathNode& GetNodeB() { return m_nodeB; }
    qxDetector& GetAlertSphere() { return *m_alert; }
    bool IsFiring() const { return m_firing != 0; }
    bool IsBurstOn() const { return m_burstOn != 0; }

    float priority = kPriority;
    uint8_t brawler = 0;
    uint8_t firstEngagement = 1;

  private:
    void OnSceneAdd();
    void OnSceneDel();
    void OnPedScript(const qxPedScript& command, const qxMessageContext& context);
    void OnUpdate(const qxStepPayload& update, const qxMessageContext& context);
    void OnOrientation(qxOrientation& answer, const qxMessageContext& context);
    void OnGetGeometry(qxGetGeometry& query, const qxMessageContext& context);
    void OnTargetMessage(qxTargetMessage& answer, const qxMessageContext& context);
    void OnCamera();
    void OnAddEntityListener(const qxAddEntityListener& listener, const qxMessageContext& context);
    void OnDelEntityListener(const qxDelEntityListener& listener, const qxMessageContext& context);
    void OnCollision(qxCollisionPayload& collision, const qxMessageContext& context);
    void OnDamage(const qxDamageMessage& damage, const qxMessageContext& context);
    void OnExtDamage(const qxExtDamageMessage& hit, const qxMessageContext& context);
    void OnVisTest(qxVisTestPayload& test, const qxMessageContext& context);
    void OnRender(const qxRenderPayload& render, const qxMessageContext& context);
    // While a muzzle flashes, its light on the ground instead of the shadow.
    void SubmitShadow() override;

    void AfterHit(int32_t attacker);
    void ReportDeath(int32_t attacker);
    void UpdateMounts(float step);
    void Shoot(float step);
    void EjectShell();
    void Melee(float step);
    void FollowTarget(float step);
    void Behave(const struct qxTargetMessage& target);
    void Terrorist(const struct qxTargetMessage& target);
    void StartAttack();
    void Burst(float step);
    void StopGunSound();
    qxVector3 AimOrigin() const;
    // The mount's muzzle point and unit direction in the body's model space, as the skeleton poses it.
    void MuzzleOf(const WeaponMount& mount, qxVector3& point, qxVector3& direction) const;
    qxMatrix BodyMatrix();
    float AnimationLength() const;

    qxScriptPedWeapons* m_weapons;
    // Its own, never registered: only its sphere matters, to the crowd that touches it.
    std::unique_ptr<qxDetector> m_alert;
    uint8_t m_shouted = 0;
    float m_gunOwed = 0.0f;
    float m_burstTimer = 0.0f;
    uint8_t m_burstOn = 0;
    uint8_t m_firing = 0;
    uint8_t m_wasFiring = 0;
    qxVector3 m_aim;
    qxSoundInstance* m_gunSound = nullptr;
    int32_t m_behaviour = 0;
    uint8_t m_loop = 0;
    const qxAnimation* m_animation = nullptr;
    std::vector<std::shared_ptr<const qxAnimation>> m_adopted;
    float m_contactTimer = 0.0f;
    int32_t m_fleeCount = 0;
    qxVector3 m_threat;
    float m_sightTimer = 0.0f; // until the next line-of-sight test of the target
    std::vector<int32_t> m_listeners;
    qxPathNode m_nodeA;
    qxPathNode m_nodeB;
    qxDecal m_fireLight;
    std::unique_ptr<qxMeshInstance> m_flame;
    int32_t m_flameFader = 0;
};
