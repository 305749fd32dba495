// The settings autosave saves once per change, on the frame the countdown crosses zero.
#include "qxAutosave.h"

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

} // namespace
