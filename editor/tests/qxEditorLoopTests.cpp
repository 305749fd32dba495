// The editor's loop inside the game, without a window: what one idle pass does with the game, how modal
// dialogs and the game's quit change it, the console command's toggle and single start, and the whole path
// on a headless engine: the command runs the loop inside a frame, nested frames run the game, and the game's
// quit ends the loop so the outer frame completes.
#include "editor/document/qxEditorLoopDriver.h"
#include "editor/document/qxMissionEditorCommand.h"

#include "core/tests/qxEngineFixture.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace
{

// A game whose engine, audio and window only note what the pass asks of them.
class qxFakeGame : public qxEditorGameLink
{
  public:
    bool IsRunning() const override { return running; }
    void RunFrame() override { calls.push_back("frame"); }
    void ResetTimer() override { calls.push_back("reset timer"); }
    void SetAudioActive(float active) override { calls.push_back(active == 1.0f ? "audio 1" : "audio 0"); }
    void PumpWindow() override
    {
        calls.push_back("pump");
        if (closeOnPump)
            running = false;
    }
    bool WindowHasFocus() const override { return focus; }
    void BeginDispatch() override { calls.push_back("begin dispatch"); }
    void EndDispatch() override { calls.push_back("end dispatch"); }

    bool running = true;
    bool focus = true;
    bool closeOnPump = false;
    std::vector<std::string> calls;
};

class qxFakeShell : public qxEditorLoopShell
{
  public:
    bool QuitAfterPrompts() override
    {
        ++quitRequests;
        return acceptQuit;
    }
    void CancelDialog() override { ++cancels; }

    bool acceptQuit = true;
    int quitRequests = 0;
    int cancels = 0;
};

} // namespace

