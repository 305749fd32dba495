// qxCharacter: a player's body on foot. A skinned figure from a character folder, with health, hit reactions,
// death and a blob shadow, that keeps itself upright and on the ground by colliding its own box with the
// world at once each step, answers the questions a player's active body answers (where it is, what it looks
// like to the camera and to weapons) and tells its listeners when it dies.
//
// Nothing steers it in this game: the human driver only ever gives it zero movement and zero aim. So it
// stands, idles (and fidgets after a while), falls and lands, takes damage, reacts and dies. The run, jump,
// fire and melee assets are loaded all the same, so a folder is checked in full when a character is made.
#pragma once

#include "base/qxMatrix.h"
#include "base/qxQuaternion.h"
#include "base/qxString.h"
#include "base/qxVector3.h"
#include "characters/qxDetector.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"
#include "effects/qxDecal.h"
#include "render/qxMeshData.h"
#include "vehicles/qxCamMode.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxAnimation;
class qxAudioDevice;
class qxBone;
class qxDecalRenderer;
class qxDriver;
class qxEntityCamera;
class qxMeshInstance;
class qxModelInstance;
class qxParticleGroup;
class qxPhysicsBox;
class qxPhysicsSphere;
class qxPhysicsWorld;
class qxPlayer;
class qxShaderParams;
class qxSkeleton;
class qxSoundInstance;
class qxVideoDevice;
class qxViewRay;
class qxWorldGlobals;
struct qxAddEntityListener;
struct qxContactPayload;
struct qxDamageMessage;
struct qxDelEntityListener;
struct qxExtDamageMessage;
struct qxGetGeometry;
struct qxOrientation;
struct qxRenderPayload;
struct qxStepPayload;
struct qxTargetMessage;
struct qxVisTestPayload;

// What a character works with. Any may be null: no collision, no body, no sounds, no shadow, no blood, no
// damage scaling, no camera override flag and no scene parameters respectively.
struct qxCharacterServices
{
    qxPhysicsWorld* physics = nullptr;
    qxVideoDevice* video = nullptr;
    qxAudioDevice* audio = nullptr;
    qxDecalRenderer* decals = nullptr;
    qxViewRay* viewRay = nullptr;
    qxParticleGroup* blood = nullptr;
    qxWorldGlobals* globals = nullptr;
    // The parameter block the body and the muzzle flash find View, Proj and the lights through.
    qxShaderParams* params = nullptr;
};

