// The window over the headless platform window: the handler list, the engine's four handlers and the pump.
#include "base/tests/qxLogCapture.h"
#include "core/qxEngineWindowHandlers.h"
#include "core/qxNullVideoDevice.h"
#include "core/qxScriptedInputDevice.h"
#include "core/qxWindow.h"
#include "platform/qxHeadlessWindow.h"

#include <gtest/gtest.h>

namespace
{

// Platform events queued on a headless window are pumped through a qxWindow, which turns them into
// window messages and offers them to a list of handlers. The fixture registers the engine's
// handlers with a scripted input device, a null video device and a running flag, so their effects
// show up as typed text, a new back buffer size or a cleared flag. Tests of the list itself add
// handlers that write each message into a journal. An event has no effect until the window is
// pumped.
qxPlatformEvent MakeEvent(qxPlatformEventType type, int32_t code = 0, int32_t x = 0, int32_t y = 0)
{
    qxPlatformEvent event;
    event.type = type;
    event.code = code;
    event.x = x;
    event.y = y;
    return event;
}

// Writes name, message and wParam into a journal owned by the test and answers with a fixed
// result, which shows which handler a message reached. The journal is held by reference and has to
// outlive the handler.
class RecordingHandler : public qxWindowHandler
{
  public:
    RecordingHandler(std::vector<int32_t> messages, int32_t result, std::vector<std::string>& journal, std::string name)
        : m_result(result), m_journal(journal), m_name(std::move(name))
    {
        // The message list belongs to the base class, so it cannot be set in the initialiser list.
        ids = std::move(messages);
    }
    int32_t Handle(qxWindow*, int32_t message, uint64_t wParam, int64_t) override
    {
        // The entry is written before the hook runs, so messages from a nested pump come after the
        // one that caused them.
        m_journal.push_back(m_name + " " + std::to_string(message) + " " + std::to_string(wParam));
        if (onHandle)
            onHandle();
        return m_result;
    }
    std::function<void()> onHandle;

  private:
    int32_t m_result;
    std::vector<std::string>& m_journal;
    std::string m_name;
};

class WindowTest : public ::testing::Test
{
  protected:
    WindowTest()
    {
        qxPlatformWindowDesc desc;
        desc.x = 112;
        desc.y = 84;
        auto platform = std::make_unique<qxHeadlessWindow>(desc);
        headless = platform.get();
        window = std::make_unique<qxWindow>(std::move(platform), false);
        handlers.Register(*window);
    }
    // Runs before the members are destroyed, so the handlers leave the list while the window still
    // exists.
    ~WindowTest() override { handlers.Unregister(); }

    void Send(const qxPlatformEvent& event)
    {
        headless->PushEvent(event);
        window->PumpMessages();
    }

