// Every engine command typed on the console, through the whole path: Enter, the queue, the dispatch.
#include "base/tests/qxLogCapture.h"
#include "core/qxConsoleCommand.h"
#include "core/tests/qxEngineFixture.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;

// Sends each line through Type, which fills the console's edit box, queues Enter and runs one
// frame, then reads the engine, the device or the log to see what changed. The command runs at the
// end of that frame, so an effect on drawing, stepping or sleeping is checked in a further Frame.
// Tables of typed lines cover missing, malformed and out-of-range arguments. The layer tests check
// which layer's command answers, depending on whether the layer is current, stacked or released.
TEST_F(qxEngineTest, OverlayAndWireframeSwitches)
{
    struct Case
    {
        // Appended directly to the command name, so each row carries its own separating blanks.
        const char16_t* argument;
        bool startsOn;
        bool endsOn;
    };
    // A number sets the switch, 0 for off and otherwise on, whatever it was before; a missing,
    // blank or non-numeric argument flips it. So " 1" leaves a switch that is on alone, while " X"
    // turns it off.
    const Case switches[] = {
        {u"", false, true},   {u"", true, false},    {u"   ", false, true}, {u" 1", false, true},
        {u" 1", true, true},  {u"  0", true, false}, {u" 0", false, false}, {u" X", false, true},
        {u" X", true, false}, {u" 10", false, true},
    };
    const std::pair<const char16_t*, uint32_t> overlays[] = {{u"FPS", qxOverlayFps},
                                                             {u"POLY", qxOverlayPrimitives},
                                                             {u"VERTEX", qxOverlayVertices},
                                                             {u"RENDERCALL", qxOverlayDrawCalls},
                                                             {u"SHADERVAR", qxOverlayConstants},
                                                             {u"SHADERVARIGNORE", qxOverlayConstantsSkipped},
                                                             {u"TEXSWITCH", qxOverlayTextureBinds}};
    for (const auto& [name, bit] : overlays)
    {
        for (const Case& c : switches)
        {
            engine.SetEngineFlags(c.startsOn ? engine.GetEngineFlags() | bit : engine.GetEngineFlags() & ~bit);
            // Taken after the bit is forced and before the command runs, so a command that also
            // touched another overlay fails the last check. The final row leaves its bit on, so
            // later overlays are tested with the earlier ones still showing.
            const uint32_t others = engine.GetEngineFlags() & ~bit;
            Type(qxString(name) + c.argument);
            EXPECT_EQ((engine.GetEngineFlags() & bit) != 0, c.endsOn)
                << NarrowString(name) << " [" << NarrowString(c.argument) << "] from " << c.startsOn;
            EXPECT_EQ(engine.GetEngineFlags() & ~bit, others);
        }
    }
    for (const Case& c : switches)
    {
        // Wireframe is a bit of the device's caps, not of the engine flags. Hardware transform is
        // set in both cases, so a command that overwrote the whole word would be noticed.
        video->SetCaps(c.startsOn ? qxCapsWireframe | qxCapsHardwareTransform : qxCapsHardwareTransform);
        Type(qxString(u"wireframe") + c.argument);
        EXPECT_EQ((video->GetCaps() & qxCapsWireframe) != 0, c.endsOn) << NarrowString(c.argument);
        EXPECT_NE(video->GetCaps() & qxCapsHardwareTransform, 0u);
    }
    // The device applies the switch when the next scene begins.
    Type(u"WIREFRAME 0");
    Frame();
    EXPECT_FALSE(video->IsWireframe());
    Type(u"WIREFRAME 1");
    Frame();
    EXPECT_TRUE(video->IsWireframe());
}

TEST_F(qxEngineTest, OverlaysDrawTheDeviceStatistics)
{
    // Gives the device known counts for each render: a list of 9 vertices is 9 / 3 = 3 primitives,
    // and a strip of 12 indices is 12 - 2 = 10.
    class qxDrawingLayer : public qxMLP
    {
      public:
        explicit qxDrawingLayer(qxVideoDevice& video) : m_video(video) {}
        void Render() override
        {
            m_video.Draw({0, 9}, qxTriangleList);
            m_video.DrawIndexed({0, 12}, {0, 8}, qxTriangleStrip);
        }

      private:
        qxVideoDevice& m_video;
    } layer(*video);
    layer.SetAlpha(1.0f);
    engine.SetMLP(&layer, false);
    Type(u"POLY");
    Type(u"VERTEX");
    Type(u"RENDERCALL");
    // Each Type above ran a frame that was recorded too; only the next frame's draws may be
    // counted.
    batch->ClearDraws();
    Frame();
    std::vector<std::string> texts;
    for (const qxRecordedDraw& draw : batch->Draws())
    {
        // The console, open for typing, draws its prompt with other anchors.
        if (draw.call != "DrawTextAligned" || draw.screenAnchor != 0x21u)
            continue;
        texts.push_back(NarrowString(draw.text));
        EXPECT_FLOAT_EQ(draw.position.x, -180.0f);
    }
    // 3 + 10 primitives, 9 + 8 vertices (an indexed draw counts its vertex range), 2 draw calls, at y 40, 60
    // and 80.
    EXPECT_THAT(texts, ElementsAre("13", "17", "2"));
    EXPECT_FLOAT_EQ(batch->Draws().back().position.y, 80.0f);
}

