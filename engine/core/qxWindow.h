// qxWindow: the game's top-level window. Its message pump is the program's one event queue: window events
// become window messages (the Windows numbers, see qxWindowHandler.h) for the window's own handler list, and
// input events go to the input device that serves the window.
//
// The window lock serialises creation, showing, pumping and the editor's own message loop (BeginDispatch /
// EndDispatch); the lock is re-entrant, so a handler may pump again. A window hands messages to its handlers
// only while it dispatches (inside one of those), as only the window being pumped has a window procedure.
#pragma once

#include "base/qxRect.h"
#include "base/qxString.h"
#include "core/qxWindowHandler.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxPlatformWindow;
struct qxPlatformEvent;

// Receives the pump's keyboard, mouse and controller events, in order.
class qxWindowInputSink
{
  public:
    virtual ~qxWindowInputSink() = default;
    virtual void OnInputEvent(const qxPlatformEvent& event) = 0;
    // The window is going: let go of it and of everything opened through it.
    virtual void OnWindowDestroyed() = 0;
};

class qxWindow
{
  public:
    // The rectangle is the client area (left, top, right, bottom); the window system's frame goes around it.
    // openGL: the video device draws into the window with OpenGL.
    static qxWindow* Create(const qxString& title, const qxIntRect& rect, bool fullScreen, bool openGL = false);

    qxWindow(const qxString& title, const qxIntRect& rect, bool fullScreen, bool openGL = false);
    // Over a platform window made elsewhere (tests give a headless one); null behaves as a window that
    // could not be created.
    qxWindow(std::unique_ptr<qxPlatformWindow> platform, bool fullScreen);
    virtual ~qxWindow();

    qxWindow(const qxWindow&) = delete;
    qxWindow& operator=(const qxWindow&) = delete;

    virtual void Show();
    // Dispatches every waiting event.
    virtual void PumpMessages();

    // The video mode's size. Windowed, the client area takes it and the size handler hears of it as of any
    // resize; full screen, the display changes mode and the size fields follow at once. Nothing happens at
    // the size the window has. False when the window system refuses.
    bool SetClientSize(int32_t newWidth, int32_t newHeight);

    // The editor's message loop runs between the two, with this window as the current one.
    void BeginDispatch();
    void EndDispatch();

    // The window procedure: while the window dispatches, its handlers get the message, the first that lists
    // it wins. Messages nobody takes, and every message outside a dispatch, return 0 (there is no default
    // processing to fall back to).
    int32_t WindowProcedure(int32_t message, uint64_t wParam, int64_t lParam);
    // Handlers are kept in registration order; the caller keeps ownership and removes its handler before
    // the window goes.
    void AddHandler(qxWindowHandler* handler);
    void RemoveHandler(qxWindowHandler* handler);
    static int32_t GetWindowCount();

    // The input device that reads this window's keyboard, mouse and controllers (null: none).
    void SetInputSink(qxWindowInputSink* sink) { m_inputSink = sink; }
    bool HasFocus() const;
    // Null when the window could not be created.
    qxPlatformWindow* GetPlatformWindow() const { return m_platform.get(); }
    // The window system made it for OpenGL: the video device can draw into it.
    bool IsOpenGL() const { return m_openGL; }

    // Client size and the client area's place on the desktop; the size and move handlers keep them.
    int32_t width = 0;
    int32_t height = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    uint8_t fullScreen = 0;

  private:
    class DispatchScope;

    void Setup(bool fullScreenWindow);
    void Dispatch(const qxPlatformEvent& event);

    std::unique_ptr<qxPlatformWindow> m_platform;
    qxWindowInputSink* m_inputSink = nullptr;
    std::vector<qxWindowHandler*> m_handlers;
    // Nested dispatches under way (a handler may pump again, as the movie player does); guarded by the lock.
    int32_t m_dispatching = 0;
    bool m_openGL = false;
};
