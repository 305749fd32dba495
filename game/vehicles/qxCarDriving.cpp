// The car's driving simulation: the step it runs on qxUpdate after the physics step, and what it makes of the
// contacts the physics step reports (the wheels' contacts hold the body up as soft joints).
#include "vehicles/qxCar.h"

#include "audio/qxSoundInstance.h"
#include "base/qxLog.h"
#include "core/qxMessages.h"
#include "effects/qxDamageMessage.h"
#include "physics/qxPhysicsBox.h"
#include "physics/qxPhysicsMessages.h"
#include "physics/qxPhysicsSphere.h"
#include "physics/qxPhysicsTriMesh.h"
#include "physics/qxRigidBody.h"
#include "render/qxMeshInstance.h"
#include "vehicles/qxCarBoost.h"
#include "vehicles/qxCarDriver.h"
#include "vehicles/qxCarFrame.h"
#include "vehicles/qxCarHost.h"
#include "vehicles/qxCarLight.h"
#include "vehicles/qxCarSpecial.h"
#include "vehicles/qxCarType.h"
#include "vehicles/qxCarWeapon.h"
#include "vehicles/qxEntityCamera.h"
#include "vehicles/qxScriptNetwork.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr float kGroundWindow = 0.15f;
constexpr float kTouchWindow = 0.05f;
constexpr float kGrip = 10.0f;
constexpr float kSlideLimit = 25.0f;
constexpr float kBrakeForce = -200000.0f;
constexpr float kLowSpeedBrake = 10.0f;
constexpr float kAngularLimit = 8.0f;
constexpr float kDrivePerWheel = 35.0f;
constexpr float kRevRate = 2000.0f;
constexpr float kCrashThreshold = 30.0f;
constexpr float kWreckThreshold = 100.0f;
constexpr float kUpsideDownLimit = 5.0f;
constexpr uint32_t kBoxCollideAwake = 7;
constexpr uint32_t kBoxCollideAsleep = 4;
constexpr uint32_t kCarCategory = 0x200;
constexpr uint32_t kSoftCategory = 0x8;
// The followed car's field of view: from 40 degrees standing to 100 at about 694 units per second.
constexpr float kSlowFov = 40.0f * std::numbers::pi_v<float> / 180.0f;
constexpr float kFastFov = 100.0f * std::numbers::pi_v<float> / 180.0f;
constexpr float kPlainFov = 75.0f * std::numbers::pi_v<float> / 180.0f;
constexpr float kFovSpeedScale = 0.00144f;

float Saturate(float value)
{
    return Clamp(value, 0.0f, 1.0f);
}

float Sign(float value)
{
    return value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f);
}

// The drive direction turned about y so that it swings towards +x by the angle.
qxVector3 TurnedAboutY(const qxVector3& v, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return {v.x * c - v.z * s, v.y, v.x * s + v.z * c};
}

bool IsCar(const qxPhysicsObject* object)
{
    return object != nullptr && (object->GetCategoryBits() & kCarCategory) != 0;
}

// The follow camera of a car (or of its owner) opens its field of view as the car speeds up.
void WidenCameraWithSpeed(qxEntityCamera* camera, int32_t car, int32_t owner, float speed, float dt)
{
    // The free camera's field of view is the tester's, set with its own keys.
    if (camera == nullptr || camera->target == 0 || camera->view == kCamModeFree ||
        (camera->target != car && camera->target != owner))
        return;
    if (camera->view < kCamModeOwnView1)
    {
        const float s = speed * kFovSpeedScale;
        camera->SetFov(Lerp(camera->GetFov(), Lerp(kSlowFov, kFastFov, s * s), 2.0f * dt));
    }
    else
    {
        camera->SetFov(kPlainFov);
    }
}
} // namespace

float qxCar::CrashDamage(float dv)
{
    return Saturate((dv - kCrashThreshold) * 0.005f) * 25.0f;
}

float qxCar::GetGearRatio(int32_t g) const
{
    const std::vector<float>& ratios = m_type.settings.gearRatios;
    const int32_t last = std::min(m_type.settings.forwardGears, static_cast<int32_t>(ratios.size()) - 2);
    const int32_t index = Clamp(g, -1, std::max(last, -1)) + 1;
    return index >= 0 && index < static_cast<int32_t>(ratios.size()) ? ratios[static_cast<size_t>(index)] : 0.0f;
}

