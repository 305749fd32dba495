// qxHumanDriver: the controls into qxCarInput, the gearbox, the camera keys, the force effects and the HUD.
#include "characters/qxHumanDriver.h"

#include "base/qxFormat.h"
#include "base/qxMath.h"
#include "characters/qxCharacter.h"
#include "characters/qxDriverControls.h"
#include "characters/qxPlayer.h"
#include "core/qxEngine.h"
#include "core/qxEntityManager.h"
#include "core/qxFont.h"
#include "core/qxInputDevice.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "core/qxSpriteBatch.h"
#include "core/qxTexture.h"
#include "core/qxVideoDevice.h"
#include "effects/qxTargetMessage.h"
#include "net/qxClientRouter.h"
#include "render/qxMeshInstance.h"
#include "render/qxShader.h"
#include "render/qxSpatial.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarBoost.h"
#include "vehicles/qxCarFrame.h"
#include "vehicles/qxCarMessages.h"
#include "vehicles/qxCarType.h"
#include "vehicles/qxEntityCamera.h"
#include "world/qxWorld.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
// Turns a human player's controls into qxCarInput messages and draws the driver's HUD. On an input
// step OnUserInput either idles a dead player or a car out of control, or runs the camera and
// force effects and passes what BuildInput gathered to Send, which drops repeats and also tells
// the host. ApplyGearbox and the two spring functions work on plain values alone, while the
// methods around them fetch those values from the car and the controls. Rendering is a separate
// path: in the HUD pass RenderHud sets up an 800 by 600 space in which the flash, arrow, dials and
// mini-map are drawn. The two paths share little beyond the player and its car; the flash level
// and the spring's countdown run down in OnUpdate.
constexpr int32_t kKeyF1 = 59;
constexpr int32_t kKeyScrollLock = 70;
// RunCamera adds 0 to 3 to kKeyF1, so it reads the key codes 59 to 62, and the next-camera control
// wraps from view 3 to view 0.
constexpr int32_t kCameraModes = 4;
constexpr float kGearHysteresis = 0.45f;
// Rolling slower than this (units/s) the brake control selects reverse, faster it brakes.
constexpr float kReverseSpeed = 5.0f;
constexpr float kDeadZone = 0.05f;
constexpr float kStickScale = 4.0f;
constexpr float kMinSpringGain = 0.1f;
// One part in 150: at 150 units/s the throttle's share has fully replaced the jolt's in the spring
// gain.
constexpr float kSpeedGainScale = 0.006666667f;
// Speed on the HUD: units/s to the speedometer's unit.
constexpr float kSpeedScale = 0.18f;
// The checkpoint arrow's own camera, and where the arrow floats in front of it.
constexpr float kArrowNear = 0.01f;
constexpr float kArrowFar = 50.0f;
constexpr qxVector3 kArrowPlace{4.5f, 1.5f, -6.0f};
constexpr int32_t kArrowPass = 2;
constexpr float kScreenWidth = 800.0f;
constexpr float kScreenHeight = 600.0f;
// The tachometer's centre, from the bottom-left corner.
constexpr float kDialCentre = 76.0f;
constexpr float kGearLine = 20.0f;
constexpr int32_t kTextReverse = 60040;
// The texts that follow this id are used too: RenderCarHud adds the gear, held to 4, to find the
// suffix beside the digit, so 60042 to 60045 must stay in step with gears 1 to 4.
constexpr int32_t kTextNeutral = 60041;

const qxColor kWhite(1.0f, 1.0f, 1.0f, 1.0f);
const qxColor kRed(1.0f, 0.0f, 0.0f, 1.0f);
const qxColor kBlack(0.0f, 0.0f, 0.0f, 1.0f);

// Lerp with its fraction held to 0..1.
float ClampedLerp(float a, float b, float t)
{
    return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}

qxRect FullSource(const qxTexture& texture)
{
    const qxIntPoint size = texture.GetImageSize();
    return {0.0f, 0.0f, static_cast<float>(size.x), static_cast<float>(size.y)};
}

// Laid out for row vectors: (1, 0) becomes (cos, sin) and (0, 1) becomes (-sin, cos).
// RenderMiniMap builds its own turn by the same convention.
qxMatrix2 Rotation(float angle)
{
    qxMatrix2 m;
    m.m00 = std::cos(angle);
    m.m01 = std::sin(angle);
    m.m10 = -std::sin(angle);
    m.m11 = std::cos(angle);
    return m;
}
} // namespace