TEST(qxEditorLoopDriverTest, OnePassRunsTheGameOnlyWithFocusAndNoDialog)
{
    struct Case
    {
        bool focus;
        int modalDepth;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {true, 0, {"pump", "audio 1", "frame"}},
        // the game paused and silent, its time held, but its window still pumped so it can get the focus back
        {false, 0, {"pump", "audio 0", "reset timer"}},
        {true, 1, {"pump", "audio 0", "reset timer"}},
        {true, 2, {"pump", "audio 0", "reset timer"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "focus " << c.focus << ", dialogs " << c.modalDepth);
        qxFakeGame game;
        qxFakeShell shell;
        qxEditorLoopDriver driver(game, shell);
        game.focus = c.focus;
        for (int i = 0; i < c.modalDepth; ++i)
            driver.EnterModal();
        driver.Idle();
        EXPECT_EQ(game.calls, c.expected);
        EXPECT_EQ(shell.quitRequests, 0);
    }
}

TEST(qxEditorLoopDriverTest, DialogsNestAndFramesResumeWhenTheLastCloses)
{
    qxFakeGame game;
    qxFakeShell shell;
    qxEditorLoopDriver driver(game, shell);
    driver.EnterModal();
    driver.EnterModal(); // a message box over a settings dialog
    driver.LeaveModal();
    driver.Idle();
    EXPECT_THAT(game.calls, ElementsAre("pump", "audio 0", "reset timer"));
    driver.LeaveModal();
    driver.LeaveModal(); // one too many does not leave a debt for the next dialog
    EXPECT_EQ(driver.GetModalDepth(), 0);
    game.calls.clear();
    driver.Idle();
    EXPECT_THAT(game.calls, ElementsAre("pump", "audio 1", "frame"));
}

TEST(qxEditorLoopDriverTest, TheGamesQuitEndsTheLoopAfterOnePrompt)
{
    struct Case
    {
        const char* name;
        bool closeOnPump; // the game window's close arrives with this pass's pump
        bool acceptQuit;
    };
    const Case cases[] = {{"quit before the pass, saved", false, true},
                          {"window closed in the pump", true, true},
                          {"user chose to stay", false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qxFakeGame game;
        qxFakeShell shell;
        shell.acceptQuit = c.acceptQuit;
        qxEditorLoopDriver driver(game, shell);
        game.running = c.closeOnPump;
        game.closeOnPump = c.closeOnPump;
        driver.Idle();
        driver.Idle();
        // No frame of a stopped game, and the prompt only once, also when the user declined it.
        EXPECT_THAT(game.calls, ElementsAre("pump", "pump"));
        EXPECT_EQ(shell.quitRequests, 1);
        EXPECT_EQ(driver.IsQuitDeclined(), !c.acceptQuit);
    }
}

TEST(qxEditorLoopDriverTest, TheGamesEndCancelsTheOpenDialogsOneAPassBeforeItsQuit)
{
    qxFakeGame game;
    qxFakeShell shell;
    qxEditorLoopDriver driver(game, shell);
    driver.EnterModal(); // a node's settings dialog, whose view the quit would close
    driver.EnterModal(); // and a message box over it
    EXPECT_FALSE(driver.IsEnding());
    game.running = false; // TERM, say
    EXPECT_TRUE(driver.IsEnding()) << "a dialog opening now is answered at once";
    driver.Idle();
    EXPECT_EQ(shell.cancels, 1);
    EXPECT_EQ(shell.quitRequests, 0);
    driver.LeaveModal();
    driver.Idle();
    EXPECT_EQ(shell.cancels, 2);
    driver.LeaveModal();
    driver.Idle();
    driver.Idle();
    EXPECT_EQ(shell.cancels, 2);
    EXPECT_EQ(shell.quitRequests, 1);
    // The quit's own questions are for the user.
    EXPECT_FALSE(driver.IsEnding());
    EXPECT_THAT(game.calls, ElementsAre("pump", "pump", "pump", "pump"));
}

TEST(qxMissionEditorCommandTest, EveryRunTogglesTheDisplayTheFirstAloneStartsTheEditor)
{
    qxFakeGame game;
    int starts = 0;
    qxMissionEditorCommand* self = nullptr;
    qxMissionEditorCommand command(game, [&] {
        ++starts;
        game.calls.push_back("editor");
        EXPECT_TRUE(self->IsDisplayOn());
        // typed again while the editor runs (from a frame it drives): only the display goes off
        self->Execute(u"");
        EXPECT_FALSE(self->IsDisplayOn());
    });
    self = &command;
    EXPECT_EQ(NarrowString(command.GetName()), "MISSIONEDITOR");
    EXPECT_FALSE(command.IsDisplayOn());
    command.Execute(u"");
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(command.WasStarted());
    EXPECT_THAT(game.calls, ElementsAre("begin dispatch", "editor", "end dispatch"));
    command.Execute(u" ANY ARGUMENT");
    EXPECT_TRUE(command.IsDisplayOn());
    command.Execute(u"");
    EXPECT_FALSE(command.IsDisplayOn());
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(game.calls.size(), 3u);
}

namespace
{

// The real engine behind the link; focus and the window are the test's.
class qxEngineGameLink : public qxEditorGameLink
{
  public:
    explicit qxEngineGameLink(qxEngine& engine) : m_engine(engine) {}
    bool IsRunning() const override { return m_engine.IsRunning(); }
    void RunFrame() override
    {
        ++frames;
        m_engine.RunFrame();
    }
    void ResetTimer() override { m_engine.ResetTimer(); }
    void SetAudioActive(float) override {}
    void PumpWindow() override {}
    bool WindowHasFocus() const override { return true; }
    void BeginDispatch() override {}
    void EndDispatch() override {}

    int frames = 0;

  private:
    qxEngine& m_engine;
};

// Stands in for the editor's windows: the loop runs idle passes until the driver asks it to end.
class qxLoopUntilQuit : public qxEditorLoopShell
{
  public:
    bool QuitAfterPrompts() override
    {
        ended = true;
        return true;
    }
    void CancelDialog() override {}
    bool ended = false;
};

class qxRecordingCommand : public qxConsoleCommand
{
  public:
    explicit qxRecordingCommand(int& runs) : qxConsoleCommand(u"AFTER"), m_runs(runs) {}
    void Execute(const qxString&) override { ++m_runs; }

  private:
    int& m_runs;
};

} // namespace

TEST_F(qxEngineTest, TheEditorsLoopRunsTheGameInsideTheCommandAndEndsWithTheGame)
{
    qxTestLayer game("Game", journal);
    engine.SetMLP(&game, false);
    qxEngineGameLink link(engine);
    qxLoopUntilQuit shell;
    qxEditorLoopDriver driver(link, shell);
    int passes = 0;
    qxMissionEditorCommand command(link, [&] {
        while (!shell.ended && passes < 100)
        {
            ++passes;
            driver.Idle();
        }
    });
    game.AddCommand(&command);
    int afterRuns = 0;
    qxRecordingCommand after(afterRuns);
    game.AddCommand(&after);

    // Driven by the editor, the game takes two more typed lines and then quits from its own frame.
    qxGUIConsole* const console = engine.GetConsole();
    const auto typeLater = [&](const char16_t* line) {
        console->GetEditLine().text = line;
        input.QueueTap(qxKeyEnter);
    };
    int updates = 0;
    std::function<void()> onUpdate = [&] {
        ++updates;
        if (updates == 2)
            typeLater(u"AFTER");
        else if (updates == 3)
            typeLater(u"MISSIONEDITOR");
        if (updates == 5)
            engine.Stop();
        else
            game.onUpdate = onUpdate;
    };
    game.onUpdate = onUpdate;
    Type(u"MISSIONEDITOR");

    // The frame that typed it, then four frames driven by the editor; the pass after the last one found the
    // game stopped and ended the loop, so the command and the outer frame returned.
    EXPECT_EQ(updates, 5);
    EXPECT_EQ(link.frames, 4);
    EXPECT_EQ(passes, 5);
    EXPECT_FALSE(engine.IsRunning());
    // Both lines ran once from the nested frames: the second start only turned the display off again.
    EXPECT_EQ(afterRuns, 1);
    EXPECT_FALSE(command.IsDisplayOn());
    EXPECT_TRUE(console->GetQueue().empty());
}