bool qxCar::IsOnGround() const
{
    if (health == 0.0f)
        return false;
    const auto touching = std::count_if(wheels.begin(), wheels.end(),
                                        [](const Wheel& wheel) { return wheel.groundTime <= kGroundWindow; });
    return touching >= 3;
}

float qxCar::GetSteerAngle(const qxVector3& direction) const
{
    const qxVector3 local = qxCarFrame::FromQuaternion(GetOrientation()).ToLocal(direction);
    const float ahead = -local.z;
    float angle = 0.0f;
    if (ahead > 0.0f)
        angle = std::atan(local.x / ahead);
    else
        angle = Sign(local.x);
    return angle * static_cast<float>(Sign(static_cast<float>(gear)));
}

float qxCar::SteerToward(const qxVector3& direction)
{
    float wish = GetSteerAngle(direction) / steerLimit;
    if (recentContact > 0.0f && steeringLock != 0)
        wish = 0.0f;
    const float limit = steerLimit < 0.5f ? 0.9f : 1.0f;
    steering = Clamp(wish, -limit, limit);
    return std::fabs(wish) - std::fabs(steering);
}

float qxCar::SteerLimit(const qxVector3& localVelocity) const
{
    const float speed = localVelocity.Length();
    if (speed < 30.0f)
        return 1.0f;
    const float e = Saturate((speed - 30.0f) / 275.0f);
    return Clamp(1.05f - 0.9f * e - 0.05f * smoothedPedal, 0.1f, 1.0f);
}

float qxCar::GetEngineRpm(int32_t g) const
{
    const qxCarFrame frame = qxCarFrame::FromQuaternion(GetOrientation());
    const float factor = GetGearRatio(g) * m_type.settings.differentialRatio * 60.0f / (2.0f * std::numbers::pi_v<float>);
    float sum = 0.0f;
    for (size_t i = 0; i < wheels.size(); ++i)
    {
        const float radius = m_type.wheelRadii[i];
        if (radius <= 0.0f)
            continue;
        const float vz = frame.ToLocal(m_body->GetLocalPointVelocity(wheels[i].localPosition)).z;
        sum += -vz / radius * factor;
    }
    float rpm = std::fabs(sum) / 4.0f;
    if (g == 1 || g == -1)
        rpm = std::max(rpm, 1000.0f);
    return rpm;
}

float qxCar::GetTorque(float rpm) const
{
    const std::vector<float>& curve = m_type.settings.torqueCurve;
    if (curve.empty())
        return 0.0f;
    const int32_t last = static_cast<int32_t>(curve.size()) - 1;
    // Truncated in double: a huge RPM must not overflow the index.
    const int32_t i = static_cast<int32_t>(Clamp(std::trunc(static_cast<double>(rpm) / 500.0), 0.0, double(last)));
    const int32_t j = std::min(i + 1, last);
    const float f = Saturate((rpm - 500.0f * static_cast<float>(i)) / 500.0f);
    const float a = curve[static_cast<size_t>(i)];
    const float b = curve[static_cast<size_t>(j)];
    return (a + (b - a) * f) * m_type.settings.torqueScale;
}

int32_t qxCar::ChooseGear(float hysteresis) const
{
    if (!IsOnGround())
        return gear;
    const qxCarSettings& s = m_type.settings;
    const int32_t n = s.forwardGears;
    float best = -100000.0f;
    int32_t answer = 1;
    for (int32_t g = 1; g <= n; ++g)
    {
        const float value =
            GetTorque(GetEngineRpm(g)) * GetGearRatio(g) * s.transmissionEfficiency * s.differentialRatio;
        if (value >= best)
        {
            answer = g;
            best = value;
            if (g == gear && g != n - 1)
                best *= 1.0f + hysteresis;
        }
    }
    return answer;
}

void qxCar::SetUpright()
{
    const qxCarFrame frame = qxCarFrame::FromQuaternion(GetOrientation()).Levelled();
    m_body->SetOrientation(frame.ToQuaternion());
    upsideDownTime = 0.0f;
    boostFader = 0.0f;
    bodyLean = 0.0f;
}

