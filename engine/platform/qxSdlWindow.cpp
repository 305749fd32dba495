// qxSdlWindow: the platform window, its event queue, its controllers and their force feedback over SDL2.
//
// The test keys (see qxTestKeys.h) go through SDL's own queue, so that they reach the game as a keyboard's would.
#include "platform/qxSdlWindow.h"

#include "platform/qxSdlKeys.h"
#include "platform/qxTestKeys.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace
{

constexpr Uint32 kWindowSubsystems = SDL_INIT_VIDEO | SDL_INIT_JOYSTICK;

// SDL's video drivers that have no window system behind them.
bool IsWindowlessDriver(const char* driver)
{
    return driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

int16_t ClampShort(int32_t value)
{
    return static_cast<int16_t>(std::clamp(value, -32767, 32767));
}

uint16_t ClampUnsigned(int32_t value)
{
    return static_cast<uint16_t>(std::clamp(value, 0, 65535));
}

SDL_HapticEffect ToSdlEffect(const qxHapticEffect& effect)
{
    SDL_HapticEffect out{};
    const Uint32 length = effect.durationMs > 0 ? static_cast<Uint32>(effect.durationMs) : SDL_HAPTIC_INFINITY;
    SDL_HapticDirection direction{};
    direction.type = SDL_HAPTIC_POLAR;
    direction.dir[0] = effect.direction;
    switch (effect.kind)
    {
    case qxHapticKind::Constant:
        out.type = SDL_HAPTIC_CONSTANT;
        out.constant.direction = direction;
        out.constant.length = length;
        out.constant.level = ClampShort(effect.level);
        break;
    case qxHapticKind::Sine:
        out.type = SDL_HAPTIC_SINE;
        out.periodic.direction = direction;
        out.periodic.length = length;
        out.periodic.period = ClampUnsigned(effect.periodMs);
        out.periodic.magnitude = ClampShort(effect.level);
        break;
    case qxHapticKind::Spring:
    case qxHapticKind::Damper:
    case qxHapticKind::Friction:
        out.type = effect.kind == qxHapticKind::Spring   ? SDL_HAPTIC_SPRING
                   : effect.kind == qxHapticKind::Damper ? SDL_HAPTIC_DAMPER
                                                         : SDL_HAPTIC_FRICTION;
        out.condition.direction = direction;
        out.condition.length = length;
        for (size_t axis = 0; axis < effect.conditions.size(); ++axis)
        {
            const qxHapticCondition& c = effect.conditions[axis];
            out.condition.center[axis] = ClampShort(c.center);
            out.condition.right_coeff[axis] = ClampShort(c.positiveCoefficient);
            out.condition.left_coeff[axis] = ClampShort(c.negativeCoefficient);
            out.condition.right_sat[axis] = ClampUnsigned(c.positiveSaturation);
            out.condition.left_sat[axis] = ClampUnsigned(c.negativeSaturation);
            out.condition.deadband[axis] = ClampUnsigned(c.deadBand);
        }
        break;
    }
    return out;
}

class qxSdlHaptic : public qxPlatformHaptic
{
  public:
    explicit qxSdlHaptic(SDL_Haptic* haptic) : m_haptic(haptic) {}
    ~qxSdlHaptic() override { SDL_HapticClose(m_haptic); }

    int32_t NewEffect(const qxHapticEffect& effect) override
    {
        SDL_HapticEffect sdl = ToSdlEffect(effect);
        return SDL_HapticNewEffect(m_haptic, &sdl);
    }
    bool UpdateEffect(int32_t id, const qxHapticEffect& effect) override
    {
        SDL_HapticEffect sdl = ToSdlEffect(effect);
        return SDL_HapticUpdateEffect(m_haptic, id, &sdl) == 0;
    }
    bool RunEffect(int32_t id) override { return SDL_HapticRunEffect(m_haptic, id, SDL_HAPTIC_INFINITY) == 0; }
    bool StopEffect(int32_t id) override { return SDL_HapticStopEffect(m_haptic, id) == 0; }
    void DestroyEffect(int32_t id) override
    {
        if (id >= 0)
            SDL_HapticDestroyEffect(m_haptic, id);
    }

  private:
    SDL_Haptic* const m_haptic;
};

class qxSdlControllers : public qxPlatformControllers
{
  public:
    qxSdlControllers()
    {
        m_haptics = SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;
        const int count = SDL_NumJoysticks();
        for (int i = 0; i < count; ++i)
        {
            if (SDL_Joystick* const joystick = SDL_JoystickOpen(i))
                m_joysticks.push_back(joystick);
        }
    }
    ~qxSdlControllers() override
    {
        for (SDL_Joystick* joystick : m_joysticks)
            SDL_JoystickClose(joystick);
        if (m_haptics)
            SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    }

    int32_t GetCount() const override { return static_cast<int32_t>(m_joysticks.size()); }

    bool GetInfo(int32_t index, qxPlatformControllerInfo& info) const override
    {
        SDL_Joystick* const joystick = Get(index);
        if (joystick == nullptr)
            return false;
        const char* const name = SDL_JoystickName(joystick);
        info.name = name != nullptr ? name : "";
        info.vendor = SDL_JoystickGetVendor(joystick);
        info.product = SDL_JoystickGetProduct(joystick);
        // The model's id, told apart from a second controller of the same model by its place in the list.
        const SDL_JoystickGUID guid = SDL_JoystickGetGUID(joystick);
        std::copy(std::begin(guid.data), std::end(guid.data), info.instanceGuid.begin());
        info.instanceGuid[15] ^= static_cast<uint8_t>(index);
        return true;
    }

    bool ReadAxes(int32_t index, std::array<float, 5>& values) override
    {
        SDL_Joystick* const joystick = Get(index);
        if (joystick == nullptr || !SDL_JoystickGetAttached(joystick))
            return false;
        const int axes = SDL_JoystickNumAxes(joystick);
        for (int axis = 0; axis < static_cast<int>(values.size()); ++axis)
        {
            const float raw = axis < axes ? SDL_JoystickGetAxis(joystick, axis) / 32767.0f : 0.0f;
            values[static_cast<size_t>(axis)] = std::clamp(raw, -1.0f, 1.0f);
        }
        return true;
    }

    int32_t FindInstance(int32_t instanceId) const override
    {
        for (size_t i = 0; i < m_joysticks.size(); ++i)
        {
            if (SDL_JoystickInstanceID(m_joysticks[i]) == instanceId)
                return static_cast<int32_t>(i);
        }
        return -1;
    }

    std::unique_ptr<qxPlatformHaptic> OpenHaptic(int32_t index) override
    {
        SDL_Joystick* const joystick = Get(index);
        if (!m_haptics || joystick == nullptr || SDL_JoystickIsHaptic(joystick) != SDL_TRUE)
            return nullptr;
        SDL_Haptic* const haptic = SDL_HapticOpenFromJoystick(joystick);
        if (haptic == nullptr)
            return nullptr;
        return std::make_unique<qxSdlHaptic>(haptic);
    }

  private:
    SDL_Joystick* Get(int32_t index) const
    {
        return index >= 0 && index < GetCount() ? m_joysticks[static_cast<size_t>(index)] : nullptr;
    }

    std::vector<SDL_Joystick*> m_joysticks;
    bool m_haptics = false;
};

int32_t MouseButtonFromSdl(uint8_t button)
{
    // The engine's order puts right before middle.
    switch (button)
    {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_RIGHT:
        return 1;
    case SDL_BUTTON_MIDDLE:
        return 2;
    default:
        return button - 1; // X1 = 3, X2 = 4, and on
    }
}

class qxSdlWindow : public qxPlatformWindow
{
  public:
    explicit qxSdlWindow(SDL_Window* window)
        : m_window(window), m_alwaysFocused(HasNoWindowSystem()), m_testKeys(qxTestKeys::FromEnvironment())
    {
        // SDL drops controller input (axis motion too) while no window has the keyboard focus, which these
        // drivers never give: the window that counts as focused must also get its controllers, or a headless
        // game could not be driven by a joystick at all.
        if (m_alwaysFocused)
            SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
        SDL_StartTextInput();
    }
    ~qxSdlWindow() override
    {
        SDL_StopTextInput();
        SDL_DestroyWindow(m_window);
        SDL_QuitSubSystem(kWindowSubsystems);
    }

    void Show() override { SDL_ShowWindow(m_window); }

    void PollEvents(std::vector<qxPlatformEvent>& events) override
    {
        TypeTestKey();
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0)
            Translate(event, events);
    }

    void GetClientSize(int32_t& width, int32_t& height) const override { SDL_GetWindowSize(m_window, &width, &height); }

    bool SetClientSize(int32_t width, int32_t height) override
    {
        if (width <= 0 || height <= 0)
            return false;
        if ((SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN) == 0)
        {
            SDL_SetWindowSize(m_window, width, height);
            return true;
        }
        // A full-screen window shows its own display mode: the display switches to it while the window is
        // shown, and the window takes the mode's size.
        const int display = std::max(0, SDL_GetWindowDisplayIndex(m_window));
        SDL_DisplayMode wanted{};
        wanted.w = width;
        wanted.h = height;
        SDL_DisplayMode closest{};
        if (SDL_GetClosestDisplayMode(display, &wanted, &closest) == nullptr)
        {
            std::fprintf(stderr, "qxWindow: the display has no mode near %d x %d: %s\n", width, height, SDL_GetError());
            return false;
        }
        if (SDL_SetWindowDisplayMode(m_window, &closest) != 0)
        {
            std::fprintf(stderr, "qxWindow: the display mode %d x %d was refused: %s\n", closest.w, closest.h,
                         SDL_GetError());
            return false;
        }
        return true;
    }
    void GetDisplayModes(std::vector<qxPlatformDisplayMode>& modes) const override
    {
        GetSdlDisplayModes(m_window, modes);
        std::erase_if(modes, [](const qxPlatformDisplayMode& mode) { return mode.width <= 0 || mode.height <= 0; });
    }

    void GetPosition(int32_t& x, int32_t& y) const override { SDL_GetWindowPosition(m_window, &x, &y); }
    bool HasInputFocus() const override
    {
        return m_alwaysFocused || (SDL_GetWindowFlags(m_window) & SDL_WINDOW_INPUT_FOCUS) != 0;
    }
    void GetGlobalCursor(int32_t& x, int32_t& y) const override { SDL_GetGlobalMouseState(&x, &y); }
    bool GetCursorInWindow(int32_t& x, int32_t& y) const override
    {
        // The window system says which window the pointer is over, and where in it: the place a game noted for
        // its window can be out of date (the window manager placed or moved it), and two games' windows may
        // overlap. Without a window system nobody else can be under the pointer, and SDL knows the pointer only
        // in the window's own pixels (its global state is that same place, not one on a desktop): taking the
        // window's place off it would put the pointer elsewhere than the game moved it.
        if (m_alwaysFocused)
        {
            SDL_GetMouseState(&x, &y);
            return true;
        }
        SDL_GetMouseState(&x, &y);
        return SDL_GetMouseFocus() == m_window;
    }
    void WarpCursor(int32_t x, int32_t y) override { SDL_WarpMouseInWindow(m_window, x, y); }
    void SetRelativeMouse(bool relative) override { SDL_SetRelativeMouseMode(relative ? SDL_TRUE : SDL_FALSE); }
    void ShowCursor(bool show) override { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

    std::string GetKeyName(int32_t scanCode) const override
    {
        const auto sdl = static_cast<SDL_Scancode>(SdlFromScanCode(scanCode));
        if (sdl == SDL_SCANCODE_UNKNOWN)
            return {};
        const char* const name = SDL_GetKeyName(SDL_GetKeyFromScancode(sdl));
        return name != nullptr ? name : "";
    }

    std::unique_ptr<qxPlatformControllers> OpenControllers() override { return std::make_unique<qxSdlControllers>(); }
    void* GetNativeHandle() const override { return m_window; }
    uint64_t GetSystemWindowId() const override { return GetSdlSystemWindowId(m_window); }

  private:
    // SDL's drivers without a window system (offscreen, dummy) never give a window the input focus, yet nothing
    // can be in front of their windows: such a window counts as focused, or the game would idle every frame as
    // a game in the background does.
    static bool HasNoWindowSystem() { return IsWindowlessDriver(SDL_GetCurrentVideoDriver()); }

    void TypeTestKey()
    {
        if (m_testKeys == nullptr)
            return;
        const qxTestKeyStep step = m_testKeys->Next();
        if (step.kind == qxTestKeyStep::Kind::Click)
        {
            ClickTestMouse(step.x, step.y);
            return;
        }
        if (step.kind != qxTestKeyStep::Kind::Key)
            return;
        SDL_Event key{};
        key.type = SDL_KEYDOWN;
        key.key.windowID = SDL_GetWindowID(m_window);
        key.key.state = SDL_PRESSED;
        key.key.keysym.scancode = static_cast<SDL_Scancode>(step.sdlScancode);
        key.key.keysym.sym = SDL_GetKeyFromScancode(key.key.keysym.scancode);
        if (step.press)
            SDL_PushEvent(&key);
        if (!step.release)
            return;
        if (step.character != 0)
        {
            SDL_Event text{};
            text.type = SDL_TEXTINPUT;
            text.text.windowID = key.key.windowID;
            text.text.text[0] = step.character;
            SDL_PushEvent(&text);
        }
        key.type = SDL_KEYUP;
        key.key.state = SDL_RELEASED;
        SDL_PushEvent(&key);
    }

    // The pointer moves to the place through SDL itself (so that SDL's own idea of where the pointer is, which
    // the game reads, follows), and the left button's press and release go into the queue.
    void ClickTestMouse(int32_t x, int32_t y)
    {
        SDL_WarpMouseInWindow(m_window, x, y);
        SDL_Event button{};
        button.type = SDL_MOUSEBUTTONDOWN;
        button.button.windowID = SDL_GetWindowID(m_window);
        button.button.button = SDL_BUTTON_LEFT;
        button.button.state = SDL_PRESSED;
        button.button.clicks = 1;
        button.button.x = x;
        button.button.y = y;
        SDL_PushEvent(&button);
        button.type = SDL_MOUSEBUTTONUP;
        button.button.state = SDL_RELEASED;
        SDL_PushEvent(&button);
    }

    void Translate(const SDL_Event& in, std::vector<qxPlatformEvent>& out)
    {
        qxPlatformEvent event;
        switch (in.type)
        {
        case SDL_QUIT:
            event.type = qxPlatformEventType::Close;
            break;
        case SDL_WINDOWEVENT:
            if (!TranslateWindowEvent(in.window, event))
                return;
            break;
        case SDL_TEXTINPUT: {
            std::vector<char16_t> units;
            AppendUtf16Units(in.text.text, units);
            for (const char16_t unit : units)
            {
                event.type = qxPlatformEventType::Character;
                event.code = unit;
                out.push_back(event);
            }
            return;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            event.type = in.type == SDL_KEYDOWN ? qxPlatformEventType::KeyDown : qxPlatformEventType::KeyUp;
            event.code = ScanCodeFromSdl(in.key.keysym.scancode);
            event.virtualKey = VirtualKeyFromScanCode(event.code);
            event.pressed = in.type == SDL_KEYDOWN;
            event.repeat = in.key.repeat != 0;
            out.push_back(event);
            // Backspace edits text on every press and every repeat, as typed characters do.
            if (in.type == SDL_KEYDOWN && in.key.keysym.scancode == SDL_SCANCODE_BACKSPACE)
            {
                qxPlatformEvent backspace;
                backspace.type = qxPlatformEventType::Character;
                backspace.code = 8;
                out.push_back(backspace);
            }
            return;
        case SDL_MOUSEMOTION:
            event.type = qxPlatformEventType::MouseMotion;
            event.x = in.motion.xrel;
            event.y = in.motion.yrel;
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            event.type = qxPlatformEventType::MouseButton;
            event.code = MouseButtonFromSdl(in.button.button);
            event.pressed = in.type == SDL_MOUSEBUTTONDOWN;
            break;
        case SDL_MOUSEWHEEL: {
            const int32_t notches = in.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -in.wheel.y : in.wheel.y;
            if (notches == 0)
                return;
            event.type = qxPlatformEventType::MouseWheel;
            event.y = -120 * notches;
            break;
        }
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
            event.type = qxPlatformEventType::ControllerButton;
            event.x = in.jbutton.which;
            event.code = in.jbutton.button;
            event.pressed = in.type == SDL_JOYBUTTONDOWN;
            break;
        default:
            return;
        }
        out.push_back(event);
    }

    bool TranslateWindowEvent(const SDL_WindowEvent& in, qxPlatformEvent& event) const
    {
        switch (in.event)
        {
        case SDL_WINDOWEVENT_CLOSE:
            event.type = qxPlatformEventType::Close;
            return true;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            if (in.data1 <= 0 || in.data2 <= 0)
                return false;
            event.type = qxPlatformEventType::Resized;
            event.x = in.data1;
            event.y = in.data2;
            return true;
        case SDL_WINDOWEVENT_MINIMIZED:
            event.type = qxPlatformEventType::Minimized;
            return true;
        case SDL_WINDOWEVENT_RESTORED:
            event.type = qxPlatformEventType::Restored;
            GetClientSize(event.x, event.y);
            return event.x > 0 && event.y > 0;
        case SDL_WINDOWEVENT_MOVED:
            event.type = qxPlatformEventType::Moved;
            event.x = in.data1;
            event.y = in.data2;
            return true;
        default:
            return false;
        }
    }

    SDL_Window* const m_window;
    const bool m_alwaysFocused;
    const std::unique_ptr<qxTestKeys> m_testKeys;
};

} // namespace

std::unique_ptr<qxPlatformWindow> CreateSdlWindow(const qxPlatformWindowDesc& desc)
{
    // A full-screen game keeps its mode when another window takes the focus; it runs on in the background.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (SDL_InitSubSystem(kWindowSubsystems) != 0)
    {
        std::fprintf(stderr, "qxWindow: SDL cannot start: %s\n", SDL_GetError());
        return nullptr;
    }
    // Without a display SDL falls back to a driver that shows nothing: a game nobody sees and nobody can end.
    // Such a driver is used only when it was asked for; otherwise there is no window (the caller says why).
    if (const char* const driver = SDL_GetCurrentVideoDriver(); IsWindowlessDriver(driver))
    {
        const char* const asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
        if (asked == nullptr || std::strstr(asked, driver) == nullptr)
        {
            SDL_QuitSubSystem(kWindowSubsystems);
            return nullptr;
        }
    }
    // Buttons arrive as events and axes are read each step: both need the queue to update the joysticks.
    SDL_JoystickEventState(SDL_ENABLE);
    const Uint32 placement = desc.fullScreen ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_RESIZABLE;
    const Uint32 openGL = desc.openGL ? SDL_WINDOW_OPENGL : 0;
    int32_t width = desc.width;
    int32_t height = desc.height;
    if (desc.fullScreen)
    {
        // A full-screen window shows the display mode nearest its size, and SDL reports that mode's size as the
        // window's from then on. Without a window manager nobody resizes the window to it: made at its request's
        // size, it would stay there while the game lays its screens out for the mode. Made at the mode's size,
        // the window is what SDL reports, with or without a window manager.
        const SDL_Point origin{desc.x, desc.y};
        const int display = std::max(0, SDL_GetPointDisplayIndex(&origin));
        SDL_DisplayMode wanted{};
        wanted.w = width;
        wanted.h = height;
        SDL_DisplayMode closest{};
        if (SDL_GetClosestDisplayMode(display, &wanted, &closest) != nullptr && closest.w > 0 && closest.h > 0)
        {
            width = closest.w;
            height = closest.h;
        }
    }
    SDL_Window* const window =
        SDL_CreateWindow(desc.title.c_str(), desc.x, desc.y, width, height, placement | openGL | SDL_WINDOW_HIDDEN);
    if (window == nullptr)
    {
        std::fprintf(stderr, "qxWindow: SDL cannot create the window: %s\n", SDL_GetError());
        SDL_QuitSubSystem(kWindowSubsystems);
        return nullptr;
    }
    return std::make_unique<qxSdlWindow>(window);
}

void GetSdlDisplayModes(SDL_Window* window, std::vector<qxPlatformDisplayMode>& modes)
{
    modes.clear();
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window));
    const int count = SDL_GetNumDisplayModes(display);
    for (int i = 0; i < count; ++i)
    {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(display, i, &mode) == 0)
            modes.push_back({mode.w, mode.h});
    }
}

