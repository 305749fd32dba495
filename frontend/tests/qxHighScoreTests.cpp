// The races' records in the profile and the high-score screen that shows them: records kept through the
// profile's save and read back by a new run, the screen's tables as stored, its overlay-pass drawing and the
// close button's one-shot answer.
#include "core/tests/qxEngineFixture.h"

#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "frontend/menus/qxNewHighScore.h"
#include "frontend/profile/qxProfile.h"
#include "frontend/profile/qxProfileRaceBook.h"
#include "ui/qxWidgetMessages.h"

#include <gtest/gtest.h>

namespace
{

// Checks race records from storage to screen. The race book writes its lists through the profile,
// and a second profile on the same folder plays the part of a new run. The screen made by the book
// reads those lists when a race is set and shown, draws only when a render message carries its own
// pass, and keeps a click on its close button until it is asked for.
class qxHighScoreTest : public qxEngineTest
{
  protected:
    // The name is set after SetDefaults so that the defaults cannot replace it.
    void SetUp() override
    {
        qxEngineTest::SetUp();
        profile.SetFolder(folder.Path().string());
        profile.SetDefaults();
        profile.playerName = u"Ada";
    }

    // Counts journal lines that mention a draw or a fill; a line with both counts once.
    size_t Draws() const
    {
        size_t n = 0;
        for (const std::string& line : journal)
            n += line.find("Draw") != std::string::npos || line.find("Fill") != std::string::npos ? 1 : 0;
        return n;
    }

    qxProfile profile;
    // Declared after the profile it refers to, so it is built later and destroyed earlier.
    qxProfileRaceBook book{profile, &engine};
};

TEST_F(qxHighScoreTest, RecordsSurviveARestartThroughTheProfileSave)
{
    const int32_t race = book.FindOrAddRace(u"Race");
    EXPECT_EQ(book.FindOrAddRace(u"Race"), race);
    EXPECT_EQ(book.FindOrAddRace(u"Other"), race + 1);
    // Taken after the races are added, so the difference of 2 belongs to the two SetTimes calls,
    // each of which writes at once.
    const int32_t writes = profile.GetWriteCount();
    book.SetTimes(race, qxRaceList::Track, {{u"", u"Sample", 95.5f}, {u"Bob", u"Cop", 101.0f}});
    book.SetTimes(race, qxRaceList::Lap, {{u"Bob", u"Cop", 30.25f}});
    EXPECT_EQ(profile.GetWriteCount(), writes + 2);

    qxProfile restarted;
    restarted.SetFolder(folder.Path().string());
    restarted.LoadOrDefaults();
    qxProfileRaceBook again(restarted, nullptr);
    const std::vector<qxRaceTime> track = again.GetTimes(again.FindOrAddRace(u"Race"), qxRaceList::Track);
    // A line nobody named is the profile's player's.
    EXPECT_EQ(track, (std::vector<qxRaceTime>{{u"Ada", u"Sample", 95.5f}, {u"Bob", u"Cop", 101.0f}}));
    // The index from the first run is used on the reloaded book, so races must keep their order in
    // the file.
    EXPECT_EQ(again.GetTimes(race, qxRaceList::Lap).size(), 1u);
    // Index 7 lies beyond the two races and gives an empty list.
    EXPECT_TRUE(again.GetTimes(7, qxRaceList::Lap).empty());
    EXPECT_EQ(again.MakeHighScoreScreen(), nullptr) << "no screen without a renderer";
}

TEST_F(qxHighScoreTest, TheScreenShowsTheListsAsStoredInTheOverlayPassOnly)
{
    const int32_t race = book.FindOrAddRace(u"Race");
    book.SetTimes(race, qxRaceList::Track, {{u"Ada", u"Sample", 65.9f}, {u"Bob", u"Cop", 600.0f}});
    std::unique_ptr<qxHighScoreView> view = book.MakeHighScoreScreen();
    ASSERT_NE(view, nullptr);
    auto& screen = static_cast<qxNewHighScore&>(*view);
    // Not shown while the race is unknown.
    EXPECT_FALSE(screen.Show());
    screen.SetTable(5, u"Temp");
    EXPECT_FALSE(screen.Show());
    screen.SetTable(race, u"Temp");
    ASSERT_TRUE(screen.Show());
    ASSERT_EQ(screen.GetTrackTable().GetRowCount(), 2);
    auto& track = const_cast<qxNewTable&>(screen.GetTrackTable());
    EXPECT_EQ(NarrowString(track.GetRow(0)->cells[0].text.text), "1");
    EXPECT_EQ(NarrowString(track.GetRow(0)->cells[1].text.text), "Ada");
    // Times show whole minutes and seconds with the fraction dropped: 65.9 becomes 1:05, not 1:06.
    EXPECT_EQ(NarrowString(track.GetRow(0)->cells[3].text.text), "1:05");
    EXPECT_EQ(NarrowString(track.GetRow(1)->cells[3].text.text), "10:00");
    // An empty list keeps its captions and no rows.
    EXPECT_EQ(screen.GetLapTable().GetRowCount(), 0);
    EXPECT_EQ(const_cast<qxNewTable&>(screen.GetLapTable()).GetColumn(3)->title.text,
              engine.GetLanguages().GetText(qxNewHighScore::kLapColumnText));

    // Emptied first, so that nothing recorded while the screen was made and shown is counted.
    journal.clear();
    for (const int32_t pass : {0, 30})
    {
        qxRenderPayload render;
        render.pass = pass;
        screen.Handle(qxRender, &render, static_cast<int32_t>(sizeof render), 0);
    }
    EXPECT_EQ(Draws(), 0u);
    qxRenderPayload overlay;
    overlay.pass = qxNewHighScore::kRenderPass;
    screen.Handle(qxRender, &overlay, static_cast<int32_t>(sizeof overlay), 0);
    EXPECT_GT(Draws(), 0u);
}

TEST_F(qxHighScoreTest, TheCloseButtonAnswersOnce)
{
    std::unique_ptr<qxHighScoreView> view = book.MakeHighScoreScreen();
    auto& screen = static_cast<qxNewHighScore&>(*view);
    // An id other than the button's must leave the screen open.
    qxItemPayload other{-5};
    screen.Handle(qxItemClicked, &other, static_cast<int32_t>(sizeof other), 0);
    EXPECT_FALSE(screen.TakeClosed());
    qxItemPayload close{screen.GetCloseButton().GetId()};
    screen.Handle(qxItemClicked, &close, static_cast<int32_t>(sizeof close), 0);
    EXPECT_TRUE(screen.TakeClosed());
    // The first TakeClosed uses up the answer, so one click cannot close twice.
    EXPECT_FALSE(screen.TakeClosed());
}

} // namespace
