// The engine frame on the headless devices: the order of a frame's calls, the step smoothing, the repeated
// frame after a layer switch, which stacked layers are released and which rendered, command dispatch and
// screenshots.
#include "base/qxFileSystem.h"
#include "base/qxMemoryWriter.h"
#include "base/tests/qxLogCapture.h"
#include "core/qxConsoleCommand.h"
#include "core/tests/qxEngineFixture.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace
{

// Runs whole engine frames on a clock moved by hand and checks one journal shared by the devices,
// the layers and the recording commands, so a single list shows their order against each other.
// Frame empties the journal before it runs the engine; a test that calls RunFrame directly has to
// clear it and move the clock itself. Layer switches are made from actions hung on a layer's
// steps, and each action runs once. The later tests cover screenshot files, the choice of language
// and the order in which Shutdown deletes the engine's parts.
class qxRecordingCommand : public qxConsoleCommand
{
  public:
    qxRecordingCommand(const char16_t* name, std::vector<std::string>& journal, std::string tag)
        : qxConsoleCommand(name), m_journal(journal), m_tag(std::move(tag))
    {
    }
    void Execute(const qxString& argument) override
    {
        // The brackets make blanks in the argument visible, so an argument with a leading blank
        // shows as "[ X Y]".
        m_journal.push_back(m_tag + " [" + NarrowString(argument) + "]");
    }

  private:
    std::vector<std::string>& m_journal;
    std::string m_tag;
};

} // namespace

TEST_F(qxEngineTest, FrameCallsDevicesAndLayerInOrder)
{
    qxTestLayer layer("A", journal);
    engine.SetMLP(&layer, true);
    // One overlay is switched on so that its text shows its place in the frame: after the layer's
    // render and before the scene ends.
    engine.SetEngineFlags(engine.GetEngineFlags() | qxOverlayFps);
    EXPECT_THAT(Frame(), ElementsAre("input Update", "A Input", "A Update", "audio Update", "video BeginScene",
                                     "audio BeforeRender", "A Render", "sprite DrawTextAligned 0.0000",
                                     "video EndScene", "video Present", "audio AfterPresent"));
    // SetUp starts the engine but runs no frame, so this is the first.
    EXPECT_EQ(engine.GetFrameCounter(), 1);
}

TEST_F(qxEngineTest, NoLayerClearsToWhiteWritesTheConsoleAndSleeps)
{
    EXPECT_THAT(Frame(),
                ElementsAre("input Update", "audio Update", "video BeginScene", "audio BeforeRender",
                            "video Clear 7 ffffffff 1 0", "video EndScene", "video Present", "audio AfterPresent"));
    // No sleep time was configured; the engine sleeps 0.1 s by itself when it has no layer to run.
    EXPECT_THAT(sleeps, ElementsAre(0.1f));
    EXPECT_EQ(NarrowString(engine.GetConsole()->GetLines().front()), "qxEngine: No MLP loaded!");
}

// The flag removes the device's update as well as the layer's Input call, so neither "input
// Update" nor "A Input" appears in the frame.
TEST_F(qxEngineTest, LayerThatPollsInputItselfSkipsTheInputStep)
{
    qxTestLayer layer("A", journal, 1.0f, qxMLPPollsInput);
    engine.SetMLP(&layer, false);
    EXPECT_THAT(Frame(), ElementsAre("A Update", "audio Update", "video BeginScene", "audio BeforeRender", "A Render",
                                     "video EndScene", "video Present", "audio AfterPresent"));
}