// Writes only throttle, brake and gear. With an enabled automatic gearbox a pedal that is not
// active writes nothing, so out must arrive with its resting values already set.
void ApplyGearbox(const qxGearboxInput& in, qxCarInput& out)
{
    // A manual gearbox passes both pedals through even while the driver is disabled; only the gear
    // changes are held back.
    if (!in.automatic)
    {
        out.throttle = in.accelerate;
        out.brake = in.brake;
        int32_t gear = in.gear;
        if (in.enabled)
        {
            // Up and down pressed in the same step cancel out.
            gear += in.gearUpPressed ? 1 : 0;
            gear -= in.gearDownPressed ? 1 : 0;
        }
        // The gear stays between reverse (-1) and the top gear: with 5 gears, shifting up from 5
        // stays at 5. The inner max keeps the upper bound from dropping below the lower one, which
        // std::clamp requires.
        out.gear = std::clamp(gear, -1, std::max(in.gearCount, -1));
        return;
    }
    if (!in.enabled)
    {
        out.throttle = out.brake = 0.0f;
        out.gear = 0;
        return;
    }
    // With neither pedal active the car keeps the gear it has.
    out.gear = in.gear;
    if (in.accelerateActive)
    {
        // On the ground the accelerator drives forward only if the car is not rolling back at 5
        // units/s or more and the brake is pressed less. In the air the speed says nothing useful
        // about the wheels, so the current gear decides: anything but reverse counts as forward.
        const bool forward = in.onGround ? in.forwardSpeed > -kReverseSpeed && in.brake < in.accelerate : in.gear != -1;
        if (forward)
        {
            out.gear = in.chosenGear;
            out.throttle = in.accelerate;
        }
        else
        {
            // The accelerator acts as a brake here: rolling back at 8 units/s with it fully down
            // gives brake 1 and leaves the gear alone until the car has slowed.
            out.brake = in.accelerate;
        }
    }
    // This runs after the accelerator's block and so has the last word on the gear. At 20 units/s
    // with accelerate 1 and brake 0.5 both pedals reach the car; at a standstill with equal pedals
    // there is no throttle, only brake.
    if (in.brakeActive)
    {
        if (in.forwardSpeed < kReverseSpeed && in.accelerate < in.brake)
        {
            // The brake pedal becomes the reverse throttle: at 3 units/s, brake 0.8 with the
            // accelerator released gives gear -1 and throttle 0.8.
            out.gear = -1;
            out.throttle = in.brake;
        }
        else
        {
            out.gear = in.chosenGear;
            out.brake = in.brake;
        }
    }
}

// Adds the impact jolt to the stick's deflection and scales the sum by the strength setting. Stick
// -0.15, jolt 0.2 and strength 0.5 give a deflection of 0.4, so (-0.4 + 0.2) * 0.5 = -0.1.
float SteeringSpringOffset(float stick, float jolt, float strength)
{
    const float sign = stick > 0.0f ? 1.0f : (stick < 0.0f ? -1.0f : 0.0f);
    const float deflection = std::clamp((std::fabs(stick) - kDeadZone) * kStickScale, 0.0f, 1.0f);
    return (sign * deflection + jolt) * strength;
}

// In the air only the jolt counts, with a floor of 0.1. On the ground the gain moves with speed
// towards a value between 0.5 and 1 set by the throttle: no jolt, half throttle and 75 units/s
// blend 0.1 and 0.75 halfway, giving 0.425.
float SteeringSpringGain(float jolt, bool onGround, float throttle, float speed)
{
    float gain = std::max(std::fabs(jolt), kMinSpringGain);
    if (onGround)
        gain = ClampedLerp(gain, ClampedLerp(0.5f, 1.0f, throttle), speed * kSpeedGainScale);
    return gain;
}

