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
#include <limits>
#include <numbers>

namespace
{
// The handling's tuning: every number the step drives the car by. Rates are per second, the share of the gap
// closed in one second; speeds are in units per second, angles in radians.
struct HandlingTuning
{
    // A wheel touched the ground this recently: it stands on it (three such wheels: the car does).
    float groundWindow = 0.15f;
    // The body touched something this recently: a car on its back counts as lying on it.
    float touchWindow = 0.05f;

    // Sideways grip: the share of the sideways speed the tyres take, and the sideways speed a handbrake slide
    // loses at that rate at most.
    float grip = 10.0f;
    float slideLimit = 25.0f;

    // The body's visual pitch: per unit of forward deceleration, bounded nose up and nose down.
    float pitchPerDeceleration = 0.00025f;
    float pitchNoseUp = -0.05f;
    float pitchNoseDown = 0.025f;
    float pitchRate = 10.0f;
    // The pedal the steering limit reads (throttle minus brake) follows the pedals at this rate.
    float pedalRate = 3.0f;

    // The steering limit: full below the first speed, down to its floor over the span above it; the pedal
    // takes a little more.
    float steerLimitSpeed = 30.0f;
    float steerLimitSpan = 275.0f;
    float steerLimitTop = 1.05f;
    float steerLimitBySpeed = 0.9f;
    float steerLimitByPedal = 0.05f;
    float steerLimitFloor = 0.1f;
    // The front wheels' angle turning towards the wheel and back towards straight (without instant steering).
    float steerInRate = 5.0f;
    float steerOutRate = 15.0f;

    // Drift: the steering lock's power that builds it, the steering limit above which only the handbrake lets
    // the car drift, how quickly a recent contact damps it, how far the handbrake holds it out, and the rates
    // at which it builds and falls back (the fall slows to the handbrake's share under the handbrake).
    float driftLockPower = 12.0f;
    float driftHandbrakeOnly = 0.5f;
    float driftContactDamping = 2.0f;
    float driftHandbrakeHold = 2.0f;
    float driftBuildRate = 5.0f;
    float driftFallRate = 10.0f;
    float driftFallUnderHandbrake = 0.1f;

    // The body's visual roll into the turn.
    float rollPower = 0.4f;
    float rollPerWheelAngle = 0.1f;
    float rollRate = 2.0f;

    // The engine: its idle, the RPM step of the torque curve's points, the rate the engine follows the wheels
    // in gear, and the free revving off the ground or in neutral (RPM per second, scaled by the throttle's
    // rates from none to full).
    float idleRpm = 1000.0f;
    float rpmPerTorquePoint = 500.0f;
    float rpmFollowRate = 3.0f;
    float revRate = 2000.0f;
    float neutralRevOff = -2.0f;
    float neutralRevOn = 3.0f;
    float inGearRevOff = -1.0f;
    float inGearRevOn = 1.0f;

    // Brakes: the force at full brake power, the speed below which the car is stopped outright instead, and
    // what coasting, the handbrake and a hard turn at speed add to the pedal.
    float brakeForce = -200000.0f;
    float lowSpeedBrake = 10.0f;
    float coastBrake = 0.125f;
    float handbrakeBrake = 0.125f;
    float corneringBrake = 0.5f;
    // The body's spin is bounded on each axis.
    float angularLimit = 8.0f;
    // The drive force per wheel, per unit of torque through the gearing.
    float drivePerWheel = 35.0f;

    // The suspension's offset settles towards its rest at this many units per second.
    float suspensionSettle = 5.0f;
    // The boost's glow fades in at the step's share and out at this rate.
    float boostFadeOut = 0.6667f;
    // The body leans into the turn: its share per unit of speed (at most all of it), and its rate.
    float leanPerSpeed = 0.01f;
    float leanRate = 2.0f;
    // The camera's idea of the car's velocity catches up when the car speeds up, and falls back faster.
    float cameraCatchUp = 0.25f;
    float cameraFallBack = 2.0f;

    // On its back: the body's up axis below this height. Below the slow speed the clock runs at the slow rate,
    // else at the fast one; past the limit the car is set upright.
    float upsideDownUp = 0.1f;
    float upsideDownSlowSpeed = 100.0f;
    float upsideDownSlowRate = 4.0f;
    float upsideDownRate = 1.0f;
    float upsideDownLimit = 5.0f;

