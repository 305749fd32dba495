// Control actions: input codes into values, binding edits, the start-up pass over the joysticks present and the
// controller choice.
#include "frontend/profile/qxControls.h"

#include "frontend/tests/qxProfileFixture.h"
#include "ui/qxFocusWidget.h"

#include <gtest/gtest.h>

namespace
{

// Exercises the controls from single input codes up to the profile's choice of controller.
// Scripted input takes effect at Update, so tests queue first and read afterwards. In the profile,
// an action holds its live binding while a controller set holds the stored pairs. A binding edit
// changes both, and the start-up pass ties stored sets to joystick slots and moves their codes to
// match. Choosing a controller then stores the live values in the old set before it loads the new
// one.
constexpr int32_t kPad0 = 269;
// Slot n starts at 269 + (n - 1) * 138, so slot 2 starts at 407 and slot 3 at 545. Offset 130 is
// thus code 399 on slot 1 and 537 on slot 2.
constexpr int32_t kPad1 = 269 + 138;
constexpr int32_t kPad2 = 269 + 2 * 138;

TEST(InputCodes, ValuesOfKeysMouseDirectionsAndJoystickAxes)
{
    qxTestInput::Joystick pad;
    // An axis has one code for each sign, and the code on the other side reads 0. Offsets 128 and
    // 129 split x, 131 is the positive side of y and 136 the negative side of the second slider.
    pad.axes = {-0.5f, 0.75f, 0.0f};
    pad.sliders[1] = -0.25f;
    qxTestInput input({pad});
    input.QueuePress(30);
    // Motion counts a tenth per unit and stops at 1: x -5 gives mouse left 0.5, and y +20 would
    // give 2 but reads 1.
    input.QueueMotion({-5.0f, 20.0f, 3.0f});
    input.Update(0.01f);

    struct Case
    {
        const char* what;
        int32_t code;
        float value;
    };
    const Case cases[] = {
        {"unbound", -1, 0.0f},
        {"a held key", 30, 1.0f},
        {"a key not held", 31, 0.0f},
        {"a mouse button not held", 256, 0.0f},
        {"mouse left with x -5", 263, 0.5f},
        {"mouse right with x -5", 264, 0.0f},
        {"mouse down with y +20, clamped", 266, 1.0f},
        {"wheel down with +3", 268, 0.3f},
        {"stick left at x -0.5", kPad0 + 128, 0.5f},
        {"stick right at x -0.5", kPad0 + 129, 0.0f},
        {"stick y+ at 0.75", kPad0 + 131, 0.75f},
        {"second slider negative", kPad0 + 136, 0.25f},
        {"a button not held", kPad0 + 3, 0.0f},
        {"the same axis of an absent joystick", kPad1 + 128, 0.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(GetInputCodeValue(&input, c.code), c.value) << c.what;
        // Activity is derived from the value with a threshold of 0.05, so the slider's 0.25 counts
        // as active and 0 does not.
        EXPECT_EQ(IsInputCodeActive(&input, c.code), c.value >= 0.05f) << c.what;
    }
    EXPECT_TRUE(IsInputCodePressed(&input, 30));
    // The unbound code -1 is a legal argument and must simply answer false.
    EXPECT_FALSE(IsInputCodePressed(&input, -1));
    EXPECT_FALSE(IsInputCodePressed(&input, 31));
}

using Controls = qxProfileTest;

TEST_F(Controls, ActionsAnswerForBothTheirCodes)
{
    StartUp();
    qxControlAction& throttle = profile.controls.actions[qxActionThrottle];
    throttle.current.secondaryCode = 264;
    input.QueuePress(200);
    input.QueueMotion({3.0f, 0.0f, 0.0f});
    input.Update(0.01f);
    EXPECT_TRUE(throttle.IsActive());
    EXPECT_TRUE(throttle.WasPressed());
    // The key gives 1 and the mouse 3 / 10 = 0.3; the action's value stays at 1 instead of adding
    // up to 1.3.
    EXPECT_FLOAT_EQ(throttle.Value(), 1.0f);

    // With the key released, only code 264 still answers. Its 0.3 keeps the action active, yet it
    // is no new press.
    input.QueueMotion({3.0f, 0.0f, 0.0f});
    input.QueueRelease(200);
    input.Update(0.01f);
    EXPECT_FALSE(throttle.WasPressed());
    EXPECT_FLOAT_EQ(throttle.Value(), 0.3f);
    EXPECT_TRUE(throttle.IsActive());
    EXPECT_FALSE(profile.controls.actions[qxActionBrake].IsActive());
}

// A code may stand in one column of one action only. An edit therefore clears the code wherever
// else it stood, and the live binding and the stored set must agree afterwards.
TEST_F(Controls, ABindingEditMovesTheCodeAndGoesIntoTheSet)
{
    struct Case
    {
        const char* what;
        int32_t action;
        int32_t column;
        qxBindingPair edited;
        // Actions are listed by index, with the pair each must end with, including those that lose
        // a code to the edit.
        std::vector<std::pair<int32_t, qxBindingPair>> expected;
    };
    // In the first case 208 moves to the throttle, leaving brake action 1 at {-1, -1}. In the
    // second, 56 goes into column 0 while column 1 also holds it, so column 1 is cleared and {56,
    // -1} remains. Clearing with -1 takes nothing from action 8, which keeps 35.
    const Case cases[] = {
        {"the brake's key on the throttle", qxActionThrottle, 0, {208, -1}, {{0, {208, -1}}, {1, {-1, -1}}}},
        {"a key in the other column of the same action", qxActionHandbrake, 0, {56, 56}, {{4, {56, -1}}}},
        {"the primary key into the secondary column", qxActionHandbrake, 1, {57, 57}, {{4, {-1, 57}}}},
        {"the boost's second key as the camera's second",
         qxActionCamera,
         1,
         {46, 157},
         {{5, {29, -1}}, {10, {46, 157}}}},
        {"a column cleared", qxActionLights, 0, {-1, -1}, {{9, {-1, -1}}, {8, {35, -1}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts from the defaults, since an earlier edit has already moved codes
        // between actions.
        profile.SetDefaults();
        profile.controls.ChooseStartupController(profile.controls.AssignControllerSets());
        // Zeroed after the set-up calls, so that the delay found at the end can only come from the
        // edit itself.
        profile.autosaveCountdown = 0.0f;
        qxControlBinding binding = profile.controls.actions[static_cast<size_t>(c.action)].current;
        binding.primaryCode = c.edited.primary;
        binding.secondaryCode = c.edited.secondary;
        // The binding carries both columns; the column argument says which one was edited and so
        // wins when both hold the same code.
        profile.controls.EditBinding(c.action, binding, c.column);
        for (const auto& [action, pair] : c.expected)
        {
            const qxControlBinding& now = profile.controls.actions[static_cast<size_t>(action)].current;
            EXPECT_EQ((qxBindingPair{now.primaryCode, now.secondaryCode}), pair) << action;
            EXPECT_EQ(profile.controllerSets[0].pairs[static_cast<size_t>(action)], pair) << action;
            if (pair.secondary == -1)
            {
                // The shown name has to follow the code, also for an action that lost its key to
                // another.
                EXPECT_EQ(now.secondaryName, qxString(u"None")) << action;
            }
        }
        EXPECT_EQ(profile.autosaveCountdown, qxProfile::kAutosaveDelay);
    }

    // Without a key-binding row, a change through the holder edits the primary column.
    qxControlBinding binding = profile.controls.actions[qxActionGearUp].current;
    binding.primaryCode = 48;
    profile.controls.actions[qxActionGearUp].Change(binding);
    EXPECT_EQ(profile.controls.actions[qxActionGearUp].current.primaryCode, 48);
    EXPECT_EQ(profile.controls.actions[qxActionLookBack].current.primaryCode, -1);
}

// Sets are matched to joysticks by device id, not by position. A matched set takes the joystick's
// slot and its codes are moved there; an unmatched joystick gets a new set at the end, and a
// stored set without a joystick stays with slot -1.
TEST_F(Controls, TheStartUpPassMatchesStoredSetsToTheJoysticksPresent)
{
    struct Pad
    {
        uint32_t hash;
        bool named;
    };
    struct Case
    {
        const char* what;
        std::vector<qxControllerBindings> stored;
        // An index into the stored sets, whereas the expected result is a slot. With sets
        // {keyboard, 8, 7}, choice 2 means device 7, which is slot 1 when it is the only joystick
        // present.
        int32_t storedChoice;
        std::vector<Pad> pads;
        int32_t slot;
        // Per set: device id, slot, throttle code.
        std::vector<std::array<int32_t, 3>> sets;
        std::vector<int32_t> listSlots;
    };
    const auto padSet = [](int32_t id, int32_t throttle) {
        qxControllerBindings set;
        set.deviceId = id;
        set.pairs = {{throttle, -1}};
        return set;
    };
    const qxControllerBindings keyboard = DefaultKeyboardSet();
    // Stored code 399 (slot 1, offset 130) becomes 537 when device 7 is found in slot 2, and 675
    // in slot 3. A new joystick takes over the choice in slot 1 but not in slot 2, as the last
    // case shows: the unnamed joystick still uses up slot 1, and the result is the keyboard, 0.
    const Case cases[] = {
        {"first run with an unknown joystick",
         {keyboard},
         0,
         {{0x1234, true}},
         1,
         {{-1, 0, 200}, {0x1234, 1, kPad0 + 130}},
         {0, 1}},
        {"a known model gets its layout",
         {keyboard},
         0,
         {{0x17d650db, true}},
         1,
         {{-1, 0, 200}, {0x17d650db, 1, kPad0 + 134}},
         {0, 1}},
        {"a stored set found at the second position keeps its choice",
         {keyboard, padSet(5, kPad0 + 1), padSet(7, kPad0 + 130)},
         2,
         {{5, true}, {7, true}},
         2,
         {{-1, 0, 200}, {5, 1, kPad0 + 1}, {7, 2, kPad1 + 130}},
         {0, 1, 2}},
        {"a new joystick first is chosen",
         {keyboard, padSet(7, kPad0 + 130)},
         1,
         {{5, true}, {7, true}},
         1,
         {{-1, 0, 200}, {7, 2, kPad1 + 130}, {5, 1, kPad0 + 130}},
         {0, 1, 2}},
        {"the chosen joystick is absent",
         {keyboard, padSet(7, kPad0 + 130)},
         1,
         {},
         0,
         {{-1, 0, 200}, {7, -1, kPad0 + 130}},
         {0}},
        {"two identical joysticks share a set, the later slot wins",
         {keyboard, padSet(7, kPad0 + 130)},
         1,
         {{7, true}, {7, true}},
         2,
         {{-1, 0, 200}, {7, 2, kPad1 + 130}},
         {0, 1, 2}},
        {"three identical joysticks: the codes name the last one",
         {keyboard, padSet(7, kPad0 + 130)},
         1,
         {{7, true}, {7, true}, {7, true}},
         3,
         {{-1, 0, 200}, {7, 3, kPad2 + 130}},
         {0, 1, 2, 3}},
        {"an absent set before the chosen one does not undo the choice",
         {keyboard, padSet(8, kPad0 + 1), padSet(7, kPad0 + 130)},
         2,
         {{7, true}},
         1,
         {{-1, 0, 200}, {8, -1, kPad0 + 1}, {7, 1, kPad0 + 130}},
         {0, 1}},
        {"a joystick that cannot be named has no entry and no set",
         {keyboard},
         0,
         {{9, false}, {0x1234, true}},
         0,
         {{-1, 0, 200}, {0x1234, 2, kPad1 + 130}},
         {0, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<qxTestInput::Joystick> joysticks;
        for (const Pad& pad : c.pads)
        {
            qxTestInput::Joystick joystick;
            joystick.productHash = pad.hash;
            joystick.named = pad.named;
            joysticks.push_back(joystick);
        }
        qxTestInput pads(joysticks);
        qxProfileRecord record;
        record.controllerSets = c.stored;
        record.currentController = c.storedChoice;
        std::vector<qxControllerEntry> list;
        EXPECT_EQ(AssignControllerSets(record, &pads, u"Keyboard", list), c.slot);
        // The pass only returns the slot and leaves the record with no current controller; making
        // the choice is a separate step.
        EXPECT_EQ(record.currentController, -1);
        ASSERT_EQ(record.controllerSets.size(), c.sets.size());
        for (size_t i = 0; i < c.sets.size(); ++i)
        {
            const qxControllerBindings& set = record.controllerSets[i];
            EXPECT_EQ((std::array<int32_t, 3>{set.deviceId, set.deviceSlot, set.pairs[0].primary}), c.sets[i]) << i;
            EXPECT_EQ(set.isJoystick, i == 0 ? 0 : 1) << i;
        }
        std::vector<int32_t> slots;
        for (const qxControllerEntry& entry : list)
            slots.push_back(entry.slot);
        EXPECT_EQ(slots, c.listSlots);
    }

    // A new joystick set steers directly at full force feedback; the layout of the model with keyboard keys.
    qxTestInput::Joystick joystick;
    joystick.productHash = 0x4e4cda83;
    // Both joysticks are new, so the first one is chosen and the known model lands in slot 2, with
    // its set at index 2.
    qxTestInput pads({qxTestInput::Joystick(), joystick});
    qxProfileRecord record;
    record.controllerSets = {keyboard};
    std::vector<qxControllerEntry> list;
    EXPECT_EQ(AssignControllerSets(record, &pads, u"Keyboard", list), 1);
    EXPECT_EQ(list, (std::vector<qxControllerEntry>{{u"Keyboard", 0}, {u"Pad 1", 1}, {u"Pad 2", 2}}));
    const qxControllerBindings& known = record.controllerSets[2];
    EXPECT_EQ(known.directSteering, 1);
    EXPECT_EQ(known.forceFeedbackStrength, 1.0f);
    // Only joystick codes depend on the slot: the camera button becomes 407 + 5 = 412, while
    // keyboard code 35 stays as it is.
    EXPECT_EQ(known.pairs[qxActionSpecial], (qxBindingPair{35, -1}));
    EXPECT_EQ(known.pairs[qxActionCamera], (qxBindingPair{kPad1 + 5, -1}));
}

TEST_F(Controls, ChoosingAControllerStoresTheOldSetAndLoadsTheNewOne)
{
    qxTestInput pads(qxTestInput::WithHashes({0x1234}));
    qxProfileServices services = Services();
    services.input = &pads;
    // The joysticks must be in place before StartUp, which runs the pass over them.
    profile.SetServices(services);
    qxFocusWidget steeringRow;
    qxFocusWidget forceRow;
    profile.controls.directSteering.widget = &steeringRow;
    profile.controls.forceFeedbackStrength.widget = &forceRow;

    StartUp();
    // The new joystick was chosen at its first run, and the file written.
    EXPECT_EQ(profile.currentController, 1);
    EXPECT_EQ(profile.GetWriteCount(), 1);
    EXPECT_EQ(profile.controls.actions[qxActionThrottle].current.primaryCode, kPad0 + 130);
    EXPECT_EQ(profile.controls.directSteering.current, 1);
    EXPECT_TRUE(steeringRow.IsEnabled());

    profile.controls.forceFeedbackStrength.Change(0.5f);
    // Written straight into the live binding, past the edit that would update the set. It can
    // reach set 1 only if the controller change stores the live values first.
    profile.controls.actions[qxActionBoost].current.primaryCode = kPad0 + 9;
    profile.controls.controllerChoice.Change(0);
    EXPECT_EQ(profile.currentController, 0);
    EXPECT_EQ(profile.GetWriteCount(), 2);
    EXPECT_EQ(profile.controllerSets[1].pairs[qxActionBoost].primary, kPad0 + 9);
    EXPECT_EQ(profile.controllerSets[1].forceFeedbackStrength, 0.5f);
    EXPECT_EQ(profile.controls.actions[qxActionThrottle].current.primaryCode, 200);
    EXPECT_EQ(profile.controls.actions[qxActionThrottle].current.primaryName, qxString(u"Input 200"));
    EXPECT_EQ(profile.controls.directSteering.current, 0);
    // The keyboard set has no use for steering and force options, so their rows are disabled along
    // with the change.
    EXPECT_FALSE(steeringRow.IsEnabled());
    EXPECT_FALSE(forceRow.IsEnabled());

    // A slot without a set changes nothing.
    profile.controls.controllerChoice.Change(5);
    EXPECT_EQ(profile.currentController, 0);
    EXPECT_EQ(profile.GetWriteCount(), 2);

    // A stored set of fewer than twelve pairs is padded with unbound pairs.
    profile.controllerSets[1].pairs.resize(3);
    profile.controls.controllerChoice.Change(1);
    ASSERT_EQ(profile.controllerSets[1].pairs.size(), 12u);
    EXPECT_EQ(profile.controls.actions[qxActionLookBack].current.primaryCode, -1);
    EXPECT_EQ(profile.controls.actions[qxActionLookBack].current.primaryName, qxString(u"None"));
    // The profile belongs to the fixture and outlives these local widgets, so it must not keep
    // pointers to them.
    profile.controls.directSteering.widget = nullptr;
    profile.controls.forceFeedbackStrength.widget = nullptr;
}

} // namespace
