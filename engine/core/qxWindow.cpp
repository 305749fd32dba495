// qxWindow: window creation, the pump and the window procedure.
#include "core/qxWindow.h"

#include "base/qxLock.h"
#include "base/qxLog.h"
#include "platform/qxPlatformWindow.h"

#include <algorithm>
#include <vector>

namespace
{

// Turns events polled from the platform window into numbered window messages for the registered
// handlers, and passes input events to the input sink. PumpMessages polls a batch, Dispatch
// translates each event, and WindowProcedure offers the message to the handlers in turn. Delivery
// needs a dispatch depth above zero, which DispatchScope or BeginDispatch raises while holding the
// lock. That one lock is shared by all windows and guards the window count, the handler lists and
// the depths.
constinit qxLock g_windowLock;
int32_t g_windowCount = 0;

// Masking keeps a negative low word from spilling into the high one: (-8, 5) packs to 0x0005FFF8.
// A reader must sign-extend each 16-bit half to get -8 back.
int64_t PackWords(int32_t low, int32_t high)
{
    return static_cast<int64_t>((static_cast<uint32_t>(high & 0xFFFF) << 16) | static_cast<uint32_t>(low & 0xFFFF));
}

} // namespace

// Holds the lock and marks the window as dispatching for a scope; a pump inside a handler (the movie player's)
// nests, and the outer pump still dispatches when it ends.
class qxWindow::DispatchScope
{
  public:
    explicit DispatchScope(qxWindow& window) : m_guard(g_windowLock), m_window(window) { ++m_window.m_dispatching; }
    ~DispatchScope() { --m_window.m_dispatching; }

    DispatchScope(const DispatchScope&) = delete;
    DispatchScope& operator=(const DispatchScope&) = delete;

  private:
    // Declared before m_window so that the lock is held before the depth rises; the destructor
    // body lowers the depth before this member releases it.
    qxLockGuard m_guard;
    qxWindow& m_window;
};

// The caller owns the result. It is not null even when the platform window failed, so
// GetPlatformWindow tells success.
qxWindow* qxWindow::Create(const qxString& title, const qxIntRect& rect, bool fullScreen, bool openGL)
{
    return new qxWindow(title, rect, fullScreen, openGL);
}

qxWindow::qxWindow(const qxString& title, const qxIntRect& rect, bool fullScreenWindow, bool openGL)
{
    qxPlatformWindowDesc desc;
    desc.title = ToUtf8(title);
    desc.x = rect.left;
    desc.y = rect.top;
    desc.width = rect.right - rect.left;
    desc.height = rect.bottom - rect.top;
    desc.fullScreen = fullScreenWindow;
    desc.openGL = openGL;
    {
        const DispatchScope scope(*this);
        m_platform = qxPlatformWindow::Create(desc);
    }
    m_openGL = openGL && m_platform != nullptr && m_platform->GetNativeHandle() != nullptr;
    Setup(fullScreenWindow);
}

qxWindow::qxWindow(std::unique_ptr<qxPlatformWindow> platform, bool fullScreenWindow) : m_platform(std::move(platform))
{
    Setup(fullScreenWindow);
}

void qxWindow::Setup(bool fullScreenWindow)
{
    {
        // A window without a platform window is counted too, which keeps the destructor's
        // decrement balanced.
        const qxLockGuard guard(g_windowLock);
        if (g_windowCount++ == 0)
            LogInfo("qxWindow: Windowing system inited");
    }
    fullScreen = fullScreenWindow ? 1 : 0;
    if (m_platform == nullptr)
    {
        LogPrint("qxWindow: Cannot create the window");
        return;
    }
    m_platform->GetClientSize(width, height);
    m_platform->GetPosition(x, y);
    right = x + width;
    bottom = y + height;
    if (fullScreen != 0)
        m_platform->ShowCursor(false);
}

qxWindow::~qxWindow()
{
    // The sink hears first, while the platform window still exists, so it can close what it opened
    // through it.
    if (m_inputSink != nullptr)
        m_inputSink->OnWindowDestroyed();
    const qxLockGuard guard(g_windowLock);
    --g_windowCount;
    // Unlike the handle of old, the platform window goes with its object.
    m_platform.reset();
}

void qxWindow::Show()
{
    const DispatchScope scope(*this);
    if (m_platform != nullptr)
        m_platform->Show();
}

