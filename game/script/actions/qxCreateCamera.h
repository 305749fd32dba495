// qxCreateCamera: takes over the game camera for cut scenes and fly-bys. Fired, it sets the camera's mode and
// target; in the scripted mode without a look-at reference it moves the camera from pose A to pose B, and in
// every mode it blends the field of view; each blend may start and end smoothly. When every blend has run
// its time it fires its targets. Only the action fired last drives the camera: the camera keeps that action's
// handle (never a pointer, so an action that is gone is simply never matched again).
#pragma once

#include "base/qxQuaternion.h"
#include "base/qxVector3.h"
#include "script/machinery/qxTrigger.h"

#include <cstdint>

class qxEntityCamera;
struct qxStepPayload;
struct qxTriggerOrientation;

class qxCreateCamera : public qxTrigger
{
    QX_DECLARE_CLASS(qxCreateCamera)
    QX_DECLARE_MESSAGE_MAP(qxCreateCamera, qxTrigger)

  public:
    // 75 degrees, in radians.
    static constexpr float kDefaultFov = 1.3089969f;

    explicit qxCreateCamera(qxScriptServices* services = nullptr);

    // The blend curve at fraction x: the fraction itself, or a sine ease at a smooth end. x is clamped to
    // [0, 1] first: past its time a smooth end would otherwise swing the camera back towards A.
    static float Ease(float x, bool smoothStart, bool smoothEnd);
    // elapsed / blend; a blend of no length (or not a number) is complete at once instead of dividing by 0.
    static float BlendFraction(float elapsed, float blend);

    // While enabled: mirrors to the peers, points the camera, becomes the camera's current action and puts the
    // camera at pose A and FOV A at once.
    void Trigger(int32_t sender);
    // One step of the blends; fires the targets once all of them have run their time.
    void Update(float dt);

    // The action is driving the camera; not saved.
    uint8_t active = 0;
    // Seconds since the trigger; not saved.
    float elapsed = 0.0f;

    // A trigger whose last reported entity the camera looks at
    int32_t lookAtTrigger = 0;
    // The camera mode to set (13: scripted)
    int32_t cameraMode = 13;
    // Pose and field of view (radians) at the start and at the end of the move.
    qxVector3 posA;
    qxQuaternion rotA;
    float fovA = kDefaultFov;
    qxVector3 posB;
    qxQuaternion rotB;
    float fovB = kDefaultFov;
    // The blends' lengths in seconds.
    float posBlend = 5.0f;
    float rotBlend = 5.0f;
    float fovBlend = 5.0f;
    // Whether each blend starts and ends smoothly (int32 used as booleans).
    int32_t smoothStartPos = 0;
    int32_t smoothStartRot = 0;
    int32_t smoothStartFov = 0;
    int32_t smoothEndPos = 0;
    int32_t smoothEndRot = 0;
    int32_t smoothEndFov = 0;

  protected:
    void Transfer(qxDumpFields& fields) override;

  private:
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&);
    void OnReset();
    void OnUpdate(const qxStepPayload& step, const qxMessageContext&);
    void OnOrientation(qxTriggerOrientation& pose, const qxMessageContext&);
    void OnEditorRender();

    // The game world's camera; null without a world or a camera.
    qxEntityCamera* WorldCamera() const;
};