TEST_F(qxEngineTest, StepSmoothingWeightsNewestFirst)
{
    struct Case
    {
        int32_t framesAveraged;
        std::vector<uint32_t> deltasMs; // oldest first
        float timeScale;
        float expected;
    };
    // The newest delta weighs 1 and each older one half of the one after it. For 10, 20 and 40 ms
    // that is (0.04 + 0.01 + 0.0025) / 1.75 = 0.03 s, and a time scale of 2 makes it 0.06 s. With
    // one frame averaged, only the newest delta counts.
    const Case cases[] = {
        {1, {40}, 1.0f, 0.04f},
        {1, {10, 40}, 0.5f, 0.02f},
        {3, {10, 20, 40}, 1.0f, (0.04f + 0.02f / 2 + 0.01f / 4) / 1.75f},
        {3, {10, 20, 40}, 2.0f, 2.0f * (0.04f + 0.02f / 2 + 0.01f / 4) / 1.75f},
        // Eleven frames: the ring has wrapped, so the oldest delta (1 s) is gone from the average of ten.
        {10, {1000, 10, 10, 10, 10, 10, 10, 10, 10, 10, 10}, 1.0f, 0.01f},
    };
    qxTestLayer layer("A", journal);
    engine.SetMLP(&layer, false);
    for (const Case& c : cases)
    {
        // Ten frames of no length push the previous row's deltas out of the ring, so each row is
        // averaged from its own.
        engine.SetFramesAveraged(1);
        for (int i = 0; i < 10; ++i)
            Frame(0);
        engine.SetFramesAveraged(c.framesAveraged);
        engine.SetTimeScale(c.timeScale);
        for (const uint32_t ms : c.deltasMs)
            Frame(ms);
        EXPECT_NEAR(engine.GetFrameStep(), c.expected, 1e-6f) << c.framesAveraged << " " << c.timeScale;
        // The raw step is the newest delta times the time scale, without smoothing: 0.08 s in the
        // fourth row, where the smoothed step is 0.06 s.
        EXPECT_NEAR(engine.GetRawStep(), c.timeScale * static_cast<float>(c.deltasMs.back()) * 0.001f, 1e-6f);
    }
}

TEST_F(qxEngineTest, BackgroundAndConfiguredSleeps)
{
    bool foreground = true;
    // The query is asked through a reference to the local, so changing the variable moves the
    // engine to the background and back.
    engine.SetForegroundQuery([&] { return foreground; });
    qxTestLayer layer("A", journal);
    engine.SetMLP(&layer, false);

    Frame(20);
    EXPECT_TRUE(sleeps.empty());
    foreground = false;
    Frame(20);
    // In the background a frame sleeps 0.05 s although no sleep time is set.
    EXPECT_THAT(sleeps, ElementsAre(0.05f));
    sleeps.clear();
    // A slow frame (a step of 0.1 s or more) does not sleep even in the background.
    Frame(100);
    EXPECT_TRUE(sleeps.empty());
    foreground = true;
    // Zero is a configured sleep: the sleeper is still called, with 0. Only a negative time, as
    // typed in the SLEEPTIME test, is shown to leave the call out.
    engine.SetSleepTime(0.0f);
    Frame(20);
    EXPECT_THAT(sleeps, ElementsAre(0.0f));
}

TEST_F(qxEngineTest, LayerSwitchRepeatsTheFrameBeforeRendering)
{
    struct Case
    {
        int switches; // made in successive input steps
        int passes;
    };
    // Each switch made during input costs one more pass. With two switches, A's input brings in B,
    // B's input brings in C, and C's input changes nothing, so the third pass goes on to render.
    for (const Case c : {Case{0, 1}, Case{1, 2}, Case{2, 3}})
    {
        qxTestLayer a("A", journal), b("B", journal), d("C", journal);
        engine.SetMLP(&a, false);
        if (c.switches >= 1)
            a.onInput = [&] {
                engine.SetMLP(&b, false);
                // Hung on B from inside A's action, so it fires in the second pass, when B has
                // become current.
                if (c.switches >= 2)
                    b.onInput = [&] { engine.SetMLP(&d, false); };
            };
        // A pass updates the input device once, so the growth of this count gives the passes. The
        // count runs on across the cases, hence the difference.
        const int updatesBefore = input.GetUpdateCount();
        const std::vector<std::string> frame = Frame();
        EXPECT_EQ(input.GetUpdateCount() - updatesBefore, c.passes);
        EXPECT_EQ(std::count(frame.begin(), frame.end(), "video BeginScene"), 1);
        const std::string last = c.switches == 0 ? "A" : c.switches == 1 ? "B" : "C";
        EXPECT_EQ(Journal(last + " Render").size(), 1u);
        // Nothing but the final layer is rendered.
        EXPECT_EQ(
            std::count_if(frame.begin(), frame.end(), [](const std::string& s) { return s.ends_with(" Render"); }), 1);
        // The layers live only for this round of the loop, so the engine must let go of the
        // current one before it is destroyed.
        engine.SetMLP(nullptr, false);
    }
}

