// The settings autosave saves once per change, on the frame the countdown crosses zero.
#include "app/qxAutosave.h"

#include "base/tests/qxTestFolder.h"
#include "frontend/profile/qxProfile.h"

#include <gtest/gtest.h>

namespace
{

TEST(Autosave, SavesOnceOnTheFrameTheCountdownCrossesZero)
{
    float countdown = 0.1f; // an option changed
    std::vector<int32_t> savedOn;
    for (int32_t frame = 0; frame < 30; ++frame)
    {
        if (frame == 20)
            countdown = 0.1f; // another change
        if (AdvanceAutosave(countdown, 1.0f / 60.0f))
            savedOn.push_back(frame);
    }
    // 0.1 s at 60 frames a second: six sixtieths leave a hair of the float countdown, so the seventh frame
    // after each change saves.
    EXPECT_EQ(savedOn, (std::vector<int32_t>{6, 26}));
    EXPECT_LT(countdown, 0.0f);

    float exact = 0.5f;
    EXPECT_FALSE(AdvanceAutosave(exact, 0.25f));
    EXPECT_TRUE(AdvanceAutosave(exact, 0.25f)); // reaching exactly zero is a crossing
    EXPECT_FALSE(AdvanceAutosave(exact, 0.25f));
    float idle = 0.0f;
    EXPECT_FALSE(AdvanceAutosave(idle, 0.1f)); // nothing changed: never saves
}

TEST(Autosave, ChangesWithinTheCountdownAreWrittenOnce)
{
    qxTestFolder folder;
    qxProfile profile;
    profile.SetFolder(folder.Path().string());
    profile.LoadOrDefaults();
    // The main loop at a fixed step of 1/50 s; the brightness is raised twice within 0.1 s, the volume later.
    std::vector<int32_t> writtenOn;
    for (int32_t frame = 0; frame < 40; ++frame)
    {
        if (frame == 1 || frame == 3)
            profile.settings.brightness.Change(profile.settings.brightness.current + 1);
        if (frame == 20)
            profile.settings.musicVolume.Change(0.3f);
        if (AdvanceAutosave(profile.autosaveCountdown, 0.02f) && profile.Save())
            writtenOn.push_back(frame);
    }
    // One write per burst: 0.1 s after the last change of each (five steps; the float countdown reaches zero).
    EXPECT_EQ(writtenOn, (std::vector<int32_t>{7, 24}));
    EXPECT_EQ(profile.GetWriteCount(), 2);
}

} // namespace
