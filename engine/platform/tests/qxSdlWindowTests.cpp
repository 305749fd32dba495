// The SDL window under the dummy video driver: events pushed into SDL's queue come out as platform events in
// the engine's numbering; virtual joysticks stand in for controllers. The test keys are typed alike into it and
// into the headless window a game runs in.
#include "platform/qxHeadlessWindow.h"
#include "platform/qxPlatformWindow.h"
#include "platform/qxSdlKeys.h"
#include "platform/qxSdlWindow.h"
#include "platform/tests/qxScratchFolder.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace
{

class SdlWindowTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        qxPlatformWindowDesc desc;
        desc.title = "test";
        window = qxPlatformWindow::Create(desc, qxPlatformWindow::Kind::Sdl);
        ASSERT_NE(window, nullptr);
        Poll(); // whatever the window system said about the new window
    }

    std::vector<qxPlatformEvent> Poll()
    {
        std::vector<qxPlatformEvent> events;
        window->PollEvents(events);
        return events;
    }

    static void PushKey(SDL_Scancode scancode, bool down, bool repeat)
    {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.keysym.scancode = scancode;
        event.key.repeat = repeat ? 1 : 0;
        SDL_PushEvent(&event);
    }

    std::unique_ptr<qxPlatformWindow> window;
};

TEST(SdlKeys, TableFollowsTheScanCodeNumbering)
{
    const std::pair<SDL_Scancode, int32_t> cases[] = {
        {SDL_SCANCODE_ESCAPE, 1},
        {SDL_SCANCODE_1, 2},
        {SDL_SCANCODE_0, 11},
        {SDL_SCANCODE_BACKSPACE, 14},
        {SDL_SCANCODE_TAB, 15},
        {SDL_SCANCODE_Q, 16},
        {SDL_SCANCODE_P, 25},
        {SDL_SCANCODE_RETURN, 28},
        {SDL_SCANCODE_LCTRL, 29},
        {SDL_SCANCODE_A, 30},
        {SDL_SCANCODE_L, 38},
        {SDL_SCANCODE_MINUS, 12},
        {SDL_SCANCODE_EQUALS, 13},
        {SDL_SCANCODE_W, 17},
        {SDL_SCANCODE_T, 20},
        {SDL_SCANCODE_I, 23},
        {SDL_SCANCODE_S, 31},
        {SDL_SCANCODE_D, 32},
        {SDL_SCANCODE_GRAVE, 41},
        {SDL_SCANCODE_LSHIFT, 42},
        {SDL_SCANCODE_Z, 44},
        {SDL_SCANCODE_X, 45},
        {SDL_SCANCODE_M, 50},
        {SDL_SCANCODE_RSHIFT, 54},
        {SDL_SCANCODE_LALT, 56},
        {SDL_SCANCODE_SPACE, 57},
        {SDL_SCANCODE_CAPSLOCK, 58},
        {SDL_SCANCODE_F1, 59},
        {SDL_SCANCODE_F10, 68},
        {SDL_SCANCODE_SCROLLLOCK, 70},
        {SDL_SCANCODE_KP_8, 72},
        {SDL_SCANCODE_KP_MINUS, 74},
        {SDL_SCANCODE_KP_4, 75},
        {SDL_SCANCODE_KP_6, 77},
        {SDL_SCANCODE_KP_PLUS, 78},
        {SDL_SCANCODE_KP_1, 79},
        {SDL_SCANCODE_KP_2, 80},
        {SDL_SCANCODE_KP_0, 82},
        {SDL_SCANCODE_F11, 87},
        {SDL_SCANCODE_F12, 88},
        {SDL_SCANCODE_KP_ENTER, 156},
        {SDL_SCANCODE_RCTRL, 157},
        {SDL_SCANCODE_KP_DIVIDE, 181},
        {SDL_SCANCODE_PRINTSCREEN, 183},
        {SDL_SCANCODE_RALT, 184},
        {SDL_SCANCODE_PAUSE, 197},
        {SDL_SCANCODE_HOME, 199},
        {SDL_SCANCODE_UP, 200},
        {SDL_SCANCODE_PAGEUP, 201},
        {SDL_SCANCODE_LEFT, 203},
        {SDL_SCANCODE_RIGHT, 205},
        {SDL_SCANCODE_END, 207},
        {SDL_SCANCODE_DOWN, 208},
        {SDL_SCANCODE_PAGEDOWN, 209},
        {SDL_SCANCODE_INSERT, 210},
        {SDL_SCANCODE_DELETE, 211},
        {SDL_SCANCODE_LGUI, 219},
        {SDL_SCANCODE_RGUI, 220},
        {SDL_SCANCODE_APPLICATION, 221},
    };
    for (const auto& [sdl, code] : cases)
    {
        EXPECT_EQ(ScanCodeFromSdl(sdl), code) << SDL_GetScancodeName(sdl);
        EXPECT_EQ(SdlFromScanCode(code), sdl) << code;
    }
    EXPECT_EQ(ScanCodeFromSdl(SDL_SCANCODE_UNKNOWN), 0);
    EXPECT_EQ(ScanCodeFromSdl(-1), 0);
    EXPECT_EQ(ScanCodeFromSdl(SDL_NUM_SCANCODES), 0);
    EXPECT_EQ(SdlFromScanCode(255), SDL_SCANCODE_UNKNOWN);
    EXPECT_EQ(SdlFromScanCode(-3), SDL_SCANCODE_UNKNOWN);
    // The virtual keys the movie player's key handler looks for.
    EXPECT_EQ(VirtualKeyFromScanCode(1), 27);
    EXPECT_EQ(VirtualKeyFromScanCode(28), 13);
    EXPECT_EQ(VirtualKeyFromScanCode(156), 13);
    EXPECT_EQ(VirtualKeyFromScanCode(45), 'X');
    EXPECT_EQ(VirtualKeyFromScanCode(11), '0');
}