// The HUD pictures and the arrow are loaded before the force effects because the constructor
// returns early without a joystick. Whatever a keyboard player needs must stay above that return,
// and code that uses an effect must allow for null.
qxHumanDriver::qxHumanDriver(const qxDriverServices& services) : m_services(services)
{
    QX_REGISTER_MESSAGE(qxSceneAdd, OnSceneAdd);
    QX_REGISTER_MESSAGE(qxSceneDel, OnSceneDel);
    QX_REGISTER_MESSAGE(qxUserInput, OnUserInput);
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_REGISTER_MESSAGE(qxRender, OnRender);

    qxVideoDevice& video = services.city->GetDevice();
    m_arrow = std::make_unique<qxMeshInstance>(&video, u"Models\\Arrow.QXM", u"");
    m_arrow->SetParent(services.city);
    m_tachometer.reset(video.GetTexture(u"HUD_main.QXT"));
    m_needle.reset(video.GetTexture(u"HUD_tachoarrow.QXT"));
    m_damage.reset(video.GetTexture(u"HUD_damage.QXT"));
    m_targetSeeker = std::make_unique<qxTargetSeeker>(&services.city->GetPhysicsWorld());

    // The keyboard set names no joystick: there is no motor to drive, and the device is not asked.
    qxInputDevice* const input = services.engine->GetInputDevice();
    const int32_t joystick = services.controls->GetJoystick();
    if (input == nullptr || joystick < 0)
        return;
    const auto load = [input, joystick](const char16_t* name) {
        return std::unique_ptr<qxForceEffect>(input->CreateForceEffect(joystick, name));
    };
    m_spring = load(u"Misc\\SteerSpring.FFE");
    m_boost = load(u"Misc\\Boost.FFE");
    // The order fixes which index of m_collisionEffects holds which side. The loop runs over that
    // array's size, so the array must not grow beyond these four names.
    const char16_t* const collisions[] = {u"Misc\\CollisionL.FFE", u"Misc\\CollisionR.FFE", u"Misc\\CollisionF.FFE",
                                          u"Misc\\CollisionB.FFE"};
    for (size_t i = 0; i < m_collisionEffects.size(); ++i)
        m_collisionEffects[i] = load(collisions[i]);
    if (m_spring != nullptr)
    {
        // The spring is started once and then left running, so its gain is zero first; nothing is
        // felt until RunSpring sets a real gain.
        m_spring->SetGain(0.0f, true);
        m_spring->Start();
    }
}

// The spring runs from construction on and the boost effect may be running, so both are stopped
// while their objects still exist.
qxHumanDriver::~qxHumanDriver()
{
    if (m_spring != nullptr)
        m_spring->Stop();
    if (m_boost != nullptr)
        m_boost->Stop();
}

void qxHumanDriver::OnSceneAdd()
{
}

void qxHumanDriver::OnSceneDel()
{
}

void qxHumanDriver::PlaceCar(const qxVector3& position, const qxQuaternion& orientation)
{
    qxDriver::PlaceCar(position, orientation);
    qxPlayer* const player = GetPlayer();
    if (player == nullptr)
        return;
    // This is also the respawn: a player with no character has nobody to seat.
    if (qxCharacter* const character = player->GetCharacter())
    {
        // Tests inCar before it is set below: only a player who was not yet in the car has the
        // character's present flag cleared, while health is refilled on either path.
        if (player->inCar == 0)
            character->present = 0;
        character->health = character->maxHealth;
    }
    player->inCar = 1;
}

void qxHumanDriver::Flash(float amount)
{
    // Flashes add up but stop at 1, and OnUpdate takes off 1 per second: 0.7 plus 0.6 is held at 1
    // and is gone a second later.
    m_flash = std::min(m_flash + amount, 1.0f);
}

void qxHumanDriver::OnUpdate(const qxStepPayload& update, const qxMessageContext&)
{
    const float step = update.seconds;
    m_flash = std::max(m_flash - step, 0.0f);
    m_forceFeedbackCountdown -= step;
}

// Without a host router there is nobody to tell, and Send has by then already handed the input to
// the local car.
void qxHumanDriver::PostToHost(int32_t carHandle, const qxCarInput& input)
{
    qxClientRouter* const client = m_services.game->GetHostRouter();
    if (client == nullptr)
        return;
    uint8_t bytes[qxCarInput::kWireSize];
    EncodeCarInput(input, bytes);
    client->Send(carHandle, qxCarInput::kMessageId, bytes, qxCarInput::kWireSize);
}

// Returns true only when the input was passed on. An input that SameCarInput finds equal to the
// last one goes neither to the car nor to the host, so controls held still cause no repeated
// messages.
bool qxHumanDriver::Send(qxCar& car, const qxCarInput& input, bool toHost)
{
    if (SameCarInput(input, m_lastInput))
        return false;
    m_lastInput = input;
    // Handle takes a pointer it could write through, so it gets a copy; the host is then sent the
    // input as it was built.
    qxCarInput sent = input;
    car.Handle(qxCarInput::kMessageId, &sent, static_cast<int32_t>(sizeof sent), 0);
    if (toHost)
        PostToHost(car.GetHandle(), input);
    return true;
}

