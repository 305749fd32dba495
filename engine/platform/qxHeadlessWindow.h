// qxHeadlessWindow: the platform window without a window system. Tests queue its events, place the system
// cursor, give it focus and attach controllers with force-feedback motors that record what they are asked to do.
// A game run headless types its test keys into it, and a quit the process was told of closes it.
#pragma once

#include "platform/qxPlatformWindow.h"
#include "platform/qxTestKeys.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

struct qxHeadlessController
{
    qxPlatformControllerInfo info;
    int32_t instanceId = 0;
    std::array<float, 5> axes{};
    bool readable = true;
    bool haptic = false;
};

// What the attached controllers are and what their motors were told, shared by the window and every set of
// controllers opened from it.
struct qxHeadlessDevices
{
    std::vector<qxHeadlessController> controllers;
    // One line per motor call: "new 0 Spring", "update 0", "run 0", "stop 0", "destroy 0".
    std::vector<std::string> hapticLog;
    // The last description given to each effect id.
    std::vector<qxHapticEffect> effects;
};

class qxHeadlessWindow : public qxPlatformWindow
{
  public:
    explicit qxHeadlessWindow(const qxPlatformWindowDesc& desc);

    void Show() override { m_shown = true; }
    void PollEvents(std::vector<qxPlatformEvent>& events) override;
    void GetClientSize(int32_t& width, int32_t& height) const override;
    bool SetClientSize(int32_t width, int32_t height) override;
    void GetDisplayModes(std::vector<qxPlatformDisplayMode>& modes) const override { modes = m_displayModes; }
    void GetPosition(int32_t& x, int32_t& y) const override;
    bool HasInputFocus() const override { return m_focus; }
    void GetGlobalCursor(int32_t& x, int32_t& y) const override;
    bool GetCursorInWindow(int32_t& x, int32_t& y) const override;
    void WarpCursor(int32_t x, int32_t y) override;
    void SetRelativeMouse(bool relative) override { m_relativeMouse = relative; }
    void ShowCursor(bool show) override { m_cursorShown = show; }
    std::string GetKeyName(int32_t scanCode) const override;
    std::unique_ptr<qxPlatformControllers> OpenControllers() override;
    void* GetNativeHandle() const override { return nullptr; }

    // Delivered by the next PollEvents. Resized, Moved and Restored events also change the size or place.
    void PushEvent(const qxPlatformEvent& event) { m_queue.push_back(event); }
    void SetGlobalCursor(int32_t x, int32_t y);
    void SetFocus(bool focus) { m_focus = focus; }
    // Another window lies over this one under the pointer (false), or none does (true, the default).
    void SetPointerOver(bool over) { m_pointerOver = over; }
    // Moves the window without a Moved event, as a window manager that places a window may.
    void PlaceQuietly(int32_t x, int32_t y)
    {
        m_desc.x = x;
        m_desc.y = y;
    }
    qxHeadlessDevices& GetDevices() { return *m_devices; }
    // Typed one step per poll, after the events queued before it.
    void SetTestKeys(std::unique_ptr<qxTestKeys> keys) { m_testKeys = std::move(keys); }
    // Whether an interrupt or TERM signal, which SDL's handlers turn into its quit event once anything has started
    // SDL's events (an SDL audio output does), closes this window as it closes the SDL window. Only for the
    // window a game runs in: a test's window must not take the quit of another window in the same process.
    void SetClosedByProcessQuit(bool closed) { m_closedByProcessQuit = closed; }

    bool IsShown() const { return m_shown; }
    bool IsRelativeMouse() const { return m_relativeMouse; }
    bool IsCursorShown() const { return m_cursorShown; }
    int32_t GetPollCount() const { return m_polls; }
    // The display's modes: none until a test gives some.
    void SetDisplayModes(std::vector<qxPlatformDisplayMode> modes) { m_displayModes = std::move(modes); }
    // Full screen: the display's size, which SetClientSize changes (the desktop's until then).
    void GetDisplaySize(int32_t& width, int32_t& height) const;

  private:
    qxPlatformWindowDesc m_desc;
    std::vector<qxPlatformEvent> m_queue;
    std::shared_ptr<qxHeadlessDevices> m_devices = std::make_shared<qxHeadlessDevices>();
    std::vector<qxPlatformDisplayMode> m_displayModes;
    std::unique_ptr<qxTestKeys> m_testKeys;
    int32_t m_displayWidth = 0;
    int32_t m_displayHeight = 0;
    int32_t m_cursorX = 0;
    int32_t m_cursorY = 0;
    int32_t m_polls = 0;
    bool m_focus = true;
    bool m_pointerOver = true;
    bool m_shown = false;
    bool m_relativeMouse = false;
    bool m_cursorShown = true;
    bool m_closedByProcessQuit = false;
};
