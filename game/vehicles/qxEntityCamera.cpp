// qxEntityCamera: the follow update, the eye ray's contacts, the snap and the debug keys.
#include "vehicles/qxEntityCamera.h"

#include "base/qxMath.h"
#include "base/qxMatrix3.h"
#include "core/qxAudioDevice.h"
#include "core/qxEntityManager.h"
#include "core/qxInputDevice.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "core/qxVideoDevice.h"
#include "physics/qxPhysicsMessages.h"
#include "physics/qxPhysicsRay.h"
#include "physics/qxPhysicsWorld.h"

#include <algorithm>
#include <numbers>

namespace
{
// Input codes of the debug keys: X holds the free camera, O with R the map camera.
constexpr int32_t kKeyX = 45;
constexpr int32_t kKeyO = 24;
constexpr int32_t kKeyR = 19;

constexpr qxVector3 kCameraUp{0.0f, 1.0f, 0.0f};

qxVector3 Turned(const qxVector3& v, const qxQuaternion& q)
{
    qxMatrix3 m;
    m.SetQuaternion(q);
    return v.Rotate(m);
}

// The share of the remaining gap to close in this step. At rate 10 a step of 0.02 s gives 0.2; any
// step of 0.1 s or more gives 1, so a blend lands on its goal and can't pass it.
float Fraction(float rate, float dt)
{
    return std::clamp(rate * dt, 0.0f, 1.0f);
}

qxQuaternion HalfTurnAboutY()
{
    qxQuaternion q;
    q.RotateAxisPost(kCameraUp, std::numbers::pi_v<float>);
    return q;
}
} // namespace

// What AskTarget gathers for one step. Read it only after AskTarget has returned true: on some
// failures entity is already set while the rest still holds its starting values.
struct qxEntityCamera::Target
{
    explicit Target(int32_t mode) : orientation(mode) {}

    qxCamOrientation orientation;
    int32_t mode = 0;
    qxMessageReceiver* entity = nullptr;
};

qxEntityCamera::qxEntityCamera(const qxEntityCameraServices& services)
    : m_services(services), m_ray(std::make_unique<qxPhysicsRay>(1.0f))
{
    QX_REGISTER_MESSAGE(qxUserInput, OnUserInput);
    QX_REGISTER_MESSAGE(qxFinalUpdate, OnFinalUpdate);
    QX_REGISTER_MESSAGE(qxContact, OnContact);

    // Every contact along the ray, walls seen from behind included: the eye may sit inside a building.
    m_ray->SetParams(false, false);
    m_ray->SetProbe(true);
    m_ray->SetOwner(this);
    SetFar(kFarDistance);
    ownView.viewCar = 1;
    ownView.attached = 1;
    // 75 degrees in radians, about 1.309.
    ownView.fieldOfView = 75.0f * std::numbers::pi_v<float> / 180.0f;
}

qxEntityCamera::~qxEntityCamera()
{
    // Runs before the members are destroyed, so the ray holds no pointer to this camera by the
    // time it goes itself.
    m_ray->SetOwner(nullptr);
}

// Both pointers are kept, not owned, and CastEyeRay uses them in later steps. Pass null before
// either object is destroyed.
void qxEntityCamera::SetCollisionScene(qxPhysicsWorld* physics, qxPhysicsObject* geometry)
{
    m_physics = physics;
    m_geometry = geometry;
}

void qxEntityCamera::Update()
{
    if (view == kCamModeFree)
    {
        frustum.position = freePosition;
        orientation = freeOrientation;
    }
    qxCamera::Update();
}

// Fails for no target, no manager, an unknown handle, the camera itself, or an entity that returns
// 0 for the orientation message.
bool qxEntityCamera::AskTarget(Target& asked)
{
    qxEntityManager* const manager = GetManager();
    if (target == 0 || manager == nullptr)
        return false;
    asked.entity = manager->FindObjectByHandle(target);
    if (asked.entity == nullptr || asked.entity == this)
        return false;
    if (asked.entity->Handle(qxCamOrientation::kMessageId, &asked.orientation,
                             static_cast<int32_t>(sizeof asked.orientation), 0) == 0)
        return false;
    // The override record starts from the camera's own view and its result is not checked, since a
    // target need not ask for another mode.
    qxCamModeOverride mode(view);
    asked.entity->Handle(qxCamModeOverride::kMessageId, &mode, static_cast<int32_t>(sizeof mode), 0);
    asked.mode = mode.mode;
    return true;
}

