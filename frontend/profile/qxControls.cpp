// The control actions' bindings: edits, the current controller set and the controller choice.
#include "frontend/profile/qxControls.h"

#include "core/qxInputDevice.h"
#include "frontend/profile/qxProfile.h"
#include "ui/qxFocusWidget.h"

#include <algorithm>
#include <cmath>

namespace
{

// Only ever grows the set. The loops that store and load the actions index a pair for every action
// without a bounds check, so both pad first.
void PadPairs(qxControllerBindings& set)
{
    if (set.pairs.size() < static_cast<size_t>(qxControlActionCount))
        set.pairs.resize(static_cast<size_t>(qxControlActionCount));
}

void EnableWidget(qxFocusWidget* widget, bool on)
{
    if (widget != nullptr)
        widget->Enable(on);
}

} // namespace

// Each action gets a pointer back to this object and its own position. Its OnChange does nothing
// without the pointer and passes the position to EditBinding as the action to edit.
qxControls::qxControls(qxProfile& profile) : m_profile(profile)
{
    for (size_t i = 0; i < actions.size(); ++i)
    {
        actions[i].m_controls = this;
        actions[i].m_index = static_cast<int32_t>(i);
    }
}

qxInputDevice* qxControls::GetInput() const
{
    return m_profile.GetServices().input;
}

qxString qxControls::NameOf(int32_t code) const
{
    qxInputDevice* const input = GetInput();
    if (input != nullptr)
        return input->GetInputName(code);
    return code < 0 ? qxString(u"None") : qxString();
}

// Null while the index is -1, as the start-up pass leaves it, or out of range. The pointer goes
// into the profile's vector, so adding a set can invalidate it.
qxControllerBindings* qxControls::CurrentSet()
{
    const int32_t current = m_profile.currentController;
    if (current < 0 || current >= static_cast<int32_t>(m_profile.controllerSets.size()))
        return nullptr;
    return &m_profile.controllerSets[static_cast<size_t>(current)];
}

void qxControls::RemoveCodeFromActions(int32_t code)
{
    // -1 marks an unbound column and may stand in many actions at once, so it is not a code to
    // take away.
    if (code < 0)
        return;
    for (qxControlAction& action : actions)
    {
        qxControlBinding& binding = action.current;
        if (binding.primaryCode == code)
        {
            binding.primaryCode = -1;
            binding.primaryName = NameOf(-1);
        }
        if (binding.secondaryCode == code)
        {
            binding.secondaryCode = -1;
            binding.secondaryName = NameOf(-1);
        }
    }
}

// A code belongs to one action at a time. Giving 57 to the primary column of boost {29, 157} while
// the handbrake holds {57, 56} leaves the handbrake {-1, 56} and boost {57, 157}.
void qxControls::EditBinding(int32_t action, qxControlBinding binding, int32_t column)
{
    if (action < 0 || action >= qxControlActionCount)
        return;
    const int32_t code = column == 0 ? binding.primaryCode : binding.secondaryCode;
    RemoveCodeFromActions(code);
    // A code in both columns stays only in the one being edited.
    if (code >= 0)
    {
        // The removal above only touched the stored actions, not this copy. Putting 56 in the
        // primary column of {57, 56} arrives as {56, 56} and becomes {56, -1}.
        int32_t& other = column == 0 ? binding.secondaryCode : binding.primaryCode;
        if (other == code)
        {
            other = -1;
            (column == 0 ? binding.secondaryName : binding.primaryName) = NameOf(-1);
        }
    }
    actions[static_cast<size_t>(action)].current = binding;
    // The edit may have unbound other actions too, so the whole set is written back, not just this
    // pair.
    StoreActionsToCurrentSet();
    m_profile.ArmAutosave();
}

void qxControls::StoreActionsToCurrentSet()
{
    qxControllerBindings* const set = CurrentSet();
    if (set == nullptr)
        return;
    PadPairs(*set);
    for (size_t k = 0; k < actions.size(); ++k)
        set->pairs[k] = {actions[k].current.primaryCode, actions[k].current.secondaryCode};
    set->directSteering = directSteering.current != 0 ? 1 : 0;
    set->forceFeedbackStrength = forceFeedbackStrength.current;
}

void qxControls::LoadSetIntoActions(qxControllerBindings& set)
{
    PadPairs(set);
    for (size_t k = 0; k < actions.size(); ++k)
    {
        const qxBindingPair& pair = set.pairs[k];
        actions[k].current = {pair.primary, NameOf(pair.primary), pair.secondary, NameOf(pair.secondary)};
    }
    directSteering.current = set.directSteering;
    forceFeedbackStrength.current = set.forceFeedbackStrength;
    // AssignControllerSets marks the first set, the keyboard's, with 0, so these two widgets are
    // disabled for it.
    EnableWidget(directSteering.widget, set.isJoystick == 1);
    EnableWidget(forceFeedbackStrength.widget, set.isJoystick == 1);
}

void qxControls::ChooseController(int32_t slot, bool onlyIfChanged)
{
    std::vector<qxControllerBindings>& sets = m_profile.controllerSets;
    if (sets.empty())
        return;
    // Must come before the index changes: CurrentSet follows it, and storing later would write the
    // old bindings over the new set.
    if (m_profile.currentController != -1)
        StoreActionsToCurrentSet();
    // A slot is not a set index: with slots {0, -1, 1}, slot 1 finds set 2. An unknown slot keeps
    // the current set, saves nothing and reloads it.
    const auto found = std::find_if(sets.begin(), sets.end(),
                                    [slot](const qxControllerBindings& set) { return set.deviceSlot == slot; });
    if (found != sets.end())
    {
        m_profile.currentController = static_cast<int32_t>(found - sets.begin());
        if (onlyIfChanged)
            m_profile.SaveIfChanged();
        else
            m_profile.Save();
    }
    if (qxControllerBindings* const set = CurrentSet())
        LoadSetIntoActions(*set);
}

void qxControls::OnControllerChosen(int32_t slot)
{
    ChooseController(slot, false);
}

// Expects the slot that AssignControllerSets returns, after that call has filled in the sets'
// slots.
void qxControls::ChooseStartupController(int32_t slot)
{
    controllerChoice.current = slot;
    ChooseController(slot, true);
}

int32_t qxControls::AssignControllerSets()
{
    return ::AssignControllerSets(m_profile, GetInput(), m_profile.Text(qxProfile::kKeyboardText), m_controllers);
}

void qxControls::ChangeController(int32_t& slot)
{
    ChooseController(slot, false);
}

void qxControls::ChangeDirectSteering(int32_t& value)
{
    value = value != 0 ? 1 : 0;
    directSteering.current = value;
    StoreActionsToCurrentSet();
    m_profile.ArmAutosave();
}

void qxControls::ChangeForceFeedback(float& value)
{
    // Clamping would let NaN through, so non-finite input becomes 0 first: 1.7 gives 1, but
    // infinity gives 0.
    value = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
    forceFeedbackStrength.current = value;
    StoreActionsToCurrentSet();
    m_profile.ArmAutosave();
}