bool GetSdlDesktopSize(int32_t& width, int32_t& height)
{
    // The size is asked for the window that comes next: SDL's video is left running for it rather than started
    // twice (each start opens the display again), and ends with the process.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    SDL_DisplayMode mode{};
    const bool known = SDL_GetDesktopDisplayMode(0, &mode) == 0;
    if (known)
    {
        width = mode.w;
        height = mode.h;
    }
    return known;
}

void AppendUtf16Units(const char* utf8, std::vector<char16_t>& units)
{
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (*p != 0)
    {
        uint32_t point = 0xFFFD;
        int extra = 0;
        if (*p < 0x80)
            point = *p, extra = 0;
        else if ((*p & 0xE0) == 0xC0)
            point = *p & 0x1Fu, extra = 1;
        else if ((*p & 0xF0) == 0xE0)
            point = *p & 0x0Fu, extra = 2;
        else if ((*p & 0xF8) == 0xF0)
            point = *p & 0x07u, extra = 3;
        else
            extra = -1;
        ++p;
        for (int i = 0; i < extra; ++i, ++p)
        {
            if ((*p & 0xC0) != 0x80)
            {
                extra = -1;
                break;
            }
            point = (point << 6) | (*p & 0x3Fu);
        }
        if (extra < 0 || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            point = 0xFFFD;
        if (point >= 0x10000)
        {
            point -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (point >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (point & 0x3FF)));
        }
        else
        {
            units.push_back(static_cast<char16_t>(point));
        }
    }
}