TEST_F(qxEngineTest, ThePresentListenerHearsEachFrameAfterItsPresentWithTheLayerItDrew)
{
    // A benchmark outside learns from it when the menu is on screen: after the present, and the layer drawn,
    // which a switch during input replaced.
    qxTestLayer a("A", journal), b("B", journal);
    std::vector<std::string> heard;
    engine.SetPresentListener([&](const qxMLP* layer) {
        journal.push_back("listener");
        heard.push_back(layer != nullptr ? NarrowString(layer->GetName()) : "none");
    });
    Frame();
    engine.SetMLP(&a, false);
    a.onInput = [&] { engine.SetMLP(&b, false); };
    const std::vector<std::string> frame = Frame();
    Frame();
    EXPECT_THAT(heard, ElementsAre("none", "B", "B"));
    // The search for the listener starts at the present, so a call made earlier in the frame would
    // not satisfy it.
    const auto present = std::find(frame.begin(), frame.end(), "video Present");
    ASSERT_NE(present, frame.end());
    EXPECT_NE(std::find(present, frame.end(), "listener"), frame.end());
    // The listener refers to this test's local list, so it is removed before that list goes away;
    // TearDown runs later.
    engine.SetPresentListener(nullptr);
    engine.SetMLP(nullptr, false);
}

TEST_F(qxEngineTest, TheLogNamesEachLayerOnceWhenItTakesOverNotEveryFrame)
{
    qxLogCapture log(3);
    qxTestLayer a("A", journal), b("B", journal);
    engine.SetMLP(&a, false);
    for (int i = 0; i < 50; ++i)
        Frame();
    engine.SetMLP(&b, false);
    for (int i = 0; i < 50; ++i)
        Frame();
    // Returning to A is a new take-over, so A is named a second time.
    engine.SetMLP(&a, false);
    Frame();
    std::vector<std::string> named;
    for (const qxCaptureOutput::Line& line : log.Lines())
    {
        if (line.text.find("Using") != std::string::npos)
            named.push_back(line.text);
    }
    EXPECT_THAT(named, ElementsAre("qxEngine: Using A", "qxEngine: Using B", "qxEngine: Using A"));
    // How long a layer ran is still counted.
    EXPECT_NEAR(b.GetSecondsActive(), 50 * 0.02f, 1e-3f);
    engine.SetMLP(nullptr, false);
}

TEST_F(qxEngineTest, FrameTimeOverlayShowsWhereTheLastFrameWent)
{
    qxTestLayer layer("A", journal);
    engine.SetMLP(&layer, false);
    Type("FRAMETIME");
    EXPECT_NE(engine.GetEngineFlags() & qxOverlayFrameTimes, 0u);
    // The layer's update takes 8 ms, 2 of them its scene walk, and its render 9 ms.
    layer.onUpdate = [&] {
        clock.now += 6;
        // The walk is timed between this call and EndSceneWalk, so the clock has to move between
        // the two for it to show any time.
        engine.BeginSceneWalk();
        clock.now += 2;
        engine.EndSceneWalk();
    };
    layer.onRender = [&] { clock.now += 9; };
    Frame();
    // The walk is taken out of the update that contains it: 8 ms of update less 2 ms of walk
    // leaves 6 ms of simulation.
    EXPECT_NEAR(engine.GetFrameTimes().simulation, 0.006f, 1e-6f);
    EXPECT_NEAR(engine.GetFrameTimes().sceneWalk, 0.002f, 1e-6f);
    EXPECT_NEAR(engine.GetFrameTimes().draws, 0.009f, 1e-6f);
    // The next frame shows them.
    const std::vector<std::string> frame = Frame();
    // The layer's actions have run and are gone, so this frame takes no time of its own; the 6, 2
    // and 9 ms can only come from the frame before.
    for (const char* line : {"sim 6.00 ms", "walk 2.00 ms", "draw 9.00 ms", "present 0.00 ms"})
        EXPECT_EQ(std::count(frame.begin(), frame.end(), std::string("sprite DrawTextAligned ") + line), 1) << line;
    Type("FRAMETIME 0");
    EXPECT_EQ(engine.GetEngineFlags() & qxOverlayFrameTimes, 0u);
    engine.SetMLP(nullptr, false);
}

