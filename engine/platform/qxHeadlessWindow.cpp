// qxHeadlessWindow: queued events and recorded motor calls.
#include "platform/qxHeadlessWindow.h"

#include <SDL.h>

namespace
{

// Plays the part of a window system from stored fields and queues. Events wait in a queue until
// PollEvents, which applies size and position changes to the stored description as it hands them
// on, so a queued change shows in the getters only after the poll that reports it. Each poll works
// in a fixed order: queued events, then one test-key step, then a process quit. The controller and
// haptic objects hold no state of their own: they read and write one shared qxHeadlessDevices,
// which their shared pointers keep alive even after the window is gone.
const char* KindName(qxHapticKind kind)
{
    switch (kind)
    {
    case qxHapticKind::Constant:
        return "Constant";
    case qxHapticKind::Sine:
        return "Sine";
    case qxHapticKind::Spring:
        return "Spring";
    case qxHapticKind::Damper:
        return "Damper";
    case qxHapticKind::Friction:
        return "Friction";
    }
    // Reached only by a value outside the named kinds; the log then still gets a readable line.
    return "?";
}

class qxHeadlessHaptic : public qxPlatformHaptic
{
  public:
    explicit qxHeadlessHaptic(std::shared_ptr<qxHeadlessDevices> devices) : m_devices(std::move(devices)) {}

    // The id is the index the effect is about to take, read before the push: with two effects
    // stored, a new spring gets id 2 and logs "new 2 Spring". Ids run on across every haptic
    // opened on the same devices, and nothing here erases an effect, so an id keeps naming the
    // same one.
    int32_t NewEffect(const qxHapticEffect& effect) override
    {
        const auto id = static_cast<int32_t>(m_devices->effects.size());
        m_devices->effects.push_back(effect);
        m_devices->hapticLog.push_back("new " + std::to_string(id) + " " + KindName(effect.kind));
        return id;
    }
    // An unknown id fails before anything is stored or logged.
    bool UpdateEffect(int32_t id, const qxHapticEffect& effect) override
    {
        if (!Valid(id))
            return false;
        m_devices->effects[static_cast<size_t>(id)] = effect;
        return Log("update", id);
    }
    bool RunEffect(int32_t id) override { return Valid(id) && Log("run", id); }
    bool StopEffect(int32_t id) override { return Valid(id) && Log("stop", id); }
    void DestroyEffect(int32_t id) override { Log("destroy", id); }

  private:
    bool Valid(int32_t id) const { return id >= 0 && static_cast<size_t>(id) < m_devices->effects.size(); }
    // Returns true so that it can end a chain after Valid: an unknown id stops the chain, leaves
    // no line and gives false.
    bool Log(const char* what, int32_t id)
    {
        m_devices->hapticLog.push_back(std::string(what) + " " + std::to_string(id));
        return true;
    }

    std::shared_ptr<qxHeadlessDevices> m_devices;
};

class qxHeadlessControllers : public qxPlatformControllers
{
  public:
    explicit qxHeadlessControllers(std::shared_ptr<qxHeadlessDevices> devices) : m_devices(std::move(devices)) {}

    int32_t GetCount() const override { return static_cast<int32_t>(m_devices->controllers.size()); }
    bool GetInfo(int32_t index, qxPlatformControllerInfo& info) const override
    {
        if (!Valid(index))
            return false;
        info = m_devices->controllers[static_cast<size_t>(index)].info;
        return true;
    }
    // On failure the values are left as they were, whether the index is out of range or the
    // controller is marked unreadable.
    bool ReadAxes(int32_t index, std::array<float, 5>& values) override
    {
        if (!Valid(index) || !m_devices->controllers[static_cast<size_t>(index)].readable)
            return false;
        values = m_devices->controllers[static_cast<size_t>(index)].axes;
        return true;
    }
    // The result is a position in the list, so it holds only until the list changes. If two
    // entries share an instance id, the first is found.
    int32_t FindInstance(int32_t instanceId) const override
    {
        for (size_t i = 0; i < m_devices->controllers.size(); ++i)
        {
            if (m_devices->controllers[i].instanceId == instanceId)
                return static_cast<int32_t>(i);
        }
        return -1;
    }
    std::unique_ptr<qxPlatformHaptic> OpenHaptic(int32_t index) override
    {
        if (!Valid(index) || !m_devices->controllers[static_cast<size_t>(index)].haptic)
            return nullptr;
        // The haptic is not told which controller it belongs to; all of them write into the same
        // log and effect list.
        return std::make_unique<qxHeadlessHaptic>(m_devices);
    }

  private:
    bool Valid(int32_t index) const { return index >= 0 && index < GetCount(); }

