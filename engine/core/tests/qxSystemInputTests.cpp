// The input device over the headless platform window: presses and releases per step, repeats, the cursor
// rules, controller codes, input names and force feedback on a recording motor.
#include "base/qxHash.h"
#include "base/qxMemoryWriter.h"
#include "base/tests/qxLogCapture.h"
#include "base/tests/qxTestFolder.h"
#include "core/qxForceEffectFile.h"
#include "core/qxSystemInput.h"
#include "core/qxWindow.h"
#include "platform/qxHeadlessWindow.h"

#include <gtest/gtest.h>

namespace
{

// Input is driven the way a running game drives it: a test queues raw platform events on a
// headless window, and one step pumps them through the window and updates the input device, whose
// queries are then checked. Open has to come first, because it builds the window, attaches the
// controllers and starts the device. Events queued between two steps belong to the later one, so a
// test sets the cursor, axes and events before it calls Step. The force tests add an effect file
// and read back what the recording motor was told.
constexpr float kStep60 = 1.0f / 60.0f;
constexpr int32_t kKeyA = 30;
constexpr int32_t kKeyB = 48;

// The window owns the platform window, and headless is a borrowed pointer into it, so it can be
// used as long as window lives.
class InputTest : public ::testing::Test
{
  protected:
    void Open(bool fullScreen, int32_t controllers = 0)
    {
        qxPlatformWindowDesc desc;
        desc.x = 100;
        desc.y = 50;
        desc.width = 320;
        desc.height = 200;
        auto platform = std::make_unique<qxHeadlessWindow>(desc);
        // The raw pointer is taken here because the unique_ptr is empty once it has moved into the
        // window.
        headless = platform.get();
        // Controllers are attached before Init so that it finds them when it sets up the devices.
        for (int32_t d = 0; d < controllers; ++d)
        {
            qxHeadlessController controller;
            controller.info.name = "Wheel " + std::to_string(d);
            controller.info.vendor = 0x046D;
            controller.info.product = 0xC294;
            // One byte tells the instance GUIDs apart; ControllerIdentityMatchesTheStoredBindings
            // rebuilds the same GUID to check its hash.
            controller.info.instanceGuid[0] = static_cast<uint8_t>(d);
            // Instance ids start at 40 so that they differ from the controller's index: a button
            // event names its controller by this id, while the queries take the index.
            controller.instanceId = 40 + d;
            controller.haptic = true;
            headless->GetDevices().controllers.push_back(controller);
        }
        headless->SetGlobalCursor(150, 100); // inside the client area
        window = std::make_unique<qxWindow>(std::move(platform), fullScreen);
        // Each text is its own key in brackets, so a name shows which language text it was built
        // from.
        input.SetTextSource([](int32_t key) { return qxString(FormatString("<%d>", key)); });
        input.Init(window.get(), fullScreen);
    }

    // What x and y mean depends on the type: motion for the mouse, the wheel amount in y, and the
    // controller's instance id in x for its buttons.
    void Event(qxPlatformEventType type, int32_t code, bool pressed = true, int32_t x = 0, int32_t y = 0)
    {
        qxPlatformEvent event;
        event.type = type;
        event.code = code;
        event.pressed = pressed;
        event.x = x;
        event.y = y;
        headless->PushEvent(event);
    }
    void Key(int32_t code, bool down, bool repeat = false)
    {
        qxPlatformEvent event;
        event.type = down ? qxPlatformEventType::KeyDown : qxPlatformEventType::KeyUp;
        event.code = code;
        event.repeat = repeat;
        headless->PushEvent(event);
    }
    // The pump comes first so that the events queued by the test count in this step's Update and
    // not in the next one.
    void Step(float step = kStep60)
    {
        window->PumpMessages();
        input.Update(step);
    }

