// The graphical console: typing, the echo and the queue, history, trimming, drawing and its lock.
#include "base/tests/qxLogCapture.h"
#include "core/tests/qxEngineFixture.h"

#include <gmock/gmock.h>

#include <malloc.h>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#define MORVANE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MORVANE_ASAN 1
#endif
#endif
#if MORVANE_ASAN
// The sanitizer runtime's allocator statistics (declared here: g++ ships the runtime but not its headers).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

using ::testing::ElementsAre;

namespace
{

class qxConsoleTest : public qxEngineTest
{
  protected:
    void SetUp() override
    {
        qxEngineTest::SetUp();
        console = engine.GetConsole();
        console->Activate();
    }

    // One input step with these keys tapped.
    void Keys(std::initializer_list<int32_t> codes)
    {
        for (const int32_t code : codes)
            input.QueueTap(code);
        engine.ProcessInput(0.02f);
    }

    void Enter(const qxString& line)
    {
        console->GetEditLine().text = line;
        Keys({qxKeyEnter});
    }

    std::string EditLine() { return NarrowString(console->GetEditLine().text); }

    qxGUIConsole* console = nullptr;
};

} // namespace

TEST_F(qxConsoleTest, EnterEchoesTheLineAsTypedAndQueuesItTrimmedAndUpperCased)
{
    qxLogCapture capture(0);
    Enter(u"  fps 1 ");
    Enter(u"");
    console->GetEditLine().text = u"t 2";
    Keys({qxKeyPadEnter});
    // Typed text is never a format: conversions in it are printed as they stand.
    Enter(u"%s%s%n%d");
    ASSERT_EQ(capture.Lines().size(), 4u);
    EXPECT_EQ(capture.Lines()[0].text, "  fps 1 ");
    EXPECT_EQ(capture.Lines()[3].text, "%s%s%n%d");
    std::vector<std::string> queue;
    for (const qxString& command : console->GetQueue())
        queue.push_back(NarrowString(command));
    EXPECT_THAT(queue, ElementsAre("FPS 1", "", "T 2", "%S%S%N%D"));
    EXPECT_EQ(EditLine(), "");
    EXPECT_EQ(console->GetEditLine().counter, 0);
    EXPECT_EQ(NarrowString(console->GetHistory().front()), "%s%s%n%d");
}

TEST_F(qxConsoleTest, HistoryRecall)
{
    // Up twice with one entry recalls it both times; Down at -1 recalls the newest.
    Enter(u"one");
    Keys({qxKeyUp});
    EXPECT_EQ(EditLine(), "one");
    Keys({qxKeyUp});
    EXPECT_EQ(EditLine(), "one");
    EXPECT_EQ(console->GetHistoryIndex(), 0);
    EXPECT_EQ(console->GetEditLine().counter, 3);

    Enter(u"two");
    Enter(u"three");
    EXPECT_EQ(console->GetHistoryIndex(), -1);
    Keys({qxKeyDown});
    EXPECT_EQ(EditLine(), "three");
    Keys({qxKeyUp});
    Keys({qxKeyUp});
    EXPECT_EQ(EditLine(), "one");
    Keys({qxKeyDown});
    EXPECT_EQ(EditLine(), "two");
}

TEST_F(qxConsoleTest, UpDownOnEmptyHistoryChangeNothing)
{
    console->GetEditLine().text = u"abc";
    Keys({qxKeyUp});
    Keys({qxKeyDown});
    EXPECT_EQ(EditLine(), "abc");
}

TEST_F(qxConsoleTest, HeldUpRepeatsAfterTheDelay)
{
    for (const char16_t* line : {u"a", u"b", u"c", u"d"})
        Enter(line);
    input.QueuePress(qxKeyUp);
    engine.ProcessInput(0.02f);
    EXPECT_EQ(EditLine(), "d");
    // Held: again exactly at the 0.25 s delay, then once every further 0.05 s.
    engine.ProcessInput(0.125f);
    EXPECT_EQ(EditLine(), "d");
    engine.ProcessInput(0.125f);
    EXPECT_EQ(EditLine(), "c");
    engine.ProcessInput(0.03125f);
    EXPECT_EQ(EditLine(), "c");
    engine.ProcessInput(0.03125f);
    EXPECT_EQ(EditLine(), "b");
}

TEST_F(qxConsoleTest, EditLineIsCutToTheScreenWidth)
{
    // 640 pixels less 30, at 8 pixels a character: 76 characters fit.
    console->GetEditLine().text = qxString(std::string(100, 'x').c_str());
    Keys({});
    EXPECT_EQ(console->GetEditLine().text.Length(), 76);
}

