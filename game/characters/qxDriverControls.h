// qxDriverControls: what the human driver reads of the player's control settings: the twelve driving
// actions (held, pressed this step, how far), the steering option, the force-feedback strength and the
// joystick of the chosen controller set. The front end implements it over the profile; the default below
// serves headless runs and tests with the default keyboard bindings.
#pragma once

#include <array>
#include <cstdint>

class qxInputDevice;

// The actions in the profile's order.
enum : int32_t
{
    qxDriveAccelerate,
    qxDriveBrake,
    qxDriveSteerLeft,
    qxDriveSteerRight,
    qxDriveHandbrake,
    qxDriveBoost,
    qxDriveGearUp,
    qxDriveGearDown,
    qxDriveSpecial,
    qxDriveLights,
    qxDriveNextCamera,
    qxDriveLookBack,
    qxDriveActionCount
};

class qxDriverControls
{
  public:
    virtual ~qxDriverControls() = default;

    // Either code's value reaches 0.05.
    virtual bool IsActive(int32_t action) const = 0;
    // Either code was pressed in this input step.
    virtual bool WasPressed(int32_t action) const = 0;
    // Both codes' values added, 0..1.
    virtual float GetValue(int32_t action) const = 0;
    // The steering follows the input at once instead of easing.
    virtual bool GetDirectSteering() const = 0;
    // 0..1.
    virtual float GetForceFeedbackStrength() const = 0;
    // The joystick of the chosen controller set; -1 for the keyboard set.
    virtual int32_t GetJoystick() const = 0;
};

// The keyboard set's default codes over an input device: arrows to drive, Space / left Alt handbrake, the
// Ctrl keys boost, A / Z gears, H special, L lights, C next camera, B look back. No joystick, no steering
// option, no force feedback.
class qxDefaultDriverControls : public qxDriverControls
{
  public:
    static constexpr std::array<std::array<int32_t, 2>, qxDriveActionCount> kCodes = {{
        {200, -1},
        {208, -1},
        {203, -1},
        {205, -1},
        {57, 56},
        {29, 157},
        {30, -1},
        {44, -1},
        {35, -1},
        {38, -1},
        {46, -1},
        {48, -1},
    }};

    explicit qxDefaultDriverControls(qxInputDevice* input) : m_input(input) {}

    bool IsActive(int32_t action) const override;
    bool WasPressed(int32_t action) const override;
    float GetValue(int32_t action) const override;
    bool GetDirectSteering() const override { return false; }
    float GetForceFeedbackStrength() const override { return 0.0f; }
    int32_t GetJoystick() const override { return -1; }

  private:
    qxInputDevice* m_input;
};
