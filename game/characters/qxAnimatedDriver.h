// qxAnimatedDriver: the driver seen in a car's seat. A skinned body from a driver definition turns the wheel
// with the car's steering and lifts while the car is in the air or boosting. When the car loses its driver
// (its control flag drops, after a hit on the driver's head for instance) the body is thrown out as a ragdoll
// of rigid bodies joined by hinges, with a fall sound, and the follow camera watches it tumble. After three
// seconds at rest the car respawns and the driver is back in the seat.
//
// The create-car action makes one for a car that names a driver and registers it; the car destroys it by
// handle when it leaves the scene. The driver owns its definition.
#pragma once

#include "base/qxMatrix.h"
#include "base/qxQuaternion.h"
#include "base/qxString.h"
#include "base/qxVector3.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"
#include "render/qxSkeleton.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class qxAnimation;
class qxAudioDevice;
class qxBone;
class qxCar;
class qxDriverDefinition;
class qxCharacterGame;
class qxHingeJoint;
class qxModelInstance;
class qxPhysicsBox;
class qxPhysicsWorld;
class qxRigidBody;
class qxShaderParams;
class qxVideoDevice;
struct qxCamMode;
struct qxCamOrientation;
struct qxContactPayload;
struct qxRenderPayload;
struct qxRespawnMessage;
struct qxStepPayload;
struct qxVisTestPayload;

// What the driver works with. Any may be null: no camera or view records, no ragdoll, no body drawn, no fall
// sound, no scene parameters, and a game without network respectively.
struct qxAnimatedDriverServices
{
    qxCharacterGame* game = nullptr;
    qxPhysicsWorld* physics = nullptr;
    qxVideoDevice* video = nullptr;
    qxAudioDevice* audio = nullptr;
    qxShaderParams* params = nullptr;
    // Whether this machine is a network client, asked at each question.
    std::function<bool()> isNetworkClient;
};

class qxAnimatedDriver : public qxTypedObject, public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxAnimatedDriver)
    QX_DECLARE_MESSAGE_MAP(qxAnimatedDriver, qxMessageReceiver)

  public:
    // The bone boxes' filter words: seated they meet only the world mesh, thrown out also each other, the cars'
    // hulls and the world's objects.
    static constexpr uint32_t kBoxCategory = 0x400;
    static constexpr uint32_t kSeatedCollide = 1;
    static constexpr uint32_t kThrownCollide = 0xC01;
    static constexpr float kRestTime = 3.0f;        // seconds at rest before the respawn
    static constexpr float kRestSpeed = 70.0f;      // units per second of the root body
    static constexpr float kHeadHitRange = 2000.0f; // from the nearest view record
    static constexpr float kThrownFriction = 10.0f;
    static constexpr float kFallNear = 100.0f;
    static constexpr float kFallFar = 1000.0f;
    static constexpr float kSpeedBlendRate = 2.0f; // per second
    static constexpr float kJumpBlendRate = 4.0f;  // per second
    static constexpr float kViewFollowRate = 3.0f; // per second
    static constexpr float kSmoothRate = 15.0f;    // per second

    struct RagdollRecord
    {
        const qxBone* bone = nullptr;
        std::unique_ptr<qxPhysicsBox> box; // null for a bone without a collision box
        std::unique_ptr<qxRigidBody> body;
        std::unique_ptr<qxHingeJoint> hinge; // to the parent's body; null for the root
        std::vector<int32_t> children;
        qxVector3 smoothedPosition;
        qxQuaternion smoothedRotation;
    };

    qxAnimatedDriver(std::unique_ptr<qxDriverDefinition> definition, qxCar& car,
                     const qxAnimatedDriverServices& services);
    ~qxAnimatedDriver() override;

    const qxDriverDefinition& GetDefinition() const { return *m_definition; }
    qxSkeleton& GetSkeleton() { return *m_skeleton; }
    qxModelInstance* GetBody() const { return m_body.get(); }
    const std::vector<RagdollRecord>& GetRagdoll() const { return m_ragdoll; }
    const std::vector<qxString>& GetFallSounds() const { return m_fallSounds; }
    // The layers the last update gave the skeleton.
    const std::vector<qxAnimSetEntry>& GetLayers() const { return m_layers; }
    // The car's body matrix moved to its driver seat: the frame the body is drawn in.
    qxMatrix GetSeatMatrix() const;
    const qxVector3& GetSeatPosition() const { return m_seatPosition; }
    const qxVector3& GetViewPosition() const { return m_viewPosition; }
    // The root bone's body (null without a ragdoll).
    qxRigidBody* GetRootBody() const;
    bool IsThrownOut() const { return thrownOut != 0; }

    float speedBlend = 0.0f; // 0: SlowSteer, 1: Steer
    float jumpBlend = 0.0f;
    float respawnTimer = 0.0f; // seconds
    uint8_t thrownOut = 0;

  private:
    void OnSceneAdd();
    void OnGameReset();
    void OnUpdate(const qxStepPayload& update, const qxMessageContext& context);
    void OnVisTest(qxVisTestPayload& test, const qxMessageContext& context);
    void OnRender(const qxRenderPayload& render, const qxMessageContext& context);
    void OnContact(qxContactPayload& contact, const qxMessageContext& context);
    void OnCamOrientation(qxCamOrientation& answer, const qxMessageContext& context);
    void OnCamModeOverride();
    void OnCamMode(qxCamMode& view, const qxMessageContext& context);
    void OnRespawnMessage(const qxRespawnMessage& respawn, const qxMessageContext& context);

    void LoadBody();
    int32_t BuildRagdoll(const qxBone& bone);
    void MakeHinges();
    void SyncRagdoll(float step);
    void Animate(float step);
    void FollowWithCamera();
    void ThrowOutOrRespawn(float step);
    void PlayFallSound();
    void TakeSeatPose();
    bool IsHeadBox(const qxPhysicsBox* box) const;
    bool IsNearViewRecord(const qxVector3& point) const;
    bool IsAuthoritative() const;

    std::unique_ptr<qxDriverDefinition> m_definition;
    qxCar& m_car;
    qxAnimatedDriverServices m_services;
    std::unique_ptr<qxModelInstance> m_body;
    std::unique_ptr<qxSkeleton> m_skeleton;
    std::unique_ptr<qxAnimation> m_slowSteer;
    std::unique_ptr<qxAnimation> m_steer;
    std::unique_ptr<qxAnimation> m_jumpSteer;
    std::vector<qxString> m_fallSounds;
    std::vector<qxAnimSetEntry> m_layers;
    qxVector3 m_seatPosition;
    qxQuaternion m_seatRotation;
    qxVector3 m_viewPosition;
    qxQuaternion m_viewRotation;
    std::vector<RagdollRecord> m_ragdoll;
    bool m_inWorld = false;
};
