// Start-up pieces that run without the engine: the intro movies are looked for in order up to the first gap.
#include "qxLogCapture.h"
#include "qxStartup.h"
#include "qxTestFolder.h"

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

} // namespace