TEST_F(qxEngineTest, ExitClearsTheRunningBit)
{
    ASSERT_TRUE(engine.IsRunning());
    Type(u"exit");
    EXPECT_FALSE(engine.IsRunning());
}

// Follows one layer through three positions: current, stacked under a half-transparent layer, and
// released. Its EXIT runs in the first two and the engine keeps running; in the third the same
// line reaches the engine's own EXIT.
TEST_F(qxEngineTest, LayerCommandShadowsTheEngineOnlyWhileCurrentOrStacked)
{
    class qxCountingCommand : public qxConsoleCommand
    {
      public:
        qxCountingCommand() : qxConsoleCommand(u"EXIT") {}
        void Execute(const qxString&) override { ++runs; }
        int runs = 0;
    } exit;
    qxTestLayer layer("A", journal), other("B", journal);
    layer.AddCommand(&exit);

    engine.SetMLP(&layer, false);
    Type(u"EXIT");
    EXPECT_EQ(exit.runs, 1);
    EXPECT_TRUE(engine.IsRunning());

    engine.PushMLP(&other, false);
    other.SetAlpha(0.5f);
    Type(u"EXIT");
    EXPECT_EQ(exit.runs, 2);
    EXPECT_TRUE(engine.IsRunning());

    engine.SetMLP(&layer, false); // B is no longer current, A current again and also stacked
    engine.SetMLP(&other, false);
    other.SetAlpha(1.0f);
    Frame(); // the opaque B releases A from the stack
    ASSERT_TRUE(engine.GetMLPStack().empty());
    Type(u"EXIT");
    EXPECT_EQ(exit.runs, 2);
    EXPECT_FALSE(engine.IsRunning());
}

TEST_F(qxEngineTest, ALayerBothStackedAndCurrentRunsACommandOnce)
{
    // The menu's LOADSCRIPT pushes the load screen over the menu: run twice, its second run found the first's load
    // under way and refused it.
    class qxPushingCommand : public qxConsoleCommand
    {
      public:
        qxPushingCommand(qxEngine& engine, qxMLP& next) : qxConsoleCommand(u"GO"), m_engine(engine), m_next(next) {}
        void Execute(const qxString&) override
        {
            ++runs;
            // Changes the current layer and the stack in the middle of the dispatch that called
            // this command.
            m_engine.PushMLP(&m_next, false);
        }
        int runs = 0;

      private:
        qxEngine& m_engine;
        qxMLP& m_next;
    };
    qxTestLayer menu("Menu", journal), load("Load", journal), next("Next", journal);
    qxPushingCommand go(engine, next);
    menu.AddCommand(&go);

    // A load that failed while the menu under it was still fading in hands the menu back: the menu is current and
    // still stacked.
    menu.SetAlpha(0.5f);
    engine.SetMLP(&menu, false);
    // Moves the menu onto the stack. The SetMLP that follows makes it current again without taking
    // it off, so the dispatch can meet it in both places.
    engine.PushMLP(&load, false);
    engine.SetMLP(&menu, false);
    ASSERT_EQ(engine.GetMLPStack().size(), 1u);
    ASSERT_EQ(engine.GetMLPStack().front(), &menu);

    Type(u"GO");
    EXPECT_EQ(go.runs, 1);
    EXPECT_EQ(engine.GetCurrentMLP(), &next);
}

TEST_F(qxEngineTest, SetWarningLevel)
{
    qxLogCapture capture(0);
    // 0, 1 and 2 are taken as typed; a missing argument, 7, X and -1 all end at 3.
    const std::pair<const char16_t*, int32_t> cases[] = {
        {u"SETWARNINGLEVEL 0", 0}, {u"SETWARNINGLEVEL 1", 1}, {u"SETWARNINGLEVEL   2", 2}, {u"SETWARNINGLEVEL", 3},
        {u"SETWARNINGLEVEL 7", 3}, {u"SETWARNINGLEVEL X", 3}, {u"SETWARNINGLEVEL -1", 3}};
    for (const auto& [line, level] : cases)
    {
        // Without this reset a row that expects 3 could pass on the level left by the row before
        // it.
        qxLog::Get()->SetLevel(0);
        Type(line);
        EXPECT_EQ(qxLog::Get()->GetLevel(), level) << NarrowString(line);
        EXPECT_EQ(engine.GetConsole()->GetLevel(), level);
    }
}