// Holds the car on full brake in neutral and stills the character. The input goes to the local car
// only, and either pointer may be null.
void qxHumanDriver::RunIdle(qxCar* car, qxCharacter* character, float step)
{
    if (car != nullptr)
    {
        qxCarInput idle;
        idle.throttle = 0.0f;
        idle.brake = 1.0f;
        idle.steering = 0.0f;
        idle.handbrake = 0.0f;
        idle.gear = 0;
        // Clears just the flags that stand for a driver's action; other default flags of
        // qxCarInput stay as they are.
        idle.flags &=
            ~(qxCarInput::kSpecialHeld | qxCarInput::kSpecialPressed | qxCarInput::kBoost | qxCarInput::kLightsToggle);
        Send(*car, idle, false);
    }
    if (character == nullptr)
        return;
    character->SetZeroMovement();
    character->aimYaw = character->aimPitch = 0.0f;
    waterRide = waterHit = 0;
    // The view opens by the input step's own length: the engine's frame time would open it faster the slower
    // the frames come. A view already wider than the limit is left as it is.
    if (qxEntityCamera* const camera = GetCamera())
    {
        const float fov = camera->GetFov();
        if (fov < kDeadFov)
            camera->SetFov(std::min(fov + kDeadFovRate * step, kDeadFov));
    }
    character->aiming = 0;
}

void qxHumanDriver::RunCamera()
{
    qxEntityCamera* const camera = GetCamera();
    qxInputDevice* const input = m_services.engine->GetInputDevice();
    if (camera == nullptr)
        return;
    // A held F key decides the mode; the next-camera control steps on from there only when none is held.
    bool held = false;
    // The loop does not stop at the first held key, so the highest one wins: F1 and F3 together
    // give view 2. Without an input device the keys are skipped, but the next-camera control below
    // still works.
    for (int32_t i = 0; i < kCameraModes && input != nullptr; ++i)
    {
        if (input->IsDown(kKeyF1 + i))
        {
            camera->view = i;
            held = true;
        }
    }
    if (!held && m_services.controls->WasPressed(qxDriveNextCamera))
        camera->view = (camera->view + 1) % kCameraModes;
}

void qxHumanDriver::RunSpring(qxCar& car)
{
    // OnUpdate runs the countdown down and this restarts it, so the spring is changed at most once
    // per period however often input steps come. Zero itself still waits for the next step.
    if (!(m_forceFeedbackCountdown < 0.0f))
        return;
    m_forceFeedbackCountdown = kForceFeedbackPeriod;
    if (m_spring == nullptr)
        return;
    const qxDriverControls& controls = *m_services.controls;
    qxInputDevice* const input = m_services.engine->GetInputDevice();
    // Reads the joystick's own x axis, not the steering control. A spring exists only if the
    // constructor found a joystick number of 0 or more.
    const float stick = input != nullptr ? input->GetControllerAxes(controls.GetJoystick()).x : 0.0f;
    const float strength = controls.GetForceFeedbackStrength();
    // The strength setting scales the offset alone; the gain follows jolt, throttle and speed.
    m_spring->SetOffset(SteeringSpringOffset(stick, car.GetCondition().GetImpactJolt(), strength), true);
    m_spring->SetGain(SteeringSpringGain(car.GetCondition().GetImpactJolt(), car.IsOnGround(),
                                         car.GetControls().throttle, car.GetVelocity().Length()),
                      true);
}