qxCamMode qxEntityCamera::AskView(int32_t mode)
{
    qxCamMode answer;
    answer.camera = this;
    answer.mode = mode;
    if (qxMessageReceiver* const entity = GetManager() != nullptr ? GetManager()->FindObjectByHandle(target) : nullptr)
        entity->Handle(qxCamMode::kMessageId, &answer, static_cast<int32_t>(sizeof answer), 0);
    // The target is asked even for the own views, but its answer is then replaced whole, field of
    // view and flags included.
    if (mode == kCamModeOwnView1 || mode == kCamModeOwnView2)
        answer = ownView;
    viewCar = answer.viewCar;
    if (lookBack != 0)
    {
        // Mirrors both offsets front to back, so an eye 8 units behind goes 8 units ahead. Only
        // the local copy changes; ownView keeps its values.
        answer.eyeOffset.z = -answer.eyeOffset.z;
        answer.lookOffset.z = -answer.lookOffset.z;
    }
    return answer;
}

// Expects a unit vector, as only side is normalized here. For forward (0, 0, 1) side is (1, 0, 0)
// and up is (0, 1, 0), which gives the identity.
qxQuaternion qxEntityCamera::LookRotation(const qxVector3& forward)
{
    qxVector3 side = kCameraUp.Cross(forward);
    side.Normalize();
    const qxVector3 up = forward.Cross(side);
    const qxMatrix3 rows(side.x, side.y, side.z, up.x, up.y, up.z, forward.x, forward.y, forward.z);
    qxQuaternion q;
    q.SetMatrix3(rows);
    q.Normalize();
    return q;
}

void qxEntityCamera::SetAttached(const Target& asked, const qxVector3& eye)
{
    frustum.position = eye;
    // Keeps the smoothing start at the attached eye, so a later change to a detached view glides
    // from here and not from an old place.
    previousEye = eye;
    qxQuaternion q = asked.orientation.targetOrientation * asked.orientation.extraRotation;
    if (lookBack != 0)
        q = HalfTurnAboutY() * q;
    // The camera stores the inverse of the rotation that places it in the world; for a unit
    // quaternion the conjugate is that inverse. The other follow paths do the same.
    orientation = q.Conjugate();
}

void qxEntityCamera::CastEyeRay(const qxVector3& look, float extra)
{
    const qxVector3 toEye = frustum.position - look;
    const float distance = toEye.Length();
    // Written as a negated test so that a NaN distance is refused as well as zero, which would
    // break the division below.
    if (!(distance > 0.0f) || m_physics == nullptr || m_geometry == nullptr)
        return;
    // Must be set before the collision call, because OnContact measures its distances from this
    // point.
    m_rayOrigin = look;
    m_ray->SetRadius(distance + extra);
    m_ray->Set(look, toEye * (1.0f / distance));
    qxPhysicsWorld::CollidePair(m_physics, *m_ray, *m_geometry);
}

