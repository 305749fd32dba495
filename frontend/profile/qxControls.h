// qxControls: the twelve control actions and the controller choice. The actions hold the bindings of the
// current controller set; a binding edit moves a code away from any other action that had it, goes back into
// the set and arms the autosave; choosing a controller stores the actions into the old set and loads the new
// one's.
#pragma once

#include "frontend/profile/qxControlAction.h"
#include "frontend/profile/qxControllerSets.h"
#include "frontend/profile/qxRuledValue.h"

#include <array>
#include <cstdint>
#include <vector>

class qxInputDevice;
class qxProfile;

class qxControls
{
  public:
    explicit qxControls(qxProfile& profile);

    qxControls(const qxControls&) = delete;
    qxControls& operator=(const qxControls&) = delete;

    std::array<qxControlAction, qxControlActionCount> actions;
    // The chosen device slot (0 the keyboard, joystick index + 1).
    qxRuledValue<qxControls, int32_t> controllerChoice{*this, &qxControls::ChangeController};
    // The current set's options, which only a joystick set offers: steering without smoothing (0/1), and the
    // force-feedback strength (0..1).
    qxRuledValue<qxControls, int32_t> directSteering{*this, &qxControls::ChangeDirectSteering};
    qxRuledValue<qxControls, float> forceFeedbackStrength{*this, &qxControls::ChangeForceFeedback};

    // The binding edit of one action: the edited column's code leaves every action (this one's other column
    // too), the action takes the binding, the actions go into the current set and the autosave is armed.
    void EditBinding(int32_t action, qxControlBinding binding, int32_t column);
    // Unbinds the code wherever an action holds it.
    void RemoveCodeFromActions(int32_t code);
    // The actions' codes and the two options into the current set (padded to twelve pairs).
    void StoreActionsToCurrentSet();
    // The choice of a controller by device slot: the actions go into the old set, the set of that slot becomes
    // current and the profile is written, and its bindings come into the actions. A slot that names no set
    // leaves the current set as it is.
    void OnControllerChosen(int32_t slot);

    // At start-up, after the profile is read: matches the stored sets to the joysticks present (see
    // AssignControllerSets) and builds the controller list; then the slot to choose.
    int32_t AssignControllerSets();
    // The start-up choice: as OnControllerChosen, but the file is written only when it changes.
    void ChooseStartupController(int32_t slot);
    // Language text 170 (the keyboard), then each joystick the input device names, with the slot each selects.
    const std::vector<qxControllerEntry>& GetControllerList() const { return m_controllers; }

    qxInputDevice* GetInput() const;

  private:
    void ChangeController(int32_t& slot);
    void ChangeDirectSteering(int32_t& value);
    void ChangeForceFeedback(float& value);
    void ChooseController(int32_t slot, bool onlyIfChanged);
    void LoadSetIntoActions(qxControllerBindings& set);
    qxControllerBindings* CurrentSet();
    qxString NameOf(int32_t code) const;

    qxProfile& m_profile;
    std::vector<qxControllerEntry> m_controllers;
};
