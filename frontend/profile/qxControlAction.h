// qxControlAction: one of the twelve bindable driving actions, with its two input codes; the player's driver asks
// it whether it is held, was pressed and how far. It is the holder its key-binding row edits. Beside it, the
// evaluation of any input code into on/off and an analog value.
#pragma once

#include "ui/qxKeyBindingWidget.h"
#include "ui/qxWidgetValue.h"

#include <cstdint>

class qxControls;
class qxInputDevice;

// The actions in their order, which is the order of a binding set's pairs.
enum : int32_t
{
    qxActionThrottle,
    qxActionBrake,
    qxActionSteerLeft,
    qxActionSteerRight,
    qxActionHandbrake,
    qxActionBoost,
    qxActionGearUp,
    qxActionGearDown,
    qxActionSpecial,
    qxActionLights,
    qxActionCamera,
    qxActionLookBack,
};

// False for an unbound code (-1); otherwise whether the code was pressed in this frame.
bool IsInputCodePressed(qxInputDevice* input, int32_t code);
// 0..1: 1 for a code held down; a mouse direction gives a tenth of this frame's motion that way (clamped), a
// joystick direction its stick or slider deflection that way, unscaled. 0 for an unbound code, another
// button, and any code of a joystick that is not present.
float GetInputCodeValue(qxInputDevice* input, int32_t code);
// The value reaches 0.05.
bool IsInputCodeActive(qxInputDevice* input, int32_t code);

class qxControlAction : public qxWidgetValue<qxControlBinding>
{
  public:
    // A binding edit from the key-binding row, in the column the row reports as being edited.
    void OnChange(qxControlBinding* binding) override;

    // Either code is active.
    bool IsActive() const;
    // Either code was pressed in this frame.
    bool WasPressed() const;
    // Both codes' values added, at most 1.
    float Value() const;

  private:
    friend class qxControls;

    qxControls* m_controls = nullptr;
    int32_t m_index = 0;
};