bool qxCar::IsSkidding(float angle, float speed) const
{
    return std::fabs(angle) * (1.0f - steerLimit) > 0.25f || speed * brake > 100.0f || speed * handbrake > 100.0f ||
           std::fabs(driftAngle) * throttle > 0.5f || std::fabs(wheelRpm - engineRpm) > 1000.0f;
}

void qxCar::OnUpdate(void* payload, int32_t size, int32_t)
{
    if (size < static_cast<int32_t>(sizeof(qxStepPayload)))
        return;
    const float dt = static_cast<qxStepPayload*>(payload)->seconds;
    if (!std::isfinite(dt) || dt <= 0.0f)
        return;
    Step(dt);
}

void qxCar::Step(float dt)
{
    const qxCarSettings& s = m_type.settings;
    // 1. A spent weapon is dropped.
    if (m_weapon != nullptr && m_weapon->GetAmmoFraction() == 0.0f)
        SetWeapon(nullptr);
    // 2-3. Controls and waking.
    const bool boosting = m_boost != nullptr && m_boost->IsActive();
    if (control == 0)
    {
        throttle = 0.0f;
        brake = 0.25f;
        m_body->Enable();
    }
    if (throttle != 0.0f || steering != 0.0f || handbrake != 0.0f || boosting)
        m_body->Enable();
    const bool awake = m_body->IsEnabled();
    m_box->SetCollideBits(awake ? kBoxCollideAwake : kBoxCollideAsleep);

    // 4. The drift frame: the body turned back by the drift angle.
    const qxCarFrame bodyFrame = qxCarFrame::FromQuaternion(GetOrientation());
    qxCarFrame frame = bodyFrame.Yawed(-driftAngle);
    const float usedDrift = driftAngle;
    qxVector3 v = frame.ToLocal(m_body->GetLinearVelocity());
    const bool grounded = IsOnGround();
    const bool touching = grounded || airborneTime <= kTouchWindow;
    const float wheelTarget = steering * s.steeringAngle;

    if (awake)
    {
        // 6.
        m_body->SetMass(s.mass);
        // 7. Sideways grip, or a slide under the handbrake.
        if (grounded)
        {
            const float gripped = v.x * (1.0f - Saturate(kGrip * dt));
            const float slid = v.x - Clamp(v.x, -kSlideLimit, kSlideLimit) * kGrip * dt;
            v.x = Lerp(gripped, slid, handbrake);
        }
        // 8. The body's visual pitch follows the forward acceleration.
        const qxVector3 acceleration = (previousLocalVelocity - v) / dt;
        smoothedPitch = Lerp(smoothedPitch, Clamp(acceleration.z * 0.00025f, -0.05f, 0.025f), 10.0f * dt);
        previousLocalVelocity = v;
        // 9.
        if (boosting && gear != -1)
            throttle = 1.0f;
        // 10-11. Steering.
        steerLimit = SteerLimit(v);
        smoothedPedal = Lerp(smoothedPedal, throttle - brake, 3.0f * dt);
        if (instantSteering != 0)
            wheelAngle = wheelTarget;
        else
            wheelAngle = Lerp(wheelAngle, wheelTarget, (std::fabs(wheelAngle) < std::fabs(wheelTarget) ? 5.0f : 15.0f) * dt);
        // 12. Drift.
        const float lock = s.steeringAngle;
        if (grounded)
        {
            float k = lock > 0.0f ? std::pow(Saturate(std::fabs(wheelAngle) / lock), 12.0f) : 0.0f;
            if (steerLimit > 0.5f)
                k *= Saturate(handbrake);
            const float g = k * (1.0f - Saturate(2.0f * recentContact));
            const float n = Clamp(2.0f * driftAngle, -lock, lock) * handbrake + g * wheelAngle;
            if (std::fabs(driftAngle) > std::fabs(n) && Sign(driftAngle) == Sign(n))
                driftAngle = Lerp(driftAngle, n, Lerp(1.0f, 0.1f, handbrake) * 10.0f * dt);
            else
                driftAngle = Lerp(driftAngle, n, 5.0f * dt);
        }
        // 13.
        smoothedRoll = Lerp(smoothedRoll, std::pow(1.0f - steerLimit, 0.4f) * wheelTarget * 0.1f, 2.0f * dt);

        // 14. The bicycle step: the nose turns by the front wheels' path, about the rear axle.
        qxVector3 position = m_body->GetPosition();
        if (grounded)
        {
            const float turn = steerLimit * wheelAngle;
            const qxVector3 d = v * dt;
            const qxVector3 front = m_type.frontAxleCentre + TurnedAboutY(d, turn);
            const qxVector3 back = m_type.rearAxleCentre + d;
            qxVector3 z = back - front;
            // Level: the step's rise or fall would skew the rotation.
            z.y = 0.0f;
            if (z.LengthSq() > 1e-12f)
            {
                z.Normalize();
                const qxCarFrame h{qxVector3{0.0f, 1.0f, 0.0f}.Cross(z), {0.0f, 1.0f, 0.0f}, z};
                const qxCarFrame turned = frame.Turned(h);
                const qxVector3& axle = m_type.rearAxleCentre;
                position += frame.ToWorld(axle) - turned.ToWorld(axle);
                frame = turned;
            }
        }
        if (grounded && gear != 0)
        {
            wheelRpm = GetEngineRpm(gear);
            engineRpm = Lerp(engineRpm, wheelRpm, 3.0f * dt);
        }
        else
        {
            // 15. Free revving.
            const float rate = gear == 0 ? Lerp(-2.0f, 3.0f, throttle) : Lerp(-1.0f, 1.0f, throttle);
            const float top = static_cast<float>(s.torqueCurve.size()) * 500.0f;
            engineRpm = Clamp(engineRpm + rate * kRevRate * dt, 1000.0f, std::max(top, 1000.0f));
            wheelRpm = engineRpm;
        }
        // 16. Brakes.
        qxVector3 force;
        if (grounded)
        {
            const float effective =
                std::min(1.0f, brake + 0.125f * (1.0f - Saturate(throttle)) + 0.125f * Saturate(handbrake) +
                                   0.5f * (1.0f - steerLimit) * std::fabs(wheelTarget));
            if (std::fabs(v.z) > kLowSpeedBrake)
                force.z = Sign(v.z) * s.brakePower * effective * kBrakeForce;
            else
                v.z = Lerp(v.z, 0.0f, effective);
        }
        // 17. Drag and rolling friction.
        const float speed = v.Length();
        force -= v * (s.aeroFriction * speed);
        if (grounded)
            force.z -= v.z * s.rollFriction;
        m_body->AddLocalForce(force);
        // 18. Angular damping.
        qxVector3 w = m_body->GetAngularVelocity();
        for (float* c : {&w.x, &w.y, &w.z})
            *c = Clamp(*c - *c * s.rotationalFriction * dt, -kAngularLimit, kAngularLimit);
        // 19. Drive.
        if (grounded && throttle != 0.0f)
        {
            const float torque = GetTorque(wheelRpm);
            const float boost = m_boost != nullptr ? m_boost->GetDriveFactor() : 1.0f;
            const float common = boost * throttle * GetGearRatio(gear) * s.transmissionEfficiency *
                                 s.differentialRatio * torque * kDrivePerWheel;
            for (size_t i = 0; i < wheels.size(); ++i)
            {
                if (m_type.wheelRadii[i] > 0.0f)
                    m_body->AddForce(frame.Forward() * (common / m_type.wheelRadii[i]));
            }
        }
        // 20-21. Velocity and pose out.
        m_body->SetLinearVelocity(frame.ToWorld(v));
        m_body->SetAngularVelocity(w);
        frame = frame.Yawed(usedDrift);
        m_body->SetPosition(position);
        if (control != 0)
            m_body->SetOrientation(frame.Levelled().ToQuaternion());
        // 22. The suspension settles towards its rest.
        for (Wheel& wheel : wheels)
            wheel.offset = std::max(wheel.restOffset, wheel.offset - 5.0f * dt);
        // 23. Damage parts, wheels, then speed trails.
        SwingDamageObjects(dt, acceleration);
        MoveWheels(dt, grounded);
        UpdateSpeedTrails(speed);
        // 24. Timers.
        for (Wheel& wheel : wheels)
        {
            wheel.groundTime += dt;
            wheel.markTimer -= dt;
        }
        airborneTime += dt;
        crashSoundTimer -= dt;
        recentContact -= dt;
        PlayCrashSound(dt);
        sparksTimer -= dt;
        ThrowSkidSmoke(dt, m_body->GetLinearVelocity().Length());
        // 25.
        if (fullDetail != 0)
        {
            if (boosting && control != 0)
                boostFader = Lerp(boostFader, 1.0f, Saturate(dt));
            else
                boostFader = std::max(0.0f, boostFader - 0.6667f * dt);
            const float bodySpeed = m_body->GetLinearVelocity().Length();
            const float lean = control != 0 && s.steeringAngle > 0.0f ? Clamp(wheelTarget / s.steeringAngle, -1.0f, 1.0f) : 0.0f;
            bodyLean = Lerp(bodyLean, std::min(bodySpeed * 0.01f, 1.0f) * lean, Saturate(2.0f * dt));
            CheckCrash(dt);
        }
    }
    for (size_t i = 0; i < m_chassis.size() && i < m_boostFaderParams.size(); ++i)
        m_chassis[i]->SetFloat(m_boostFaderParams[i], boostFader);

    // 26.
    WidenCameraWithSpeed(m_services.host->GetCamera(), GetHandle(), ownerHandle, m_body->GetLinearVelocity().Length(),
                         dt);

    // 27.
    UpdateHalos(dt);
    RunCheckpointTime(dt);
    topSpeed = std::max(topSpeed, std::fabs(v.z));
    const float seen = cameraVelocity.Length();
    cameraVelocity = LerpVector3(cameraVelocity, v, (seen < v.Length() ? 0.25f : 2.0f) * dt);
    if (m_boost != nullptr)
        m_boost->Update(dt);

    // 28. Upside down: reset once the car has lain on its back long enough.
    const qxCarFrame now = qxCarFrame::FromQuaternion(GetOrientation());
    if (now.y.y >= 0.1f)
        upsideDownTime = 0.0f;
    else if (touching)
        upsideDownTime += (m_body->GetLinearVelocity().Length() < 100.0f ? 4.0f : 1.0f) * dt;
    if (upsideDownTime > kUpsideDownLimit && control != 0 && health != 0.0f)
        SetUpright();

    // 29.
    UpdateSounds(dt, grounded, m_body->GetLinearVelocity().Length());

    // 30. The wreck's clock runs for the multiplayer respawn; a car given health again can be wrecked again.
    if (health == 0.0f)
        wreckTime += dt;
    else if (health > 0.0f)
        m_wrecked = 0;
    PoseDamageObjects();
    if (GetHandle() != 0)
        m_services.host->MoveHumanPlayers(GetHandle(), GetPosition(), GetOrientation());
    // The headlight follows the body; it shines with the headlights while the first chassis model is shown
    // (a type with one chassis model keeps it when damaged).
    if (m_light != nullptr)
    {
        const bool firstModel = health > 0.0f && (health > 0.75f * maxHealth || m_chassis.size() < 2);
        m_light->Follow(GetBodyMatrix(true, true, true), headlights != 0 && firstModel);
    }

    // 31.
    if (m_body->IsEnabled())
    {
        SendState(dt);
        CorrectState(dt);
    }
}