    qxScriptedInputDevice input;
    qxNullVideoDevice video;
    int32_t videoInits = 0;
    bool running = true;
    // The handlers reach the devices through callbacks, and the third one stands in for the
    // engine's request to stop.
    qxEngineWindowHandlers handlers{
        {[this] { return &input; }, [this] { return &video; }, [this] { running = false; }}};
    qxHeadlessWindow* headless = nullptr;
    std::unique_ptr<qxWindow> window;
};

// A plain TEST, because the fixture's own window would already be counted and would take the
// announcement.
TEST(Window, OnlyTheFirstWindowAnnouncesTheWindowingSystem)
{
    qxLogCapture log;
    {
        qxWindow first(std::make_unique<qxHeadlessWindow>(qxPlatformWindowDesc{}), false);
        qxWindow second(std::make_unique<qxHeadlessWindow>(qxPlatformWindowDesc{}), false);
    }
    // Both earlier windows are gone, so the count has gone back to zero and this one is a first
    // window again. That makes two announcements for three windows.
    qxWindow again(std::make_unique<qxHeadlessWindow>(qxPlatformWindowDesc{}), false);
    EXPECT_EQ(log.Count("qxWindow: Windowing system inited"), 2);
    EXPECT_EQ(qxWindow::GetWindowCount(), 1);
}

TEST_F(WindowTest, CreationTakesTheClientRectangle)
{
    EXPECT_EQ(window->width, 800);
    EXPECT_EQ(window->height, 600);
    EXPECT_EQ(window->x, 112);
    // The right and bottom edges are derived: 112 + 800 = 912 and 84 + 600 = 684.
    EXPECT_EQ(window->right, 912);
    EXPECT_EQ(window->bottom, 684);
    EXPECT_EQ(window->fullScreen, 0);
    EXPECT_TRUE(headless->IsCursorShown());
    window->Show();
    EXPECT_TRUE(headless->IsShown());

    qxLogCapture log;
    auto full = std::make_unique<qxWindow>(std::make_unique<qxHeadlessWindow>(qxPlatformWindowDesc{}), true);
    EXPECT_EQ(full->fullScreen, 1);
    EXPECT_FALSE(static_cast<qxHeadlessWindow*>(full->GetPlatformWindow())->IsCursorShown());
    // The fixture's window and the full-screen one.
    EXPECT_EQ(qxWindow::GetWindowCount(), 2);
    // A missing platform window is logged, and the object can still be pumped and shown without
    // one.
    auto broken = std::make_unique<qxWindow>(nullptr, false);
    EXPECT_EQ(log.Count("qxWindow: Cannot create the window"), 1);
    broken->PumpMessages();
    broken->Show();
}

TEST_F(WindowTest, CloseClearsTheRunningBitAndKeepsTheWindow)
{
    Send(MakeEvent(qxPlatformEventType::Close));
    EXPECT_FALSE(running);
    EXPECT_NE(window->GetPlatformWindow(), nullptr);
    window->PumpMessages();
    // One poll came from Send and one from the direct pump, so the window goes on polling after a
    // close.
    EXPECT_EQ(headless->GetPollCount(), 2);
}

TEST_F(WindowTest, CharactersAreFilteredBeforeTheTextTarget)
{
    qxTextTarget target;
    input.AddTextTarget(&target);
    const std::pair<char16_t, bool> cases[] = {
        {9, false},    {10, false},  {13, false},  {27, false},    {u'`', false},
        {u'~', false}, {u'a', true}, {0xE9, true}, {0xD83D, true}, {0xDE00, true},
    };
    // All characters are queued first and go through a single pump, which also checks that their
    // order is kept.
    for (const auto& [unit, passed] : cases)
        headless->PushEvent(MakeEvent(qxPlatformEventType::Character, unit));
    window->PumpMessages();
    EXPECT_EQ(target.text, qxString(u"a\u00E9\U0001F600"));
    // The counter counts UTF-16 units: two letters and the two halves of the surrogate pair make
    // four, though the text shows three characters.
    EXPECT_EQ(target.counter, 4);
    for (const auto& [unit, passed] : cases)
        EXPECT_EQ(qxEngineWindowHandlers::IsFilteredCharacter(unit), !passed) << int(unit);
    input.RemoveTextTarget(&target);
}

TEST_F(WindowTest, SizeResetsTheVideoDeviceButNotToNothing)
{
    std::vector<qxTexture*> none;
    // The device needs a size of its own before the size handler can reset it.
    ASSERT_TRUE(video.Init(nullptr, {800, 600}, none));
    Send(MakeEvent(qxPlatformEventType::Resized, 0, 1024, 700));
    EXPECT_EQ(window->width, 1024);
    EXPECT_EQ(window->height, 700);
    EXPECT_EQ(window->right, 112 + 1024);
    EXPECT_EQ(video.GetBackBufferSize().x, 1024);
    EXPECT_EQ(video.GetBackBufferSize().y, 700);

    // Minimised: the device keeps its size; the restore brings the client size back.
    Send(MakeEvent(qxPlatformEventType::Minimized));
    EXPECT_EQ(window->width, 1024);
    EXPECT_EQ(video.GetBackBufferSize().x, 1024);
    Send(MakeEvent(qxPlatformEventType::Restored, 0, 640, 480));
    EXPECT_EQ(video.GetBackBufferSize().x, 640);
    EXPECT_EQ(window->height, 480);

    // With the flag set a resize report is ignored: the width stays at the 640 the restore
    // brought.
    window->fullScreen = 1;
    Send(MakeEvent(qxPlatformEventType::Resized, 0, 320, 200));
    EXPECT_EQ(window->width, 640);
}

TEST_F(WindowTest, MoveTakesSignedWords)
{
    // Negative positions must keep their sign. Read as an unsigned 16-bit word, -20 would become
    // 65516 and the right edge would not be -20 + 800 = 780.
    Send(MakeEvent(qxPlatformEventType::Moved, 0, -20, -1));
    EXPECT_EQ(window->x, -20);
    EXPECT_EQ(window->y, -1);
    EXPECT_EQ(window->right, 780);
    EXPECT_EQ(window->bottom, 599);
}

TEST_F(WindowTest, FirstHandlerThatListsTheMessageWins)
{
    std::vector<std::string> journal;
    RecordingHandler first({qxWM_USER, qxWM_KEYDOWN}, 7, journal, "first");
    RecordingHandler second({qxWM_KEYDOWN}, 9, journal, "second");
    window->AddHandler(&first);
    window->AddHandler(&second);
    // Outside a dispatch the window has no window procedure and nobody is asked.
    EXPECT_EQ(window->WindowProcedure(qxWM_USER, 1, 0), 0);
    window->BeginDispatch();
    EXPECT_EQ(window->WindowProcedure(qxWM_USER, 1, 0), 7);
    // Both handlers list this message; the one added first answers, and the second is not asked.
    EXPECT_EQ(window->WindowProcedure(qxWM_KEYDOWN, 27, 0), 7);
    window->RemoveHandler(&first);
    EXPECT_EQ(window->WindowProcedure(qxWM_KEYDOWN, 13, 0), 9);
    // Neither recorder lists this message, so the answer is 0 and the journal gets no entry.
    EXPECT_EQ(window->WindowProcedure(qxWM_ACTIVATE, 0, 0), 0);
    window->EndDispatch();
    window->RemoveHandler(&second);
    // Three entries for five calls: the one before BeginDispatch and the unlisted message left
    // none. 1024 is qxWM_USER and 256 is qxWM_KEYDOWN.
    EXPECT_EQ(journal, (std::vector<std::string>{"first 1024 1", "first 256 27", "second 256 13"}));
}

TEST_F(WindowTest, KeysReachTheKeyHandlerAsVirtualKeys)
{
    std::vector<std::string> journal;
    RecordingHandler keys({qxWM_KEYDOWN}, 0, journal, "key");
    window->AddHandler(&keys);
    qxPlatformEvent escape = MakeEvent(qxPlatformEventType::KeyDown, 1);
    // The event's code is 1 and its virtual key 27; the message must carry the second.
    escape.virtualKey = 27;
    headless->PushEvent(escape);
    headless->PushEvent(MakeEvent(qxPlatformEventType::KeyDown, 0x70)); // no virtual key: not passed on
    window->PumpMessages();
    // The handler is a local and the window's list outlives it, so it is taken out before the test
    // ends.
    window->RemoveHandler(&keys);
    EXPECT_EQ(journal, (std::vector<std::string>{"key 256 27"}));
}

TEST_F(WindowTest, PumpingInsideAHandlerKeepsTheOuterWindow)
{
    std::vector<std::string> journal;
    RecordingHandler inner({qxWM_USER}, 0, journal, "inner");
    window->AddHandler(&inner);
    // The first key starts a nested pump (as a movie does) that takes the close; the outer pump then still
    // dispatches its second key to the current window.
    RecordingHandler keys({qxWM_KEYDOWN}, 0, journal, "key");
    // Keeps the second key from starting another nested pump.
    bool nested = false;
    keys.onHandle = [&] {
        if (nested)
            return;
        nested = true;
        headless->PushEvent(MakeEvent(qxPlatformEventType::Close));
        window->PumpMessages();
    };
    window->AddHandler(&keys);
    qxPlatformEvent key = MakeEvent(qxPlatformEventType::KeyDown, 28);
    key.virtualKey = 13;
    headless->PushEvent(key);
    headless->PushEvent(key);
    window->PumpMessages();
    window->RemoveHandler(&keys);
    window->RemoveHandler(&inner);
    // The close was queued during the first key's handler, so the cleared flag shows that it was
    // delivered too.
    EXPECT_FALSE(running);
    EXPECT_EQ(journal, (std::vector<std::string>{"key 256 13", "key 256 13"}));
}

} // namespace

