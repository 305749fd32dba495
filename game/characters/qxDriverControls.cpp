// The default keyboard controls: a key counts 1 while it is down.
#include "characters/qxDriverControls.h"

#include "core/qxInputDevice.h"

#include <algorithm>

namespace
{
// Turns up to two key codes per action into a value from 0 to 1, which IsActive compares with
// 0.05; WasPressed asks the device for a press directly. A null device or an action outside the
// table reads as idle.
bool IsAction(int32_t action)
{
    return action >= 0 && action < qxDriveActionCount;
}
} // namespace

float qxDefaultDriverControls::GetValue(int32_t action) const
{
    if (m_input == nullptr || !IsAction(action))
        return 0.0f;
    float value = 0.0f;
    for (const int32_t code : kCodes[static_cast<size_t>(action)])
    {
        if (code >= 0 && m_input->IsDown(code))
            value += 1.0f;
    }
    // Space and left Alt held together add up to 2 and count as 1.
    return std::min(value, 1.0f);
}

bool qxDefaultDriverControls::IsActive(int32_t action) const
{
    return GetValue(action) >= 0.05f;
}

bool qxDefaultDriverControls::WasPressed(int32_t action) const
{
    if (m_input == nullptr || !IsAction(action))
        return false;
    for (const int32_t code : kCodes[static_cast<size_t>(action)])
    {
        if (code >= 0 && m_input->WasPressed(code))
            return true;
    }
    return false;
}