// Every pair of the table itself, walked through both lookups: an engine code names one SDL key, which gives the
// code back. Two SDL keys may give one code (the ISO keyboard's extra key sits where the backslash is), and the
// code then names one of them.
TEST(SdlKeys, EveryMappedKeyMapsBack)
{
    int32_t mapped = 0;
    for (int32_t sdl = 0; sdl < SDL_NUM_SCANCODES; ++sdl)
    {
        const int32_t code = ScanCodeFromSdl(sdl);
        if (code == 0)
            continue;
        ++mapped;
        EXPECT_GT(code, 0) << SDL_GetScancodeName(static_cast<SDL_Scancode>(sdl));
        EXPECT_LT(code, 256) << SDL_GetScancodeName(static_cast<SDL_Scancode>(sdl));
        EXPECT_EQ(ScanCodeFromSdl(SdlFromScanCode(code)), code) << SDL_GetScancodeName(static_cast<SDL_Scancode>(sdl));
    }
    for (int32_t code = 0; code < 256; ++code)
    {
        const int32_t sdl = SdlFromScanCode(code);
        if (sdl != SDL_SCANCODE_UNKNOWN)
        {
            EXPECT_EQ(ScanCodeFromSdl(sdl), code) << code;
        }
    }
    // The whole keyboard: letters, digits, function keys, the keypad and the navigation block.
    EXPECT_GE(mapped, 100);
}

TEST(SdlText, Utf8BecomesUtf16Units)
{
    std::vector<char16_t> units;
    AppendUtf16Units("a\xC3\xA9\xF0\x9F\x98\x80", units); // a, e acute, U+1F600
    EXPECT_EQ(units, (std::vector<char16_t>{u'a', 0xE9, 0xD83D, 0xDE00}));
    units.clear();
    AppendUtf16Units("\xC3z\xFF", units); // cut sequence, then a byte that starts nothing
    EXPECT_EQ(units, (std::vector<char16_t>{0xFFFD, u'z', 0xFFFD}));
}

TEST_F(SdlWindowTest, KeysAndRepeatsKeepTheirFlags)
{
    PushKey(SDL_SCANCODE_X, true, false);
    PushKey(SDL_SCANCODE_X, true, true);
    PushKey(SDL_SCANCODE_X, false, false);
    const std::vector<qxPlatformEvent> events = Poll();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].type, qxPlatformEventType::KeyDown);
    EXPECT_EQ(events[0].code, 45);
    EXPECT_EQ(events[0].virtualKey, 'X');
    EXPECT_FALSE(events[0].repeat);
    EXPECT_TRUE(events[1].repeat);
    EXPECT_EQ(events[2].type, qxPlatformEventType::KeyUp);
}

// Both windows a game can run in type the test keys.
class TestKeysTest : public ::testing::TestWithParam<qxPlatformWindow::Kind>
{
};