qxVector3 qxCar::WheelPoint(size_t i) const
{
    const Wheel& wheel = wheels[i];
    return m_body->GetPosition() + qxCarFrame::FromQuaternion(GetOrientation())
                                       .ToWorld(wheel.localPosition + qxVector3{0.0f, wheel.offset, 0.0f});
}

void qxCar::PlaceWheelsAndHull()
{
    // The geometry is made at the world's origin and is otherwise moved only by the car's own step, which
    // the world runs after its collision pass: a car placed between the two would have its wheels and hull
    // tested where they were (a sphere centred on the ground there gives contacts ODE cannot take), and its
    // first step would spin every wheel by the whole distance from there.
    for (size_t i = 0; i < wheels.size(); ++i)
    {
        Wheel& wheel = wheels[i];
        wheel.lastPosition = WheelPoint(i);
        if (wheel.sphere != nullptr)
            wheel.sphere->SetPosition(wheel.lastPosition);
    }
    m_hull->SetPosition(m_body->GetPosition());
    m_hull->SetOrientation(GetOrientation());
}

void qxCar::MoveWheels(float dt, bool grounded)
{
    const qxCarFrame body = qxCarFrame::FromQuaternion(GetOrientation());
    const qxVector3 origin = m_body->GetPosition();
    const float torque = grounded ? 0.0f : GetTorque(wheelRpm);
    const float boost = m_boost != nullptr && m_boost->IsActive() ? m_boost->factor : 1.0f;
    const qxCarSettings& s = m_type.settings;
    for (size_t i = 0; i < wheels.size(); ++i)
    {
        Wheel& wheel = wheels[i];
        const qxCarFrame pose = i < 2 ? body.Yawed(wheelAngle) : body;
        const qxVector3 n = WheelPoint(i);
        const float radius = m_type.wheelRadii[i];
        if (radius > 0.0f)
        {
            if (grounded)
            {
                wheel.spinRate = pose.ToLocal((wheel.lastPosition - n) / dt).z / radius;
                wheel.spinAngle -= wheel.spinRate * dt;
            }
            else
            {
                const float free = throttle * boost * torque * GetGearRatio(gear) * s.transmissionEfficiency *
                                   s.differentialRatio / radius;
                wheel.spinRate = Lerp(wheel.spinRate, free, Saturate(dt / 3.0f));
                wheel.spinAngle -= wheel.spinRate * dt / 30.0f;
            }
            wheel.spinAngle = std::fmod(wheel.spinAngle, 2.0f * std::numbers::pi_v<float>);
        }
        wheel.lastPosition = n;
        wheel.sphere->SetPosition(n);
    }
    m_hull->SetPosition(origin);
    m_hull->SetOrientation(GetOrientation());
}

