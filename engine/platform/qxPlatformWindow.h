// qxPlatformWindow: the game window, its event queue and its game controllers as the operating system gives
// them, in plain types. The engine's window turns these events into its window messages and its input device
// reads the rest; nothing above this layer sees the windowing library.
//
// Two implementations, chosen at run time: the SDL one (which itself runs without a display under the
// "offscreen" or "dummy" video drivers) and a headless one whose events, cursor and controllers a test sets.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum class qxPlatformEventType : int32_t
{
    Close,            // the user or the system asks the program to end (close button, SIGINT, SIGTERM)
    Resized,          // x, y = the new client size, never 0 x 0
    Minimized,        // the client area is gone until Restored
    Restored,         // x, y = the client size
    Moved,            // x, y = the client area's origin on the desktop
    Character,        // code = one UTF-16 unit of typed text (8 for every Backspace press and repeat)
    KeyDown,          // code = keyboard scan code in the engine's numbering (0 when the key has none), virtualKey
    KeyUp,            //   = the Windows virtual key or 0; repeat = the system's auto-repeat, not a press
    MouseMotion,      // x, y = raw motion in mouse units
    MouseButton,      // code = button in the engine's order (0 left, 1 right, 2 middle, 3, 4 ...); pressed
    MouseWheel,       // y = wheel motion in the engine's units: 120 per notch, away from the user negative
    ControllerButton, // x = controller instance id, code = button; pressed
};

struct qxPlatformEvent
{
    qxPlatformEventType type = qxPlatformEventType::Close;
    int32_t code = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t virtualKey = 0;
    bool pressed = false;
    bool repeat = false;
};

// A force-feedback effect in the haptic library's units: levels and coefficients -32767..32767, saturations
// 0..65535, times in milliseconds, direction in hundredths of a degree (polar, 0 = north).
struct qxHapticCondition
{
    int32_t center = 0;
    int32_t positiveCoefficient = 0;
    int32_t negativeCoefficient = 0;
    int32_t positiveSaturation = 0;
    int32_t negativeSaturation = 0;
    int32_t deadBand = 0;
};

enum class qxHapticKind : int32_t
{
    Constant,
    Sine,
    Spring,
    Damper,
    Friction,
};

struct qxHapticEffect
{
    qxHapticKind kind = qxHapticKind::Constant;
    int32_t direction = 0;
    int32_t durationMs = 0; // 0: until stopped
    int32_t level = 0;      // constant force level or periodic magnitude
    int32_t periodMs = 0;
    std::array<qxHapticCondition, 2> conditions{}; // condition kinds: X and Y axis
};

// The force-feedback motor of one controller. Effect ids are the device's; -1 is none.
class qxPlatformHaptic
{
  public:
    virtual ~qxPlatformHaptic() = default;
    virtual int32_t NewEffect(const qxHapticEffect& effect) = 0;
    virtual bool UpdateEffect(int32_t id, const qxHapticEffect& effect) = 0;
    // Repeats until stopped.
    virtual bool RunEffect(int32_t id) = 0;
    virtual bool StopEffect(int32_t id) = 0;
    virtual void DestroyEffect(int32_t id) = 0;
};

struct qxPlatformControllerInfo
{
    std::string name; // UTF-8
    uint16_t vendor = 0;
    uint16_t product = 0;
    std::array<uint8_t, 16> instanceGuid{};
};

// The game controllers attached when it was opened, by index in enumeration order (no hot-plugging).
class qxPlatformControllers
{
  public:
    virtual ~qxPlatformControllers() = default;
    virtual int32_t GetCount() const = 0;
    virtual bool GetInfo(int32_t index, qxPlatformControllerInfo& info) const = 0;
    // X, Y, Z, slider 0, slider 1, each -1..1 (axes a controller lacks read 0); false when unreadable.
    virtual bool ReadAxes(int32_t index, std::array<float, 5>& values) = 0;
    // The index of the controller that button events name by instance id, or -1.
    virtual int32_t FindInstance(int32_t instanceId) const = 0;
    // Null when the controller has no force feedback.
    virtual std::unique_ptr<qxPlatformHaptic> OpenHaptic(int32_t index) = 0;
};

struct qxPlatformDisplayMode
{
    int32_t width = 0;
    int32_t height = 0;
};

struct qxPlatformWindowDesc
{
    std::string title; // UTF-8
    int32_t x = 0;     // client area origin on the desktop
    int32_t y = 0;
    int32_t width = 800; // client size
    int32_t height = 600;
    bool fullScreen = false;
    // The video device draws into it with OpenGL (made with the window, as some systems require).
    bool openGL = false;
};

class qxPlatformWindow
{
  public:
    enum class Kind
    {
        Sdl,
        Headless,
    };

    // The SDL window, unless the environment says MORVANE_WINDOW=headless. Null (with the reason on
    // standard error) when the window system cannot make one.
    static std::unique_ptr<qxPlatformWindow> Create(const qxPlatformWindowDesc& desc);
    static std::unique_ptr<qxPlatformWindow> Create(const qxPlatformWindowDesc& desc, Kind kind);
    // The desktop's size, for centring the window; false when unknown.
    static bool GetDesktopSize(int32_t& width, int32_t& height);
    static bool GetDesktopSize(Kind kind, int32_t& width, int32_t& height);

    virtual ~qxPlatformWindow() = default;

    virtual void Show() = 0;
    // Appends every event waiting in the queue, in order. Main thread only.
    virtual void PollEvents(std::vector<qxPlatformEvent>& events) = 0;
    virtual void GetClientSize(int32_t& width, int32_t& height) const = 0;
    // Windowed: the client area takes the size (a Resized event follows once the window system has done
    // it). Full screen: the display changes to its mode closest to the size and the window fills it. False
    // when the window system refuses.
    virtual bool SetClientSize(int32_t width, int32_t height) = 0;
    // The sizes the window's display offers, in the window system's order; modes without a size are left out.
    virtual void GetDisplayModes(std::vector<qxPlatformDisplayMode>& modes) const = 0;
    virtual void GetPosition(int32_t& x, int32_t& y) const = 0;
    virtual bool HasInputFocus() const = 0;
    // The system cursor on the desktop.
    virtual void GetGlobalCursor(int32_t& x, int32_t& y) const = 0;
    // The system cursor relative to the client area, and whether the pointer is over this window: false when
    // another window (another game's among them) lies under it, whatever the two windows' places.
    virtual bool GetCursorInWindow(int32_t& x, int32_t& y) const = 0;
    // Moves the system cursor to a point of the client area.
    virtual void WarpCursor(int32_t x, int32_t y) = 0;
    virtual void SetRelativeMouse(bool relative) = 0;
    virtual void ShowCursor(bool show) = 0;
    // The keyboard's name for a scan code in the engine's numbering, UTF-8; empty when it has none.
    virtual std::string GetKeyName(int32_t scanCode) const = 0;
    // The controllers attached now; the caller owns them.
    virtual std::unique_ptr<qxPlatformControllers> OpenControllers() = 0;
    // The windowing library's own handle (an SDL_Window*), for the video device; null when headless.
    virtual void* GetNativeHandle() const = 0;
    // The window system's id of the window (an X11 window id), for another toolkit of the process that stacks its
    // own windows with it; 0 without one.
    virtual uint64_t GetSystemWindowId() const { return 0; }
};