INSTANTIATE_TEST_SUITE_P(Windows, TestKeysTest,
                         ::testing::Values(qxPlatformWindow::Kind::Sdl, qxPlatformWindow::Kind::Headless),
                         [](const ::testing::TestParamInfo<qxPlatformWindow::Kind>& info) {
                             return info.param == qxPlatformWindow::Kind::Sdl ? "Sdl" : "Headless";
                         });

// A script running several games appends keys to each game's file while the game runs; a key name that is
// only half written waits for its end.
TEST_P(TestKeysTest, AGrowingFileIsTypedAsItGrows)
{
    qxScratchFolder folder;
    const std::string path = (folder.Path() / "keys").string();
    std::ofstream(path) << "x{Ta";
    setenv("MORVANE_TEST_KEYS_FILE", path.c_str(), 1);
    qxPlatformWindowDesc desc;
    desc.title = "test";
    std::unique_ptr<qxPlatformWindow> window = qxPlatformWindow::Create(desc, GetParam());
    unsetenv("MORVANE_TEST_KEYS_FILE");
    ASSERT_NE(window, nullptr);
    const auto pressed = [&] {
        std::vector<qxPlatformEvent> events;
        window->PollEvents(events);
        std::vector<int32_t> codes;
        for (const qxPlatformEvent& event : events)
        {
            if (event.type == qxPlatformEventType::KeyDown)
                codes.push_back(event.code);
        }
        return codes;
    };
    EXPECT_EQ(pressed(), std::vector<int32_t>{45}); // x
    EXPECT_EQ(pressed(), std::vector<int32_t>{});
    std::ofstream(path, std::ios::app) << "b}\n";
    EXPECT_EQ(pressed(), std::vector<int32_t>{15});
    EXPECT_EQ(pressed(), std::vector<int32_t>{28});
    EXPECT_EQ(pressed(), std::vector<int32_t>{});
}

// A click typed by a test: the pointer at the place the game reads it from, the left button pressed and released
// in the same poll. A click without a proper place is left out (one poll passes, as for "{}"), and the keys
// after it are still typed.
TEST_P(TestKeysTest, AClickMovesThePointerAndPressesTheLeftButton)
{
    setenv("MORVANE_TEST_KEYS",
           "{Click 30,20}{Click}{Click 7}{Click a,b}{Click 5,-1}{Click 5,6x}{Click 99999999999,1}"
           "{Click  12 , 9 }x",
           1);
    qxPlatformWindowDesc desc;
    desc.title = "test";
    // Away from the display's corner, as a game places its window: the place in the window stays the same.
    desc.x = 100;
    desc.y = 60;
    desc.width = 320;
    desc.height = 240;
    std::unique_ptr<qxPlatformWindow> window = qxPlatformWindow::Create(desc, GetParam());
    unsetenv("MORVANE_TEST_KEYS");
    ASSERT_NE(window, nullptr);
    struct Poll
    {
        int32_t motions = 0;
        std::vector<bool> buttons; // each left-button event: pressed or released
        std::vector<int32_t> keys;
    };
    const auto poll = [&] {
        std::vector<qxPlatformEvent> events;
        window->PollEvents(events);
        Poll out;
        for (const qxPlatformEvent& event : events)
        {
            if (event.type == qxPlatformEventType::MouseMotion)
                ++out.motions;
            else if (event.type == qxPlatformEventType::MouseButton)
            {
                EXPECT_EQ(event.code, 0);
                out.buttons.push_back(event.pressed);
            }
            else if (event.type == qxPlatformEventType::KeyDown)
                out.keys.push_back(event.code);
        }
        return out;
    };
    const auto clickAt = [&](int32_t x, int32_t y) {
        const Poll click = poll();
        EXPECT_GE(click.motions, 1);
        EXPECT_EQ(click.buttons, (std::vector<bool>{true, false}));
        EXPECT_TRUE(click.keys.empty());
        int32_t cursorX = -1;
        int32_t cursorY = -1;
        EXPECT_TRUE(window->GetCursorInWindow(cursorX, cursorY));
        EXPECT_EQ(cursorX, x);
        EXPECT_EQ(cursorY, y);
    };
    clickAt(30, 20);
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        const Poll nothing = poll();
        EXPECT_EQ(nothing.motions, 0);
        EXPECT_TRUE(nothing.buttons.empty());
        EXPECT_TRUE(nothing.keys.empty());
    }
    clickAt(12, 9);
    EXPECT_EQ(poll().keys, std::vector<int32_t>{45}); // x
}

