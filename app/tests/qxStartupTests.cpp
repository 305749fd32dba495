// Start-up pieces that run without the engine: the intro movies are looked for in order up to the first gap.
#include "qxEngine.h"
#include "qxLogCapture.h"
#include "qxStartup.h"
#include "qxTestFolder.h"
#include "qxTestMovie.h"

#include <gtest/gtest.h>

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

} // namespace
