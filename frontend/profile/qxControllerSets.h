// The binding sets of the input devices: the keyboard set a new profile starts with, the layouts a joystick
// seen for the first time gets, and the start-up pass that matches the stored sets to the joysticks present.
#pragma once

#include "frontend/profile/qxProfileRecord.h"

#include <cstdint>
#include <vector>

class qxInputDevice;

// One entry of the Controls page's controller list: the name shown, and the device slot choosing it selects
// (0 the keyboard, joystick index + 1). A joystick that cannot be named has no entry, so entries and slots
// need not line up.
struct qxControllerEntry
{
    qxString name;
    int32_t slot = 0;

    bool operator==(const qxControllerEntry&) const = default;
};

// The keyboard-and-mouse set of a new profile: arrows, space and left Alt, both Ctrl keys, A, Z, H, L, C, B.
qxControllerBindings DefaultKeyboardSet();

// The layout of a joystick without a stored set, by its product hash (models with layouts of their own, and
// one for every other device), as codes of joystick index `joystick`; no secondary codes.
std::vector<qxBindingPair> DefaultJoystickPairs(uint32_t productHash, int32_t joystick);

// The start-up pass. The keyboard set gets slot 0; each joystick the input device can name finds the first
// stored set with its product hash (a new set with its default layout when there is none, chosen when it is
// joystick 0) and takes it over with its codes moved to its own index. The choice stored in the profile
// stands unless its set's device is absent, when the keyboard is chosen. Fills the controller list and gives
// the slot to choose; `currentController` is left at -1 for that choice to set.
int32_t AssignControllerSets(qxProfileRecord& record, qxInputDevice* input, const qxString& keyboardName,
                             std::vector<qxControllerEntry>& list);