TEST_F(qxConsoleTest, LinesAndHistoryAreCutBackOnceTheyGrowByAQuarter)
{
    for (int i = 1; i <= 159; ++i)
        console->WriteDirect(FormatString("line %d", i));
    console->Update(0.01f);
    EXPECT_EQ(console->GetLines().size(), 159u);
    console->WriteDirect(u"line 160");
    console->Update(0.01f);
    const std::deque<qxString> lines = console->GetLines();
    ASSERT_EQ(lines.size(), 128u);
    EXPECT_EQ(NarrowString(lines.front()), "line 160");
    EXPECT_EQ(NarrowString(lines.back()), "line 33");

    for (int i = 1; i <= 10; ++i)
        Enter(FormatString("c%d", i));
    console->Update(0.01f);
    ASSERT_EQ(console->GetHistory().size(), 8u);
    EXPECT_EQ(NarrowString(console->GetHistory().front()), "c10");
}

TEST_F(qxConsoleTest, LinesAreCutBackAsTheyComeWithinOneFrame)
{
    // A frame in which a mission logs a hundred thousand lines, through the hub and directly: the console holds
    // no more than its bound at any moment of it, and the newest lines.
    qxLogCapture capture(0);
    size_t most = 0;
    for (int i = 1; i <= 100000; ++i)
    {
        if (i % 2 == 0)
            LogPrint("logged %d", i);
        else
            console->WriteDirect(FormatString("direct %d", i));
        if (i % 1000 == 0)
            most = std::max(most, console->GetLines().size());
    }
    EXPECT_LE(most, 160u);
    const std::deque<qxString> lines = console->GetLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(NarrowString(lines.front()), "logged 100000");
}