TEST_F(qxEngineTest, ANoticeShowsOverTheLayerInWholeWordsForTenSecondsOfRealTime)
{
    qxTestLayer layer("A", journal);
    engine.SetMLP(&layer, false);
    const std::string text = "Your progress and settings were not saved: the disk is full (/home/p/.local/share/"
                             "morvane/Misc). The game keeps them while it runs and tries again at the next save.";
    qxLogCapture log;
    engine.ShowNotice(FromUtf8(text.c_str()));
    EXPECT_EQ(log.Count("qxEngine: the notice \"" + text + "\""), 1);

    // Over the layer's picture: a band, then the words in rows that fit the 640 pixels wide screen (the fixed
    // font's 8 pixels a character, 20 of margin on each side), broken between words.
    const std::vector<std::string> frame = Frame();
    const auto render = std::find(frame.begin(), frame.end(), "A Render");
    // The band is the only filled rectangle looked for: its place shows that the notice covers the
    // layer, and its absence at the end shows that the notice has gone.
    const auto band = std::find(frame.begin(), frame.end(), "sprite FillRect");
    ASSERT_NE(render, frame.end());
    ASSERT_NE(band, frame.end());
    EXPECT_LT(render, band);
    std::vector<std::string> rows;
    for (auto line = band; line != frame.end(); ++line)
    {
        if (line->starts_with("sprite DrawText "))
            rows.push_back(line->substr(std::strlen("sprite DrawText ")));
    }
    // A row holds (640 - 2 x 20) / 8 = 75 characters and the text is longer than 150, so two rows
    // cannot be enough.
    ASSERT_GE(rows.size(), 3u);
    std::string joined;
    for (const std::string& row : rows)
    {
        EXPECT_LE(row.size() * 8, 600u) << row;
        EXPECT_FALSE(row.starts_with(" ") || row.ends_with(" ")) << row;
        // Rows are joined with single blanks, so the result equals the text only if each break
        // replaced exactly one blank and no word was lost or split.
        joined += (joined.empty() ? "" : " ") + row;
    }
    EXPECT_EQ(joined, text) << "every word, none cut";

    // Ten seconds of frames, of which a stalled one counts for a tenth of a second only.
    Frame(60000);
    // The first frame counted 0.02 s and the stalled minute 0.1 s; these add 9.7 s, which makes
    // 9.82 s, so the notice is still up. The two frames after the check bring it to 10.02 s and it
    // goes.
    for (int32_t i = 0; i < 97; ++i)
        Frame(100);
    EXPECT_FALSE(engine.GetNotice().IsEmpty());
    Frame(100);
    Frame(100);
    EXPECT_TRUE(engine.GetNotice().IsEmpty());
    const std::vector<std::string> after = Frame();
    EXPECT_EQ(std::find(after.begin(), after.end(), "sprite FillRect"), after.end());
    engine.SetMLP(nullptr, false);
}

// Stack: S (opaque), K (opaque, kept when covered); current T (translucent) switches to the opaque N.
static void SwitchToOpaqueLayer(qxEngine& engine, std::vector<std::string>& journal, bool duringInput,
                                const std::vector<std::string>& expectedReleases, size_t expectedStack)
{
    qxTestLayer s("S", journal, 1.0f), k("K", journal, 1.0f, qxMLPKeepCovered);
    qxTestLayer top("T", journal, 0.5f), next("N", journal, 1.0f);
    engine.SetMLP(&s, false);
    engine.PushMLP(&k, false);
    engine.PushMLP(&top, false);
    // The alphas are set again after the pushes, so the frame decides on these values whatever
    // pushing did to them.
    k.SetAlpha(1.0f);
    top.SetAlpha(0.5f);
    // The same switch is made in either step, since the step decides whether the keep flag of K is
    // respected.
    std::function<void()>& hook = duringInput ? top.onInput : top.onUpdate;
    hook = [&] { engine.SetMLP(&next, false); };
    // RunFrame is called directly here, so entries from the set-up have to be dropped by hand.
    journal.clear();
    engine.RunFrame();
    std::vector<std::string> released;
    for (const std::string& line : journal)
    {
        if (line.ends_with(" Release"))
            released.push_back(line);
    }
    EXPECT_THAT(released, ElementsAreArray(expectedReleases));
    EXPECT_EQ(engine.GetMLPStack().size(), expectedStack);
}