qxCarInput qxHumanDriver::BuildInput(qxCar& car)
{
    const qxDriverControls& controls = *m_services.controls;
    qxCarInput input;
    // This assigns the flags, so it must come before the lines further down that add to them.
    input.flags = controls.GetDirectSteering() ? qxCarInput::kInstantSteering : 0u;

    qxGearboxInput gearbox;
    gearbox.automatic = car.HasAutomaticGearbox();
    gearbox.enabled = enabled != 0;
    // Manual shifts count from the gear in the car's own controls, not from a gear remembered
    // here.
    gearbox.gear = car.GetControls().gear;
    gearbox.gearCount = car.GetType().settings.forwardGears;
    gearbox.accelerate = controls.GetValue(qxDriveAccelerate);
    gearbox.brake = controls.GetValue(qxDriveBrake);
    gearbox.accelerateActive = controls.IsActive(qxDriveAccelerate);
    gearbox.brakeActive = controls.IsActive(qxDriveBrake);
    gearbox.gearUpPressed = controls.WasPressed(qxDriveGearUp);
    gearbox.gearDownPressed = controls.WasPressed(qxDriveGearDown);
    // Only the enabled automatic branch of ApplyGearbox reads these three, so they are worked out
    // for that case alone.
    if (gearbox.automatic && gearbox.enabled)
    {
        gearbox.onGround = car.IsOnGround();
        // Forward is the car's local -z, so the sign is turned to make driving ahead positive and
        // rolling back negative.
        gearbox.forwardSpeed = -qxCarFrame::FromQuaternion(car.GetOrientation()).ToLocal(car.GetVelocity()).z;
        gearbox.chosenGear = car.ChooseGear(kGearHysteresis);
    }
    ApplyGearbox(gearbox, input);

    // Positive steers right. The two sides are subtracted, so right 0.75 with left 0.25 gives 0.5,
    // and both fully pressed give 0.
    input.steering = controls.GetValue(qxDriveSteerRight) - controls.GetValue(qxDriveSteerLeft);
    input.handbrake = controls.GetValue(qxDriveHandbrake);
    if (controls.IsActive(qxDriveSpecial))
        input.flags |= qxCarInput::kSpecialHeld;
    if (controls.WasPressed(qxDriveSpecial))
        input.flags |= qxCarInput::kSpecialPressed;
    // Boost, like gear shifting, needs an enabled driver; steering, handbrake, special and lights
    // are passed on regardless.
    if (enabled != 0 && controls.IsActive(qxDriveBoost))
        input.flags |= qxCarInput::kBoost;
    if (controls.WasPressed(qxDriveLights))
        input.flags |= qxCarInput::kLightsToggle;
    return input;
}

// Follows the boost's state in the car rather than the key. It is called before Send, so it shows
// the state before this step's input is delivered.
void qxHumanDriver::RunBoostEffect(qxCar& car)
{
    if (m_boost == nullptr)
        return;
    const qxCarBoost* const boost = car.GetBoost();
    if (boost != nullptr && boost->IsActive())
    {
        m_boost->SetGain(m_services.controls->GetForceFeedbackStrength(), true);
        m_boost->Start();
    }
    else
    {
        m_boost->Stop();
    }
}

void qxHumanDriver::OnUserInput(const qxUserInputPayload& frame, const qxMessageContext&)
{
    const float step = frame.value;
    qxPlayer* const player = GetPlayer();
    qxCar* const car = player != nullptr ? player->GetCar() : nullptr;
    qxCharacter* const character = player != nullptr ? player->GetCharacter() : nullptr;
    // Getting past this line also proves that player is not null, because car and character both
    // come from it; the lines below rely on that.
    if (car == nullptr && character == nullptr)
        return;
    if (player->IsDead() || (car != nullptr && !car->IsUnderControl()))
    {
        RunIdle(car, character, step);
        // Leaving here also skips the HUD key at the end, so the HUD is not toggled while the
        // driver idles.
        return;
    }
    if (player->inCar != 0 && car != nullptr)
    {
        RunCamera();
        RunSpring(*car);
        const qxCarInput input = BuildInput(*car);
        RunBoostEffect(*car);
        Send(*car, input, true);
        // Written on every driven step, so letting go of the control turns the view forward again.
        if (qxEntityCamera* const camera = GetCamera())
            camera->lookBack = m_services.controls->IsActive(qxDriveLookBack) ? 1 : 0;
    }
    qxInputDevice* const input = m_services.engine->GetInputDevice();
    if (input != nullptr && input->WasPressed(kKeyScrollLock))
    {
        m_services.game->ToggleHud();
    }
}

void qxHumanDriver::OnRender(const qxRenderPayload& render, const qxMessageContext&)
{
    RenderHud(render);
}