namespace
{

// Live heap bytes, from the allocator's own count: under AddressSanitizer its allocator (freed blocks waiting in
// quarantine are not counted), otherwise glibc's.
size_t AllocatedBytes()
{
#if MORVANE_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

} // namespace

// Every typed line goes through the echo, the history, the queue, the command dispatch ("Command not
// recognized") and the drawing, on the headless devices that record what they are asked. Whatever is kept has
// a bound, so a session of any length stays in bounded memory: a hundred thousand lines cost no more than the
// first few thousand (each line used to keep about 11 KB of recorded draws). A short, wide screen keeps the
// frames cheap: clearing and presenting a large one would be most of the time.
TEST(qxConsoleMemory, StaysBoundedOverAHundredThousandTypedLines)
{
    qxTestFolder folder;
    qxScriptedInputDevice input;
    qxEngine engine;
    engine.SetSleeper([](float) {});
    engine.SetConsoleFileName(u"");
    engine.Startup(0);
    auto* const video = new qxNullVideoDevice(480, 40);
    engine.Init(std::unique_ptr<qxVideoDevice>(video), nullptr, &input, u"English");
    engine.SetHUDFont(std::make_unique<qxFixedFont>(6.0f, 8));
    engine.Start();
    qxGUIConsole* const console = engine.GetConsole();
    console->Activate();

    const qxString filler(u"abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789 ");
    const auto typeLines = [&](int32_t first, int32_t count) {
        for (int32_t i = first; i < first + count; ++i)
        {
            console->GetEditLine().text = FormatString("%d ", i) + filler;
            input.QueueTap(qxKeyEnter);
            engine.RunFrame();
        }
    };
    auto* const batch = static_cast<qxRecordingSpriteBatch*>(engine.GetSpriteBatch());
    // The records' sizes saw-tooth between their limit and twice it; measured empty, they weigh the same
    // each time, and only what else was kept shows.
    const auto retainedBytes = [&] {
        batch->ClearDraws();
        video->ClearCalls();
        return AllocatedBytes();
    };
    // Past every cap, and past the point where each record list has grown to its largest.
    typeLines(0, 8000);
    const size_t before = retainedBytes();
    typeLines(8000, 100000);

    EXPECT_LE(console->GetLines().size(), 160u);
    EXPECT_LE(console->GetHistory().size(), 10u);
    EXPECT_TRUE(console->GetQueue().empty());
    EXPECT_GT(batch->Draws().size(), 0u) << "the console was drawn";
    EXPECT_LT(batch->Draws().size(), 2 * qxRecordingSpriteBatch::kKeptDraws);
    EXPECT_LT(video->Calls().size(), 2 * qxNullVideoDevice::kKeptCalls);
    const size_t after = retainedBytes();
    EXPECT_LT(after, before + 64 * 1024) << "grew by " << after - before << " bytes";
    engine.Shutdown();
}

TEST_F(qxConsoleTest, SlidesOverOneSecondAndDrawsFromTheTop)
{
    EXPECT_EQ(console->GetVisibility(), 0.0f);
    console->Update(0.5f);
    EXPECT_FLOAT_EQ(console->GetVisibility(), 0.5f);
    console->Update(0.75f);
    EXPECT_FLOAT_EQ(console->GetVisibility(), 1.0f);

    console->WriteDirect(u"hello");
    console->GetEditLine().text = u"ab";
    batch->ClearDraws();
    console->Render();
    const std::vector<qxRecordedDraw>& draws = batch->Draws();
    ASSERT_GE(draws.size(), 3u);
    EXPECT_EQ(draws[0].call, "DrawSpriteStretched");
    EXPECT_FLOAT_EQ(draws[0].destination.bottom, 480.0f);
    EXPECT_FLOAT_EQ(draws[0].color.a, 1.0f);
    EXPECT_EQ(draws[1].call, "DrawTextAligned");
    EXPECT_EQ(NarrowString(draws[1].text), "> ab");
    EXPECT_FLOAT_EQ(draws[1].position.x, 10.0f);
    EXPECT_FLOAT_EQ(draws[1].position.y, 480.0f - 24.0f);
    EXPECT_EQ(draws[1].spriteAnchor, 9u);
    EXPECT_EQ(draws[1].screenAnchor, 9u);
    const qxRecordedDraw& line = draws.back();
    EXPECT_EQ(NarrowString(line.text), "hello");
    EXPECT_FLOAT_EQ(line.position.y, 480.0f - 24.0f - 24.0f);

    // Half way out: moved up by half the screen, alpha 0.7 x 0.5 + 0.3.
    console->Deactivate();
    console->Update(0.5f);
    batch->ClearDraws();
    console->Render();
    EXPECT_FLOAT_EQ(batch->Draws()[0].destination.top, -240.0f);
    EXPECT_FLOAT_EQ(batch->Draws()[0].color.a, 0.65f);
    console->Update(0.5f);
    batch->ClearDraws();
    console->Render();
    EXPECT_TRUE(batch->Draws().empty());
}

TEST_F(qxConsoleTest, LongLineWrapsOntoRowsDrawnTopToBottom)
{
    console->Update(1.0f);
    // 620 pixels of wrap width at 8 pixels a character: 77 per row, so 200 characters take three rows.
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += static_cast<char>('a' + i % 26);
    console->WriteDirect(qxString(text.c_str()));
    batch->ClearDraws();
    console->Render();
    std::vector<qxRecordedDraw> rows;
    for (const qxRecordedDraw& draw : batch->Draws())
        if (draw.call == "DrawTextRange")
            rows.push_back(draw);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(NarrowString(rows[0].text) + NarrowString(rows[1].text) + NarrowString(rows[2].text), text);
    EXPECT_EQ(rows[0].text.Length(), 77);
    EXPECT_FLOAT_EQ(rows[1].position.y - rows[0].position.y, 14.0f);
    EXPECT_FLOAT_EQ(rows[2].position.y, 480.0f - 24.0f - 24.0f);
}

TEST_F(qxConsoleTest, DrawingStopsAboveTheScreen)
{
    console->Update(1.0f);
    for (int i = 0; i < 100; ++i)
        console->WriteDirect(u"x");
    batch->ClearDraws();
    console->Render();
    int rows = 0;
    for (const qxRecordedDraw& draw : batch->Draws())
    {
        if (draw.call == "DrawTextRange")
        {
            ++rows;
            EXPECT_GT(draw.position.y + 14.0f, 0.0f);
        }
    }
    // Rows of 14 pixels whose bottoms run from y = 446 upwards: 32 of them reach below the top edge.
    EXPECT_EQ(rows, 32);
}

TEST_F(qxConsoleTest, WritesFromOtherThreadsWhileTheConsoleTrimsAndDraws)
{
    console->Update(1.0f);
    qxLogCapture capture(0);
    std::thread writer([] {
        for (int i = 0; i < 2000; ++i)
            LogPrint("background %d", i);
    });
    for (int i = 0; i < 200; ++i)
    {
        console->WriteDirect(u"direct");
        console->Update(0.001f);
        console->Render();
    }
    writer.join();
    console->Update(0.001f);
    EXPECT_LE(console->GetLines().size(), 160u);
}
