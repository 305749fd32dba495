// Input codes into on/off and analog values, and the control actions' queries over their two codes.
#include "frontend/profile/qxControlAction.h"

#include "core/qxInputDevice.h"
#include "frontend/profile/qxControls.h"

#include <algorithm>

namespace
{

// Mouse motion in DirectInput units: a tenth of a frame's motion is full deflection.
constexpr float kMouseScale = 0.1f;
constexpr float kActiveValue = 0.05f;

float Component(const qxVector3& vector, int32_t axis)
{
    return axis == 0 ? vector.x : axis == 1 ? vector.y : vector.z;
}

} // namespace

bool IsInputCodePressed(qxInputDevice* input, int32_t code)
{
    return input != nullptr && code >= 0 && input->WasPressed(code);
}

float GetInputCodeValue(qxInputDevice* input, int32_t code)
{
    if (input == nullptr || code < 0)
        return 0.0f;
    if (input->IsDown(code))
        return 1.0f;
    if (code < qxMouseAxisFirst)
        return 0.0f;
    // Each axis has two codes: an even offset reads its negative direction, an odd one its positive.
    int32_t direction = 0;
    float value = 0.0f;
    if (code < qxControllerFirst)
    {
        direction = code - qxMouseAxisFirst;
        value = std::clamp(Component(input->GetMouseMotion(), direction / 2) * kMouseScale, -1.0f, 1.0f);
    }
    else
    {
        // A code of a joystick that is not present reads nothing, not joystick 0.
        const int32_t joystick = (code - qxControllerFirst) / qxControllerCodes;
        if (joystick >= input->GetControllerCount())
            return 0.0f;
        const int32_t n = (code - qxControllerFirst) % qxControllerCodes;
        if (n < 128)
            return 0.0f;
        if (n < 134)
        {
            direction = n - 128;
            value = Component(input->GetControllerAxes(joystick), direction / 2);
        }
        else
        {
            direction = n - 134;
            value = input->GetControllerSlider(joystick, direction / 2);
        }
    }
    if (direction % 2 == 0)
        return value < 0.0f ? -value : 0.0f;
    return value > 0.0f ? value : 0.0f;
}

bool IsInputCodeActive(qxInputDevice* input, int32_t code)
{
    return GetInputCodeValue(input, code) >= kActiveValue;
}

void qxControlAction::OnChange(qxControlBinding* binding)
{
    if (m_controls == nullptr)
        return;
    // The column the row reports as being edited; a change without a row edits the primary column.
    auto* const row = dynamic_cast<qxKeyBindingWidget*>(widget);
    m_controls->EditBinding(m_index, *binding, row != nullptr ? row->SelectedColumn() : 0);
    // The edit may have moved codes: the holder keeps what the edit left.
    *binding = current;
}

bool qxControlAction::IsActive() const
{
    qxInputDevice* const input = m_controls != nullptr ? m_controls->GetInput() : nullptr;
    return IsInputCodeActive(input, current.primaryCode) || IsInputCodeActive(input, current.secondaryCode);
}

bool qxControlAction::WasPressed() const
{
    qxInputDevice* const input = m_controls != nullptr ? m_controls->GetInput() : nullptr;
    return IsInputCodePressed(input, current.primaryCode) || IsInputCodePressed(input, current.secondaryCode);
}

float qxControlAction::Value() const
{
    qxInputDevice* const input = m_controls != nullptr ? m_controls->GetInput() : nullptr;
    return std::min(1.0f,
                    GetInputCodeValue(input, current.primaryCode) + GetInputCodeValue(input, current.secondaryCode));
}