    std::shared_ptr<qxHeadlessDevices> m_devices;
};

} // namespace

// The display starts at the size asked for the window; after that only a full-screen SetClientSize
// changes it.
qxHeadlessWindow::qxHeadlessWindow(const qxPlatformWindowDesc& desc)
    : m_desc(desc), m_displayWidth(desc.width), m_displayHeight(desc.height)
{
}

bool qxHeadlessWindow::SetClientSize(int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return false;
    if (m_desc.fullScreen)
    {
        // Every size is a mode of this display; the window covers it at once, as a full-screen window does.
        m_displayWidth = m_desc.width = width;
        m_displayHeight = m_desc.height = height;
        return true;
    }
    // Like a window system, the new size is reported by an event, which also takes it.
    qxPlatformEvent resized;
    // GetClientSize keeps giving the old size until the next PollEvents delivers this event.
    resized.type = qxPlatformEventType::Resized;
    resized.x = width;
    resized.y = height;
    PushEvent(resized);
    return true;
}

void qxHeadlessWindow::GetDisplaySize(int32_t& width, int32_t& height) const
{
    width = m_displayWidth;
    height = m_displayHeight;
}

void qxHeadlessWindow::PollEvents(std::vector<qxPlatformEvent>& events)
{
    ++m_polls;
    for (const qxPlatformEvent& event : m_queue)
    {
        // Applied in queue order, so of two resizes in one poll the later one decides the final
        // size, while the caller still sees both.
        if (event.type == qxPlatformEventType::Resized || event.type == qxPlatformEventType::Restored)
        {
            m_desc.width = event.x;
            m_desc.height = event.y;
        }
        else if (event.type == qxPlatformEventType::Moved)
        {
            m_desc.x = event.x;
            m_desc.y = event.y;
        }
        events.push_back(event);
    }
    m_queue.clear();
    if (m_testKeys != nullptr)
    {
        const qxTestKeyStep step = m_testKeys->Next();
        int32_t x = 0;
        int32_t y = 0;
        // The result is ignored on purpose: x and y are filled even when the pointer is outside
        // the window or covered.
        GetCursorInWindow(x, y);
        AppendTestKeyEvents(step, x, y, events);
        // The warp comes after the step's events are made, so x and y passed above are the
        // cursor's place before the click.
        if (step.kind == qxTestKeyStep::Kind::Click)
            WarpCursor(step.x, step.y);
    }
    if (m_closedByProcessQuit && SDL_WasInit(SDL_INIT_EVENTS) != 0)
    {
        // SDL's signal handlers only note the signal; pumping sends the quit event.
        SDL_PumpEvents();
        SDL_Event quit;
        // Takes at most one event, and only of the quit type, so other SDL events stay queued for
        // whoever reads them. An error gives -1 and counts as no quit.
        if (SDL_PeepEvents(&quit, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT) > 0)
        {
            qxPlatformEvent close;
            close.type = qxPlatformEventType::Close;
            events.push_back(close);
        }
    }
}

void qxHeadlessWindow::GetClientSize(int32_t& width, int32_t& height) const
{
    width = m_desc.width;
    height = m_desc.height;
}

void qxHeadlessWindow::GetPosition(int32_t& x, int32_t& y) const
{
    x = m_desc.x;
    y = m_desc.y;
}

void qxHeadlessWindow::GetGlobalCursor(int32_t& x, int32_t& y) const
{
    x = m_cursorX;
    y = m_cursorY;
}

// The far edges are exclusive: for a window at (100, 50) of 640 by 480, a cursor at (739, 529)
// gives (639, 479) and is inside, while x = 740 gives 640 and is outside.
bool qxHeadlessWindow::GetCursorInWindow(int32_t& x, int32_t& y) const
{
    x = m_cursorX - m_desc.x;
    y = m_cursorY - m_desc.y;
    return m_pointerOver && x >= 0 && y >= 0 && x < m_desc.width && y < m_desc.height;
}

void qxHeadlessWindow::WarpCursor(int32_t x, int32_t y)
{
    SetGlobalCursor(m_desc.x + x, m_desc.y + y);
}

void qxHeadlessWindow::SetGlobalCursor(int32_t x, int32_t y)
{
    m_cursorX = x;
    m_cursorY = y;
}

// Codes 1 to 254 have names, so 30 gives "Key30"; any other code gives an empty string.
std::string qxHeadlessWindow::GetKeyName(int32_t scanCode) const
{
    return scanCode > 0 && scanCode < 255 ? "Key" + std::to_string(scanCode) : std::string();
}

std::unique_ptr<qxPlatformControllers> qxHeadlessWindow::OpenControllers()
{
    return std::make_unique<qxHeadlessControllers>(m_devices);
}