// Characters, named keys, a held key and the keys that edit text reach the game the same way whichever window it
// runs in: the headless one has no keyboard layout of SDL's to find a character's key by.
TEST(TestKeys, BothWindowsTypeTheSameEvents)
{
    setenv("MORVANE_TEST_KEYS", "Ab1 `-\n{Escape}{+Up}{}{-Up}{Backspace}\xC3{NoSuchKey}z", 1);
    const auto typed = [](qxPlatformWindow::Kind kind) {
        qxPlatformWindowDesc desc;
        desc.title = "test";
        std::unique_ptr<qxPlatformWindow> window = qxPlatformWindow::Create(desc, kind);
        EXPECT_NE(window, nullptr);
        std::vector<std::string> polls;
        for (int i = 0; window != nullptr && i < 16; ++i)
        {
            std::vector<qxPlatformEvent> events;
            window->PollEvents(events);
            std::string poll;
            for (const qxPlatformEvent& event : events)
            {
                if (event.type == qxPlatformEventType::KeyDown || event.type == qxPlatformEventType::KeyUp)
                    poll += (event.pressed ? "+" : "-") + std::to_string(event.code) + "/" +
                            std::to_string(event.virtualKey) + " ";
                else if (event.type == qxPlatformEventType::Character)
                    poll += "'" + std::to_string(event.code) + " ";
            }
            polls.push_back(poll);
        }
        return polls;
    };
    const std::vector<std::string> sdl = typed(qxPlatformWindow::Kind::Sdl);
    const std::vector<std::string> headless = typed(qxPlatformWindow::Kind::Headless);
    unsetenv("MORVANE_TEST_KEYS");
    EXPECT_EQ(headless, sdl);
    const std::vector<std::string> expected = {
        "+30/65 '65 -30/65 ",  // A
        "+48/66 '98 -48/66 ",  // b
        "+2/49 '49 -2/49 ",    // 1
        "+57/32 '32 -57/32 ",  // space
        "+41/0 '96 -41/0 ",    // the console's key (no virtual key the game asks about)
        "+12/0 '45 -12/0 ",    // -
        "+28/13 -28/13 ",      // Enter types no text
        "+1/27 -1/27 ",        // Escape
        "+200/38 ",            // Up held ...
        "",                    // ... over a poll without a key ...
        "-200/38 ",            // ... and let go
        "+14/8 '8 -14/8 ",     // Backspace edits text
        "+0/0 '65533 -0/0 ",   // half a character: no key, and no character SDL's UTF-8 reading would keep
        "",                    // no such key: a line on standard error, and the poll passes
        "+44/90 '122 -44/90 ", // z
        "",
    };
    EXPECT_EQ(sdl, expected);
}

// An interrupt or TERM signal ends a headless game as it ends one in the SDL window: SDL's handler notes it and
// the game's window closes. A test's own headless window leaves the quit to the game's.
TEST(TestKeys, AQuitSignalClosesTheHeadlessWindowAGameRunsIn)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    qxPlatformWindowDesc desc;
    desc.title = "test";
    std::unique_ptr<qxPlatformWindow> game = qxPlatformWindow::Create(desc, qxPlatformWindow::Kind::Headless);
    qxHeadlessWindow other(desc);
    const auto closes = [](qxPlatformWindow& window) {
        std::vector<qxPlatformEvent> events;
        window.PollEvents(events);
        return std::count_if(events.begin(), events.end(),
                             [](const qxPlatformEvent& event) { return event.type == qxPlatformEventType::Close; });
    };
    EXPECT_EQ(closes(*game), 0);
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_EQ(closes(other), 0);
    EXPECT_EQ(closes(*game), 1);
    EXPECT_EQ(closes(*game), 0);
    ASSERT_EQ(std::raise(SIGINT), 0);
    EXPECT_EQ(closes(*game), 1);
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST_F(SdlWindowTest, BackspaceTypesOnEveryPressAndRepeat)
{
    PushKey(SDL_SCANCODE_BACKSPACE, true, false);
    PushKey(SDL_SCANCODE_BACKSPACE, true, true);
    PushKey(SDL_SCANCODE_BACKSPACE, false, false);
    int32_t backspaces = 0;
    for (const qxPlatformEvent& event : Poll())
        backspaces += event.type == qxPlatformEventType::Character && event.code == 8 ? 1 : 0;
    EXPECT_EQ(backspaces, 2);
}

