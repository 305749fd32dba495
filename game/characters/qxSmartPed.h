// qxSmartPed: the base of every pedestrian (the walking crowd, the hookers, the armed pedestrians of the
// missions). It poses its own skeleton on its type's body, moves a sensor box through the physics world by
// hand (it has no rigid body), walks the walk graph from node to node, follows the ground with its own
// gravity, draws a ground shadow, is drawn as a plain box when far and hidden (an occlusion query decides),
// and has health, hits, death, blood and burning. The armed subclass uses its limb spheres and weapon mounts.
//
// What all pedestrians share (the sound cooldown, the blood ray, the shadow batch) lives in one
// qxPedShared that the game hands to each of them.
#pragma once

#include "base/qxQuaternion.h"
#include "base/qxVector3.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxOcclusionQuery.h"
#include "core/qxTypedObject.h"
#include "effects/qxDecal.h"
#include "world/qxPedShared.h"

#include <cstdint>
#include <memory>
#include <vector>

class BloodMaker;
class qxAudioDevice;
class qxBone;
class qxCamera;
class qxCharacterGame;
class qxDecalRenderer;
class qxEngine;
class qxEntityManager;
class qxFirePool;
class qxMatrix;
class qxMeshInstance;
class qxPathNode;
class qxPedType;
class qxPhysicsBox;
class qxPhysicsRay;
class qxPhysicsSphere;
class qxPhysicsWorld;
class qxShaderParams;
class qxSkeleton;
class qxVideoDevice;
class qxWorldGlobals;
struct qxContactPayload;
struct qxDamageMessage;
struct qxExtDamageMessage;
struct qxRenderPayload;
struct qxStepPayload;
struct qxVisTestPayload;

// What a pedestrian works with. Any may be null: no collision, no body, no sounds, no decals, no blood, no
// fire, no frame clock (the cooldown counts every update), no unit box, no scene to join and no parameters for
// the flame; without a game every camera is the main one, blood is on, the pedestrian option is on and the
// local player counts as in a car.
struct qxPedServices
{
    qxPedShared* shared = nullptr;
    qxPhysicsWorld* physics = nullptr;
    qxVideoDevice* video = nullptr;
    qxAudioDevice* audio = nullptr;
    qxDecalRenderer* decals = nullptr;
    BloodMaker* blood = nullptr;
    qxWorldGlobals* globals = nullptr;
    qxFirePool* fires = nullptr;
    qxEngine* engine = nullptr;
    qxMeshInstance* unitBox = nullptr;
    qxEntityManager* scene = nullptr;
    qxShaderParams* params = nullptr;
    qxCharacterGame* game = nullptr;
};

class qxSmartPed : public qxMessageReceiver, public qxTypedObject, public qxOcclusionQuery
{
    QX_DECLARE_CLASS(qxSmartPed)
    QX_DECLARE_MESSAGE_MAP(qxSmartPed, qxMessageReceiver)

  public:
    static constexpr float kModelScale = 1.08f;
    static constexpr float kReachBase = 4.0f;        // squared units, times the reach factor
    static constexpr float kGravity = 275.0f;        // units per second squared, downward
    static constexpr float kLandedFallSpeed = 10.0f; // units per second, after a ground contact
    static constexpr float kGroundNormalY = 0.707f;  // steeper than 45 degrees is a wall
    static constexpr float kBloodRayLength = 100.0f;
    static constexpr float kFarDistance = 250.0f; // farther, a hidden pedestrian is drawn as a box
    static constexpr float kVisSlack = 2000.0f;
    static constexpr float kStartHealth = 25.0f;
    static constexpr float kBlowDamage = 100.0f;
    static constexpr float kFireLife = 5.0f; // seconds
    static constexpr float kFrightRadius = 50.0f;
    static constexpr float kFrightLife = 10.0f; // seconds
    static constexpr int32_t kBloodSplats = 100;
    static constexpr int32_t kOcclusionPass = 2;
    // Filter words: the box between its own updates and while it collides with the world, the limb spheres,
    // the detector a death leaves, and what the box and spheres answer for the world, rocks and cars.
    static constexpr uint32_t kBoxCategory = 0x1004;
    static constexpr uint32_t kBoxCollide = 0x1202;
    static constexpr uint32_t kBoxTestCollide = 0x1203;
    static constexpr uint32_t kLimbCategory = 0x10;
    static constexpr uint32_t kLimbCollide = 0x1604;
    static constexpr uint32_t kFrightCategory = 0x2010;
    static constexpr uint32_t kFrightCollide = 0x1000;
    static constexpr uint32_t kPlaneCategories = 0x1 | 0x2 | 0x200;
    static constexpr uint32_t kBloodRayCollide = 0x1;

    enum State : int32_t
    {
        kIdle,
        kWalk,
        kRun,
        kStandShoot,
        kWalkShoot,
        kRunShoot,
        kStrafe,
        kDead,
        kNoState
    };

    struct WeaponMount
    {
        const qxBone* bone = nullptr;
        qxVector3 position;
        qxVector3 direction;
        int32_t kind = 0; // 0 gun, 1 pistol, 2 bazooka
        uint8_t ready = 0;
        float cooldown = 0.0f;
    };
    struct Limb
    {
        const qxBone* bone = nullptr;
        qxVector3 centre;
        std::unique_ptr<qxPhysicsSphere> sphere;
    };
    struct ContactPlane
    {
        qxVector3 normal;
        float distance = 0.0f;
        float depth = 0.0f;
    };

