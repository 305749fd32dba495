// qxInputDevice: all player input (keyboard, mouse, game controllers) in one code space, read once per
// engine input step; it also feeds typed characters to a text target and names every input code.
//
// Codes: 0-254 keys by scan code (1 Esc, 28 Enter, 41 grave, 156 keypad Enter, 183 SysRq, 200 up, 208
// down), 255-262 mouse buttons, 263-268 mouse axis directions, 269 + 138 d + n controller d (n 0-127
// buttons, 128-137 axis and slider directions); a negative code is no input.
#pragma once

#include "base/qxPoint.h"
#include "base/qxString.h"
#include "base/qxVector3.h"

#include <cstdint>
#include <vector>

class qxWindow;

enum : int32_t
{
    qxKeyEscape = 1,
    qxKeyEnter = 28,
    qxKeyGrave = 41,
    qxKeyPadEnter = 156,
    qxKeySysRq = 183,
    qxKeyUp = 200,
    qxKeyLeft = 203,
    qxKeyRight = 205,
    qxKeyDown = 208,
    qxKeyDelete = 211,
    qxMouseButtonFirst = 255,
    qxMouseAxisFirst = 263,
    qxControllerFirst = 269,
    qxControllerCodes = 138,
};

// Typed text goes here: the device appends characters and keeps the counter in step.
struct qxTextTarget
{
    qxString text;
    int32_t counter = 0;
};

// A set of force-feedback effects on one controller.
class qxForceEffect
{
  public:
    virtual ~qxForceEffect() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    // value x 10000, clamped to -10000..10000, as the first condition's offset of every effect.
    virtual void SetOffset(float value, bool download) = 0;
    // value x 10000, clamped to 0..10000.
    virtual void SetGain(float value, bool download) = 0;
};

class qxInputDevice
{
  public:
    virtual ~qxInputDevice() = default;

    // Shuts down first when already initialised; exclusiveMouse captures the mouse (full screen).
    virtual void Init(qxWindow* window, bool exclusiveMouse) = 0;
    // Reads keyboard, mouse and every controller, in that order.
    virtual void Update(float step) = 0;
    virtual bool WasReleased(int32_t code) = 0;
    virtual bool IsDown(int32_t code) = 0;
    virtual bool WasPressed(int32_t code) = 0;
    // True on the press step, then after delay + interval and every interval after that, while the code
    // stays its device's last pressed one.
    virtual bool IsRepeating(int32_t code, float delay, float interval) = 0;
    virtual bool IsHeldFor(int32_t code, float seconds) = 0;
    virtual qxString GetInputName(int32_t code) = 0;
    // Typed characters go to the most recently added target only.
    virtual void AddTextTarget(qxTextTarget* target) = 0;
    virtual void RemoveTextTarget(qxTextTarget* target) = 0;
    // This step's motion: x, y and wheel (wheel-up negative).
    virtual const qxVector3& GetMouseMotion() = 0;
    virtual const qxIntPoint& GetCursorPosition() = 0;
    virtual void SetCursorPosition(int32_t x, int32_t y) = 0;
    virtual int32_t GetControllerCount() = 0;
    // Owned by the caller.
    virtual qxForceEffect* CreateForceEffect(int32_t controller, const qxString& fileName) = 0;
    virtual bool GetControllerInfo(int32_t controller, qxString& name, uint32_t& productId, uint32_t& instanceId) = 0;
    // X, Y, Z in -1..1; a shared zero vector for an invalid index.
    virtual const qxVector3& GetControllerAxes(int32_t controller) = 0;
    virtual float GetControllerSlider(int32_t controller, int32_t slider) = 0;

    // The window calls this for every character it does not filter. A backspace (8) removes the last
    // character; anything else is appended.
    void TypeCharacter(char16_t character);

  protected:
    // The repeat and hold rules over one device's state. heldAsLast: the code is down and is its device's last
    // pressed code; accumulator: the device's time since that press, which a repeat firing after the delay
    // winds back to delay + (the time past it modulo interval), so the device's other queries see the change.
    static bool RepeatRule(bool pressed, bool heldAsLast, float& accumulator, float delay, float interval);
    static bool HoldRule(bool pressed, bool heldAsLast, float accumulator, float seconds);

    std::vector<qxTextTarget*> m_textTargets; // most recently added first
};