    // Crashes: a velocity change above the first hurts the car (by the scale per unit up to the most), one
    // above the second takes its controls, as does a body whose up axis falls below the tilt.
    float crashThreshold = 30.0f;
    float crashDamagePerSpeed = 0.005f;
    float crashDamageMost = 25.0f;
    float wreckThreshold = 100.0f;
    float wreckTilt = 0.5f;
};
constexpr HandlingTuning kHandling;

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
    return Saturate((dv - kHandling.crashThreshold) * kHandling.crashDamagePerSpeed) * kHandling.crashDamageMost;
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
    if (m_condition.GetHealth() == 0.0f)
        return false;
    const auto touching = std::count_if(m_wheels.begin(), m_wheels.end(),
                                        [](const Wheel& wheel) { return wheel.groundTime <= kHandling.groundWindow; });
    return touching >= 3;
}

float qxCar::GetSteerAngle(const qxVector3& direction) const
{
    // A positive steering turns to the right: the way to the right of the nose is a positive angle.
    const qxCarFrame frame = qxCarFrame::FromQuaternion(GetOrientation());
    const float ahead = direction.Dot(frame.Forward());
    const float right = direction.Dot(frame.Right());
    float angle = 0.0f;
    if (ahead > 0.0f)
        angle = std::atan(right / ahead);
    else
        angle = Sign(right);
    return angle * static_cast<float>(Sign(static_cast<float>(m_controls.gear)));
}

float qxCar::SteerToward(const qxVector3& direction)
{
    float wish = GetSteerAngle(direction) / m_steerLimit;
    if (m_recentContact > 0.0f && m_steeringLock != 0)
        wish = 0.0f;
    const float limit = m_steerLimit < 0.5f ? 0.9f : 1.0f;
    m_controls.steering = Clamp(wish, -limit, limit);
    return std::fabs(wish) - std::fabs(m_controls.steering);
}

float qxCar::SteerLimit(const qxVector3& localVelocity) const
{
    const HandlingTuning& t = kHandling;
    const float speed = localVelocity.Length();
    if (speed < t.steerLimitSpeed)
        return 1.0f;
    const float e = Saturate((speed - t.steerLimitSpeed) / t.steerLimitSpan);
    return Clamp(t.steerLimitTop - t.steerLimitBySpeed * e - t.steerLimitByPedal * m_smoothedPedal, t.steerLimitFloor,
                 1.0f);
}

float qxCar::GetFullBrakeDeceleration() const
{
    const float mass = m_type.settings.mass;
    return mass > 0.0f ? std::fabs(kHandling.brakeForce) * m_type.settings.brakePower / mass : 0.0f;
}

float qxCar::GetTightestTurnRadius(float speed) const
{
    const float limit = SteerLimit({0.0f, 0.0f, -speed});
    const float lock = limit < 0.5f ? 0.9f : 1.0f;
    const float turn = std::sin(limit * lock * m_type.settings.steeringAngle);
    const float wheelbase = (m_type.frontAxleCentre - m_type.rearAxleCentre).Length();
    return turn > 0.0f ? wheelbase / turn : std::numeric_limits<float>::infinity();
}

float qxCar::GetEngineRpm(int32_t g) const
{
    const qxCarFrame frame = qxCarFrame::FromQuaternion(GetOrientation());
    const float factor =
        GetGearRatio(g) * m_type.settings.differentialRatio * 60.0f / (2.0f * std::numbers::pi_v<float>);
    float sum = 0.0f;
    for (size_t i = 0; i < m_wheels.size(); ++i)
    {
        const float radius = m_type.wheelRadii[i];
        if (radius <= 0.0f)
            continue;
        const float vz = frame.ToLocal(m_body->GetLocalPointVelocity(m_wheels[i].localPosition)).z;
        sum += -vz / radius * factor;
    }
    float rpm = std::fabs(sum) / 4.0f;
    if (g == 1 || g == -1)
        rpm = std::max(rpm, kHandling.idleRpm);
    return rpm;
}