void qxCar::CheckCrash(float dt)
{
    crashCheckTimer -= dt;
    const qxVector3 velocity = m_body->GetLinearVelocity();
    // Far from every human player nobody sees the crash, and just after a respawn the car gets under way: the
    // check waits, but its last velocity keeps up with the car, or its first look would take the seconds of
    // waiting for one step (a respawned car speeding up to 100 would count as a wreck and lose its controls
    // again, over and over).
    if (crashCheckTimer >= 0.0f || !IsNearHumanPlayer(GetPosition()))
    {
        lastVelocity = velocity;
        return;
    }
    qxVector3 change = lastVelocity - velocity;
    const float dv = change.Length();
    if (dv > kCrashThreshold)
    {
        qxDamageMessage damage;
        damage.attacker = GetHandle();
        change.Normalize();
        damage.direction = change;
        damage.amount = CrashDamage(dv);
        damage.kind = 1;
        Handle(qxDamageMessage::kMessageId, &damage, static_cast<int32_t>(sizeof damage), 0);
    }
    const bool authoritative = m_services.network == nullptr || !m_services.network->HasClientRouter();
    if (authoritative && (dv > kWreckThreshold || qxCarFrame::FromQuaternion(GetOrientation()).y.y < 0.5f))
        control = 0;
    lastVelocity = velocity;
}