// A switch to an opaque layer during input empties the stack, bottom first, and K goes in spite of
// its keep flag.
TEST_F(qxEngineTest, OpaqueSwitchDuringInputReleasesEveryStackedLayer)
{
    SwitchToOpaqueLayer(engine, journal, true, {"S Release", "K Release"}, 0);
}

// Made during update, the same switch respects the flag: S is released and K stays as the one
// stacked entry.
TEST_F(qxEngineTest, OpaqueSwitchDuringUpdateKeepsFlaggedStackedLayers)
{
    SwitchToOpaqueLayer(engine, journal, false, {"S Release"}, 1);
}

TEST_F(qxEngineTest, TranslucentLayerRendersFromTopmostOpaqueStackedLayer)
{
    // Stack bottom to top: null, A (opaque), B (opaque, kept), C (opaque), D (translucent); current E
    // translucent. The topmost opaque entry is C (index 3): below it the null entry and A go, B stays.
    qxTestLayer a("A", journal, 1.0f), b("B", journal, 1.0f, qxMLPKeepCovered);
    qxTestLayer c("C", journal, 1.0f), d("D", journal, 0.5f), e("E", journal, 0.5f);
    engine.PushMLP(&a, false); // pushes the null current layer
    engine.PushMLP(&b, false);
    engine.PushMLP(&c, false);
    engine.PushMLP(&d, false);
    engine.PushMLP(&e, false);
    for (qxTestLayer* layer : {&a, &b, &c})
        layer->SetAlpha(1.0f);
    d.SetAlpha(0.5f);
    e.SetAlpha(0.5f);
    // Stack: null, A, B, C, D; current E.
    ASSERT_EQ(engine.GetMLPStack().size(), 5u);
    Frame();
    EXPECT_THAT(Journal("A Release"), ElementsAre("A Release"));
    EXPECT_TRUE(Journal("B Release").empty());
    std::vector<std::string> renders;
    for (const std::string& line : journal)
        if (line.ends_with(" Render"))
            renders.push_back(line);
    // B lies under the opaque C but is still on the stack, so it is drawn as well: whatever
    // remains is rendered bottom to top, with the current layer last.
    EXPECT_THAT(renders, ElementsAre("B Render", "C Render", "D Render", "E Render"));
    EXPECT_EQ(engine.GetMLPStack().size(), 3u);

    // Once E is opaque, the stacked layers without the keep flag leave; B stays and is not rendered.
    e.SetAlpha(1.0f);
    Frame();
    EXPECT_THAT(Journal("C Release"), ElementsAre("C Release"));
    EXPECT_THAT(Journal("D Release"), ElementsAre("D Release"));
    EXPECT_TRUE(Journal("B Render").empty());
    ASSERT_EQ(engine.GetMLPStack().size(), 1u);
    EXPECT_EQ(engine.GetMLPStack()[0], &b);
}

TEST_F(qxEngineTest, StackedLayersWithUpdateFlagAreUpdatedBottomFirst)
{
    qxTestLayer a("A", journal, 1.0f, qxMLPUpdateStacked), b("B", journal, 1.0f),
        c("C", journal, 1.0f, qxMLPUpdateStacked);
    engine.SetMLP(&a, false);
    engine.PushMLP(&b, false);
    engine.PushMLP(&c, false);
    // Moves C onto the stack above A and B and leaves no current layer.
    engine.PushMLP(nullptr, false);
    std::vector<std::string> updates;
    Frame();
    // The current layer is null: no layer is updated and nothing is rendered but the clear.
    for (const std::string& line : journal)
        if (line.ends_with(" Update") && line != "input Update" && line != "audio Update")
            updates.push_back(line);
    EXPECT_TRUE(updates.empty());

    // With an alpha of 0 this layer covers nothing, so the three stacked layers stay. SetMLP then
    // puts it in place of the null current layer only.
    qxTestLayer top("T", journal, 0.0f);
    engine.SetMLP(&top, false);
    Frame();
    for (const std::string& line : journal)
        if (line.ends_with(" Update") && line != "input Update" && line != "audio Update")
            updates.push_back(line);
    // B is stacked too but lacks the flag, so it is passed over.
    EXPECT_THAT(updates, ElementsAre("A Update", "C Update", "T Update"));
}