float qxCar::GetTorque(float rpm) const
{
    const std::vector<float>& curve = m_type.settings.torqueCurve;
    if (curve.empty())
        return 0.0f;
    const int32_t last = static_cast<int32_t>(curve.size()) - 1;
    // Truncated in double: a huge RPM must not overflow the index.
    const float step = kHandling.rpmPerTorquePoint;
    const int32_t i = static_cast<int32_t>(
        Clamp(std::trunc(static_cast<double>(rpm) / static_cast<double>(step)), 0.0, double(last)));
    const int32_t j = std::min(i + 1, last);
    const float f = Saturate((rpm - step * static_cast<float>(i)) / step);
    const float a = curve[static_cast<size_t>(i)];
    const float b = curve[static_cast<size_t>(j)];
    return (a + (b - a) * f) * m_type.settings.torqueScale;
}

int32_t qxCar::ChooseGear(float hysteresis) const
{
    if (!IsOnGround())
        return m_controls.gear;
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
            if (g == m_controls.gear && g != n - 1)
                best *= 1.0f + hysteresis;
        }
    }
    return answer;
}

void qxCar::SetUpright()
{
    const qxCarFrame frame = qxCarFrame::FromQuaternion(GetOrientation()).Levelled();
    m_body->SetOrientation(frame.ToQuaternion());
    m_upsideDownTime = 0.0f;
    m_visuals.Straighten();
}

bool qxCar::IsSkidding(float angle, float speed) const
{
    return std::fabs(angle) * (1.0f - m_steerLimit) > 0.25f || speed * m_controls.brake > 100.0f ||
           speed * m_controls.handbrake > 100.0f || std::fabs(m_driftAngle) * m_controls.throttle > 0.5f ||
           std::fabs(m_wheelRpm - m_engineRpm) > 1000.0f;
}

void qxCar::OnUpdate(const qxStepPayload& step, const qxMessageContext&)
{
    const float dt = step.seconds;
    if (!std::isfinite(dt) || dt <= 0.0f)
        return;
    Step(dt);
}

// What the stages of one step hand on to each other.
struct qxCar::StepState
{
    float dt = 0.0f;
    bool boosting = false;
    bool awake = false;
    bool grounded = false;
    // On the ground, or the body touched something just now.
    bool touching = false;
    // The drift frame (the body turned back by the drift angle the step began with), then the frame the step
    // turned the car to; the velocity in it, and where the body goes.
    qxCarFrame frame;
    float usedDrift = 0.0f;
    qxVector3 v;
    qxVector3 position;
    // The front wheels' angle the steering asks for.
    float wheelTarget = 0.0f;
    qxVector3 acceleration;
    float speed = 0.0f;
    qxVector3 force;
    qxVector3 spin;
};

void qxCar::Step(float dt)
{
    if (m_drawnModel != m_shownModel)
        RebuildDamageObjects(m_drawnModel);
    DropSpentWeapon();
    StepState step = BeginStep(dt);
    if (step.awake)
    {
        m_body->SetMass(m_type.settings.mass);
        GripAndPitch(step);
        SteerWheels(step);
        Drift(step);
        TurnAboutRearAxle(step);
        RunEngine(step);
        Brake(step);
        ResistAndDrive(step);
        PoseBody(step);
        // The damage parts swing with the step's deceleration; then the wheels and the speed trails follow the body.
        SwingDamageObjects(dt, step.acceleration);
        MoveWheels(dt, step.grounded);
        UpdateSpeedTrails(step.speed);
        RunTimers(dt);
        MoveBodyVisuals(step);
    }
    for (size_t i = 0; i < m_chassis.size() && i < m_boostFaderParams.size(); ++i)
        m_chassis[i]->SetFloat(m_boostFaderParams[i], m_visuals.GetBoostGlow());
    FollowWithCamera(step);
    RightWhenUpsideDown(step);
    ComeBackWhenStranded(step);
    UpdateSounds(dt, step.grounded, m_body->GetLinearVelocity().Length());
    FollowBody(dt);
    // The host sends its state, a client works off the error of the last state it heard.
    if (m_body->IsEnabled())
    {
        SendState(dt);
        CorrectState(dt);
    }
}

// The stages below are called once, from Step: inline lets the compiler fold them back into it, so that cutting
// the step into named stages costs the step nothing.
inline void qxCar::DropSpentWeapon()
{
    if (m_weapon != nullptr && m_weapon->GetAmmoFraction() == 0.0f)
        SetWeapon(nullptr);
}