    explicit qxSmartPed(const qxPedServices& services);
    ~qxSmartPed() override;

    // Builds the body from the type (which must outlive the pedestrian).
    virtual void SetType(qxPedType* type);
    // A state it already has changes nothing.
    virtual void SetState(int32_t state);
    // Where to go and where to look (see the walk rules in the source).
    virtual void GetMoveTarget(qxVector3& movePoint, qxVector3& facePoint);
    virtual float GetMoveSpeed();
    virtual void OnWallContact(const ContactPlane& plane);
    void Die();
    void StartGroundFollowing() { groundFollowing = 1; }
    void StopGroundFollowing() { groundFollowing = 0; }

    // The logical position: the box centre lowered by (the type's bounds centre height + 10) x the model scale.
    qxVector3 GetPosition() const;
    void SetPosition(const qxVector3& position);
    qxQuaternion GetOrientation() const;
    void SetOrientation(const qxQuaternion& orientation);
    qxVector3 GetCentre() const;
    // The box centre lowered by the type's bounds centre height x the model scale.
    const qxVector3& GetFeetPosition();

    // The video device's answer to the query: true when no pixel of the last test shape passed.
    void OnQueryResult(bool hidden) override { occluded = hidden ? 1 : 0; }

    qxPedType* GetType() const { return m_type; }
    qxSkeleton* GetSkeleton() const { return m_skeleton.get(); }
    qxPhysicsBox& GetBox() { return *m_box; }
    const qxPhysicsBox& GetBox() const { return *m_box; }
    const std::vector<WeaponMount>& GetWeaponMounts() const { return m_mounts; }
    const std::vector<Limb>& GetLimbs() const { return m_limbs; }
    const std::vector<ContactPlane>& GetContactPlanes() const { return m_planes; }
    const std::vector<int32_t>& GetHitList() const { return m_hitList; }
    void ClearHitList() { m_hitList.clear(); }
    int32_t GetState() const { return m_state; }
    int32_t GetFireHandle() const { return m_fire; }
    const qxDecal& GetShadow() const { return m_shadow; }
    // Whether the last draw was far (distance to the camera above 250).
    bool WasFar() const { return m_far != 0; }

    uint8_t occluded = 0;
    float health = 0.0f;
    float maxHealth = kStartHealth;
    qxPathNode* fromNode = nullptr;
    qxPathNode* toNode = nullptr;
    float laneOffset = 0.0f;
    int32_t targetHandle = 0;
    uint8_t targetVisible = 0;
    float reachFactor = 1.0f;
    float verticalSpeed = 0.0f; // units per second, positive downward
    uint8_t visible = 0;
    uint8_t updateAlways = 0;
    uint8_t groundFollowing = 0;
    uint8_t meleeActive = 0;
    float meleeTimeLeft = 0.0f;
    int32_t hitZone = 1; // 1 high attack, 2 low attack
    qxVector3 velocity;
    float bloodCarry = 0.0f;

  protected:
    // Plays a random sound of the set at the logical position when the shared cooldown allows.
    void PlayCooledSound(const std::vector<qxString>& sounds);
    const qxPedServices& Services() const { return m_services; }
    std::vector<WeaponMount>& Mounts() { return m_mounts; }
    // Whether the camera sees it (within the slack beyond its bounds); when it does, the skeleton is posed for
    // the main camera and the ground decal is submitted.
    void TestVisibility(struct qxVisTestPayload& test, float slack);
    virtual void SubmitShadow();

    // The base's handlers, for subclasses that answer the same messages and then defer to them.
    void OnGameReset();
    void OnSceneAdd();
    void OnSceneDel();
    void OnUpdate(const qxStepPayload& update, const qxMessageContext& context);
    void OnVisTest(qxVisTestPayload& test, const qxMessageContext& context);
    void OnRender(const qxRenderPayload& render, const qxMessageContext& context);
    void OnContact(qxContactPayload& contact, const qxMessageContext& context);
    void OnDamage(const qxDamageMessage& damage, const qxMessageContext& context);
    void OnExtDamage(const qxExtDamageMessage& hit, const qxMessageContext& context);

  private:
    void Damage(const qxDamageMessage& damage);
    void FollowGround(float step);
    void Move(float step);
    void TurnTowards(const qxVector3& point, float factor);
    bool IsOwnLimb(const void* geometry) const;
    void HitWithLimb(struct qxContactPayload& contact);
    void GatherPlane(const struct qxContactPayload& contact);
    void PlaceBlood(const struct qxContactPayload& contact);
    void UpdateSkeleton();
    float FrameStep() const;
    bool IsMainCamera(const qxCamera* camera) const;
    void DrawBody(const qxMatrix& world, int32_t pass, int32_t style);

    qxPedServices m_services;
    qxPedType* m_type = nullptr;
    std::unique_ptr<qxPhysicsBox> m_box;
    std::unique_ptr<qxSkeleton> m_skeleton;
    std::vector<WeaponMount> m_mounts;
    std::vector<Limb> m_limbs;
    std::vector<int32_t> m_hitList;
    std::vector<ContactPlane> m_planes;
    qxDecal m_shadow;
    qxVector3 m_feet;
    int32_t m_state = kNoState;
    int32_t m_fire = 0; // the handle of the fire lit on this pedestrian; 0 for none
    uint8_t m_far = 0;
    // The second body's bone matrices: they must outlive the draw that reads them.
    std::vector<qxMatrix> m_body2Matrices;
};
