// qxProfileDriverControls: the control actions answer for themselves.
#include "frontend/profile/qxProfileDriverControls.h"

#include "frontend/profile/qxControls.h"

// Answers each driver query from the profile's controls at the moment of the call and keeps no
// copy, so a changed option shows at the next query. An action index outside 0..11 reads as
// inactive with value 0.0.
static_assert(qxDriveActionCount == qxControlActionCount, "the driver reads the profile's actions by index");

namespace
{
bool IsAction(int32_t action)
{
    return action >= 0 && action < qxControlActionCount;
}
} // namespace

bool qxProfileDriverControls::IsActive(int32_t action) const
{
    // The range test must come first: cast to size_t, -1 would become a huge index.
    return IsAction(action) && m_controls.actions[static_cast<size_t>(action)].IsActive();
}

bool qxProfileDriverControls::WasPressed(int32_t action) const
{
    return IsAction(action) && m_controls.actions[static_cast<size_t>(action)].WasPressed();
}

float qxProfileDriverControls::GetValue(int32_t action) const
{
    return IsAction(action) ? m_controls.actions[static_cast<size_t>(action)].Value() : 0.0f;
}

bool qxProfileDriverControls::GetDirectSteering() const
{
    return m_controls.directSteering.current != 0;
}

float qxProfileDriverControls::GetForceFeedbackStrength() const
{
    return m_controls.forceFeedbackStrength.current;
}

int32_t qxProfileDriverControls::GetJoystick() const
{
    // Slots hold joystick index + 1, so slot 3 gives joystick 2.
    return m_controls.controllerChoice.current - 1;
}
