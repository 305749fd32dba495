// Running the edited mission in the game: where the script is written (a fresh private folder, never the current
// directory), what it holds (the mission root, or the selection as roots), the order of the game's calls, and
// the failures that run nothing.
#include "editor/tests/qxEditorTestKit.h"

#include "editor/document/qxEditorGame.h"
#include "editor/document/qxMissionRun.h"
#include "editor/nodes/qxEditNearEvent.h"
#include "editor/nodes/qxEditPlayerCarTrigger.h"
#include "editor/nodes/qxEditVolumeTrigger.h"

#include "base/tests/qxTestFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace
{

namespace fs = std::filesystem;

std::vector<uint8_t> ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The dump's root count: after "QX2" and three int32 fields.
int32_t RootCount(const std::vector<uint8_t>& dump)
{
    int32_t count = -1;
    if (dump.size() >= 19)
        std::memcpy(&count, dump.data() + 15, 4);
    return count;
}

// A game that notes its calls and the file it is handed as it is at that moment; it starts as many roots as
// the file names, or refuses.
class qxFakeScriptGame : public qxEditorGame
{
  public:
    bool CanRunScript() const override { return playing; }
    int32_t RunScript(const std::string& osPath) override
    {
        calls.push_back("run");
        paths.push_back(osPath);
        loaded = ReadFile(osPath);
        return loads ? RootCount(loaded) : -1;
    }
    void RestoreCurrentDirectory() override
    {
        calls.push_back("restore");
        // The write that follows must not depend on where the current directory is.
        fs::current_path(elsewhere);
    }

    bool playing = true;
    bool loads = true;
    fs::path elsewhere;
    std::vector<std::string> calls;
    std::vector<std::string> paths;
    std::vector<uint8_t> loaded;
};

// The runtime folder of the test's own, restored afterwards.
class qxRuntimeFolder
{
  public:
    explicit qxRuntimeFolder(const fs::path& path)
    {
        if (const char* const value = std::getenv("XDG_RUNTIME_DIR"))
            m_previous = value;
        fs::create_directory(path);
        ::setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
    }
    ~qxRuntimeFolder()
    {
        if (m_previous.empty())
            ::unsetenv("XDG_RUNTIME_DIR");
        else
            ::setenv("XDG_RUNTIME_DIR", m_previous.c_str(), 1);
    }

  private:
    std::string m_previous;
};

class qxMissionRunTest : public qxEditorTest
{
  protected:
    qxMissionRunTest()
    {
        game.elsewhere = folder.Path() / "elsewhere";
        fs::create_directory(game.elsewhere);
    }

    qxTestFolder folder;
    qxRuntimeFolder runtime{folder.Path() / "runtime"};
    qxFakeScriptGame game;
};

TEST_F(qxMissionRunTest, TheMissionIsWrittenInAPrivateFolderAndTheGameLoadsThatAbsolutePath)
{
    auto& first = AddNode<qxEditDummyTrigger>(300, 100);
    auto& second = AddNode<qxEditDummyTrigger>(300, 200);
    Root().targets.push_back(first.GetHandle());
    fs::path folderOfRun;
    {
        qxMissionRun run(game);
        EXPECT_TRUE(run.CanRun());
        qxString error;
        ASSERT_EQ(run.Run(*document, nullptr, error), 1) << ToUtf8(error);
        EXPECT_EQ(game.calls, (std::vector<std::string>{"restore", "run"}));
        ASSERT_EQ(game.paths.size(), 1u);
        const fs::path path = game.paths[0];
        EXPECT_TRUE(path.is_absolute());
        EXPECT_EQ(path.filename(), "Temp.qxScript");
        EXPECT_EQ(run.GetScriptPath(), game.paths[0]);
        folderOfRun = path.parent_path();
        EXPECT_EQ(folderOfRun.parent_path(), folder.Path() / "runtime");
        struct stat info;
        ASSERT_EQ(stat(folderOfRun.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_EQ(game.loaded, SaveBytes(*document));
        // Nothing was written where the current directory pointed.
        EXPECT_FALSE(fs::exists(game.elsewhere / "Temp.qxScript"));

        // The selection as roots, in its order; nothing selected runs no root. The same file is replaced.
        const struct
        {
            std::vector<int32_t> roots;
            int32_t started;
        } selections[] = {{{second.GetHandle(), first.GetHandle()}, 2}, {{}, 0}};
        for (const auto& selection : selections)
        {
            EXPECT_EQ(run.Run(*document, &selection.roots, error), selection.started);
            EXPECT_EQ(game.paths.back(), game.paths[0]);
            qxMemoryWriter expected(u"Temp.qxScript");
            document->SaveWithRoots(expected, selection.roots);
            EXPECT_EQ(game.loaded, expected.Bytes());
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(folderOfRun), {}), 1);
    }
    // The folder goes with the editor.
    EXPECT_FALSE(fs::exists(folderOfRun));
}

TEST_F(qxMissionRunTest, NothingRunsWithoutAScriptedGameARootOrTheGamesLoad)
{
    const struct
    {
        const char* what;
        bool playing;
        bool loads;
        bool withRoot;
        std::vector<std::string> calls;
    } cases[] = {
        {"no scripted game", false, true, true, {}},
        {"the game cannot load the file", true, false, true, {"restore", "run"}},
        {"a document without a root", true, true, false, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        game.playing = c.playing;
        game.loads = c.loads;
        game.calls.clear();
        auto empty = editor.CreateDocument();
        qxMissionRun run(game);
        qxString error;
        EXPECT_EQ(run.Run(c.withRoot ? *document : *empty, nullptr, error), -1);
        EXPECT_FALSE(error.IsEmpty());
        EXPECT_EQ(game.calls, c.calls);
    }
    // Only the run the game refused made a folder, and it went with its object.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path() / "runtime"), {}), 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(game.elsewhere), {}), 0);
}

TEST_F(qxMissionRunTest, AMissionHoldingNodesOnlyTheEditorMakesIsNotRunAndTheErrorNamesThem)
{
    auto& volume = AddNode<qxEditVolumeTrigger>(300, 100);
    auto& near = AddNode<qxEditNearEvent>(500, 100);
    auto& playerCar = AddNode<qxEditPlayerCarTrigger>(700, 100);
    near.name = u"Near Event";
    playerCar.name = u"Player-Car Trigger";
    Root().targets = {volume.GetHandle(), playerCar.GetHandle()};
    volume.enterTargets = {near.GetHandle()};
    qxMissionRun run(game);
    qxString error;
    EXPECT_EQ(run.Run(*document, nullptr, error), -1);
    EXPECT_EQ(ToUtf8(error),
              "the game cannot read these nodes, which only the editor makes: Near Event, Player-Car Trigger");
    EXPECT_TRUE(game.calls.empty());
    EXPECT_TRUE(run.GetScriptPath().empty());

    // A selection that holds none of them runs.
    const std::vector<int32_t> roots{volume.GetHandle()};
    volume.enterTargets.clear();
    EXPECT_EQ(run.Run(*document, &roots, error), 1);
    EXPECT_EQ(game.calls, (std::vector<std::string>{"restore", "run"}));
}

} // namespace
