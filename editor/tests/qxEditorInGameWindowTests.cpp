// The editor started as the running game starts it, on a real X display (the test runs under Xvfb), over a fake
// game: it opens the game folder's AutoLoad mission and gathers the pedestrian types; its idle passes run the
// game's frames, none while a modal dialog is up; Run and Run Selection hand the game the mission to play; a
// closed mission leaves the game nothing of it to draw; and the game's end closes a box that is up, then its quit
// asks about a changed mission once.
// One process for the cases, in order: wxWidgets starts once per process and the game's quit cannot be undone.
#include "editor/document/qxEditor.h"
#include "editor/document/qxEditorGame.h"
#include "editor/document/qxEditorLoopDriver.h"
#include "editor/document/qxEditorShared.h"
#include "editor/nodes/qxEditTypeLists.h"
#include "editor/windows/qxEditorApp.h"
#include "editor/windows/qxEditorFrames.h"
#include "editor/windows/qxMissionDocument.h"
#include "editor/windows/qxMissionView.h"

#include "base/qxDiskSource.h"
#include "base/qxFileSystem.h"
#include "base/qxMemoryWriter.h"
#include "core/qxEntityManager.h"
#include "editor/tests/qxWindowTestKit.h"

#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

class qxFakeGame : public qxEditorGameLink
{
  public:
    bool IsRunning() const override { return running; }
    void RunFrame() override { ++frames; }
    void ResetTimer() override { ++timerResets; }
    void SetAudioActive(float active) override { audio = active; }
    void PumpWindow() override { ++pumps; }
    bool WindowHasFocus() const override { return focus; }
    void BeginDispatch() override {}
    void EndDispatch() override {}

    bool running = true;
    bool focus = true;
    int frames = 0;
    int timerResets = 0;
    int pumps = 0;
    float audio = -1.0f;
};

// A scripted game that keeps the script it is handed, as the file was when it came.
class qxFakeScriptGame : public qxEditorGame
{
  public:
    bool CanRunScript() const override { return playing; }
    int32_t RunScript(const std::string& osPath) override
    {
        std::ifstream in(osPath, std::ios::binary);
        scripts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return loads ? 1 : -1;
    }
    void RestoreCurrentDirectory() override { ++restores; }

    bool playing = false;
    bool loads = true;
    int restores = 0;
    std::vector<std::vector<uint8_t>> scripts;
};

// The game and the values it shares with the editor live as long as the process's one editor.
qxFakeGame& Game()
{
    static qxFakeGame game;
    return game;
}

qxFakeScriptGame& ScriptGame()
{
    static qxFakeScriptGame game;
    return game;
}

qxEditorShared& Shared()
{
    static qxEditorShared shared;
    return shared;
}

qxEditorApp& App()
{
    return *static_cast<qxEditorApp*>(wxTheApp);
}

std::vector<wxDocument*> Documents()
{
    const wxDocVector documents = App().GetDocManager()->GetDocumentsVector();
    return {documents.begin(), documents.end()};
}

TEST(qxEditorInGameTest, StartsWithTheAutoLoadMissionAndThePedestrianTypes)
{
    const std::vector<wxDocument*> documents = Documents();
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(documents[0]->GetUserReadableName(), "AutoLoad.qxScript");
    EXPECT_FALSE(documents[0]->IsModified());
    std::vector<std::string> types;
    // The pedestrian dialogs list them from the game's file sources when they open.
    for (const qxString& name : ListPedestrianTypes())
        types.push_back(ToUtf8(name));
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, (std::vector<std::string>{"Runner", "Walker"}));
    EXPECT_NE(App().GetLoopDriver(), nullptr);
}

TEST(qxEditorInGameTest, IdlePassesRunTheGameButNoFrameWhileADialogIsUp)
{
    qxFakeGame& game = Game();
    game.focus = true;
    int frames = game.frames;
    wxTheApp->ProcessIdle();
    EXPECT_EQ(game.frames, frames + 1);
    EXPECT_EQ(game.audio, 1.0f);

    // A real modal dialog: the pass inside it pumps the game but runs no frame, and the game stays paused.
    wxDialog dialog(App().GetMainFrame(), wxID_ANY, "Node settings");
    int framesInside = -1;
    int pumpsInside = -1;
    int resetsInside = -1;
    dialog.CallAfter([&] {
        const int framesBefore = game.frames;
        const int pumpsBefore = game.pumps;
        const int resetsBefore = game.timerResets;
        wxTheApp->ProcessIdle();
        framesInside = game.frames - framesBefore;
        pumpsInside = game.pumps - pumpsBefore;
        resetsInside = game.timerResets - resetsBefore;
        dialog.EndModal(wxID_OK);
    });
    frames = game.frames;
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_EQ(framesInside, 0);
    EXPECT_EQ(pumpsInside, 1);
    EXPECT_EQ(resetsInside, 1);
    EXPECT_EQ(game.frames, frames);
    EXPECT_EQ(App().GetLoopDriver()->GetModalDepth(), 0);

    frames = game.frames;
    wxTheApp->ProcessIdle();
    EXPECT_EQ(game.frames, frames + 1);
}