    qxSystemInput input;
    qxHeadlessWindow* headless = nullptr;
    std::unique_ptr<qxWindow> window;
};

TEST_F(InputTest, InitAnnouncesTheDevices)
{
    qxLogCapture log;
    // The capture already exists here, since the lines it counts are written during Open.
    Open(false, 2);
    EXPECT_EQ(log.Count("ENGINE: Keyboard inited"), 1);
    EXPECT_EQ(log.Count("ENGINE: Mouse inited"), 1);
    EXPECT_EQ(log.Count("ENGINE: Setting up joystick 1"), 1);
    EXPECT_EQ(log.Count("ENGINE: Joystick 1 set up"), 1);
    EXPECT_EQ(input.GetControllerCount(), 2);
    EXPECT_FALSE(headless->IsRelativeMouse());

    // Without a window Init fails with a log line, but the device must still take updates and
    // answer that nothing is down.
    qxSystemInput none;
    none.Init(nullptr, false);
    EXPECT_EQ(log.Count("ENGINE: Failed initing input"), 1);
    none.Update(kStep60);
    EXPECT_FALSE(none.IsDown(kKeyA));
}

// The press and release edges are kept apart from the held state, so a tap shorter than a step is
// still seen. Both edges last one step.
TEST_F(InputTest, PressAndReleaseInOneStep)
{
    Open(false);
    Key(kKeyA, true);
    Key(kKeyA, false);
    Step();
    EXPECT_TRUE(input.WasPressed(kKeyA));
    EXPECT_TRUE(input.WasReleased(kKeyA));
    EXPECT_FALSE(input.IsDown(kKeyA));
    Step();
    EXPECT_FALSE(input.WasPressed(kKeyA));
    EXPECT_FALSE(input.WasReleased(kKeyA));
}

TEST_F(InputTest, SystemRepeatsAreNotPresses)
{
    Open(false);
    Key(kKeyA, true);
    Step();
    Key(kKeyA, true, true);
    Step();
    EXPECT_FALSE(input.WasPressed(kKeyA));
    EXPECT_TRUE(input.IsDown(kKeyA));
}

TEST_F(InputTest, RepeatFiresOnThePressThenAfterDelayPlusIntervalAndEveryInterval)
{
    Open(false);
    Step(); // the accumulator must be running when the key goes down
    Key(qxKeyDown, true);
    std::vector<int32_t> firing;
    for (int32_t frame = 0; frame < 40; ++frame)
    {
        // The step that delivers the press is frame 0, and the key is queried once per step
        // because a query that fires winds the accumulator back.
        Step();
        if (input.IsRepeating(qxKeyDown, 0.25f, 0.05f))
            firing.push_back(frame);
    }
    // Frame f is (f / 60) s after the press: 0.30 s is frame 18, then every 3 frames. Fifteen sixtieths add up
    // to exactly 0.25 in floats, and a hold of exactly the delay also fires.
    EXPECT_EQ(firing, (std::vector<int32_t>{0, 15, 18, 21, 24, 27, 30, 33, 36, 39}));
}

TEST_F(InputTest, ASecondRepeatQueryInTheSameStepAnswersFalse)
{
    // Quarter-second steps keep the arithmetic exact: delay 0.5, interval 0.375.
    Open(false);
    Step(0.25f);
    // The press arrives with the next step, which counts as time 0; the loop then asks at 0.25,
    // 0.5, 0.75 and 1.0 s.
    Key(qxKeyDown, true);
    Step(0.25f);
    std::vector<bool> answers;
    for (int32_t frame = 1; frame <= 4; ++frame)
    {
        Step(0.25f);
        answers.push_back(input.IsRepeating(qxKeyDown, 0.5f, 0.375f));
    }
    // 0.25 s: too early; 0.5 s: exactly the delay; 0.75 s: within the interval; 1.0 s: fires and winds the
    // device's accumulator back to 0.5 + 0.125.
    EXPECT_EQ(answers, (std::vector<bool>{false, true, false, true}));
    // The same query again in the same step now sees 0.125 past the delay, less than the interval.
    EXPECT_FALSE(input.IsRepeating(qxKeyDown, 0.5f, 0.375f));
    // IsHeldFor reads the same accumulator that the repeat wound back: 1.0 - 0.375 = 0.625. So
    // 0.75 is not reached, although the key has been down for a full second.
    EXPECT_TRUE(input.IsHeldFor(qxKeyDown, 0.625f));
    EXPECT_FALSE(input.IsHeldFor(qxKeyDown, 0.75f));
}

TEST_F(InputTest, OnlyTheFirstKeyOfAStepCanRepeat)
{
    Open(false);
    Step();
    Key(kKeyA, true);
    Key(kKeyB, true);
    Step();
    EXPECT_TRUE(input.WasPressed(kKeyA));
    EXPECT_TRUE(input.WasPressed(kKeyB));
    // Thirty steps are half a second, past the 0.4 s asked of A and past its delay plus interval
    // of 0.30 s. B was pressed second in its step, so even 0.1 s is denied to it.
    for (int32_t frame = 0; frame < 30; ++frame)
        Step();
    EXPECT_TRUE(input.IsHeldFor(kKeyA, 0.4f));
    EXPECT_FALSE(input.IsHeldFor(kKeyB, 0.1f));
    EXPECT_TRUE(input.IsRepeating(kKeyA, 0.25f, 0.05f));
    EXPECT_FALSE(input.IsRepeating(kKeyB, 0.25f, 0.05f));
    // Releasing the last pressed key ends its repeat without touching the other's state.
    Key(kKeyA, false);
    Step();
    // With no delay and no interval a held key would pass at once, so the false answer comes from
    // the release.
    EXPECT_FALSE(input.IsRepeating(kKeyA, 0.0f, 0.0f));
    EXPECT_TRUE(input.IsDown(kKeyB));
}

TEST_F(InputTest, FullBufferDropsLaterEvents)
{
    Open(false);
    // Ten codes, 2 to 11, go down together and then up together until the buffer is exactly full.
    // The next event, for code 30, is one too many, and no earlier event could have pressed that
    // key.
    for (int32_t i = 0; i < qxSystemInput::kKeyboardBuffer; ++i)
        Key(2 + i % 10, (i / 10) % 2 == 0);
    Key(kKeyA, true);
    Step();
    EXPECT_FALSE(input.WasPressed(kKeyA));
    EXPECT_TRUE(input.WasPressed(2));
}

TEST_F(InputTest, MouseButtonsWheelAndMotion)
{
    Open(false);
    // Mouse buttons start at input code 255, so button 1 becomes 256.
    Event(qxPlatformEventType::MouseButton, 1); // right
    Event(qxPlatformEventType::MouseWheel, 0, true, 0, -120);
    Event(qxPlatformEventType::MouseMotion, 0, true, 4, -2);
    Event(qxPlatformEventType::MouseMotion, 0, true, 1, 1);
    Step();
    EXPECT_TRUE(input.WasPressed(256));
    EXPECT_TRUE(input.IsDown(256));
    EXPECT_FALSE(input.IsDown(255));
    // Motions within a step add up: 4 + 1 = 5 across and -2 + 1 = -1 down. The wheel goes to z.
    EXPECT_EQ(input.GetMouseMotion().x, 5.0f);
    EXPECT_EQ(input.GetMouseMotion().y, -1.0f);
    EXPECT_EQ(input.GetMouseMotion().z, -120.0f);
    // Axis directions have no press state.
    EXPECT_FALSE(input.IsDown(263));
    EXPECT_FALSE(input.WasPressed(268));
}

TEST_F(InputTest, WindowedCursorOutsideDropsClicksAndReleasesButtons)
{
    Open(false);
    Event(qxPlatformEventType::MouseButton, 0);
    Step();
    EXPECT_TRUE(input.IsDown(255));
    // Client coordinates are the global cursor less the window's corner: 150 - 100 and 100 - 50.
    EXPECT_EQ(input.GetCursorPosition().x, 50);
    EXPECT_EQ(input.GetCursorPosition().y, 50);

    headless->SetGlobalCursor(420, 100); // right edge is 100 + 320: outside (half-open)
    Event(qxPlatformEventType::MouseButton, 1);
    Step();
    EXPECT_FALSE(input.WasPressed(256));
    // No release event came for the left button; having the cursor outside is enough to let it go.
    EXPECT_FALSE(input.IsDown(255));
    EXPECT_EQ(input.GetCursorPosition().x, 319); // clamped
    // The last pixel inside on both axes: 419 - 100 = 319 and 249 - 50 = 199.
    headless->SetGlobalCursor(419, 249);
    Event(qxPlatformEventType::MouseButton, 1);
    Step();
    EXPECT_TRUE(input.WasPressed(256));
    EXPECT_EQ(input.GetCursorPosition().x, 319);
    EXPECT_EQ(input.GetCursorPosition().y, 199);
}

TEST_F(InputTest, AWindowedGameTakesTheClicksMadeOnItWhereverTheWindowSystemPlacedIt)
{
    Open(false);
    // The window system put the window elsewhere without saying so: the pointer over it still clicks in it,
    // at its place in the window.
    headless->PlaceQuietly(600, 400);
    // Measured from the corner given at creation, this point would lie at x = 510, outside the 320
    // wide client area, and the click would be lost. From the real corner it is 10, 20.
    headless->SetGlobalCursor(610, 420);
    Event(qxPlatformEventType::MouseButton, 0);
    Step();
    EXPECT_TRUE(input.WasPressed(255));
    EXPECT_EQ(input.GetCursorPosition().x, 10);
    EXPECT_EQ(input.GetCursorPosition().y, 20);
    // The button is let go so that the checks below start with it up.
    Event(qxPlatformEventType::MouseButton, 0, false);
    Step();

    // Where the window used to be, the pointer is over another game's window: that game takes the click.
    headless->SetGlobalCursor(150, 100);
    Event(qxPlatformEventType::MouseButton, 0);
    Step();
    EXPECT_FALSE(input.WasPressed(255));
    // Another window lies over this one under the pointer.
    headless->SetGlobalCursor(610, 420);
    // The coordinates are still inside the window's rectangle, so this case shows that the
    // rectangle alone does not decide who gets the click.
    headless->SetPointerOver(false);
    Event(qxPlatformEventType::MouseButton, 0);
    Step();
    EXPECT_FALSE(input.WasPressed(255));
    EXPECT_FALSE(input.IsDown(255));
}

TEST_F(InputTest, FullScreenCursorIntegratesAndClamps)
{
    Open(true);
    EXPECT_TRUE(headless->IsRelativeMouse());
    // Relative motion needs a known start: 10 + 25 = 35 and 10 - 4 = 6.
    input.SetCursorPosition(10, 10);
    Event(qxPlatformEventType::MouseMotion, 0, true, 25, -4);
    Step();
    EXPECT_EQ(input.GetCursorPosition().x, 35);
    EXPECT_EQ(input.GetCursorPosition().y, 6);
    // The sums, 1035 and -994, stop at the edges of the 320 by 200 area.
    Event(qxPlatformEventType::MouseMotion, 0, true, 1000, -1000);
    Event(qxPlatformEventType::MouseButton, 0);
    Step();
    EXPECT_EQ(input.GetCursorPosition().x, 319);
    EXPECT_EQ(input.GetCursorPosition().y, 0);
    EXPECT_TRUE(input.WasPressed(255)); // full screen is always inside
}

TEST_F(InputTest, ControllerButtonsAxesAndSliders)
{
    Open(false, 1);
    // The same button number on a second controller. It must stay up, which shows that the event's
    // instance id selects the controller.
    const int32_t secondControllerButton6 = qxControllerFirst + qxControllerCodes + 5;
    Event(qxPlatformEventType::ControllerButton, 5, true, 40);
    Event(qxPlatformEventType::ControllerButton, 2, true, 99); // not an attached controller
    // The first three values are the axes x, y and z; the fourth and fifth are sliders 0 and 1.
    headless->GetDevices().controllers[0].axes = {0.5f, -1.0f, 0.25f, 0.75f, -0.5f};
    Step();
    EXPECT_TRUE(input.IsDown(qxControllerFirst + 5));
    EXPECT_TRUE(input.WasPressed(qxControllerFirst + 5));
    EXPECT_FALSE(input.IsDown(secondControllerButton6));
    EXPECT_FALSE(input.WasPressed(secondControllerButton6));
    EXPECT_EQ(input.GetControllerAxes(0).y, -1.0f);
    EXPECT_EQ(input.GetControllerSlider(0, 1), -0.5f);
    // Controllers that are not attached read as centred.
    EXPECT_EQ(input.GetControllerSlider(1, 0), 0.0f);
    EXPECT_EQ(input.GetControllerAxes(3).x, 0.0f);
    // The ten codes after the 128 buttons stand for axis directions and sliders. They report no
    // press, even with the y axis at its full -1.
    for (int32_t n = 128; n < 138; ++n)
    {
        EXPECT_FALSE(input.IsDown(qxControllerFirst + n));
        EXPECT_FALSE(input.WasPressed(qxControllerFirst + n));
    }

    // An unreadable controller centres its axes and keeps its sliders.
    headless->GetDevices().controllers[0].readable = false;
    Step();
    EXPECT_EQ(input.GetControllerAxes(0).x, 0.0f);
    EXPECT_EQ(input.GetControllerSlider(0, 0), 0.75f);
}

TEST_F(InputTest, ControllerIdentityMatchesTheStoredBindings)
{
    Open(false, 2);
    qxString name;
    uint32_t product = 0;
    uint32_t instance = 0;
    ASSERT_TRUE(input.GetControllerInfo(1, name, product, instance));
    EXPECT_EQ(name, qxString(u"Wheel 1"));
    // The product GUID is rebuilt from the ids Open gave: vendor 0x046D and product 0xC294 with
    // their low bytes first, six zero bytes, then the letters PIDVID.
    const uint8_t guid[16] = {0x6D, 0x04, 0x94, 0xC2, 0, 0, 0, 0, 0, 0, 'P', 'I', 'D', 'V', 'I', 'D'};
    EXPECT_EQ(product, HashBytes(0, guid, 16));
    std::array<uint8_t, 16> instanceGuid{};
    instanceGuid[0] = 1;
    EXPECT_EQ(instance, HashBytes(0, instanceGuid.data(), 16));
    EXPECT_FALSE(input.GetControllerInfo(2, name, product, instance));
    EXPECT_FALSE(input.GetControllerInfo(-1, name, product, instance));
}

TEST_F(InputTest, NamesComeFromLanguageTexts)
{
    Open(false);
    // Controller names join a text, the controller's number from 1, and a button or axis text.
    // Code 270 is 269 + 1, so it is controller 1, button 2. Axis texts run from 32785 to 32790 and
    // slider texts go on at 32792, because 32791 is the word for a button.
    const std::pair<int32_t, const char16_t*> cases[] = {
        {-1, u"<32768>"},
        {kKeyA, u"Key30"}, // the keyboard's own name
        {0, u"<32769> 0"}, // a code the keyboard cannot name
        {255, u"<32770>"},
        {262, u"<32777>"},
        {263, u"<32778>"},
        {268, u"<32783>"},
        {270, u"<32784>1 <32791> 2"},
        {269 + 138 + 127, u"<32784>2 <32791> 128"},
        {269 + 128, u"<32784>1 <32785>"},
        {269 + 133, u"<32784>1 <32790>"},
        {269 + 134, u"<32784>1 <32792>"}, // sliders have names of their own
        {269 + 137, u"<32784>1 <32795>"},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(input.GetInputName(code), qxString(name)) << code;
}

TEST_F(InputTest, BackspaceOnAnEmptyTargetKeepsTheCounterAtZero)
{
    Open(false);
    qxTextTarget first;
    qxTextTarget front;
    input.AddTextTarget(&first);
    input.AddTextTarget(&front);
    // Code 8 is backspace. On an empty text it must not take the counter below zero, or the
    // counter would no longer match the length.
    input.TypeCharacter(8);
    EXPECT_TRUE(front.text.IsEmpty());
    EXPECT_EQ(front.counter, 0);
    input.TypeCharacter(u'x');
    input.TypeCharacter(u'y');
    input.TypeCharacter(8);
    EXPECT_EQ(front.text, qxString(u"x"));
    EXPECT_EQ(front.counter, 1);
    EXPECT_TRUE(first.text.IsEmpty());
    // Characters go to the target added last; once it is removed, the one added before it receives
    // them again.
    input.RemoveTextTarget(&front);
    input.TypeCharacter(u'z');
    EXPECT_EQ(first.text, qxString(u"z"));
}

// Writes an effect file with two effects, a spring at half gain and a constant bump, for a single
// haptic controller. The tests then compare the effects and calls that reached the motor.
class ForceTest : public InputTest
{
  protected:
    void SetUp() override
    {
        Open(false, 1);
        qxForceEffectRecord spring;
        spring.kind = qxForceSpring;
        // Gains and magnitudes in the file run to 10000, so this is one half.
        spring.gain = 5000;
        spring.conditions[0].positiveCoefficient = 10000;
        spring.conditions[0].negativeCoefficient = -4000;
        qxForceEffectRecord bump;
        bump.kind = qxForceConstant;
        bump.magnitude = -10000;
        bump.duration = 200;
        qxMemoryWriter out;
        qxForceEffectFile::Write(out, {spring, bump});
        folder.Write("Misc/Force.FFE", out.Bytes());
    }

    qxTestFolder folder;
    std::vector<std::string>& Log() { return headless->GetDevices().hapticLog; }
    std::vector<qxHapticEffect>& Effects() { return headless->GetDevices().effects; }
};

TEST_F(ForceTest, EffectsPlayWithTheirGainInTheirOwnMagnitudes)
{
    // The path differs from the written one in case and in its slash, and must still find the
    // file.
    std::unique_ptr<qxForceEffect> effect(input.CreateForceEffect(0, u"MISC\\force.ffe"));
    ASSERT_EQ(Effects().size(), 2u);
    EXPECT_EQ(Effects()[0].kind, qxHapticKind::Spring);
    EXPECT_EQ(Effects()[0].conditions[0].positiveCoefficient, 16383); // half gain
    // File values are scaled to 32767 and cut towards zero: -4000 at half gain is -0.2, and -0.2 *
    // 32767 = -6553.4.
    EXPECT_EQ(Effects()[0].conditions[0].negativeCoefficient, -6553);
    EXPECT_EQ(Effects()[0].conditions[0].positiveSaturation, 65535);
    EXPECT_EQ(Effects()[1].level, -32767);
    EXPECT_EQ(Effects()[1].durationMs, 200);

    effect->Start();
    // A second Start while playing sends nothing, and so does the second Stop below.
    effect->Start();
    // The true flag sends the change at once: 0.5 * 32767 gives 16383. The bump has no centre, so
    // the spring alone is updated.
    effect->SetOffset(0.5f, true);
    EXPECT_EQ(Effects()[0].conditions[0].center, 16383);
    effect->SetOffset(-3.0f, false); // clamped, and sent at the next start
    EXPECT_EQ(Effects()[0].conditions[0].center, 16383);
    // The gain waits for the next start as well. It lifts the spring from 16383 to 32767, while
    // the bump is already at full level and stays there.
    effect->SetGain(2.0f, false);
    effect->Stop();
    effect->Stop();
    effect->Start();
    EXPECT_EQ(Effects()[0].conditions[0].center, -32767);
    EXPECT_EQ(Effects()[0].conditions[0].positiveCoefficient, 32767);
    EXPECT_EQ(Effects()[1].level, -32767);
    // Destroying a set that is playing stops both effects before either is destroyed.
    effect.reset();
    // The order matters as much as the calls: after the waiting changes each effect is updated
    // just before it runs, so it does not start with old values.
    EXPECT_EQ(Log(), (std::vector<std::string>{"new 0 Spring", "new 1 Constant", "run 0", "run 1", "update 0", "stop 0",
                                               "stop 1", "update 0", "run 0", "update 1", "run 1", "stop 0", "stop 1",
                                               "destroy 0", "destroy 1"}));
}

// Creation gives back a set even when it fails, so callers may use it without a check. Starting
// such a set must not reach the motor, and the missing file is the case that logs this message.
TEST_F(ForceTest, MissingFilesAndControllersGiveEmptySets)
{
    qxLogCapture log;
    std::unique_ptr<qxForceEffect> noController(input.CreateForceEffect(3, u"Misc\\Force.FFE"));
    noController->Start();
    noController->SetGain(1.0f, true);
    std::unique_ptr<qxForceEffect> noFile(input.CreateForceEffect(0, u"Misc\\None.FFE"));
    noFile->Start();
    EXPECT_EQ(log.Count("Cannot open force-feedback effect file"), 1);
    EXPECT_TRUE(Log().empty());
}

} // namespace