TEST_F(SdlWindowTest, TextBecomesOneCharacterPerUnit)
{
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "\xC3\xA9\xF0\x9F\x98\x80");
    SDL_PushEvent(&text);
    std::vector<int32_t> units;
    for (const qxPlatformEvent& event : Poll())
    {
        if (event.type == qxPlatformEventType::Character)
            units.push_back(event.code);
    }
    EXPECT_EQ(units, (std::vector<int32_t>{0xE9, 0xD83D, 0xDE00}));
}

TEST_F(SdlWindowTest, MouseButtonsWheelAndMotionInTheEngineUnits)
{
    const uint8_t buttons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1, SDL_BUTTON_X2};
    for (const uint8_t button : buttons)
    {
        SDL_Event event{};
        event.type = SDL_MOUSEBUTTONDOWN;
        event.button.button = button;
        SDL_PushEvent(&event);
    }
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1; // one notch away from the user
    SDL_PushEvent(&wheel);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.xrel = -3;
    motion.motion.yrel = 7;
    SDL_PushEvent(&motion);

    const std::vector<qxPlatformEvent> events = Poll();
    ASSERT_EQ(events.size(), 7u);
    const int32_t expected[] = {0, 1, 2, 3, 4};
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(events[i].type, qxPlatformEventType::MouseButton);
        EXPECT_EQ(events[i].code, expected[i]);
        EXPECT_TRUE(events[i].pressed);
    }
    EXPECT_EQ(events[5].type, qxPlatformEventType::MouseWheel);
    EXPECT_EQ(events[5].y, -120);
    EXPECT_EQ(events[6].type, qxPlatformEventType::MouseMotion);
    EXPECT_EQ(events[6].x, -3);
    EXPECT_EQ(events[6].y, 7);
}

TEST_F(SdlWindowTest, CloseQuitAndWindowChanges)
{
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    SDL_Event window{};
    window.type = SDL_WINDOWEVENT;
    const std::tuple<uint8_t, int32_t, int32_t> changes[] = {
        {SDL_WINDOWEVENT_CLOSE, 0, 0},
        {SDL_WINDOWEVENT_SIZE_CHANGED, 0, 0}, // a minimised window's size: not passed on
        {SDL_WINDOWEVENT_SIZE_CHANGED, 640, 480},
        {SDL_WINDOWEVENT_MOVED, -20, 35},
        {SDL_WINDOWEVENT_MINIMIZED, 0, 0},
    };
    for (const auto& [what, a, b] : changes)
    {
        window.window.event = what;
        window.window.data1 = a;
        window.window.data2 = b;
        SDL_PushEvent(&window);
    }
    const std::vector<qxPlatformEvent> events = Poll();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].type, qxPlatformEventType::Close);
    EXPECT_EQ(events[1].type, qxPlatformEventType::Close);
    EXPECT_EQ(events[2].type, qxPlatformEventType::Resized);
    EXPECT_EQ(events[2].x, 640);
    EXPECT_EQ(events[2].y, 480);
    EXPECT_EQ(events[3].type, qxPlatformEventType::Moved);
    EXPECT_EQ(events[3].x, -20);
    EXPECT_EQ(events[3].y, 35);
    EXPECT_EQ(events[4].type, qxPlatformEventType::Minimized);
}

// A video mode's size: the window takes it and says so as of any resize; the display's modes have sizes.
TEST_F(SdlWindowTest, TheWindowTakesAVideoModeSize)
{
    std::vector<qxPlatformDisplayMode> modes;
    window->GetDisplayModes(modes);
    ASSERT_FALSE(modes.empty());
    EXPECT_EQ(modes[0].width, 1024); // the dummy driver's one mode
    EXPECT_EQ(modes[0].height, 768);

    EXPECT_FALSE(window->SetClientSize(0, 600));
    ASSERT_TRUE(window->SetClientSize(1024, 768));
    int32_t width = 0;
    int32_t height = 0;
    window->GetClientSize(width, height);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
    const std::vector<qxPlatformEvent> events = Poll();
    const auto resized = std::find_if(events.begin(), events.end(), [](const qxPlatformEvent& event) {
        return event.type == qxPlatformEventType::Resized;
    });
    ASSERT_NE(resized, events.end());
    EXPECT_EQ(resized->x, 1024);
    EXPECT_EQ(resized->y, 768);
}

