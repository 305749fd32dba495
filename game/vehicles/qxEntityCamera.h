// qxEntityCamera: the game's follow camera. It is a camera (first base, so that a camera pointer in a message
// can be compared with it) and an entity: each fixed step (qxFinalUpdate, after the targets have moved) it asks
// its target where it is (qxCamOrientation), whether it wants another mode (qxCamModeOverride) and how it wants
// to be viewed (qxCamMode), then moves its eye and look toward that view with smoothing, a velocity lead, a
// ray that keeps the eye in front of the city's walls and a field-of-view blend.
//
// Drivers, race logic and script actions set the mode, the target and the look-back flag directly.
#pragma once

#include "base/qxQuaternion.h"
#include "base/qxVector3.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"
#include "render/qxCamera.h"
#include "vehicles/qxCamMode.h"

#include <cstdint>
#include <memory>

class qxAudioDevice;
class qxInputDevice;
class qxPhysicsObject;
class qxPhysicsRay;
class qxPhysicsWorld;
class qxVideoDevice;
struct qxContactPayload;
struct qxStepPayload;

// What the camera works with; any of them may be null (no viewport, no listener, no debug keys, no ray test).
struct qxEntityCameraServices
{
    qxVideoDevice* video = nullptr;
    qxAudioDevice* audio = nullptr;
    qxInputDevice* input = nullptr;
    // The debug keys work only in a test run.
    bool testMode = false;
};

class qxEntityCamera : public qxCamera, public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxEntityCamera)
    QX_DECLARE_MESSAGE_MAP(qxEntityCamera, qxMessageReceiver)

  public:
    static constexpr float kFarDistance = 12000.0f;
    // The eye stops this far in front of a wall between it and the look point.
    static constexpr float kWallGap = 5.0f;

    explicit qxEntityCamera(const qxEntityCameraServices& services = {});
    ~qxEntityCamera() override;

    // What the eye ray collides with: the physics world and the city's static geometry (null: no test).
    void SetCollisionScene(qxPhysicsWorld* physics, qxPhysicsObject* geometry);

    // Puts the camera at once where following would take it (after the target changed); the saved pose is
    // left alone.
    void SnapToTarget();

    // In the free mode the matrices come from the saved pose, which the debug keys move.
    void Update() override;

    // The camera mode (0-3 the target's views, 9 look from here, 10-11 own views, 13 scripted, 15 map,
    // 16 free camera).
    int32_t view = 0;
    // 1 for the game's camera: it sets the viewport and moves the sound listener.
    uint8_t mainCamera = 0;
    // The handle of the entity the camera follows (a player), 0 for none; and whether it looks back.
    int32_t target = 0;
    uint8_t lookBack = 0;
    // The handle of the script camera action fired last (0 for none): only that one drives the camera.
    int32_t scriptAction = 0;
    // 0 while the target is seen from inside (it is then not drawn), copied from the last view answered.
    uint8_t viewCar = 1;
    // The record of the camera's own views (10 and 11).
    qxCamMode ownView;
    // The pose of the last step, which the free camera moves.
    qxVector3 freePosition{0.0f, 0.0f, 0.0f};
    qxQuaternion freeOrientation{0.0f, 0.0f, 0.0f, 1.0f};
    // The eye before the ray pulled it in, and the smoothed eye displacement and look offset.
    qxVector3 previousEye{0.0f, 0.0f, 0.0f};
    qxVector3 smoothedDisplacement{0.0f, 0.0f, 0.0f};
    qxVector3 smoothedLook{0.0f, 0.0f, 0.0f};

  private:
    struct Target;

    void OnUserInput();
    void OnFinalUpdate(const qxStepPayload& update, const qxMessageContext& context);
    void OnContact(qxContactPayload& contact, const qxMessageContext& context);

    // Asks the target where it is and the mode it wants; false when there is nothing to follow.
    bool AskTarget(Target& asked);
    // The view for the answered mode, the camera's own record for 10 and 11; look-back applied.
    qxCamMode AskView(int32_t mode);
    // The rotation whose last row points from the look point to the eye, world up kept.
    static qxQuaternion LookRotation(const qxVector3& forward);
    void SetAttached(const Target& asked, const qxVector3& eye);
    void CastEyeRay(const qxVector3& look, float extra);

    qxEntityCameraServices m_services;
    std::unique_ptr<qxPhysicsRay> m_ray;
    qxPhysicsWorld* m_physics = nullptr;
    qxPhysicsObject* m_geometry = nullptr;
    qxVector3 m_rayOrigin;
};
