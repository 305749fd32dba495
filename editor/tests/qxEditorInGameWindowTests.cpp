// The editor started as the running game starts it, on a real X display (the test runs under Xvfb), over a fake
// game: it opens the game folder's AutoLoad mission and gathers the pedestrian types; its idle passes run the
// game's frames, none while a modal dialog is up; and the game's quit asks about a changed mission once. One
// process for the cases, in order: wxWidgets starts once per process and the game's quit cannot be undone.
#include "editor/qxEditor.h"
#include "editor/qxEditorApp.h"
#include "editor/qxEditorLoopDriver.h"
#include "editor/qxEditorShared.h"
#include "editor/qxMissionDocument.h"

#include "base/qxDiskSource.h"
#include "base/qxFileSystem.h"
#include "qxWindowTestKit.h"

#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/log.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// The game and the values it shares with the editor live as long as the process's one editor.
qxFakeGame& Game()
{
    static qxFakeGame game;
    return game;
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
    for (const qxString& name : App().GetEditor()->GetPedestrianTypes())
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

// Last: the game's quit is for good.
TEST(qxEditorInGameTest, TheGamesQuitAsksOnceAboutAChangedMission)
{
    qxFakeGame& game = Game();
    wxDocument* const mission = Documents().at(0);
    mission->Modify(true);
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
    qxEditorShared shared;
    wxApp::SetInstance(new qxEditorApp(Game(), shared));
    if (!wxEntryStart(wxArgc, wxArgv))
        return 1;
    delete wxLog::SetActiveTarget(new wxLogStderr);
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