void qxEntityCamera::OnFinalUpdate(const qxStepPayload& update, const qxMessageContext&)
{
    const float dt = update.seconds;
    if (mainCamera != 0 && m_services.video != nullptr)
    {
        const qxIntPoint size = m_services.video->GetBackBufferSize();
        SetViewportRect(0, 0, size.x, size.y);
    }

    // The map camera is the game world's: its input step places it above the city, orthographic.
    const bool follows = view != kCamModeDebug;
    if (follows)
        SetOrthographic(false, m_orthoWidth, m_orthoHeight);
    Target asked(view);
    if (follows && AskTarget(asked))
    {
        if (asked.mode == kCamModeFree)
            viewCar = 1;
        else if (asked.mode == kCamModeLookFromHere)
        {
            viewCar = 1;
            // In this mode the eye stays where it is and only turns to the target. If the two
            // coincide there is no direction, and the old orientation is kept.
            const qxVector3 back = frustum.position - asked.orientation.targetPosition;
            if (back.LengthSq() > 0.0f)
            {
                qxVector3 forward = back;
                forward.Normalize();
                orientation = LookRotation(forward).Conjugate();
            }
        }
        else
        {
            const qxCamMode answer = AskView(asked.mode);
            const qxCamOrientation& where = asked.orientation;
            qxVector3 eye = where.targetPosition + Turned(answer.eyeOffset, where.heading);
            if (answer.attached != 0)
                SetAttached(asked, eye);
            else
            {
                const float t = Fraction(10.0f, dt);
                // The look offset is smoothed in the target's own frame, before the heading is
                // applied, so a change of view glides while a turn of the target acts at once.
                smoothedLook = smoothedLook + (answer.lookOffset - smoothedLook) * t;
                // Leads the wanted eye along the target's motion to offset the lag of the
                // smoothing below. At 50 units per second and a 0.02 s step the lead is 7 units.
                eye = eye + where.velocity * (dt * 7.0f);
                const qxVector3 d = eye - previousEye;
                smoothedDisplacement = smoothedDisplacement + (d - smoothedDisplacement) * Fraction(7.0f, dt);
                const float remaining = d.Length();
                const float smoothed = smoothedDisplacement.Length();
                // Old momentum must not exceed the distance left. With 2 units remaining and a
                // smoothed length of 5, the vector is scaled by 0.4 to length 2. The divisor can't
                // be zero here, being larger than a length.
                if (remaining < smoothed)
                    smoothedDisplacement = smoothedDisplacement * (remaining / smoothed);
                frustum.position = previousEye + smoothedDisplacement * (dt * 10.0f);
                // Saved before the ray test, so the next step smooths from the unblocked path and
                // a wall doesn't disturb it.
                previousEye = frustum.position;
                const qxVector3 look = where.targetPosition + Turned(smoothedLook, where.heading);
                qxVector3 forward = frustum.position - look;
                if (forward.LengthSq() > 0.0f)
                {
                    forward.Normalize();
                    orientation = (LookRotation(forward) * where.extraRotation).Conjugate();
                }
                // Comes after the orientation is set: the ray moves the eye along the line to the
                // look point.
                if (answer.collide != 0)
                    CastEyeRay(look, kWallGap);
            }
            if (view != kCamModeFree)
                SetFov(GetFov() + (answer.fieldOfView - GetFov()) * Fraction(10.0f, dt));
        }
    }

    if (view != kCamModeFree)
    {
        // Saved after the ray test, so the free camera starts from the pose last shown.
        freePosition = frustum.position;
        freeOrientation = orientation;
    }
    else
    {
        frustum.position = freePosition;
        orientation = freeOrientation;
        // On leaving the free mode, following then starts its smoothing from where the free camera
        // stood.
        previousEye = freePosition;
    }
    if (mainCamera != 0 && m_services.audio != nullptr)
    {
        m_services.audio->SetListenerPosition(freePosition);
        m_services.audio->SetListenerOrientation(freeOrientation * HalfTurnAboutY());
    }
}

// Follows the same path as OnFinalUpdate, but without velocity lead or blending, and sets the look
// offset, eye and field of view straight to their goals.
void qxEntityCamera::SnapToTarget()
{
    Target asked(view);
    if (!AskTarget(asked))
        return;
    if (asked.mode == kCamModeFree || asked.mode == kCamModeLookFromHere)
    {
        viewCar = 1;
        return;
    }
    const qxCamMode answer = AskView(asked.mode);
    const qxCamOrientation& where = asked.orientation;
    const qxVector3 eye = where.targetPosition + Turned(answer.eyeOffset, where.heading);
    if (answer.attached != 0)
        SetAttached(asked, eye);
    else
    {
        // Seeds the smoothing state with its goal, so the next follow step doesn't swing the look
        // point over from the previous target's offset.
        smoothedLook = answer.lookOffset;
        frustum.position = eye;
        previousEye = eye;
        const qxVector3 look = where.targetPosition + Turned(smoothedLook, where.heading);
        qxVector3 forward = eye - look;
        if (forward.LengthSq() > 0.0f)
        {
            forward.Normalize();
            orientation = (LookRotation(forward) * where.extraRotation).Conjugate();
        }
        if (answer.collide != 0)
            CastEyeRay(look, 0.0f);
    }
    if (view != kCamModeFree)
        SetFov(answer.fieldOfView);
}

void qxEntityCamera::OnContact(qxContactPayload& contact, const qxMessageContext&)
{
    // A probe: nothing is pushed and the wall never hears of the camera.
    contact.keep = 0;
    const qxVector3 toContact = contact.position - m_rayOrigin;
    const float hit = toContact.Length();
    // Skips contacts no nearer to the look point than the current eye, which earlier contacts may
    // have moved. From 30, hits at 20 and then 12 set the eye to 15 and then 7; in the other order
    // the hit at 20 is skipped.
    if (!((frustum.position - m_rayOrigin).Length() > hit) || !(hit > 0.0f))
        return;
    // Steps back from the wall toward the look point by kWallGap: a hit at 20 puts the eye at 15.
    frustum.position = contact.position - toContact * (kWallGap / hit);
}

void qxEntityCamera::OnUserInput()
{
    qxInputDevice* const input = m_services.input;
    if (!m_services.testMode || mainCamera == 0 || input == nullptr)
        return;
    if (input->IsDown(kKeyX))
        view = kCamModeFree;
    // Tested last, so the map view wins when all three keys are down.
    if (input->IsDown(kKeyO) && input->IsDown(kKeyR))
        view = kCamModeDebug;
}
