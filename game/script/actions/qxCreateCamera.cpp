// qxCreateCamera: its saved fields, in file order, ahead of the qxTrigger part; the trigger, the blends and
// the editor's pose lines.
#include "script/actions/qxCreateCamera.h"
#include "script/machinery/qxScriptServices.h"

#include "base/qxColor.h"
#include "base/qxMath.h"
#include "base/qxMatrix.h"
#include "core/qxEntityManager.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "core/qxVideoDevice.h"
#include "render/qxSpatial.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptSession.h"
#include "vehicles/qxCamMode.h"
#include "vehicles/qxEntityCamera.h"
#include "world/qxWorld.h"

#include <cmath>
#include <numbers>

namespace
{
// The length of the editor's axis lines of each pose, in world units.
constexpr float kAxisLength = 10.0f;
} // namespace

qxCreateCamera::qxCreateCamera(qxScriptServices* services) : qxTrigger(services)
{
    QX_ON_MESSAGE(OnTrigger);
    QX_REGISTER_MESSAGE(qxTriggerReset::kMessageId, OnReset);
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_ON_MESSAGE(OnOrientation);
    QX_REGISTER_MESSAGE(qxTriggerRender::kMessageId, OnEditorRender);
}

void qxCreateCamera::Transfer(qxDumpFields& fields)
{
    fields.Ref(lookAtTrigger);
    fields.Int(cameraMode);
    fields.Vector3(posA);
    fields.Quaternion(rotA);
    fields.Float(fovA);
    fields.Vector3(posB);
    fields.Quaternion(rotB);
    fields.Float(fovB);
    fields.Float(posBlend);
    fields.Float(rotBlend);
    fields.Float(fovBlend);
    fields.Int(smoothStartPos);
    fields.Int(smoothStartRot);
    fields.Int(smoothStartFov);
    if (fields.Has(35))
    {
        fields.Int(smoothEndPos);
        fields.Int(smoothEndRot);
        fields.Int(smoothEndFov);
    }
    else
    {
        // Older files had one set of flags for both ends of a blend.
        smoothEndPos = smoothStartPos;
        smoothEndRot = smoothStartRot;
        smoothEndFov = smoothStartFov;
    }
    qxTrigger::Transfer(fields);
}

float qxCreateCamera::Ease(float x, bool smoothStart, bool smoothEnd)
{
    const float t = Clamp(x, 0.0f, 1.0f);
    // (sin(pi t + 1.5 pi) + 1) / 2, in double so that the middle of a blend comes out exactly halfway.
    const auto smooth = static_cast<float>((1.0 - std::cos(std::numbers::pi * static_cast<double>(t))) * 0.5);
    const float a = smoothStart ? smooth : t;
    const float b = smoothEnd ? smooth : t;
    return a + (b - a) * t;
}

float qxCreateCamera::BlendFraction(float elapsed, float blend)
{
    // Past 1 the blend counts as run; an instant cut is run from the start.
    return blend > 0.0f ? elapsed / blend : 2.0f;
}

qxEntityCamera* qxCreateCamera::WorldCamera() const
{
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    return stage != nullptr ? stage->session->GetCamera() : nullptr;
}

void qxCreateCamera::Trigger(int32_t sender)
{
    if (!IsEnabled())
        return;
    Mirror(sender);
    elapsed = 0.0f;
    qxEntityManager* const scene = GetManager();
    int32_t looked = 0;
    if (scene != nullptr)
    {
        qxGetTriggerTarget answer;
        if (scene->SendGetTriggerTarget(lookAtTrigger, &answer, 0) == 0)
            scene->SendGetTriggerTarget(sender, &answer, 0);
        looked = answer.handles.empty() ? 0 : answer.handles.back();
    }
    qxEntityCamera* const camera = WorldCamera();
    if (camera != nullptr)
    {
        // The free camera is a tester's: a script does not take it away.
        if (camera->view != kCamModeFree)
            camera->view = cameraMode;
        camera->target = looked;
        camera->scriptAction = GetHandle();
    }
    active = 1;
    Update(0.0f);
    if (camera != nullptr && camera->view != kCamModeScripted)
    {
        // The follow step places the camera for its new target before the field of view is blended over it.
        // The camera steps on qxFinalUpdate, not qxUpdate; with no time passing it only settles.
        qxStepPayload step{0.0f};
        camera->Handle(qxFinalUpdate, &step, static_cast<int32_t>(sizeof step), 0);
        Update(0.0f);
    }
}

void qxCreateCamera::Update(float dt)
{
    if (active == 0)
        return;
    // Without a camera (the editor run alone) the blends are only timed, so that the script goes on.
    qxEntityCamera* const camera = WorldCamera();
    if (camera != nullptr && camera->scriptAction != GetHandle())
    {
        // Another action took the camera over: this one stops without firing.
        active = 0;
        return;
    }
    elapsed += dt;
    bool finished = true;
    const int32_t mode = camera != nullptr ? camera->view : cameraMode;
    if (mode == kCamModeScripted && lookAtTrigger == 0)
    {
        const float p = BlendFraction(elapsed, posBlend);
        const float r = BlendFraction(elapsed, rotBlend);
        finished = p > 1.0f && r > 1.0f;
        if (camera != nullptr)
        {
            camera->frustum.position = LerpVector3(posA, posB, Ease(p, smoothStartPos != 0, smoothEndPos != 0));
            // The follow step resumes from here when a later action hands the camera back to its target.
            camera->previousEye = camera->frustum.position;
            camera->SetRotation(SlerpQuaternionClamped(rotA, rotB, Ease(r, smoothStartRot != 0, smoothEndRot != 0)));
        }
    }
    const float f = BlendFraction(elapsed, fovBlend);
    finished = finished && f > 1.0f;
    if (camera != nullptr)
        camera->SetFov(Lerp(fovA, fovB, Ease(f, smoothStartFov != 0, smoothEndFov != 0)));
    if (finished)
    {
        active = 0;
        Fire();
    }
}

void qxCreateCamera::OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
{
    Trigger(TriggerSender(message));
}

void qxCreateCamera::OnReset()
{
    // The camera stays where the move left it.
    active = 0;
}

void qxCreateCamera::OnUpdate(const qxStepPayload& step, const qxMessageContext&)
{
    Update(step.seconds);
}

void qxCreateCamera::OnOrientation(qxTriggerOrientation& pose, const qxMessageContext&)
{
    pose.position = posA;
    pose.rotation = rotA;
}

void qxCreateCamera::OnEditorRender()
{
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    if (stage == nullptr)
        return;
    qxVideoDevice& device = stage->city->GetDevice();
    const qxColor red(1.0f, 0.0f, 0.0f, 1.0f);
    const qxColor green(0.0f, 1.0f, 0.0f, 1.0f);
    const qxColor blue(0.0f, 0.0f, 1.0f, 1.0f);
    for (const auto& [position, rotation] : {std::pair{posA, rotA}, std::pair{posB, rotB}})
    {
        const qxMatrix axes = rotation.ToMatrix();
        const auto axis = [&axes](int32_t row) {
            return qxVector3(axes.m[row][0], axes.m[row][1], axes.m[row][2]) * kAxisLength;
        };
        device.DrawLine(position, position + axis(2), red);
        device.DrawLine(position, position + axis(1), green);
        device.DrawLine(position, position + axis(0), blue);
    }
    device.DrawLine(posA, posB, qxColor(1.0f, 1.0f, 1.0f, 1.0f));
}