TEST_F(qxEngineTest, CommandDispatchOrder)
{
    qxTestLayer stacked("S", journal), current("C", journal);
    engine.SetMLP(&stacked, false);
    engine.PushMLP(&current, false);
    // Two layers carry the same name, and both are expected to run: the dispatch does not stop at
    // the first layer that knows the command.
    qxRecordingCommand both1(u"BOTH", journal, "stacked"), both2(u"BOTH", journal, "current");
    qxRecordingCommand onlyStacked(u"FPS", journal, "stacked fps");
    qxRecordingCommand empty(u"", journal, "empty");
    stacked.AddCommand(&both1);
    stacked.AddCommand(&onlyStacked);
    current.AddCommand(&both2);
    qxLogCapture capture(0);

    // One blank after the name is taken as the separator and the second stays in the argument. The
    // line is upper-cased as a whole, argument included.
    Type(u"both  x y");
    EXPECT_THAT(Journal("stacked ["), ElementsAre("stacked [ X Y]"));
    EXPECT_THAT(Journal("current ["), ElementsAre("current [ X Y]"));

    // A stacked layer's command shadows the engine's.
    const uint32_t flags = engine.GetEngineFlags();
    Type(u"FPS");
    EXPECT_THAT(Journal("stacked fps"), ElementsAre("stacked fps []"));
    // Unchanged flags show that the engine's own FPS did not run after the layer's.
    EXPECT_EQ(engine.GetEngineFlags(), flags);

    Type(u"");
    EXPECT_EQ(capture.Count("Command not recognized"), 0); // written directly, not through the hub
    EXPECT_EQ(NarrowString(engine.GetConsole()->GetLines().front()), "Command not recognized");
    current.AddCommand(&empty);
    // A line of blanks gives an empty name and an empty argument, so it reaches the command
    // registered under the empty name just as an empty line would.
    Type(u"   ");
    EXPECT_THAT(Journal("empty"), ElementsAre("empty []"));
    Type(u"NOSUCH 1");
    EXPECT_EQ(NarrowString(engine.GetConsole()->GetLines().front()), "Command not recognized");
}

TEST_F(qxEngineTest, CommandQueueSurvivesFramesRunFromInsideACommand)
{
    // A command that runs frames of its own (as the mission editor does) drains the queue from inside.
    qxTestLayer layer("A", journal);
    engine.SetMLP(&layer, false);
    int nested = 0;
    class qxNestingCommand : public qxConsoleCommand
    {
      public:
        qxNestingCommand(qxEngine& engine, int& nested) : qxConsoleCommand(u"NEST"), m_engine(engine), m_nested(nested)
        {
        }
        void Execute(const qxString&) override
        {
            // The first two runs start a frame whose dispatch takes the next queued line; the
            // third returns at once, which ends the nesting. A command must have left the queue
            // before it runs, or the inner frame would run it again and the count would pass 3.
            if (m_nested++ < 2)
                m_engine.RunFrame();
        }

      private:
        qxEngine& m_engine;
        int& m_nested;
    } nest(engine, nested);
    layer.AddCommand(&nest);
    qxGUIConsole* const console = engine.GetConsole();
    console->Activate();
    for (int i = 0; i < 3; ++i)
    {
        console->GetEditLine().text = u"nest";
        input.QueueTap(qxKeyEnter);
        // The input step alone turns Enter into a queued line without dispatching it, which is how
        // three lines can wait at once.
        engine.ProcessInput(0.02f);
    }
    ASSERT_EQ(console->GetQueue().size(), 3u);
    Frame();
    EXPECT_EQ(nested, 3);
    EXPECT_TRUE(console->GetQueue().empty());
}

