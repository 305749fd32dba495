// qxEngineWindowHandlers: characters to the input device, size changes to the video device, the window's
// place, and the close request.
#include "core/qxEngineWindowHandlers.h"

#include "core/qxInputDevice.h"
#include "core/qxVideoDevice.h"
#include "core/qxWindow.h"

namespace
{

// Turns character, size, move and close messages into calls on the engine's targets and updates of
// the window's stored rectangle. The constructor wraps one lambda per message in a handler;
// Register hands those handlers to a window and Unregister takes the same pointers back, with
// m_window recording who holds them. The lambdas look a device up through the targets at each
// message, so a null device just means the message has no effect there.
class FunctionHandler : public qxWindowHandler
{
  public:
    using Function = std::function<void(qxWindow&, uint64_t, int64_t)>;

    FunctionHandler(int32_t id, Function function) : m_function(std::move(function)) { ids.push_back(id); }

    int32_t Handle(qxWindow* window, int32_t, uint64_t wParam, int64_t lParam) override
    {
        m_function(*window, wParam, lParam);
        return 0;
    }

  private:
    Function m_function;
};

int32_t LowWord(int64_t value)
{
    // The int16_t cast keeps the sign: a low word of 0xFFF6 gives -10, as for a window partly off
    // the left edge.
    return static_cast<int16_t>(static_cast<uint64_t>(value) & 0xFFFF);
}

int32_t HighWord(int64_t value)
{
    return static_cast<int16_t>((static_cast<uint64_t>(value) >> 16) & 0xFFFF);
}

} // namespace

bool qxEngineWindowHandlers::IsFilteredCharacter(uint32_t character)
{
    return character == 9 || character == 10 || character == 13 || character == 27 || character == 96 ||
           character == 126;
}

qxEngineWindowHandlers::qxEngineWindowHandlers(qxEngineWindowTargets targets) : m_targets(std::move(targets))
{
    m_handlers.push_back(std::make_unique<FunctionHandler>(qxWM_CHAR, [this](qxWindow&, uint64_t wParam, int64_t) {
        // Both the target function and the device it returns may be empty.
        qxInputDevice* const input = m_targets.input ? m_targets.input() : nullptr;
        if (input != nullptr && !IsFilteredCharacter(static_cast<uint32_t>(wParam)))
            input->TypeCharacter(static_cast<char16_t>(wParam));
    }));
    m_handlers.push_back(
        std::make_unique<FunctionHandler>(qxWM_SIZE, [this](qxWindow& window, uint64_t wParam, int64_t lParam) {
            // A minimised window has no client area: resetting the device to 0 x 0 would fail, so the size
            // waits for the restore.
            const int32_t newWidth = static_cast<int32_t>(static_cast<uint64_t>(lParam) & 0xFFFF);
            // Sizes stay unsigned, unlike the positions read by LowWord and HighWord: 40000 would
            // turn negative there and be rejected below.
            const int32_t newHeight = static_cast<int32_t>((static_cast<uint64_t>(lParam) >> 16) & 0xFFFF);
            if (window.fullScreen != 0 || wParam == qxSIZE_MINIMIZED || newWidth <= 0 || newHeight <= 0)
                return;
            window.width = newWidth;
            window.height = newHeight;
            // The edges follow from the stored position: x 100 and a new width of 800 give right
            // 900.
            window.right = window.x + newWidth;
            window.bottom = window.y + newHeight;
            qxVideoDevice* const video = m_targets.video ? m_targets.video() : nullptr;
            if (video != nullptr)
            {
                std::vector<qxTexture*> noExtraWindows;
                video->Init(nullptr, {newWidth, newHeight}, noExtraWindows);
            }
        }));
    m_handlers.push_back(std::make_unique<FunctionHandler>(qxWM_MOVE, [](qxWindow& window, uint64_t, int64_t lParam) {
        window.x = LowWord(lParam);
        window.y = HighWord(lParam);
        // A move keeps the size, so the far edges must shift with the corner.
        window.right = window.x + window.width;
        window.bottom = window.y + window.height;
    }));
    m_handlers.push_back(std::make_unique<FunctionHandler>(qxWM_CLOSE, [this](qxWindow&, uint64_t, int64_t) {
        // The window stays until the program ends; the main loop finishes its frame and shuts down.
        if (m_targets.stop)
            m_targets.stop();
    }));
}

qxEngineWindowHandlers::~qxEngineWindowHandlers()
{
    // The window holds raw pointers to handlers that m_handlers is about to free.
    Unregister();
}

void qxEngineWindowHandlers::Register(qxWindow& window)
{
    // A repeated call must not add the same handlers twice.
    if (m_window == &window)
        return;
    // One window at a time: the previous one lets go before m_window is overwritten.
    Unregister();
    for (const std::unique_ptr<qxWindowHandler>& handler : m_handlers)
        window.AddHandler(handler.get());
    m_window = &window;
}

void qxEngineWindowHandlers::Unregister()
{
    if (m_window == nullptr)
        return;
    for (const std::unique_ptr<qxWindowHandler>& handler : m_handlers)
        m_window->RemoveHandler(handler.get());
    // Null makes a second Unregister, such as the destructor's, do nothing.
    m_window = nullptr;
}