// Nothing can be in front of a window of a driver without a window system: it is never in the background.
TEST_F(SdlWindowTest, WindowWithoutAWindowSystemHasTheFocus)
{
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "dummy");
    EXPECT_TRUE(window->HasInputFocus());
}

TEST_F(SdlWindowTest, VirtualJoystickIsAController)
{
    // A window of the dummy driver never has the focus, and SDL passes no controller input to unfocused
    // programs unless told to.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = 4;
    desc.nbuttons = 8;
    desc.vendor_id = 0x046D;
    desc.product_id = 0xC294;
    desc.name = "Test Wheel";
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device, 0) << SDL_GetError();
    {
        std::unique_ptr<qxPlatformControllers> controllers = window->OpenControllers();
        ASSERT_EQ(controllers->GetCount(), 1);
        qxPlatformControllerInfo info;
        ASSERT_TRUE(controllers->GetInfo(0, info));
        EXPECT_EQ(info.name, "Test Wheel");
        EXPECT_EQ(info.vendor, 0x046D);
        EXPECT_EQ(info.product, 0xC294);
        EXPECT_FALSE(controllers->GetInfo(1, info));

        SDL_Joystick* const joystick = SDL_JoystickOpen(device);
        ASSERT_NE(joystick, nullptr);
        ASSERT_EQ(SDL_JoystickSetVirtualAxis(joystick, 0, -32768), 0) << SDL_GetError();
        ASSERT_EQ(SDL_JoystickSetVirtualAxis(joystick, 3, 16384), 0) << SDL_GetError();
        ASSERT_EQ(SDL_JoystickSetVirtualButton(joystick, 5, SDL_PRESSED), 0) << SDL_GetError();
        std::vector<qxPlatformEvent> events = Poll();
        std::array<float, 5> axes{};
        ASSERT_TRUE(controllers->ReadAxes(0, axes));
        EXPECT_EQ(axes[0], -1.0f); // clamped
        EXPECT_NEAR(axes[3], 0.5f, 1e-4f);
        EXPECT_EQ(axes[4], 0.0f); // an axis it does not have
        const auto button = std::find_if(events.begin(), events.end(), [](const qxPlatformEvent& e) {
            return e.type == qxPlatformEventType::ControllerButton;
        });
        ASSERT_NE(button, events.end());
        EXPECT_EQ(button->code, 5);
        EXPECT_TRUE(button->pressed);
        EXPECT_EQ(controllers->FindInstance(button->x), 0);
        EXPECT_EQ(controllers->FindInstance(button->x + 1000), -1);
        EXPECT_EQ(controllers->OpenHaptic(0), nullptr); // a virtual joystick has no motor
        SDL_JoystickClose(joystick);
    }
    SDL_JoystickDetachVirtual(device);
}

TEST_F(SdlWindowTest, AWindowWithoutAWindowSystemGetsItsControllersInput)
{
    // No program-wide permission for background input: the window of the dummy driver, which counts as
    // focused, must still see a joystick's buttons and axes.
    window.reset();
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "0");
    qxPlatformWindowDesc desc;
    desc.title = "test";
    window = qxPlatformWindow::Create(desc, qxPlatformWindow::Kind::Sdl);
    ASSERT_NE(window, nullptr);
    Poll();
    SDL_VirtualJoystickDesc pad{};
    pad.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    pad.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    pad.naxes = 2;
    pad.nbuttons = 4;
    const int device = SDL_JoystickAttachVirtualEx(&pad);
    ASSERT_GE(device, 0) << SDL_GetError();
    {
        std::unique_ptr<qxPlatformControllers> controllers = window->OpenControllers();
        SDL_Joystick* const joystick = SDL_JoystickOpen(device);
        ASSERT_NE(joystick, nullptr);
        ASSERT_EQ(SDL_JoystickSetVirtualAxis(joystick, 1, -32768), 0) << SDL_GetError();
        ASSERT_EQ(SDL_JoystickSetVirtualButton(joystick, 2, SDL_PRESSED), 0) << SDL_GetError();
        const std::vector<qxPlatformEvent> events = Poll();
        EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const qxPlatformEvent& e) {
            return e.type == qxPlatformEventType::ControllerButton && e.code == 2 && e.pressed;
        }));
        std::array<float, 5> axes{};
        ASSERT_TRUE(controllers->ReadAxes(0, axes));
        EXPECT_EQ(axes[1], -1.0f);
        SDL_JoystickClose(joystick);
    }
    SDL_JoystickDetachVirtual(device);
}

} // namespace