inline qxCar::StepState qxCar::BeginStep(float dt)
{
    const qxCarSettings& s = m_type.settings;
    StepState step;
    step.dt = dt;
    // A car out of control coasts on a touch of brake; any control, or the boost, wakes the body.
    step.boosting = m_boost != nullptr && m_boost->IsActive();
    if (!m_control)
    {
        m_controls.throttle = 0.0f;
        m_controls.brake = 0.25f;
        m_body->Enable();
    }
    if (m_controls.throttle != 0.0f || m_controls.steering != 0.0f || m_controls.handbrake != 0.0f || step.boosting)
        m_body->Enable();
    step.awake = m_body->IsEnabled();
    m_box->SetCollideBits(step.awake ? kBoxCollideAwake : kBoxCollideAsleep);

    const qxCarFrame bodyFrame = qxCarFrame::FromQuaternion(GetOrientation());
    step.frame = bodyFrame.Yawed(-m_driftAngle);
    step.usedDrift = m_driftAngle;
    step.v = step.frame.ToLocal(m_body->GetLinearVelocity());
    step.grounded = IsOnGround();
    step.touching = step.grounded || m_airborneTime <= kHandling.touchWindow;
    step.wheelTarget = m_controls.steering * s.steeringAngle;
    return step;
}

inline void qxCar::GripAndPitch(StepState& step)
{
    const HandlingTuning& t = kHandling;
    const float dt = step.dt;
    qxVector3& v = step.v;
    // Sideways grip, or a slide under the handbrake.
    if (step.grounded)
    {
        const float gripped = v.x * (1.0f - Saturate(t.grip * dt));
        const float slid = v.x - Clamp(v.x, -t.slideLimit, t.slideLimit) * t.grip * dt;
        v.x = Lerp(gripped, slid, m_controls.handbrake);
    }
    // The body's visual pitch follows the forward acceleration.
    step.acceleration = (m_previousLocalVelocity - v) / dt;
    m_visuals.FollowPitch(Clamp(step.acceleration.z * t.pitchPerDeceleration, t.pitchNoseUp, t.pitchNoseDown),
                          t.pitchRate * dt);
    m_previousLocalVelocity = v;
    // The boost drives the car on at full throttle, except in reverse.
    if (step.boosting && m_controls.gear != -1)
        m_controls.throttle = 1.0f;
}

inline void qxCar::SteerWheels(StepState& step)
{
    const HandlingTuning& t = kHandling;
    const float dt = step.dt;
    m_steerLimit = SteerLimit(step.v);
    m_smoothedPedal = Lerp(m_smoothedPedal, m_controls.throttle - m_controls.brake, t.pedalRate * dt);
    const float target = step.wheelTarget;
    if (m_instantSteering)
        m_wheelAngle = target;
    else
        m_wheelAngle = Lerp(m_wheelAngle, target,
                            (std::fabs(m_wheelAngle) < std::fabs(target) ? t.steerInRate : t.steerOutRate) * dt);
}

inline void qxCar::Drift(StepState& step)
{
    const HandlingTuning& t = kHandling;
    const float dt = step.dt;
    const float lock = m_type.settings.steeringAngle;
    if (step.grounded)
    {
        float k = lock > 0.0f ? std::pow(Saturate(std::fabs(m_wheelAngle) / lock), t.driftLockPower) : 0.0f;
        if (m_steerLimit > t.driftHandbrakeOnly)
            k *= Saturate(m_controls.handbrake);
        const float g = k * (1.0f - Saturate(t.driftContactDamping * m_recentContact));
        const float n =
            Clamp(t.driftHandbrakeHold * m_driftAngle, -lock, lock) * m_controls.handbrake + g * m_wheelAngle;
        if (std::fabs(m_driftAngle) > std::fabs(n) && Sign(m_driftAngle) == Sign(n))
            m_driftAngle = Lerp(m_driftAngle, n,
                                Lerp(1.0f, t.driftFallUnderHandbrake, m_controls.handbrake) * t.driftFallRate * dt);
        else
            m_driftAngle = Lerp(m_driftAngle, n, t.driftBuildRate * dt);
    }
    // The body's visual roll into the turn.
    m_visuals.FollowRoll(std::pow(1.0f - m_steerLimit, t.rollPower) * step.wheelTarget * t.rollPerWheelAngle,
                         t.rollRate * dt);
}