void qxHumanDriver::RenderHud(const qxRenderPayload& payload)
{
    if (payload.pass != kHudPass)
        return;
    const qxPlayer* const player = GetPlayer();
    if (player == nullptr || (player->GetCar() == nullptr && player->GetCharacter() == nullptr))
        return;
    qxSpriteBatch* const batch = m_services.engine->GetSpriteBatch();
    if (batch == nullptr)
        return;
    // From here until ResetVirtualResolution positions are in 800 by 600 units, whatever the real
    // screen size. A return added in between would leave that scale set for later drawing.
    batch->SetVirtualResolution(kScreenWidth, kScreenHeight);
    // The flash is drawn even when the HUD is hidden. The square root makes it fade slowly at
    // first and quickly at the end: level 1 gives opacity 0.5, and level 0.25 still gives 0.25.
    if (m_flash != 0.0f)
        batch->FillRect({0.0f, 0.0f, kScreenWidth, kScreenHeight}, qxColor(1.0f, 0.0f, 0.0f, std::sqrt(m_flash) * 0.5f),
                        batch->GetAlphaShader());
    // A player on foot has no dials to show.
    if (m_services.game->IsHudShown())
    {
        if (qxCar* const car = player->GetCar())
        {
            RenderArrow(*car);
            RenderCarHud(*car);
        }
    }
    batch->ResetVirtualResolution();
}

std::vector<int32_t> qxHumanDriver::GetTargets() const
{
    // The car's own pending list: a car armed before this driver took it (a Rush start seats the drivers after
    // the cars are made and armed) points the arrow all the same.
    const qxCar* const car = GetCar();
    return car != nullptr ? car->GetCheckpoints().GetGates() : std::vector<int32_t>{};
}

// Returns the handle of the gate closest to point, or 0 when there is none. On 0 position is left
// untouched, so the caller must test the result before using it.
int32_t qxHumanDriver::FindNearestTarget(const qxVector3& point, qxVector3& position) const
{
    qxEntityManager* const manager = GetManager();
    if (manager == nullptr)
        return 0;
    int32_t nearest = 0;
    // This is a squared distance, so gates farther than about 316,000 units are never picked.
    float best = 1e11f;
    for (const int32_t gate : GetTargets())
    {
        qxOrientation where;
        // A gate that does not answer with an orientation is passed over, so a handle in the list
        // need not have a live object behind it.
        if (manager->SendOrientation(gate, &where, 0) == 0)
            continue;
        const float distance = (where.position - point).LengthSq();
        if (distance < best)
        {
            best = distance;
            nearest = gate;
            position = where.position;
        }
    }
    return nearest;
}

qxQuaternion qxHumanDriver::ArrowRotation(const qxVector3& eye, const qxQuaternion& eyeOrientation,
                                          const qxVector3& gate)
{
    // Dropping the height makes the arrow turn only about the vertical: a gate 10 units east and
    // 50 up gives the same turn as one 10 east at eye level. A zero vector is returned as it is,
    // since it has no direction to normalise.
    const auto level = [](qxVector3 v) {
        v.y = 0.0f;
        if (v.LengthSq() > 0.0f)
            v.Normalize();
        return v;
    };
    const qxMatrix turn = eyeOrientation.ToMatrix();
    const qxVector3 toEye = level(eye - gate);
    const qxVector3 heading = level({turn.m[2][0], turn.m[2][1], turn.m[2][2]});
    qxQuaternion first;
    qxQuaternion second;
    // Straight above or below the gate, or a camera looking straight down, leaves that turn out.
    if (toEye.LengthSq() > 0.0f)
        first.SetMatrix3(BuildRotationFromForwardWorldUp(toEye));
    if (heading.LengthSq() > 0.0f)
        second.SetMatrix3(BuildRotationFromForwardWorldUp(heading));
    return first * second;
}