TEST_F(WindowTest, AVideoModeSizeReachesTheWindowSystem)
{
    std::vector<qxTexture*> none;
    ASSERT_TRUE(video.Init(nullptr, {800, 600}, none));
    // Windowed: the window system reports the resize and the size handler takes it as any other.
    EXPECT_TRUE(window->SetClientSize(1024, 768));
    // In a window the record changes with the reported event, so the new size is not there until
    // this pump.
    window->PumpMessages();
    EXPECT_EQ(window->width, 1024);
    EXPECT_EQ(window->bottom, 84 + 768);
    EXPECT_EQ(video.GetBackBufferSize().x, 1024);
    // The size it has, or none at all, sends nothing.
    EXPECT_TRUE(window->SetClientSize(1024, 768));
    EXPECT_FALSE(window->SetClientSize(0, 768));
    std::vector<qxPlatformEvent> pending;
    // Polling the platform window directly shows whether either call queued an event.
    headless->PollEvents(pending);
    EXPECT_TRUE(pending.empty());

    // Full screen: the display changes mode and the window's record follows at once.
    qxPlatformWindowDesc desc;
    desc.fullScreen = true;
    auto platform = std::make_unique<qxHeadlessWindow>(desc);
    qxHeadlessWindow* const display = platform.get();
    qxWindow full(std::move(platform), true);
    EXPECT_TRUE(full.SetClientSize(640, 480));
    // No pump is needed here, unlike in the windowed case.
    EXPECT_EQ(full.width, 640);
    EXPECT_EQ(full.right, 640);
    int32_t width = 0;
    int32_t height = 0;
    display->GetDisplaySize(width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
}