void qxCar::UpdateSounds(float dt, bool grounded, float speed)
{
    if (noSounds != 0 || m_engine1 == nullptr || m_engine2 == nullptr)
        return;
    const qxCarSettings& s = m_type.settings;
    const qxVector3 position = GetPosition();
    const qxVector3 velocity = GetVelocity();
    for (qxSoundInstance* voice : {m_engine1, m_engine2, m_skid, m_gear})
    {
        if (voice != nullptr)
        {
            voice->Set3DPosition(position);
            voice->Set3DVelocity(velocity);
        }
    }
    const auto pitch = [&](float rpm) { return 1.0f + (rpm > 0.0f ? engineRpm / rpm : 0.0f) + boostFader; };
    m_engine1->SetPitch(pitch(s.accel1PitchRPM));
    m_engine2->SetPitch(pitch(s.accel2PitchRPM));
    if (health == 0.0f)
    {
        m_engine1->SetVolume(0.0f);
        m_engine2->SetVolume(0.0f);
        if (m_skid != nullptr)
            m_skid->SetVolume(0.0f);
        return;
    }
    const float span = s.accel2MaxRPM - s.accel2MinRPM;
    const float x = span != 0.0f ? (engineRpm - s.accel2MinRPM) / span : 0.0f;
    const float mix = Lerp(s.accel2MinVolume, s.accel2MaxVolume, x);
    m_engine1->SetVolume(1.0f - mix);
    m_engine2->SetVolume(mix);
    engineMinDistance = Lerp(engineMinDistance, 10.0f + 90.0f * Saturate(throttle), 2.0f * dt);
    engineMaxDistance = Lerp(engineMaxDistance, 250.0f + 250.0f * Saturate(throttle), 2.0f * dt);
    for (qxSoundInstance* voice : {m_engine1, m_engine2})
        voice->Set3DDistances(std::round(engineMinDistance), std::round(engineMaxDistance));
    if (m_skid != nullptr)
    {
        const bool mismatch = std::fabs(wheelRpm - engineRpm) > 1000.0f;
        const float target = grounded && IsSkidding(wheelAngle, speed) ? 1.0f : 0.0f;
        skidVolume = mismatch ? target : Lerp(skidVolume, target, 5.0f * dt);
        m_skid->SetVolume(skidVolume);
    }
}