inline void qxCar::TurnAboutRearAxle(StepState& step)
{
    // The bicycle step: the nose turns by the front wheels' path, about the rear axle.
    step.position = m_body->GetPosition();
    if (!step.grounded)
        return;
    const float turn = m_steerLimit * m_wheelAngle;
    const qxVector3 d = step.v * step.dt;
    // The front wheels' path: the drive turned as the wheels are (a positive angle to the car's right).
    const qxVector3 front = m_type.frontAxleCentre + qxCarFrame::Yaw(turn).ToWorld(d);
    const qxVector3 back = m_type.rearAxleCentre + d;
    qxVector3 z = back - front;
    // Level: the step's rise or fall would skew the rotation.
    z.y = 0.0f;
    if (z.LengthSq() > 1e-12f)
    {
        z.Normalize();
        const qxCarFrame h{qxVector3{0.0f, 1.0f, 0.0f}.Cross(z), {0.0f, 1.0f, 0.0f}, z};
        const qxCarFrame turned = step.frame.Turned(h);
        const qxVector3& axle = m_type.rearAxleCentre;
        step.position += step.frame.ToWorld(axle) - turned.ToWorld(axle);
        step.frame = turned;
    }
}

inline void qxCar::RunEngine(const StepState& step)
{
    const HandlingTuning& t = kHandling;
    const float dt = step.dt;
    if (step.grounded && m_controls.gear != 0)
    {
        m_wheelRpm = GetEngineRpm(m_controls.gear);
        m_engineRpm = Lerp(m_engineRpm, m_wheelRpm, t.rpmFollowRate * dt);
        return;
    }
    // Free revving.
    const float rate = m_controls.gear == 0 ? Lerp(t.neutralRevOff, t.neutralRevOn, m_controls.throttle)
                                            : Lerp(t.inGearRevOff, t.inGearRevOn, m_controls.throttle);
    const float top = static_cast<float>(m_type.settings.torqueCurve.size()) * t.rpmPerTorquePoint;
    m_engineRpm = Clamp(m_engineRpm + rate * t.revRate * dt, t.idleRpm, std::max(top, t.idleRpm));
    m_wheelRpm = m_engineRpm;
}

inline void qxCar::Brake(StepState& step)
{
    const HandlingTuning& t = kHandling;
    if (!step.grounded)
        return;
    qxVector3& v = step.v;
    const float effective = std::min(1.0f, m_controls.brake + t.coastBrake * (1.0f - Saturate(m_controls.throttle)) +
                                               t.handbrakeBrake * Saturate(m_controls.handbrake) +
                                               t.corneringBrake * (1.0f - m_steerLimit) * std::fabs(step.wheelTarget));
    if (std::fabs(v.z) > t.lowSpeedBrake)
        step.force.z = Sign(v.z) * m_type.settings.brakePower * effective * t.brakeForce;
    else
        v.z = Lerp(v.z, 0.0f, effective);
}

inline void qxCar::ResistAndDrive(StepState& step)
{
    const HandlingTuning& t = kHandling;
    const qxCarSettings& s = m_type.settings;
    const float dt = step.dt;
    const qxVector3& v = step.v;
    // Drag and rolling friction.
    step.speed = v.Length();
    step.force -= v * (s.aeroFriction * step.speed);
    if (step.grounded)
        step.force.z -= v.z * s.rollFriction;
    m_body->AddLocalForce(step.force);
    // Angular damping.
    qxVector3 w = m_body->GetAngularVelocity();
    for (float* c : {&w.x, &w.y, &w.z})
        *c = Clamp(*c - *c * s.rotationalFriction * dt, -t.angularLimit, t.angularLimit);
    step.spin = w;
    // Drive.
    if (step.grounded && m_controls.throttle != 0.0f)
    {
        const float torque = GetTorque(m_wheelRpm);
        const float boost = m_boost != nullptr ? m_boost->GetDriveFactor() : 1.0f;
        const float common = boost * m_controls.throttle * GetGearRatio(m_controls.gear) * s.transmissionEfficiency *
                             s.differentialRatio * torque * t.drivePerWheel;
        for (size_t i = 0; i < m_wheels.size(); ++i)
        {
            if (m_type.wheelRadii[i] > 0.0f)
                m_body->AddForce(step.frame.Forward() * (common / m_type.wheelRadii[i]));
        }
    }
}