TEST_F(qxEngineTest, ConsoleKeysOpenCloseAndOtherwiseGoToTheLayer)
{
    qxTestLayer layer("A", journal);
    engine.SetMLP(&layer, false);
    qxGUIConsole* const console = engine.GetConsole();
    // The console's sound is played at the engine volume, hence the 0.500000 in the journal below.
    engine.SetEngineVolume([] { return 0.5f; });
    input.QueueTap(qxKeyGrave);
    Frame();
    EXPECT_TRUE(console->IsOpen());
    EXPECT_THAT(Journal("audio PlaySound"), ElementsAre("audio PlaySound Console.WAV 0.500000"));
    // The key that opens the console is not passed on to the layer in the same frame.
    EXPECT_TRUE(Journal("A Input").empty());
    // An open console registers as a target for typed text and must drop out again when it closes.
    EXPECT_EQ(input.GetTextTargetCount(), 1u);
    input.QueueText(u"ab");
    Frame();
    EXPECT_EQ(NarrowString(console->GetEditLine().text), "ab");
    EXPECT_TRUE(Journal("A Input").empty());
    input.QueueTap(qxKeyEscape);
    Frame();
    EXPECT_FALSE(console->IsOpen());
    // The journal holds only the last frame, so this is a second sound, made by closing.
    EXPECT_THAT(Journal("audio PlaySound"), ElementsAre("audio PlaySound Console.WAV 0.500000"));
    EXPECT_EQ(input.GetTextTargetCount(), 0u);
    Frame();
    EXPECT_THAT(Journal("A Input"), ElementsAre("A Input"));
}

namespace
{

// A file that cannot be opened gives an empty vector, so a missing screenshot fails the comparison
// instead of throwing. Binary mode keeps the bytes as they were written.
std::vector<uint8_t> ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

TEST_F(qxEngineTest, ScreenshotWritesBottomUpTgaUnderTheFirstFreeName)
{
    // The first two names are taken, so the shot must go to number 3 and leave these files alone.
    folder.Write("Shot0001.TGA", "x");
    folder.Write("Shot0002.TGA", "x");
    std::vector<qxTexture*> noBackBuffers;
    // Shrinks the picture to 2 x 2, small enough to compare the whole file byte by byte.
    video->Init(nullptr, {2, 2}, noBackBuffers);
    qxTestLayer layer("A", journal);
    engine.SetMLP(&layer, false);
    Frame();
    // Top row pixels 1, 2 and bottom row 3, 4 as the screen shows them (A8R8G8B8).
    video->BackBuffer() = {0xA1B1C1D1u, 0xA2B2C2D2u, 0xA3B3C3D3u, 0xA4B4C4D4u};
    Frame();
    input.QueueTap(qxKeySysRq);
    Frame();

    const std::vector<uint8_t> file = ReadAll(folder.Path() / "Shot0003.TGA");
    // The pixels start with the bottom row and each is stored lowest byte first, so 0xA3B3C3D3 is
    // written as D3, C3, B3, A3 ahead of the top row's pixels.
    const std::vector<uint8_t> expected = {0,    0,    2,    0,    0,    0,    0,    0,    0,    0,    0,    0,
                                           2,    0,    2,    0,    32,   0,    0xD3, 0xC3, 0xB3, 0xA3, 0xD4, 0xC4,
                                           0xB4, 0xA4, 0xD1, 0xC1, 0xB1, 0xA1, 0xD2, 0xC2, 0xB2, 0xA2};
    EXPECT_EQ(file, expected);
}

TEST_F(qxEngineTest, FailedReadBackWritesNothingButStillResetsTheTimer)
{
    qxTestLayer layer("A", journal);
    engine.SetMLP(&layer, false);
    Frame();
    video->SetReadBackFails(true);
    // The read-back takes half a second, which must not enter the next frame's step.
    video->onReadBack = [this] { clock.now += 500; };
    // The hook moves the clock inside the frame that takes the shot, after that frame's own step
    // has been measured.
    input.QueueTap(qxKeySysRq);
    Frame(20);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "Shot0001.TGA"));
    Frame(30);
    // The clock moved 500 + 30 ms between the two steps; only the 30 count because the timer was
    // reset after the read-back. Otherwise the step would be 0.53 s.
    EXPECT_NEAR(engine.GetRawStep(), 0.03f, 1e-6f);
}