void qxCar::OnContact(void* payload, int32_t size, int32_t)
{
    if (size < static_cast<int32_t>(sizeof(qxContactPayload)))
        return;
    auto& contact = *static_cast<qxContactPayload*>(payload);
    contact.selfBody = m_body.get();
    contact.surface.mu = 0.0f;
    contact.surface.mu2 = 0.0f;
    if (health == 0.0f)
    {
        contact.surface.mu = 5000.0f;
        return;
    }
    if (contact.self == m_hull.get())
    {
        // The hull only pushes others.
        contact.selfBody = nullptr;
        contact.surface.softCfm = 1e-5f;
    }
    if (contact.other != nullptr && (contact.other->GetCategoryBits() & kSoftCategory) != 0)
        contact.surface.softCfm = 0.01f;
    if (IsCar(contact.other))
    {
        // Far from every human player two cars need not push each other apart exactly.
        if (!IsNearHumanPlayer(contact.position))
        {
            contact.keep = 0;
            return;
        }
        qxCar* const other = dynamic_cast<qxCar*>(contact.otherOwner);
        if (lowPriority == 0 && other != nullptr &&
            (GetVelocity().Length() > 125.0f || other->GetVelocity().Length() > 125.0f))
            contact.surface.mu = 10000.0f;
        recentContact = 0.5f;
        steeringLock = other != nullptr && other->noLock == 0 ? 1 : 0;
    }
    for (size_t i = 0; i < wheels.size(); ++i)
    {
        if (contact.self == wheels[i].sphere.get())
        {
            WheelContact(contact, static_cast<int32_t>(i));
            return;
        }
    }
    if (contact.self == m_box.get())
    {
        if (!IsOnGround())
            contact.surface.mu = 5000.0f;
        // A bump into another car is the driver's to answer (traffic pauses).
        if (IsCar(contact.other))
        {
            if (qxCarDriver* const driver = GetCarDriver())
                driver->OnCarContact();
        }
        ThrowSpark(contact);
        airborneTime = 0.0f;
    }
}

void qxCar::WheelContact(qxContactPayload& contact, int32_t index)
{
    Wheel& wheel = wheels[static_cast<size_t>(index)];
    contact.surface.softErp = m_type.settings.suspensionERP;
    contact.surface.softCfm = m_type.settings.suspensionCFM * 0.10101f;
    wheel.groundTime = 0.0f;
    wheel.offset = std::min(wheel.offset + contact.depth * 5.0f, wheel.maxCompression);
    if (control == 0)
        contact.position += qxVector3{-10.0f, 0.0f, -10.0f};
    MarkSkid(contact, index);
}
