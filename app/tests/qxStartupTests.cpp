// Start-up and shutdown pieces: the intro movies are looked for in order up to the first gap; the menus'
// shared resources go before the video device.
#include "qxEngine.h"
#include "qxEngineFixture.h"
#include "qxLogCapture.h"
#include "qxMenuScreen.h"
#include "qxStandInFrontEnd.h"
#include "qxStartup.h"
#include "qxTestFolder.h"
#include "qxTestMovie.h"
#include "qxUI.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

TEST(IntroMovies, StopAtTheFirstMissingNumber)
{
    struct Case
    {
        std::vector<std::string> files;
        int32_t found;
    };
    const Case cases[] = {
        {{}, 0},
        {{"Intro2.AVI", "Intro3.AVI"}, 0}, // no first movie: none is shown, whatever follows
        {{"intro1.avi", "INTRO2.AVI", "Intro4.AVI"}, 2},
    };
    for (const Case& c : cases)
    {
        qxTestFolder folder;
        for (const std::string& file : c.files)
            folder.Write(file, "not a movie");
        MountGameFolder();
        qxLogCapture log;
        EXPECT_EQ(PlayIntroMovies(nullptr), c.found);
        // Each movie found is offered to the player, which cannot play it and says so.
        EXPECT_EQ(log.Count("qxMoviePlayer:"), c.found);
    }
}

TEST(IntroMovies, NoFurtherMovieStartsOnceTheProgramIsEnding)
{
    // The window was closed (the engine no longer runs): the first movie stops at once and the second never
    // starts.
    qxTestFolder folder;
    const std::vector<uint8_t> movie = EncodeTestMovie(32, 16, 5, 0, 0);
    folder.Write("Intro1.AVI", movie);
    folder.Write("Intro2.AVI", movie);
    MountGameFolder();
    qxEngine::Get().Stop();
    qxLogCapture log;
    EXPECT_EQ(PlayIntroMovies(nullptr), 1);
    EXPECT_EQ(log.Count("qxMoviePlayer:"), 0);
}

class EngineShutdown : public qxEngineTest
{
};

using StandInMainMenu = qxEngineTest;

// Nothing from before (the last movie picture, the console's old text) may show through the empty menu.
TEST_F(StandInMainMenu, ClearsTheWholePictureEveryFrame)
{
    qxStandInFrontEnd frontEnd(engine);
    engine.SetMLP(frontEnd.GetMainMenu(), true);
    for (int32_t frame = 0; frame < 2; ++frame)
    {
        std::fill(video->BackBuffer().begin(), video->BackBuffer().end(), 0xFF123456u);
        Frame();
        EXPECT_EQ(std::count(video->BackBuffer().begin(), video->BackBuffer().end(), 0xFF000000u),
                  static_cast<std::ptrdiff_t>(video->BackBuffer().size()));
    }
    // The menu goes with this scope: the engine forgets it as current and as previous.
    engine.SetMLP(nullptr, false);
    engine.SetMLP(nullptr, false);
}

TEST_F(EngineShutdown, MenuTargetsGoBeforeTheVideoDevice)
{
    qxUI::SetEngine(&engine);
    {
        qxMenuScreen screen(u"Options", u"");
        screen.Activate();
        screen.Release();
    }
    ASSERT_EQ(qxMenuScreen::GetPooledTargetCount(), 1);
    int32_t pooledWhenDeviceWent = -1;
    video->onDelete = [&] { pooledWhenDeviceWent = qxMenuScreen::GetPooledTargetCount(); };
    ShutdownEngine(engine);
    qxUI::SetEngine(nullptr);
    EXPECT_EQ(pooledWhenDeviceWent, 0);
    EXPECT_EQ(engine.GetVideoDevice(), nullptr);
}

} // namespace
