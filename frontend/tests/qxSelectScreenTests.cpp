// The select screen driven as a player would, frame by frame with scripted keys, on the headless engine: the
// main menu opens it, the contacts' rows show their locks, Page Up/Down and the contact buttons keep to the
// contact level, Enter starts the mission through the load screen with the four players, a locked mission is
// refused, and the progress a finished mission brings shows when the screen opens again. Also: the key the
// mission list looks results up under is the one the running game stores them under.
#include "frontend/tests/qxFrontEndFixture.h"
#include "frontend/tests/qxMissionFixture.h"

#include "core/qxEntityManager.h"
#include "frontend/menus/qxLoadScreen.h"
#include "frontend/menus/qxMainMenu.h"
#include "frontend/select/qxCarSection.h"
#include "frontend/select/qxFrontEndScreen.h"
#include "script/race/qxRaceRecords.h"
#include "script/rush/qxCareerBook.h"
#include "script/rush/qxRushCreatePlayerParameter.h"
#include "session/qxGameWorld.h"
#include "session/qxScriptGame.h"
#include "tools/SampleCars.h"
#include "ui/qxWidgetMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace
{

constexpr int32_t kKeyPageUp = 201;
constexpr int32_t kKeyPageDown = 209;

class SelectScreen : public qxFrontEndTest
{
  protected:
    void SetUp() override
    {
        qxFrontEndTest::SetUp();
        // Two car types of one class: "Sample" in three paints, "SampleCop" in two.
        ASSERT_TRUE(WriteSampleCar(u"Sample", SampleCarKind::Everyday, 3));
        ASSERT_TRUE(WriteSampleCar(u"SampleCop", SampleCarKind::Police, 2));
        qxFixtureMission free;
        free.aiMode = 0;
        Write("Scripts/Contact1_C1.qxScript", free);
        qxFixtureMission dear;
        dear.requiredMoney = 1000;
        dear.aiMode = 2;
        Write("Scripts/Contact1_C2.qxScript", dear);
        qxFixtureMission race;
        race.playOnce = 1;
        Write("Scripts/Contact1_C3.qxScript", race);
        Write("Scripts/Contact2_C1.qxScript", free);
        qxProfile& profile = frontEnd->GetProfile();
        Build();
        profile.prologueDone = 1;
        profile.money = 500;
        profile.lastCar = u"Sample";
        profile.lastColour = 1;
        profile.playerName = u"Ann";
        profile.raceResults = {{u"Contact1_C3", 1}};
        frontEnd->GetGameWorld()->SetLoadSteps({[](qxWorld&, int32_t&) { return 1.0f; }});
    }

    void Write(const std::string& path, const qxFixtureMission& mission)
    {
        folder.Write(path, FixtureMissionBytes(mission));
    }

    // The main menu's single-player item, then frames until the screen has slid in.
    qxFrontEndScreen& OpenFromTheMainMenu()
    {
        qxMainMenu& menu = *frontEnd->GetMainMenuLayer();
        menu.SetCurrentItem(qxMainMenu::kSinglePlayer);
        menu.Select();
        qxFrontEndScreen* const screen = frontEnd->GetSelectScreen();
        EXPECT_NE(screen, nullptr);
        for (int32_t i = 0; i < 30; ++i)
            Frame(50);
        return *screen;
    }

    bool Played(const std::string& sound)
    {
        return std::any_of(journal.begin(), journal.end(), [&sound](const std::string& line) {
            return line.rfind("audio PlaySound " + sound + " ", 0) == 0;
        });
    }

    static bool Grey(qxNewListBox& list, int32_t row) { return list.GetItem(row)->selectableColor.r < 1.0f; }

    static void Click(qxNewSelectMenu& menu, const qxNewWidget& widget)
    {
        qxItemPayload item{widget.GetId()};
        menu.Handle(qxItemClicked, &item, static_cast<int32_t>(sizeof item), 0);
    }
};

TEST_F(SelectScreen, RowsShowTheirLocksAndTheContactKeysKeepToTheContactLevel)
{
    qxFrontEndScreen& screen = OpenFromTheMainMenu();
    EXPECT_EQ(Current(), "FrontEnd");
    qxNewSelectMenu& menu = screen.GetSelectMenu();
    qxContactsPanel& contacts = menu.GetContacts();
    ASSERT_NE(menu.GetCarSection(), nullptr);
    qxNewListBox& list = contacts.GetPage(0).list;
    ASSERT_EQ(list.GetItemCount(), 3);
    EXPECT_FALSE(Grey(list, 0));
    EXPECT_TRUE(Grey(list, 1)) << "1000 money needed, 500 held";
    EXPECT_TRUE(Grey(list, 2)) << "a won race";
    EXPECT_TRUE(contacts.IsPlayable());
    EXPECT_TRUE(menu.GetCarSection()->GetStartButton().IsEnabled());
    // Down selects the locked mission: the start button greys.
    Tap(qxKeyDown);
    EXPECT_EQ(contacts.GetSelectedMission(), 1);
    EXPECT_FALSE(contacts.IsPlayable());
    Frame(20);
    EXPECT_FALSE(menu.GetCarSection()->GetStartButton().IsEnabled());
    Tap(qxKeyUp);
    EXPECT_EQ(contacts.GetSelectedMission(), 0);

    // Contact level 0: Page Down and the next button do nothing.
    EXPECT_FALSE(contacts.GetNextButton().IsEnabled());
    Tap(kKeyPageDown);
    Click(menu, contacts.GetNextButton());
    for (int32_t i = 0; i < 20; ++i)
        Frame(50);
    EXPECT_EQ(contacts.GetCurrentContact(), 0);
    EXPECT_EQ(contacts.GetSlideState(), 0);

    // Level 1: Page Down reaches the second contact and no further; Page Up and the previous button go back.
    frontEnd->GetProfile().contactLevel = 1;
    Frame(20);
    EXPECT_TRUE(contacts.GetNextButton().IsEnabled());
    input.QueueTap(kKeyPageDown);
    Frame(20);
    EXPECT_TRUE(Played("click.wav"));
    for (int32_t i = 0; i < 20; ++i)
        Frame(50);
    EXPECT_EQ(contacts.GetCurrentContact(), 1);
    EXPECT_EQ(contacts.GetPage(1).list.GetItemCount(), 1);
    Tap(kKeyPageDown);
    for (int32_t i = 0; i < 20; ++i)
        Frame(50);
    EXPECT_EQ(contacts.GetCurrentContact(), 1);
    Click(menu, contacts.GetPreviousButton());
    for (int32_t i = 0; i < 20; ++i)
        Frame(50);
    EXPECT_EQ(contacts.GetCurrentContact(), 0);
    Click(menu, contacts.GetNextButton());
    for (int32_t i = 0; i < 20; ++i)
        Frame(50);
    EXPECT_EQ(contacts.GetCurrentContact(), 1);
    Tap(kKeyPageUp);
    for (int32_t i = 0; i < 20; ++i)
        Frame(50);
    EXPECT_EQ(contacts.GetCurrentContact(), 0);

    // The back button slid in to its place; Escape goes back to the main menu.
    EXPECT_NEAR(menu.GetBackButton().GetPosition().x, qxNewSelectMenu::kBackRestX, 1.0f);
    Tap(qxKeyEscape);
    EXPECT_EQ(Current(), "Main");
}

TEST_F(SelectScreen, EnterStartsTheMissionThroughTheLoadScreenWithFourPlayers)
{
    qxFrontEndScreen& screen = OpenFromTheMainMenu();
    qxNewSelectMenu& menu = screen.GetSelectMenu();
    ASSERT_TRUE(menu.GetContacts().IsPlayable());
    input.QueueTap(qxKeyEnter);
    Frame(20);
    EXPECT_TRUE(Played("Click.wav"));
    Frame(20);
    EXPECT_EQ(Current(), "Loading");
    ASSERT_NE(frontEnd->GetLoadScreen(), nullptr);
    EXPECT_EQ(frontEnd->GetLoadScreen()->GetScriptPath(), qxString(u"Scripts\\Contact1_C1.qxScript"));

    qxGameWorld& world = *frontEnd->GetGameWorld();
    const std::vector<int32_t> records = world.GetPlayerRecords();
    ASSERT_EQ(records.size(), 4u);
    // Small consecutive handles: numbering restarted at 3 when the screen opened.
    EXPECT_EQ(records, (std::vector<int32_t>{3, 4, 5, 6}));
    std::vector<const qxRushCreatePlayerParameter*> players;
    for (const int32_t handle : records)
    {
        players.push_back(world.GetEntityManager().Find<qxRushCreatePlayerParameter>(handle));
        ASSERT_NE(players.back(), nullptr);
    }
    EXPECT_EQ(players[0]->name, qxString(u"Player 1"));
    EXPECT_EQ(players[0]->driverName, qxString(u"Ann"));
    EXPECT_EQ(players[0]->carType, qxString(u"Sample"));
    EXPECT_EQ(players[0]->colour, 1);
    EXPECT_EQ(players[0]->aiControlled, 0);
    // Rule 0: the player's type in its other paints, two candidates for three cars.
    std::vector<int32_t> colours;
    for (int32_t k = 1; k <= 3; ++k)
    {
        const qxRushCreatePlayerParameter& ai = *players[static_cast<size_t>(k)];
        EXPECT_EQ(ai.name, FormatString("Player %d", k + 1));
        EXPECT_EQ(ai.driverName, FormatString("AI %d", k));
        EXPECT_EQ(ai.carType, qxString(u"Sample"));
        EXPECT_NE(ai.colour, 1);
        EXPECT_EQ(ai.aiControlled, 1);
        EXPECT_EQ(ai.carFlag, 1);
        colours.push_back(ai.colour);
    }
    EXPECT_NE(colours[0], colours[1]) << "no repeat until the candidates run out";
    // The choices are in the profile, and in its file.
    const qxProfile& profile = frontEnd->GetProfile();
    EXPECT_EQ(profile.selectedContact, 0);
    EXPECT_EQ(profile.selectedMission, 0);
    EXPECT_EQ(profile.lastCar, qxString(u"Sample"));
    EXPECT_GE(profile.GetWriteCount(), 1);

    // The players live on through the load screen into the game.
    for (int32_t i = 0; i < 80 && engine.GetCurrentMLP() != &world; ++i)
        Frame(100);
    EXPECT_EQ(engine.GetCurrentMLP(), &world);
    EXPECT_EQ(world.GetPlayerRecords(), records);
    EXPECT_NE(world.GetEntityManager().FindObjectByHandle(3), nullptr);
}

TEST_F(SelectScreen, ALockedMissionIsRefusedWithTheFalseSoundAndSaysItIsLockedWhileItStaysSelected)
{
    qxFrontEndScreen& screen = OpenFromTheMainMenu();
    qxContactsPanel& contacts = screen.GetSelectMenu().GetContacts();
    Tap(qxKeyDown);
    ASSERT_EQ(contacts.GetSelectedMission(), 1);
    EXPECT_FALSE(contacts.IsRefusing());
    journal.clear();
    input.QueueTap(qxKeyEnter);
    Frame(20);
    EXPECT_TRUE(Played("false.wav"));
    EXPECT_FALSE(Played("Click.wav"));
    EXPECT_EQ(Current(), "FrontEnd");
    EXPECT_TRUE(frontEnd->GetGameWorld()->GetPlayerRecords().empty());
    EXPECT_EQ(frontEnd->GetLoadScreen(), nullptr);
    // The refusal shows on the screen, for as long as the row stays chosen.
    EXPECT_TRUE(contacts.IsRefusing());
    Frame(200);
    EXPECT_TRUE(contacts.IsRefusing());
    Tap(qxKeyUp);
    EXPECT_FALSE(contacts.IsRefusing());
}

// A career that starts again after a game over remembers a row its progress no longer opens: the screen opens on the
// first open mission not won instead. A key held down from the game as the screen opens (the throttle of the
// prologue's drive) moves nothing until it is let go.
TEST_F(SelectScreen, ItOpensOnTheFirstOpenMissionNotWonWhenTheRememberedOneIsLockedAndKeysHeldFromBeforeWait)
{
    qxProfile& profile = frontEnd->GetProfile();
    profile.selectedMission = 1;
    input.QueuePress(qxKeyDown);
    Frame(20);
    qxFrontEndScreen& screen = OpenFromTheMainMenu();
    qxContactsPanel& contacts = screen.GetSelectMenu().GetContacts();
    EXPECT_EQ(contacts.GetSelectedMission(), 0) << "1000 money needed for the remembered row, 500 held";
    EXPECT_TRUE(contacts.IsPlayable());
    for (int32_t i = 0; i < 20; ++i)
        Frame(50);
    EXPECT_EQ(contacts.GetSelectedMission(), 0) << "Down held since the game";
    input.QueueRelease(qxKeyDown);
    Frame(20);
    Tap(qxKeyDown);
    EXPECT_EQ(contacts.GetSelectedMission(), 1);

    // An open remembered row stays chosen, won or not.
    profile.money = 2000;
    profile.missionCounter = 2;
    profile.selectedMission = 2;
    Tap(qxKeyEscape);
    EXPECT_EQ(OpenFromTheMainMenu().GetSelectMenu().GetContacts().GetSelectedMission(), 2);
}

TEST_F(SelectScreen, AFinishedMissionsProgressShowsWhenTheScreenOpensAgain)
{
    qxFrontEndScreen& first = OpenFromTheMainMenu();
    ASSERT_TRUE(first.GetSelectMenu().StartSinglePlayerGame(true));
    for (int32_t i = 0; i < 80 && engine.GetCurrentMLP() != frontEnd->GetGameWorld(); ++i)
        Frame(100);
    qxGameWorld& world = *frontEnd->GetGameWorld();
    const std::vector<int32_t> oldPlayers = world.GetPlayerRecords();
    ASSERT_EQ(oldPlayers.size(), 4u);
    // What the end of a Rush does: the rewards are booked, then the front end's way back pushes a new select
    // screen over the game.
    qxProfile& profile = frontEnd->GetProfile();
    profile.money += 600;
    profile.missionCounter = 1;
    ASSERT_NE(frontEnd->GetScriptServices().career, nullptr);
    frontEnd->GetScriptServices().career->ReturnToFrontEnd(false);
    qxFrontEndScreen* const again = frontEnd->GetSelectScreen();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(engine.GetCurrentMLP(), again);
    EXPECT_EQ(Current(), "FrontEnd");
    EXPECT_TRUE(world.GetPlayerRecords().empty());
    for (const int32_t handle : oldPlayers)
        EXPECT_EQ(world.GetEntityManager().FindObjectByHandle(handle), nullptr) << "destroyed, not only removed";
    Frame(50);
    qxNewListBox& list = again->GetSelectMenu().GetContacts().GetPage(0).list;
    EXPECT_FALSE(Grey(list, 1)) << "1100 money now";
    EXPECT_EQ(again->GetSelectMenu().GetProgress().money, 1100);
}

TEST_F(SelectScreen, TheMissionListAndTheHighScoresUseTheKeyTheRunningGameStores)
{
    const qxString path = u"Scripts\\Contact1_C3.qxScript";
    qxScriptGame game(*frontEnd->GetGameWorld(), frontEnd->GetScriptServices(), path);
    game.LoadScript(path);
    const qxString stored = game.GetScriptName();
    EXPECT_EQ(stored, MissionResultKey(path));
    // The race's records table is found under that name, and a won result under it marks the mission won.
    qxRaceBook& book = *frontEnd->GetScriptServices().races;
    const int32_t table = book.FindOrAddRace(stored);
    EXPECT_EQ(frontEnd->GetProfile().highScores[static_cast<size_t>(table)].raceName, MissionResultKey(path));
    frontEnd->GetProfile().raceResults = {{stored, 1}};
    qxFrontEndScreen& screen = OpenFromTheMainMenu();
    EXPECT_EQ(screen.GetSelectMenu().GetContacts().GetPage(0).missions[2].raceWon, 1);
    EXPECT_TRUE(
        frontEnd->GetProfile().HasWonRace(MissionResultKey(frontEnd->GetProfile().missionTable[0][2].scriptPath)));
}

} // namespace