// Whether the command shows enabled, asked of the main frame as its toolbar asks.
bool IsEnabled(int id)
{
    wxUpdateUIEvent event(id);
    event.SetEventObject(App().GetMainFrame());
    App().GetMainFrame()->ProcessWindowEvent(event);
    return event.GetSetEnabled() && event.GetEnabled();
}

// The command as the toolbar or Ctrl+R gives it to the main frame.
void Command(int id)
{
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(App().GetMainFrame());
    App().GetMainFrame()->ProcessWindowEvent(event);
}

TEST(qxEditorInGameTest, RunAndRunSelectionHandTheScriptedGameTheMission)
{
    qxFakeScriptGame& game = ScriptGame();
    auto& mission = *static_cast<qxMissionDocument*>(Documents().at(0));
    qxEditDocument& core = *mission.GetCore();
    auto& view = *static_cast<qxMissionView*>(mission.GetFirstView());
    qxScriptedDialogs dialogs;
    dialogs.Register();

    // At the menus no mission can run, and the command (Ctrl+R) does nothing, silently, as a disabled one.
    game.playing = false;
    for (const int id : {int(kRunCommand), int(kRunSelectionCommand)})
    {
        EXPECT_FALSE(IsEnabled(id)) << id;
        Command(id);
    }
    EXPECT_TRUE(game.scripts.empty());
    EXPECT_TRUE(dialogs.messages.empty());

    game.playing = true;
    EXPECT_TRUE(IsEnabled(kRunCommand));
    EXPECT_TRUE(IsEnabled(kRunSelectionCommand));
    const int restores = game.restores;
    Command(kRunCommand);
    qxMemoryWriter whole(u"Temp.qxScript");
    ASSERT_TRUE(core.Save(whole));
    ASSERT_EQ(game.scripts.size(), 1u);
    EXPECT_EQ(game.scripts[0], whole.Bytes());
    EXPECT_EQ(game.restores, restores + 1);

    // The selected node alone as the root.
    ASSERT_GE(core.GetNodes().size(), 2u);
    qxEditNode& node = *core.GetNodes()[1];
    view.GetController()->GetModel().SelectNode(node, true);
    Command(kRunSelectionCommand);
    qxMemoryWriter selection(u"Temp.qxScript");
    core.SaveWithRoots(selection, {node.GetRuntimeHandle()});
    ASSERT_EQ(game.scripts.size(), 2u);
    EXPECT_EQ(game.scripts[1], selection.Bytes());
    view.GetController()->GetModel().ClearNodeSelection();

    // A game that cannot load it: the user is told, the mission stays as it was.
    game.loads = false;
    Command(kRunCommand);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].Find("could not run"), wxNOT_FOUND);
    EXPECT_FALSE(mission.IsModified());
    game.loads = true;
    game.playing = false;
}

TEST(qxEditorInGameTest, AClosedMissionLeavesTheGameNothingOfItToDraw)
{
    auto& first = *static_cast<qxMissionDocument*>(Documents().at(0));
    auto* const second = static_cast<qxMissionDocument*>(App().GetDocManager()->CreateNewDocument());
    ASSERT_NE(second, nullptr);
    wxYield();
    const qxEntityManager* const closed = &second->GetCore()->GetScriptManager();
    EXPECT_EQ(Shared().GetScriptManager(), closed);
    ASSERT_TRUE(App().GetDocManager()->CloseDocument(second));
    wxTheApp->ProcessPendingEvents();
    // What the game world's render pass reads: nothing, or the mission still open, never the closed one's.
    qxEntityManager* const scene = Shared().GetScriptManager();
    EXPECT_NE(scene, closed);
    if (scene != nullptr)
    {
        EXPECT_EQ(scene, &first.GetCore()->GetScriptManager());
        EXPECT_NE(scene->FindObjectByHandle(3), nullptr);
    }
    EXPECT_EQ(Documents().size(), 1u);
}

