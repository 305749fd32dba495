// qxHumanDriver: the local player's driver. Each input step it turns the player's twelve driving controls
// into a qxCarInput for the car (automatic or manual gearbox, the camera keys, the HUD key), sends it only
// when it changed, and on a network client also to the host; it drives the steering wheel's spring and boost
// force effects; in the overlay pass it draws the driving HUD: the red damage flash, the tachometer with its
// needle, speed and gear, the damage bar and the mini-map.
//
// It does not steer the character on foot: it only ever gives the character zero movement.
#pragma once

#include "characters/qxCharacterGame.h"
#include "characters/qxDriver.h"
#include "vehicles/qxCarInput.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class qxForceEffect;
class qxMeshInstance;
class qxTargetSeeker;
class qxTexture;
struct qxRenderPayload;
struct qxStepPayload;
struct qxUserInputPayload;

// The gearbox rule on its own. What the driver knows of the car and of its controls in one step.
struct qxGearboxInput
{
    bool automatic = true;
    bool enabled = true;
    bool onGround = true;
    float forwardSpeed = 0.0f; // units/s along the car's nose
    int32_t gear = 0;          // the car's current gear
    int32_t gearCount = 0;     // forward gears of the car's type
    int32_t chosenGear = 1;    // what the car's automatic choice would take now
    float accelerate = 0.0f;
    float brake = 0.0f;
    bool accelerateActive = false;
    bool brakeActive = false;
    bool gearUpPressed = false;
    bool gearDownPressed = false;
};
// Throttle, brake and gear of the record from the gearbox rule.
void ApplyGearbox(const qxGearboxInput& in, qxCarInput& out);

// The spring's offset: the stick's deflection past a 0.05 dead zone, full at 0.3, plus the car's impact jolt,
// times the strength.
float SteeringSpringOffset(float stick, float jolt, float strength);
// The spring's gain: the jolt (at least 0.1); on the ground it moves with the speed towards 0.5 .. 1 by the
// throttle.
float SteeringSpringGain(float jolt, bool onGround, float throttle, float speed);

class qxHumanDriver : public qxDriver
{
    QX_DECLARE_CLASS(qxHumanDriver)
    QX_DECLARE_MESSAGE_MAP(qxHumanDriver, qxDriver)

  public:
    static constexpr int32_t kHudPass = 29;
    // How often the spring is updated, in simulated seconds.
    static constexpr float kForceFeedbackPeriod = 0.1f;
    // The dead player's camera opens up to this field of view (radians) at this rate (radians/s).
    static constexpr float kDeadFov = 0.6981317f;
    static constexpr float kDeadFovRate = 4.0f;

    // The services give the devices, the controls, the camera, the session and the fonts; they must outlive
    // the driver. The HUD textures and the force effects are loaded here.
    explicit qxHumanDriver(const qxDriverServices& services);
    ~qxHumanDriver() override;

    // The base placement; a character waiting on foot gets into the car, hidden, with its health full.
    void PlaceCar(const qxVector3& position, const qxQuaternion& orientation) override;
    // The screen flash rises by the amount, up to 1.
    void Flash(float amount) override;

    float GetFlash() const { return m_flash; }
    // The gates the player's car still has to pass, in the order it was armed at them.
    std::vector<int32_t> GetTargets() const;
    // The target nearest to the point, its position written; 0 when no target answers where it is.
    int32_t FindNearestTarget(const qxVector3& point, qxVector3& position) const;
    // The checkpoint arrow's turn: toward the gate as seen from the eye, after the eye's heading.
    static qxQuaternion ArrowRotation(const qxVector3& eye, const qxQuaternion& eyeOrientation, const qxVector3& gate);
    const qxCarInput& GetLastInput() const { return m_lastInput; }
    uint8_t waterRide = 0;
    uint8_t waterHit = 0;

  protected:
    // On a network client the record also goes to the host, for the car's handle.
    virtual void PostToHost(int32_t carHandle, const qxCarInput& input);

  private:
    void OnSceneAdd();
    void OnSceneDel();
    void OnUserInput(const qxUserInputPayload& frame, const qxMessageContext& context);
    void OnUpdate(const qxStepPayload& update, const qxMessageContext& context);
    void OnRender(const qxRenderPayload& render, const qxMessageContext& context);

    // The dead player's or parked car's path: the brakes on, the character still, the view opening.
    void RunIdle(qxCar* car, qxCharacter* character, float step);
    void RunCamera();
    void RunSpring(qxCar& car);
    qxCarInput BuildInput(qxCar& car);
    void RunBoostEffect(qxCar& car);
    // The send-on-change rule: true when the record went out.
    bool Send(qxCar& car, const qxCarInput& input, bool toHost);
    void RenderHud(const qxRenderPayload& payload);
    void RenderCarHud(qxCar& car);
    void RenderMiniMap(qxCar& car);
    // In 3-D with a camera of its own, over the picture of the world.
    void RenderArrow(const qxCar& car);

    const qxDriverServices m_services;
    std::unique_ptr<qxTexture> m_tachometer;
    std::unique_ptr<qxTexture> m_needle;
    std::unique_ptr<qxTexture> m_damage;
    std::unique_ptr<qxMeshInstance> m_arrow;
    std::unique_ptr<qxTargetSeeker> m_targetSeeker;
    qxCarInput m_lastInput;
    float m_flash = 0.0f;
    std::unique_ptr<qxForceEffect> m_spring;
    std::unique_ptr<qxForceEffect> m_boost;
    // Loaded with the others and kept; nothing plays them.
    std::array<std::unique_ptr<qxForceEffect>, 4> m_collisionEffects;
    float m_forceFeedbackCountdown = 0.0f;
};