class qxCharacter : public qxTypedObject, public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxCharacter)
    QX_DECLARE_MESSAGE_MAP(qxCharacter, qxMessageReceiver)

  public:
    // The figure is drawn at this scale, and its box and root motion follow it.
    static constexpr float kScale = 1.61f;
    static constexpr float kFallAcceleration = 275.0f; // units per second squared
    static constexpr float kLandedFallSpeed = 10.0f;   // units per second, after a ground contact
    static constexpr float kGroundNormalY = 0.707f;    // steeper than 45 degrees is a wall
    static constexpr float kIdleFidgetTime = 3.0f;     // seconds
    static constexpr float kShadowRay = 1000.0f;
    static constexpr float kShadowHalfSize = 10.0f;
    static constexpr float kStartHealth = 150.0f;
    static constexpr int32_t kDrawPassOffset = 20;
    // The box's filter words between steps, and while it collides with the world in its own update.
    static constexpr uint32_t kRestCategory = 0x10400;
    static constexpr uint32_t kRestCollide = 0x80;
    static constexpr uint32_t kTestCategory = 0x404;
    static constexpr uint32_t kTestCollide = 0x85;
    static constexpr float kDetectorRadius = 200.0f;
    static constexpr uint32_t kDetectorCategory = 0x6010;
    static constexpr uint32_t kDetectorCollide = 0x1000;

    // The animations every character folder holds (one .QXA each), then the folder's "Attack*.QXA".
    enum Animation : int32_t
    {
        kIdleIdle,
        kIdle,
        kIdleFire,
        kRunF,
        kRunFFire,
        kRunB,
        kRunBFire,
        kRunL,
        kRunR,
        kJumpF,
        kJumpB,
        kJumpL,
        kJumpR,
        kHitH,
        kHitL,
        kDieF,
        kDieB,
        kAnimationCount
    };

    // Builds everything from the folder (a game path such as "Player\\Sample"); present flag clear, so the
    // character is neither drawn nor updated until Teleport. Without a folder it is a bare box with no body,
    // animations or sounds (what the player's and drivers' own tests stand in the world).
    explicit qxCharacter(const qxCharacterServices& services = {}, const qxString& folder = qxString());
    ~qxCharacter() override;

    // Into the world on foot: the ground position raised by the box's half height, upright or not as given
    // (the first update stands it up); the camera anchor there, movement, aim and fall speed cleared.
    void Teleport(const qxVector3& ground, const qxQuaternion& orientation, int32_t unused = 1);
    // Forward and sideways are -1, 0 or 1. Zero input returns to idling (an idle fidget counts as idling).
    void SetMoveInput(int32_t forward, int32_t sideways, int32_t unused, int32_t jump);
    // The human driver's "no movement": SetMoveInput with all zero.
    void SetZeroMovement();

    // The body box's half extents: the body mesh's box x kScale, or (1, 1, 1) without a mesh.
    qxVector3 GetHalfExtents() const;
    const qxVector3& GetPosition() const { return m_position; }
    const qxQuaternion& GetOrientation() const { return m_orientation; }
    const qxVector3& GetCameraAnchor() const { return m_cameraAnchor; }
    float GetFallSpeed() const { return m_fallSpeed; }
    float GetIdleTime() const { return m_idleTime; }
    bool IsHitReacting() const { return m_hitReaction != 0; }
    qxPhysicsBox& GetBox() { return *m_box; }
    qxDetector& GetDetector() { return m_detector; }
    qxSkeleton* GetSkeleton() const { return m_skeleton.get(); }
    qxModelInstance* GetBody() const { return m_body.get(); }
    const qxAnimation* GetAnimation(Animation which) const;
    const qxCamMode& GetView() const { return m_view; }
    const std::vector<int32_t>& GetListeners() const { return m_listeners; }
    const std::vector<qxString>& GetHitSounds() const { return m_hitSounds; }
    // The shadow quad as last placed; its batch is null when the game has no decal renderer.
    const qxDecal& GetShadow() const { return m_shadow; }
    // The world matrix the body is drawn with.
    qxMatrix GetBodyMatrix() const;

    float health = kStartHealth;
    float maxHealth = kStartHealth;
    // The create-character action writes both; nothing here reads them.
    int32_t weaponType = 0;
    int32_t weaponKind = 0;
    // 1: in the world on foot (drawn, updated, answering queries); 0: hidden, as while its player is in a car.
    uint8_t present = 0;
    // The movement input and the values that follow it (forward, sideways).
    float moveForward = 0.0f;
    float moveSide = 0.0f;
    float smoothForward = 0.0f;
    float smoothSide = 0.0f;
    // Radians to turn by in the next update.
    float aimYaw = 0.0f;
    float aimPitch = 0.0f;
    uint8_t aiming = 0;
    uint8_t firing = 0;
    // Moves nothing starts in this game; they hold the idle and the fall while set.
    uint8_t jumping = 0;
    uint8_t melee = 0;
    float launchTimer = -1.0f;
    // The player, driver and camera that bound the character. Each is owned elsewhere and may end while the
    // character stays in the world (a mission retires its driver), so they are kept by handle and looked up in
    // the character's manager at each use; 0 for none.
    int32_t playerHandle = 0;
    int32_t driverHandle = 0;
    int32_t cameraHandle = 0;
    // Null when the handle is 0, names nothing of the character's manager or something else.
    qxPlayer* GetPlayer() const;
    qxDriver* GetDriver() const;
    qxEntityCamera* GetCamera() const;

  private:
    struct ContactPlane
    {
        qxVector3 normal;
        float distance;
        float depth;
    };
    struct GunRecord
    {
        const qxBone* bone;
        qxVector3 position;
        qxVector3 direction;
    };
    struct LimbSphere
    {
        const qxBone* bone;
        std::unique_ptr<qxPhysicsSphere> sphere;
        qxVector3 centre;
    };

    void LoadBody();
    void LoadAnimations();
    void LoadSounds();
    void LoadShadow();
    void FindGunsAndLimbs();
    void ReleaseSounds();
    // Places the body box and the stored position together.
    void MoveTo(const qxVector3& position);
    void PlayIdle(float fade);
    void StopRunSounds();
    bool IsIdling() const;
    // In the update, before the body moves: aim turns, then upright facing along the horizontal part of the
    // forward axis.
    void TurnUpright();
    // The update's collision stage, after the body has moved: the box against the world's space at once; the
    // contacts arrive as qxContact meanwhile.
    void CollideWithWorld();
    void PlaceShadow();
    void Damage(const qxDamageMessage& damage);
    // qxEntityKilled to a copy of the listeners, with this character's deletion held until the last one:
    // a listener may end the character (a mission trigger destroying it).
    void ReportDeath(int32_t attacker);

    void OnSceneAdd();
    void OnSceneDel();
    void OnUpdate(const qxStepPayload& update, const qxMessageContext& context);
    void OnVisTest(qxVisTestPayload& test, const qxMessageContext& context);
    void OnRender(const qxRenderPayload& render, const qxMessageContext& context);
    void OnContact(qxContactPayload& contact, const qxMessageContext& context);
    void OnGameReset();
    void OnCamOrientation(qxCamOrientation& answer, const qxMessageContext& context);
    void OnOrientation(qxOrientation& answer, const qxMessageContext& context);
    void OnGetGeometry(qxGetGeometry& query, const qxMessageContext& context);
    void OnTarget(qxTargetMessage& answer, const qxMessageContext& context);
    void OnDamage(const qxDamageMessage& damage, const qxMessageContext& context);
    void OnExtDamage(const qxExtDamageMessage& hit, const qxMessageContext& context);
    void OnCamModeOverride(qxCamModeOverride& answer, const qxMessageContext& context);
    void OnCamMode(qxCamMode& view, const qxMessageContext& context);
    void OnAddListener(const qxAddEntityListener& listener, const qxMessageContext& context);
    void OnDelListener(const qxDelEntityListener& listener, const qxMessageContext& context);

    qxCharacterServices m_services;
    qxString m_folder;
    std::unique_ptr<qxPhysicsBox> m_box;
    std::vector<int32_t> m_listeners;
    qxDecal m_shadow;
    qxVector3 m_position;
    qxQuaternion m_orientation;
    qxVector3 m_cameraAnchor;
    qxCamMode m_view;
    qxDetector m_detector;
    // The body goes after the skeleton that poses it and before the animations the skeleton binds.
    std::vector<std::unique_ptr<qxAnimation>> m_animations;
    std::unique_ptr<qxModelInstance> m_body;
    // Of the body mesh (model space): its box and helper points.
    qxBox m_bodyBox;
    std::vector<qxHelperPoint> m_helpers;
    std::unique_ptr<qxSkeleton> m_skeleton;
    std::unique_ptr<qxMeshInstance> m_flame;
    int32_t m_alphaFaderId = -1;
    uint8_t m_flicker = 0;
    float m_flickerTime = 0.0f;
    float m_hitSoundDelay = 0.0f; // seconds; the next hit sound plays below 0
    std::vector<qxString> m_hitSounds;
    qxSoundInstance* m_runF = nullptr;
    qxSoundInstance* m_runB = nullptr;
    qxSoundInstance* m_runLR = nullptr;
    qxSoundInstance* m_jump = nullptr;
    qxSoundInstance* m_getOut = nullptr;
    qxSoundInstance* m_gunLoop = nullptr;
    qxSoundInstance* m_gunEnd = nullptr;
    std::vector<qxSoundInstance*> m_attackSounds;
    std::vector<GunRecord> m_guns;
    std::vector<LimbSphere> m_limbs;
    uint8_t m_hitReaction = 0;
    float m_hitTime = 0.0f;
    float m_fallSpeed = 0.0f;
    std::vector<ContactPlane> m_contacts;
    float m_idleTime = 0.0f;
    float m_bloodBudget = 0.0f;
};