inline void qxCar::PoseBody(StepState& step)
{
    // Velocity and pose out: the drift frame turned forward again by the drift the step began with.
    m_body->SetLinearVelocity(step.frame.ToWorld(step.v));
    m_body->SetAngularVelocity(step.spin);
    step.frame = step.frame.Yawed(step.usedDrift);
    m_body->SetPosition(step.position);
    if (m_control)
        m_body->SetOrientation(step.frame.Levelled().ToQuaternion());
    // The suspension settles towards its rest.
    for (Wheel& wheel : m_wheels)
        wheel.offset = std::max(wheel.restOffset, wheel.offset - kHandling.suspensionSettle * step.dt);
}

inline void qxCar::RunTimers(float dt)
{
    for (Wheel& wheel : m_wheels)
    {
        wheel.groundTime += dt;
        wheel.markTimer -= dt;
    }
    m_airborneTime += dt;
    m_recentContact -= dt;
    PlayCrashSound(dt);
    m_sparksTimer -= dt;
    ThrowSkidSmoke(dt, m_body->GetLinearVelocity().Length());
}

inline void qxCar::MoveBodyVisuals(const StepState& step)
{
    // Only a car drawn in full detail glows with its boost, leans into turns and checks for crashes.
    if (!m_fullDetail)
        return;
    const HandlingTuning& t = kHandling;
    const float dt = step.dt;
    const float steeringAngle = m_type.settings.steeringAngle;
    if (step.boosting && m_control)
        m_visuals.FadeBoostIn(Saturate(dt));
    else
        m_visuals.FadeBoostOut(t.boostFadeOut * dt);
    const float bodySpeed = m_body->GetLinearVelocity().Length();
    const float lean = m_control && steeringAngle > 0.0f ? Clamp(step.wheelTarget / steeringAngle, -1.0f, 1.0f) : 0.0f;
    m_visuals.FollowLean(std::min(bodySpeed * t.leanPerSpeed, 1.0f) * lean, Saturate(t.leanRate * dt));
    CheckCrash(dt);
}

inline void qxCar::FollowWithCamera(const StepState& step)
{
    const HandlingTuning& t = kHandling;
    const float dt = step.dt;
    const qxVector3& v = step.v;
    WidenCameraWithSpeed(m_services.host->GetCamera(), GetHandle(), m_ownerHandle, m_body->GetLinearVelocity().Length(),
                         dt);
    UpdateHalos(dt);
    RunCheckpointTime(dt);
    m_topSpeed = std::max(m_topSpeed, std::fabs(v.z));
    const float seen = m_cameraVelocity.Length();
    m_cameraVelocity = LerpVector3(m_cameraVelocity, v, (seen < v.Length() ? t.cameraCatchUp : t.cameraFallBack) * dt);
    if (m_boost != nullptr)
        m_boost->Update(dt);
}

inline void qxCar::RightWhenUpsideDown(const StepState& step)
{
    // Reset once the car has lain on its back long enough.
    const HandlingTuning& t = kHandling;
    const qxCarFrame now = qxCarFrame::FromQuaternion(GetOrientation());
    if (now.y.y >= t.upsideDownUp)
        m_upsideDownTime = 0.0f;
    else if (step.touching)
        m_upsideDownTime +=
            (m_body->GetLinearVelocity().Length() < t.upsideDownSlowSpeed ? t.upsideDownSlowRate : t.upsideDownRate) *
            step.dt;
    if (m_upsideDownTime > t.upsideDownLimit && m_control && m_condition.GetHealth() != 0.0f)
        SetUpright();
}

