// Binding sets: the keyboard default, the joystick layouts and the start-up pass over the joysticks present.
#include "frontend/profile/qxControllerSets.h"

#include "core/qxInputDevice.h"

#include <array>

namespace
{

// Codes of the layouts below are a joystick's own codes n (0-127 buttons, 128-133 the stick's three axes,
// negative direction first, 134-137 the two sliders), except entries marked as keyboard codes.
constexpr int32_t kKeyboard = 0x10000;

struct JoystickLayout
{
    uint32_t productHash;
    std::array<int32_t, qxControlActionCount> codes;
};

// Throttle, brake, left, right, handbrake, boost, gear up, gear down, special, lights, camera, look back. The
// last layout is also every unknown device's.
constexpr std::array<JoystickLayout, 4> kLayouts = {{
    {0x17d650db, {134, 135, 128, 129, 0, 1, 9, 8, 2, 4, 3, 5}},
    {0x334d7d82, {130, 131, 128, 129, 0, 1, 7, 6, 4, 2, 3, 5}},
    {0x4e4cda83, {134, 135, 128, 129, 2, 3, 1, 0, kKeyboard + 35, kKeyboard + 38, 5, 4}},
    {0xc4d0252b, {130, 131, 128, 129, 3, 2, 5, 4, 7, 6, 0, 1}},
}};

} // namespace

qxControllerBindings DefaultKeyboardSet()
{
    qxControllerBindings set;
    set.deviceId = -1;
    // Up, down, left, right, space and left Alt, left and right Ctrl, A, Z, H, L, C, B.
    set.pairs = {{200, -1}, {208, -1}, {203, -1}, {205, -1}, {57, 56}, {29, 157},
                 {30, -1},  {44, -1},  {35, -1},  {38, -1},  {46, -1}, {48, -1}};
    set.directSteering = 0;
    set.forceFeedbackStrength = 0.0f;
    set.isJoystick = 1;
    set.deviceSlot = -1;
    return set;
}

std::vector<qxBindingPair> DefaultJoystickPairs(uint32_t productHash, int32_t joystick)
{
    const JoystickLayout* layout = &kLayouts.back();
    for (const JoystickLayout& candidate : kLayouts)
    {
        if (candidate.productHash == productHash)
            layout = &candidate;
    }
    std::vector<qxBindingPair> pairs;
    for (const int32_t code : layout->codes)
    {
        const int32_t primary =
            code >= kKeyboard ? code - kKeyboard : qxControllerFirst + qxControllerCodes * joystick + code;
        pairs.push_back({primary, -1});
    }
    return pairs;
}

int32_t AssignControllerSets(qxProfileRecord& record, qxInputDevice* input, const qxString& keyboardName,
                             std::vector<qxControllerEntry>& list)
{
    std::vector<qxControllerBindings>& sets = record.controllerSets;
    if (sets.empty())
        sets.push_back(DefaultKeyboardSet());
    int32_t selection = record.currentController;
    if (selection < 0 || selection >= static_cast<int32_t>(sets.size()))
        selection = 0;
    record.currentController = -1;
    for (qxControllerBindings& set : sets)
        set.deviceSlot = -1;
    sets.front().deviceSlot = 0;
    sets.front().isJoystick = 0;

    list = {{keyboardName, 0}};
    const int32_t joysticks = input != nullptr ? input->GetControllerCount() : 0;
    for (int32_t i = 0; i < joysticks; ++i)
    {
        qxString name;
        uint32_t productHash = 0;
        uint32_t instanceHash = 0;
        if (!input->GetControllerInfo(i, name, productHash, instanceHash))
            continue;
        list.push_back({name, i + 1});
        // The keyboard set is not a joystick's, whatever hash a device reports.
        const int32_t deviceId = static_cast<int32_t>(productHash);
        size_t found = 1;
        while (found < sets.size() && sets[found].deviceId != deviceId)
            ++found;
        if (found < sets.size())
        {
            // Rebased to joystick 0 before the move, so a set that a second identical joystick takes over
            // names that joystick, not the sum of both indices.
            qxControllerBindings& set = sets[found];
            set.deviceSlot = i + 1;
            set.isJoystick = 1;
            for (qxBindingPair& pair : set.pairs)
            {
                pair.primary = JoystickCode(pair.primary, i);
                pair.secondary = JoystickCode(pair.secondary, i);
            }
            continue;
        }
        qxControllerBindings set;
        set.deviceId = deviceId;
        set.pairs = DefaultJoystickPairs(productHash, i);
        set.directSteering = 1;
        set.forceFeedbackStrength = 1.0f;
        set.isJoystick = 1;
        set.deviceSlot = i + 1;
        sets.push_back(set);
        if (i == 0)
            selection = static_cast<int32_t>(sets.size()) - 1;
    }
    // Only the chosen set's own device decides: an absent device of another set does not undo the choice.
    if (sets[static_cast<size_t>(selection)].deviceSlot == -1)
        selection = 0;
    return sets[static_cast<size_t>(selection)].deviceSlot;
}
