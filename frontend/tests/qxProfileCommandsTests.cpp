// The profile's console commands, run from a layer's command map as the console runs them.
#include "frontend/profile/qxProfileCommands.h"

#include "core/qxMLP.h"
#include "frontend/tests/qxProfileFixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{

// Runs commands through a layer's command map and checks both the profile in memory and its file
// on disk. The constructor starts the profile first and then adds the commands to the layer, so
// each test begins from a loaded profile. The car table is handed over as a callback on the
// fixture's own list, so a test can fill or clear that list after construction and the next
// command sees it.
class ProfileCommands : public qxProfileTest
{
  protected:
    ProfileCommands() : commands(profile, [this] { return carTypes; })
    {
        StartUp();
        commands.AddTo(layer);
    }
    // The destructor body runs before the members go, so the layer still exists when the commands
    // are taken out of it.
    ~ProfileCommands() override { commands.RemoveFrom(layer); }

    std::vector<qxString> carTypes;
    qxProfileCommands commands;
    qxMLP layer;
};

TEST_F(ProfileCommands, MoneyAndRespectAddTheNumberTheArgumentStartsWith)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    struct Case
    {
        const char16_t* command;
        const char16_t* argument;
        int32_t before;
        int32_t after;
    };
    // Text without a leading number adds 0. Sums and arguments stop at the int32_t limits: 1 +
    // 2147483647 stays 2147483647.
    const Case cases[] = {
        {u"VORN", u"250", 10, 260},         {u"VORN", u"250ABC", 10, 260},      {u"VORN", u"ABC", 10, 10},
        {u"TALMURE", u"  -50", 10, -40},    {u"VORN", u" 2147483647", 1, kMax}, {u"TALMURE", u"-2147483648", -1, kMin},
        {u"VORN", u"99999999999", 0, kMax},
    };
    for (const Case& c : cases)
    {
        const bool money = qxString(c.command) == qxString(u"VORN");
        int32_t& counter = money ? profile.money : profile.respect;
        counter = c.before;
        // Even "ABC", which changes nothing, must cost exactly one write.
        const int32_t writes = profile.GetWriteCount();
        EXPECT_TRUE(layer.ExecuteCommand(c.command, c.argument));
        EXPECT_EQ(counter, c.after) << ToUtf8(c.command) << ToUtf8(c.argument);
        // Written at once, as the file shows.
        EXPECT_EQ(profile.GetWriteCount(), writes + 1);
        EXPECT_EQ(FileBytes(), profile.Serialize());
    }
}

TEST_F(ProfileCommands, KexUnlocksEveryCarTypeInTableOrder)
{
    // Van is already unlocked but second in the table: appending the missing cars would give Van,
    // Sports, Truck and fail.
    profile.unlockedCars = {u"Van"};
    carTypes = {u"Sports", u"Van", u"Truck"};
    EXPECT_TRUE(layer.ExecuteCommand(u"KEX", u""));
    EXPECT_EQ(profile.unlockedCars, carTypes);
    EXPECT_EQ(FileBytes(), profile.Serialize());

    // An empty table leaves the list empty: every car may be chosen.
    carTypes.clear();
    EXPECT_TRUE(layer.ExecuteCommand(u"KEX", u""));
    EXPECT_TRUE(profile.unlockedCars.empty());
}

TEST_F(ProfileCommands, ListboutsPrintsEachResultWithTheWinRuleOfTheProfile)
{
    qxLogCapture log(0);
    EXPECT_TRUE(layer.ExecuteCommand(u"LISTBOUTS", u""));
    EXPECT_TRUE(log.Lines().empty());

    profile.raceResults = {{u"Race1", 1}, {u"Race2", 0}, {u"Race3", 2}};
    EXPECT_TRUE(layer.ExecuteCommand(u"LISTBOUTS", u""));
    ASSERT_EQ(log.Lines().size(), 3u);
    EXPECT_EQ(log.Lines()[0].text, "Race1: Won");
    EXPECT_EQ(log.Lines()[1].text, "Race2: Lost");
    EXPECT_EQ(log.Lines()[2].text, "Race3: Lost");
    EXPECT_EQ(log.Lines()[0].level, 0);
}

} // namespace