TEST(qxEngineScreenshot, NamesArePaddedToFourDigits)
{
    // Four digits is the least width, not a limit: 12345 keeps all five.
    const std::pair<int32_t, const char*> cases[] = {
        {1, "Shot0001.TGA"},   {9, "Shot0009.TGA"},   {10, "Shot0010.TGA"},   {99, "Shot0099.TGA"},
        {100, "Shot0100.TGA"}, {999, "Shot0999.TGA"}, {1000, "Shot1000.TGA"}, {12345, "Shot12345.TGA"}};
    for (const auto& [number, name] : cases)
        EXPECT_EQ(NarrowString(qxEngine::ScreenshotName(number)), name);
}

TEST(qxEngineLanguage, InitSelectsTheLanguageByItsBareName)
{
    qxTestFolder folder;
    for (const auto& [file, text] : {std::pair{"Misc/Deutsch.QXL", u"Hallo"}, std::pair{"Misc/English.QXL", u"Hello"}})
    {
        qxMemoryWriter out;
        qxLanguage::Save(out, std::map<int32_t, qxString>{{1, text}}, qxLanguage::kNarrowTexts);
        folder.Write(file, out.Bytes());
    }
    // The folder must be filled and mounted before Startup, which already loads a language.
    MountGameFolder();
    qxEngine engine;
    engine.SetConsoleFileName(u"");
    engine.Startup(0);
    // Start-up loads the first file listed; Init asks for English by name.
    EXPECT_EQ(NarrowString(engine.GetLanguages().GetText(1)), "Hallo");
    // The name is given without folder or extension and still finds Misc/English.QXL. The engine
    // accepts null devices here, since only the texts are tested.
    engine.Init(nullptr, nullptr, nullptr, u"English");
    EXPECT_EQ(NarrowString(engine.GetLanguages().GetText(1)), "Hello");
    engine.Shutdown();
}

TEST_F(qxEngineTest, ShutdownDeletesConsoleFontAudioDrawerAndVideo)
{
    class qxNotingFont : public qxFixedFont
    {
      public:
        explicit qxNotingFont(std::vector<std::string>& journal) : m_journal(journal) {}
        ~qxNotingFont() override { m_journal.push_back("font deleted"); }

      private:
        std::vector<std::string>& m_journal;
    };
    // Replaces the fixture's font, so that deleting the engine's HUD font leaves an entry in the
    // journal.
    engine.SetHUDFont(std::make_unique<qxNotingFont>(journal));
    engine.GetConsole()->Activate(); // its texture is a handle on the video device
    ASSERT_EQ(input.GetTextTargetCount(), 1u);
    video->onDelete = [this] { journal.push_back("video deleted"); };
    // Cleared after the set-up, so that only what Shutdown does is left to compare.
    journal.clear();
    qxCaptureOutput* const probe = new qxCaptureOutput();
    qxLog::Get()->AddOutput(probe);
    engine.Shutdown();
    // A print goes to the outputs still registered with the log. It checks that Shutdown left none
    // behind that has been deleted; the probe is one that is still alive.
    LogPrint("after shutdown");
    qxLog::Get()->RemoveOutput(probe);
    // The probe is taken out of the log first, so nothing can print into it once it is gone.
    delete probe;
    EXPECT_EQ(engine.GetConsole(), nullptr);
    EXPECT_EQ(engine.GetVideoDevice(), nullptr);
    EXPECT_EQ(engine.GetAudioDevice(), nullptr);
    EXPECT_EQ(engine.GetSpriteBatch(), nullptr);
    // The console was open and registered for text; the input device outlives it and must not keep
    // a pointer to it.
    EXPECT_EQ(input.GetTextTargetCount(), 0u);
    // The video device goes last because the console's texture is a handle on it. TearDown calls
    // Shutdown once more, so a second call must find nothing left to delete.
    EXPECT_THAT(journal, ElementsAre("font deleted", "audio deleted", "sprite deleted", "video deleted"));
}