TEST(qxEditorInGameTest, APosePickedInTheGameMakesItsMissionChanged)
{
    auto& mission = *static_cast<qxMissionDocument*>(Documents().at(0));
    ASSERT_EQ(Shared().GetScriptManager(), &mission.GetCore()->GetScriptManager());
    ASSERT_FALSE(mission.IsModified());
    // A pass with nothing taken changes nothing.
    wxTheApp->ProcessIdle();
    EXPECT_FALSE(mission.IsModified());
    // The game's pose keys reached nodes of the mission in use (the game world tells its editor view so).
    Shared().NotePosesTaken();
    wxTheApp->ProcessIdle();
    EXPECT_TRUE(mission.IsModified());
    EXPECT_TRUE(mission.GetCore()->IsModified());
    EXPECT_FALSE(Shared().TakePosesNote());
    mission.Modify(false);
    mission.GetCore()->SetModified(false);

    // A note about a manager that is no longer published is dropped with it.
    Shared().NotePosesTaken();
    qxEntityManager* const published = Shared().GetScriptManager();
    const std::vector<int32_t> selection = Shared().GetSelection();
    Shared().Publish(nullptr, {});
    Shared().Publish(published, selection);
    wxTheApp->ProcessIdle();
    EXPECT_FALSE(mission.IsModified());
}

// Last: the game's quit is for good.
TEST(qxEditorInGameTest, TheGamesEndClosesTheBoxUpThenItsQuitAsksOnceAboutAChangedMission)
{
    qxFakeGame& game = Game();
    wxDocument* const mission = Documents().at(0);
    mission->Modify(true);
    // Told to end (TERM) while a message box is up: the pass beneath the box closes it, a box that would open
    // before the quit's own question is answered at once, and no question is asked while the box is up.
    int later = -1;
    wxTheApp->CallAfter([&] {
        game.running = false;
        wxTheApp->ProcessIdle();
        later = wxMessageBox("A second box", "Stravon", wxYES_NO, App().GetMainFrame());
    });
    EXPECT_EQ(wxMessageBox("A mission that does not open", "Stravon", wxOK, App().GetMainFrame()), wxCANCEL);
    EXPECT_EQ(later, wxCANCEL);
    EXPECT_FALSE(App().GetLoopDriver()->IsQuitDeclined());
    EXPECT_EQ(App().GetLoopDriver()->GetModalDepth(), 0);
    qxScriptedDialogs dialogs;
    dialogs.Register();
    dialogs.answers = {wxID_CANCEL};
    game.running = false;
    const int frames = game.frames;
    wxTheApp->ProcessIdle();
    wxTheApp->ProcessIdle();
    // One question about the changed mission; the user stayed, so it is still open and changed, and the next
    // pass asked nothing more. No frame of the stopped game ran.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].Find("AutoLoad"), wxNOT_FOUND);
    EXPECT_EQ(Documents().size(), 1u);
    EXPECT_TRUE(mission->IsModified());
    EXPECT_TRUE(App().GetLoopDriver()->IsQuitDeclined());
    EXPECT_EQ(game.frames, frames);
    // The editor's end closes it without asking again.
    mission->Modify(false);
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // A game folder of the test's own, current for the run as the game's is: the AutoLoad mission (as the editor
    // writes one) and two pedestrian types; the configuration goes into it too.
    const fs::path folder = fs::path(::testing::TempDir()) / ("editor-in-game-" + std::to_string(::getpid()));
    fs::create_directories(folder / "Scripts");
    fs::create_directories(folder / "Pedestrians" / "Walker");
    fs::create_directories(folder / "Pedestrians" / "Runner");
    fs::copy_file(fs::path(MORVANE_EDITOR_SEEDS) / "Edited.qxScript", folder / "Scripts" / "AutoLoad.qxScript");
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    AddFileSource(std::make_unique<qxDiskSource>());
    ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);

    AbortOnFailedCheck();
    // The game's own switches, which the editor ignores inside the game.
    int wxArgc = 2;
    char program[] = "morvane";
    char testSwitch[] = "-TEST";
    char* wxArgv[] = {program, testSwitch, nullptr};
    qxEditorShared& shared = Shared();
    wxApp::SetInstance(new qxEditorApp(Game(), shared, ScriptGame()));
    if (!wxEntryStart(wxArgc, wxArgv))
        return 1;
    std::unique_ptr<wxLog>(wxLog::SetActiveTarget(new wxLogStderr)).reset();
    if (!wxTheApp->CallOnInit())
        return 1;
    int result = RUN_ALL_TESTS();
    // The main frame is still up, as when the game's quit ends the editor's loop: the end takes it down first.
    wxTheApp->OnExit();
    if (shared.GetScriptManager() != nullptr)
    {
        std::fprintf(stderr, "the game is left with the script manager of a closed mission\n");
        result = 1;
    }
    wxEntryCleanup();
    fs::current_path(previous);
    RemoveAllFileSources();
    fs::remove_all(folder);
    return result;
}