inline void qxCar::ComeBackWhenStranded(const StepState& step)
{
    // The seated driver writes where the car last stood on the ground while he sat in it, under control; without one
    // the car keeps it itself, or a respawn would look for a road by wherever the car was made. A crash that spins
    // the car round on the ground after it took the controls does not turn the way it comes back.
    if (m_control && step.grounded && !HasSeatedDriver())
        SetLastGrounded(m_body->GetPosition(), qxCarFrame::FromQuaternion(GetOrientation()).Forward());
    // Nothing else brings a player's car back when it lies out of control with health left: the crash check and
    // the upside-down rule need the control, and the player's keys go unheard until a respawn. A computer's car
    // is its driver's to bring back, and a client's car comes back on the host that steers it.
    const auto stranded = [this] {
        if (m_control || m_condition.GetHealth() == 0.0f || HasSeatedDriver() || IsPureClient())
            return false;
        const qxCarDriver* const driver = GetCarDriver();
        return driver != nullptr && !driver->IsComputer();
    };
    if (!stranded() || m_body->GetLinearVelocity().Length() >= kStrandedSpeed)
    {
        m_strandedTimer = kStrandedRest;
        return;
    }
    m_strandedTimer -= step.dt;
    if (m_strandedTimer >= 0.0f)
        return;
    m_strandedTimer = kStrandedRest;
    OnRespawn();
}

void qxCar::FollowBody(float dt)
{
    m_condition.Run(dt);
    PoseDamageObjects();
    if (GetHandle() != 0)
        m_services.host->MoveHumanPlayers(GetHandle(), GetPosition(), GetOrientation());
    // The headlight follows the body; it shines with the headlights while the first chassis model is shown
    // (a type with one chassis model keeps it when damaged).
    if (m_light != nullptr)
    {
        const float health = m_condition.GetHealth();
        const bool firstModel = health > 0.0f && (health > 0.75f * m_condition.GetMaxHealth() || m_chassis.size() < 2);
        m_light->Follow(GetBodyMatrix(true, true, true), m_headlights && firstModel);
    }
}

qxVector3 qxCar::WheelPoint(size_t i) const
{
    const Wheel& wheel = m_wheels[i];
    return m_body->GetPosition() + qxCarFrame::FromQuaternion(GetOrientation())
                                       .ToWorld(wheel.localPosition + qxVector3{0.0f, wheel.offset, 0.0f});
}