// The arrow has a camera of its own that takes only the viewport and field of view from the game's
// camera. It therefore keeps its place on the screen while the world camera moves, and only its
// rotation depends on the real eye.
void qxHumanDriver::RenderArrow(const qxCar& car)
{
    const qxEntityCamera* const eye = m_services.game->GetCamera();
    if (eye == nullptr || m_arrow == nullptr)
        return;
    qxCamera arrowCamera;
    arrowCamera.SetNear(kArrowNear);
    arrowCamera.SetFar(kArrowFar);
    const qxIntRect& viewport = eye->GetViewportRect();
    arrowCamera.SetViewportRect(viewport.left, viewport.top, viewport.right, viewport.bottom);
    arrowCamera.SetFov(eye->GetFov());
    arrowCamera.Update();
    qxWorld& world = *m_services.city;
    // The arrow is drawn over the world, never into it.
    world.GetDevice().Clear(qxClearDepth | qxClearStencil, qxColor(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    world.SetViewProjection(arrowCamera);
    qxVector3 gate;
    // The nearest gate is measured from the car, but the arrow's direction is taken from the
    // camera's eye.
    if (FindNearestTarget(car.GetPosition(), gate) != 0)
    {
        qxMatrix placement = ArrowRotation(eye->frustum.position, eye->orientation, gate).ToMatrix();
        // The fourth row holds the translation, so these three lines place the arrow without
        // disturbing its rotation.
        placement.m[3][0] = kArrowPlace.x;
        placement.m[3][1] = kArrowPlace.y;
        placement.m[3][2] = kArrowPlace.z;
        m_arrow->Render(placement, kArrowPass, 0);
    }
    // Puts the world's view back for whatever is drawn next, so it must run even when no gate was
    // found.
    world.SetViewProjection(*eye);
}

void qxHumanDriver::RenderCarHud(qxCar& car)
{
    qxSpriteBatch& batch = *m_services.engine->GetSpriteBatch();
    qxShader* const alpha = batch.GetAlphaShader();
    if (m_tachometer != nullptr)
        batch.DrawSpriteAligned(m_tachometer.get(), FullSource(*m_tachometer), qxAnchorBottom, {0.0f, 0.0f},
                                qxAnchorBottom, kWhite, alpha);
    if (m_needle != nullptr)
    {
        const float quarter = std::numbers::pi_v<float> / 2.0f;
        // In degrees this is 128.6 at 0 rpm less 25.7 for each 1000 rpm: the angle is 0 at 5000
        // rpm and about -77 at 8000.
        const float angle = quarter * (10.0f / 7.0f) - (car.GetCurrentRpm() / 1000.0f) * quarter * (2.0f / 7.0f);
        batch.DrawSpriteRotated(m_needle.get(), FullSource(*m_needle), qxAnchorVCentre | qxAnchorHCentre,
                                {kDialCentre, -kDialCentre}, Rotation(angle), qxAnchorBottom, kWhite, alpha);
    }

    qxFont* const large = m_services.hudLarge;
    qxFont* const small = m_services.hudSmall;
    if (large != nullptr)
    {
        const float height = static_cast<float>(large->GetSize());
        // Uses the length of the whole velocity, so reversing, sliding and falling count as well.
        // 100 units/s is shown as 18.
        const qxString speed = FormatString("%.0f", car.GetVelocity().Length() * kSpeedScale);
        batch.DrawTextAligned(speed, large, 0,
                              {kDialCentre - large->GetTextWidth(speed) / 2.0f, -(kDialCentre + height)},
                              qxAnchorBottom, kWhite, alpha, true);

        qxLanguageList& languages = m_services.engine->GetLanguages();
        const int32_t gear = car.GetControls().gear;
        const qxString text = gear < 0    ? languages.GetText(kTextReverse)
                              : gear == 0 ? languages.GetText(kTextNeutral)
                                          : FormatString("%d", gear);
        // A forward gear turns red when it is not the one ChooseGear picks with no hysteresis;
        // neutral and reverse stay white.
        const qxColor& colour = gear > 0 && gear != car.ChooseGear(0.0f) ? kRed : kWhite;
        const float width = large->GetTextWidth(text);
        const qxPoint at(kDialCentre - width / 2.0f, -(kGearLine + height));
        batch.DrawTextAligned(text, large, 0, at, qxAnchorBottom, colour, alpha, true);
        if (gear > 0 && small != nullptr)
        {
            // Gears from 4 up share one suffix: gear 2 takes text 60043, and gear 6 takes 60045
            // just as gear 4 does.
            const qxString suffix = languages.GetText(kTextNeutral + std::min(gear, 4));
            const float half = static_cast<float>(small->GetSize()) / 2.0f;
            // The suffix starts 1.25 digit widths from the digit's left edge, which leaves a gap
            // of a quarter of a width.
            batch.DrawTextAligned(suffix, small, 0, {at.x + 1.25f * width, -kGearLine - half}, qxAnchorBottom, colour,
                                  alpha, true);
        }
    }

    if (m_damage != nullptr && car.GetMaxHealth() > 0.0f)
    {
        qxRect source = FullSource(*m_damage);
        const float lost = std::clamp(1.0f - car.GetHealth() / car.GetMaxHealth(), 0.0f, 1.0f);
        // Cuts the picture from the top, and the bottom anchor keeps the rest in place. With
        // health 25 of 100 and a picture 80 high, top moves down by 60 and the lowest 20 rows
        // remain; at zero health nothing is left and the draw is skipped.
        source.top += lost * (source.bottom - source.top);
        if (source.bottom > source.top)
            batch.DrawSpriteAligned(m_damage.get(), source, qxAnchorBottom, {0.0f, 0.0f}, qxAnchorBottom, kWhite,
                                    alpha);
    }
    RenderMiniMap(car);
}

void qxHumanDriver::RenderMiniMap(qxCar& car)
{
    const qxMiniMapPictures map = m_services.game->GetMiniMap();
    // The mask's size sets the map's window, so without a mask the border and the car's mark are
    // left out too.
    if (map.mask == nullptr)
        return;
    qxSpriteBatch& batch = *m_services.engine->GetSpriteBatch();
    qxShader* const alpha = batch.GetAlphaShader();
    const qxIntPoint window = map.mask->GetImageSize();
    const float w = static_cast<float>(window.x);
    const float h = static_cast<float>(window.y);
    // Puts the window in the bottom-right corner: a mask of 200 by 150 has its centre at (700,
    // 525).
    const qxPoint centre(kScreenWidth - w / 2.0f, kScreenHeight - h / 2.0f);
    const qxRect windowRect(centre.x - w / 2.0f, centre.y - h / 2.0f, centre.x + w / 2.0f, centre.y + h / 2.0f);
    // The window marks where the map may draw (its shader writes the stencil); the map's shader draws only there,
    // so the turned map, as large as its whole picture, shows through the window alone.
    qxShader* const maskShader = map.maskShader != nullptr ? map.maskShader : alpha;
    qxShader* const mapShader = map.mapShader != nullptr ? map.mapShader : alpha;
    batch.DrawSpriteStretched(map.mask, FullSource(*map.mask), windowRect, kWhite, maskShader);

    const qxBox& bounds = m_services.city->GetBounds();
    const qxEntityCamera* const camera = m_services.game->GetCamera();
    // Both half extents are divisors below, so a world without width or depth shows no map, only
    // the mask, border and mark.
    if (map.map != nullptr && camera != nullptr && bounds.halfExtents.x > 0.0f && bounds.halfExtents.z > 0.0f)
    {
        // The whole map, a texel to a pixel as the radar's blips are placed, turned so that the camera's heading
        // points up (the turn of the mini-map's blips) about the car's texel, which lies on the window's centre.
        const qxIntPoint image = map.map->GetImageSize();
        const qxVector3 position = car.GetPosition();
        // u and v are the car's texel counted from the picture's middle. With a half extent of
        // 1000 and a picture 512 wide, a car 500 units along x from the centre gives u = 128. v is
        // negated because picture rows run against world z.
        const float u = (position.x - bounds.centre.x) / bounds.halfExtents.x * (image.x / 2.0f);
        const float v = -(position.z - bounds.centre.z) / bounds.halfExtents.z * (image.y / 2.0f);
        const qxMatrix& view = camera->GetView();
        qxVector3 heading(view.m[0][2], 0.0f, view.m[2][2]);
        qxMatrix2 turn;
        if (heading.LengthSq() > 0.0f)
        {
            heading.Normalize();
            const float hx = heading.x;
            const float hy = -heading.z;
            // Turns the heading to (0, -1), which is up on the screen. For heading (1, 0, 0), hx
            // is 1 and hy is 0, and the row vector (1, 0) becomes (0, -1).
            turn.m00 = -hy;
            turn.m10 = hx;
            turn.m01 = -hx;
            turn.m11 = -hy;
        }
        // The rotated sprite turns about the point it is given (no sprite anchor): the picture's middle goes where
        // the car's texel, taken from the middle and turned, comes back onto the window's centre.
        const qxPoint middle(centre.x - (u * turn.m00 + v * turn.m10), centre.y - (u * turn.m01 + v * turn.m11));
        batch.DrawSpriteRotated(map.map, FullSource(*map.map), 0, middle, turn, 0, kWhite, mapShader);
    }
    if (map.border != nullptr)
        batch.DrawSpriteAligned(map.border, FullSource(*map.border), qxAnchorBottom | qxAnchorRight, {0.0f, 0.0f},
                                qxAnchorBottom | qxAnchorRight, kWhite, alpha);
    // A 3 by 3 square marks the car. It is drawn last so that neither map nor border covers it,
    // and it needs no position of its own because the map moves beneath it.
    batch.FillRect({centre.x - 1.0f, centre.y - 1.0f, centre.x + 2.0f, centre.y + 2.0f}, kBlack, alpha);
}