TEST_F(qxEngineTest, TimeScale)
{
    // Zero, negative, missing and unreadable values become 0.01, so time still moves. Exponents
    // are read, but 1E40 does not fit a float and falls back too, as does the hexadecimal 0X10.
    const std::pair<const char16_t*, float> cases[] = {
        {u"T 0.5", 0.5f},  {u"T   2", 2.0f},  {u"T 0", 0.01f},    {u"T -3", 0.01f},    {u"T ABC", 0.01f}, {u"T", 0.01f},
        {u"T NAN", 0.01f}, {u"T INF", 0.01f}, {u"T 0X10", 0.01f}, {u"T 1E3", 1000.0f}, {u"T 1E40", 0.01f}};
    for (const auto& [line, scale] : cases)
    {
        // An ignored command would leave 1 here, which differs from each expected scale.
        engine.SetTimeScale(1.0f);
        Type(line);
        EXPECT_FLOAT_EQ(engine.GetTimeScale(), scale) << NarrowString(line);
    }
    // Half the time scale, half the frame step.
    qxTestLayer layer("A", journal);
    engine.SetMLP(&layer, false);
    Type(u"T 0.5");
    // 40 ms is 0.04 s, and 0.04 x 0.5 = 0.02 s.
    Frame(40);
    EXPECT_NEAR(engine.GetFrameStep(), 0.02f, 1e-6f);
}

TEST_F(qxEngineTest, SleepTime)
{
    // A negative value is kept as typed and means no sleep, as the end of the test shows. A
    // missing or infinite one becomes 0.
    const std::pair<const char16_t*, float> cases[] = {{u"SLEEPTIME 0.02", 0.02f},
                                                       {u"SLEEPTIME -1", -1.0f},
                                                       {u"SLEEPTIME", 0.0f},
                                                       {u"SLEEPTIME INF", 0.0f},
                                                       {u"SLEEPTIME  0.5", 0.5f}};
    for (const auto& [line, seconds] : cases)
    {
        Type(line);
        EXPECT_FLOAT_EQ(engine.GetSleepTime(), seconds) << NarrowString(line);
    }
    qxTestLayer layer("A", journal);
    engine.SetMLP(&layer, false);
    Type(u"SLEEPTIME 0.02");
    // Drops whatever Type's own frame recorded, so the check sees one frame's sleeps.
    sleeps.clear();
    Frame();
    EXPECT_THAT(sleeps, ElementsAre(0.02f));
    Type(u"SLEEPTIME -1");
    sleeps.clear();
    Frame();
    EXPECT_TRUE(sleeps.empty());
}

TEST_F(qxEngineTest, PrintMLPStack)
{
    qxLogCapture capture(0);
    qxTestLayer a("Menu", journal), b("Load", journal);
    engine.PushMLP(&a, false); // stacks the null current layer
    engine.PushMLP(&b, false);
    capture.Clear();
    engine.GetConsole()->GetEditLine().text = u"printmlpstack";
    engine.GetConsole()->Activate();
    input.QueueTap(qxKeyEnter);
    Frame();
    std::vector<std::string> lines;
    for (const qxCaptureOutput::Line& line : capture.Lines())
        lines.push_back(line.text);
    // The line is echoed as typed, before upper-casing. The count includes the current layer,
    // listed last: null and Menu are stacked, and Load makes 3.
    EXPECT_THAT(lines, ElementsAre("printmlpstack", "MLPStack has 3 entries", "0. null", "1. Menu", "2. Load"));

    engine.SetMLP(nullptr, false);
    capture.Clear();
    Type(u"PRINTMLPSTACK");
    // SetMLP replaced only the current layer, so the two stacked entries keep 0 and 1.
    EXPECT_EQ(capture.Lines().back().text, "2. null");
}

TEST_F(qxEngineTest, MemReportIsAcceptedAndDoesNothing)
{
    const uint32_t flags = engine.GetEngineFlags();
    Type(u"MEMREPORT");
    // The console keeps its newest line at the front, where the message for an unknown command
    // would be.
    EXPECT_NE(NarrowString(engine.GetConsole()->GetLines().front()), "Command not recognized");
    EXPECT_EQ(engine.GetEngineFlags(), flags);
    // Names are upper-cased by the console and compared exactly by the layers.
    EXPECT_FALSE(engine.ExecuteCommand(u"memreport", u""));
}