void qxCar::PlaceWheelsAndHull()
{
    // The geometry is made at the world's origin and is otherwise moved only by the car's own step, which
    // the world runs after its collision pass: a car placed between the two would have its wheels and hull
    // tested where they were (a sphere centred on the ground there gives contacts ODE cannot take), and its
    // first step would spin every wheel by the whole distance from there.
    for (size_t i = 0; i < m_wheels.size(); ++i)
    {
        Wheel& wheel = m_wheels[i];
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
    const float torque = grounded ? 0.0f : GetTorque(m_wheelRpm);
    const float boost = m_boost != nullptr && m_boost->IsActive() ? m_boost->factor : 1.0f;
    const qxCarSettings& s = m_type.settings;
    for (size_t i = 0; i < m_wheels.size(); ++i)
    {
        Wheel& wheel = m_wheels[i];
        const qxCarFrame pose = i < 2 ? body.Yawed(m_wheelAngle) : body;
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
                const float free = m_controls.throttle * boost * torque * GetGearRatio(m_controls.gear) *
                                   s.transmissionEfficiency * s.differentialRatio / radius;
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
    m_crashCheckTimer -= dt;
    const qxVector3 velocity = m_body->GetLinearVelocity();
    // Far from every human player nobody sees the crash, and just after a respawn the car gets under way: the
    // check waits, but its last velocity keeps up with the car, or its first look would take the seconds of
    // waiting for one step (a respawned car speeding up to 100 would count as a wreck and lose its controls
    // again, over and over).
    if (m_crashCheckTimer >= 0.0f || !IsNearHumanPlayer(GetPosition()))
    {
        m_lastVelocity = velocity;
        return;
    }
    qxVector3 change = m_lastVelocity - velocity;
    const float dv = change.Length();
    if (dv > kHandling.crashThreshold)
    {
        qxDamageMessage damage;
        damage.attacker = GetHandle();
        change.Normalize();
        damage.direction = change;
        damage.amount = CrashDamage(dv);
        damage.kind = 1;
        Handle(qxDamageMessage::kMessageId, &damage, static_cast<int32_t>(sizeof damage), 0);
    }
    // The machine that moves the car takes its controls: alone, or the host, which holds a client of its own too. A
    // client hears it in the host's next state.
    const bool authoritative = !IsPureClient();
    if (authoritative && m_control)
    {
        if (dv > kHandling.wreckThreshold)
            LoseControl("a crash");
        else if (qxCarFrame::FromQuaternion(GetOrientation()).y.y < kHandling.wreckTilt)
            LoseControl("tipped over");
    }
    m_lastVelocity = velocity;
}

void qxCar::LoseControl(const char* cause)
{
    if (!m_control)
        return;
    m_control = false;
    // The log says where and why the player's car was lost: its respawn line says where it comes back.
    if (IsLocalCar())
    {
        const qxVector3 at = GetPosition();
        LogPrint("qxCar: the local car loses its controls at %.2f, %.2f, %.2f (%s)", at.x, at.y, at.z, cause);
    }
}

void qxCar::UpdateSounds(float dt, bool grounded, float speed)
{
    if (m_silent || m_engine1 == nullptr || m_engine2 == nullptr)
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
    const auto pitch = [&](float rpm) {
        return 1.0f + (rpm > 0.0f ? m_engineRpm / rpm : 0.0f) + m_visuals.GetBoostGlow();
    };
    m_engine1->SetPitch(pitch(s.accel1PitchRPM));
    m_engine2->SetPitch(pitch(s.accel2PitchRPM));
    if (m_condition.GetHealth() == 0.0f)
    {
        m_engine1->SetVolume(0.0f);
        m_engine2->SetVolume(0.0f);
        if (m_skid != nullptr)
            m_skid->SetVolume(0.0f);
        return;
    }
    const float span = s.accel2MaxRPM - s.accel2MinRPM;
    const float x = span != 0.0f ? (m_engineRpm - s.accel2MinRPM) / span : 0.0f;
    const float mix = Lerp(s.accel2MinVolume, s.accel2MaxVolume, x);
    m_engine1->SetVolume(1.0f - mix);
    m_engine2->SetVolume(mix);
    m_engineMinDistance = Lerp(m_engineMinDistance, 10.0f + 90.0f * Saturate(m_controls.throttle), 2.0f * dt);
    m_engineMaxDistance = Lerp(m_engineMaxDistance, 250.0f + 250.0f * Saturate(m_controls.throttle), 2.0f * dt);
    for (qxSoundInstance* voice : {m_engine1, m_engine2})
        voice->Set3DDistances(std::round(m_engineMinDistance), std::round(m_engineMaxDistance));
    if (m_skid != nullptr)
    {
        const bool mismatch = std::fabs(m_wheelRpm - m_engineRpm) > 1000.0f;
        const float target = grounded && IsSkidding(m_wheelAngle, speed) ? 1.0f : 0.0f;
        m_visuals.SetSkidVolume(mismatch ? target : Lerp(m_visuals.GetSkidVolume(), target, 5.0f * dt));
        m_skid->SetVolume(m_visuals.GetSkidVolume());
    }
}

void qxCar::OnContact(qxContactPayload& contact, const qxMessageContext&)
{
    contact.selfBody = m_body.get();
    contact.surface.mu = 0.0f;
    contact.surface.mu2 = 0.0f;
    if (m_condition.GetHealth() == 0.0f)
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
        if (!m_lowPriority && other != nullptr &&
            (GetVelocity().Length() > 125.0f || other->GetVelocity().Length() > 125.0f))
            contact.surface.mu = 10000.0f;
        m_recentContact = 0.5f;
        m_steeringLock = other != nullptr && other->m_humanPlayerCar ? 1 : 0;
    }
    for (size_t i = 0; i < m_wheels.size(); ++i)
    {
        if (contact.self == m_wheels[i].sphere.get())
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
        m_airborneTime = 0.0f;
    }
}

void qxCar::WheelContact(qxContactPayload& contact, int32_t index)
{
    Wheel& wheel = m_wheels[static_cast<size_t>(index)];
    contact.surface.softErp = m_type.settings.suspensionERP;
    contact.surface.softCfm = m_type.settings.suspensionCFM * 0.10101f;
    wheel.groundTime = 0.0f;
    wheel.offset = std::min(wheel.offset + contact.depth * 5.0f, wheel.maxCompression);
    if (!m_control)
        contact.position += qxVector3{-10.0f, 0.0f, -10.0f};
    MarkSkid(contact, index);
}