bool qxWindow::SetClientSize(int32_t newWidth, int32_t newHeight)
{
    if (m_platform == nullptr || newWidth <= 0 || newHeight <= 0)
        return false;
    int32_t shownWidth = 0;
    int32_t shownHeight = 0;
    // Compares with the platform's size, not the fields, because a windowed resize reaches the
    // fields only later, through the size handler.
    m_platform->GetClientSize(shownWidth, shownHeight);
    if (shownWidth == newWidth && shownHeight == newHeight)
        return true;
    if (!m_platform->SetClientSize(newWidth, newHeight))
    {
        LogWarning("qxWindow: Cannot show %d x %d", newWidth, newHeight);
        return false;
    }
    LogInfo("qxWindow: %s %d x %d", fullScreen != 0 ? "Display mode" : "Window size", newWidth, newHeight);
    if (fullScreen != 0)
    {
        m_platform->GetClientSize(width, height);
        right = x + width;
        bottom = y + height;
    }
    return true;
}

void qxWindow::PumpMessages()
{
    const DispatchScope scope(*this);
    if (m_platform == nullptr)
        return;
    // Local to each call, so a nested pump fills its own batch and leaves the outer loop's
    // iteration valid.
    std::vector<qxPlatformEvent> events;
    m_platform->PollEvents(events);
    for (const qxPlatformEvent& event : events)
        Dispatch(event);
}

void qxWindow::Dispatch(const qxPlatformEvent& event)
{
    switch (event.type)
    {
    case qxPlatformEventType::Close:
        WindowProcedure(qxWM_CLOSE, 0, 0);
        return;
    case qxPlatformEventType::Resized:
    case qxPlatformEventType::Restored:
        // The event carries the new size in x and y: 800 x 600 packs to 0x02580320, width in the
        // low word.
        WindowProcedure(qxWM_SIZE, qxSIZE_RESTORED, PackWords(event.x, event.y));
        return;
    case qxPlatformEventType::Minimized:
        WindowProcedure(qxWM_SIZE, qxSIZE_MINIMIZED, 0);
        return;
    case qxPlatformEventType::Moved:
        WindowProcedure(qxWM_MOVE, 0, PackWords(event.x, event.y));
        return;
    case qxPlatformEventType::Character:
        WindowProcedure(qxWM_CHAR, static_cast<uint64_t>(event.code), 1);
        return;
    case qxPlatformEventType::KeyDown:
        if (m_inputSink != nullptr)
            m_inputSink->OnInputEvent(event);
        // The sink gets every key press; handlers get only those with a virtual key. Bit 30 marks
        // an auto-repeat, as in the Windows message.
        if (event.virtualKey != 0)
            WindowProcedure(qxWM_KEYDOWN, static_cast<uint64_t>(event.virtualKey), event.repeat ? 1 << 30 : 0);
        return;
    default:
        if (m_inputSink != nullptr)
            m_inputSink->OnInputEvent(event);
        return;
    }
}

// The lock stays held until EndDispatch, so the two calls must pair up on one thread.
void qxWindow::BeginDispatch()
{
    g_windowLock.Enter();
    ++m_dispatching;
}

void qxWindow::EndDispatch()
{
    --m_dispatching;
    g_windowLock.Leave();
}

int32_t qxWindow::WindowProcedure(int32_t message, uint64_t wParam, int64_t lParam)
{
    const qxLockGuard guard(g_windowLock);
    if (m_dispatching == 0)
        return 0;
    // A copy: a handler may add or remove handlers (the movie player removes its own when playback ends).
    const std::vector<qxWindowHandler*> handlers = m_handlers;
    for (qxWindowHandler* handler : handlers)
    {
        if (std::find(handler->ids.begin(), handler->ids.end(), message) != handler->ids.end())
            return handler->Handle(this, message, wParam, lParam);
    }
    return 0;
}

void qxWindow::AddHandler(qxWindowHandler* handler)
{
    const qxLockGuard guard(g_windowLock);
    // Duplicates are not filtered: a handler added twice must be removed twice, since
    // RemoveHandler erases one entry.
    m_handlers.push_back(handler);
}

void qxWindow::RemoveHandler(qxWindowHandler* handler)
{
    const qxLockGuard guard(g_windowLock);
    const auto found = std::find(m_handlers.begin(), m_handlers.end(), handler);
    if (found != m_handlers.end())
        m_handlers.erase(found);
}

int32_t qxWindow::GetWindowCount()
{
    const qxLockGuard guard(g_windowLock);
    return g_windowCount;
}

bool qxWindow::HasFocus() const
{
    return m_platform != nullptr && m_platform->HasInputFocus();
}
