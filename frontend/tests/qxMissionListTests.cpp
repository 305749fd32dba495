// The contacts' missions: reading them from start triggers, their locks and requirement texts, the contacts
// panel's slide and its limits, the script variant and the computer cars a start chooses.
#include "frontend/tests/qxFrontEndFixture.h"
#include "frontend/tests/qxMissionFixture.h"

#include "frontend/select/qxContactsPanel.h"
#include "frontend/select/qxMissionList.h"
#include "vehicles/qxCarTypeTable.h"

#include <gtest/gtest.h>

#include <set>

namespace
{

// Stands in for the text table: key 7001 gives "T7001", so a test can tell from a text which key
// was looked up.
qxString KeyText(int32_t key)
{
    return FormatString("T%d", key);
}

TEST(MissionList, LocksFollowMoneyRespectAndTheMissionCounterWithEqualValuesUnlocking)
{
    qxMissionInfo mission;
    mission.requiredMoney = 1000;
    mission.requiredRespect = 200;
    // k is the mission counter the mission needs. A value equal to the requirement unlocks, and
    // one requirement missed is enough to lock: with 1000 and 200 met, a counter of 1 against 2
    // still does.
    struct Case
    {
        int32_t money, respect, counter, k;
        bool locked;
    } const cases[] = {
        {1000, 200, 0, 0, false}, {999, 200, 0, 0, true},   {1000, 199, 0, 0, true}, {1000, 200, 2, 2, false},
        {1000, 200, 1, 2, true},  {5000, 900, 9, 3, false}, {-5, 900, 9, 0, true},
    };
    // The braces take respect before money, the reverse of the columns in the table.
    for (const Case& c : cases)
        EXPECT_EQ(IsMissionLocked(mission, c.k, {c.respect, c.money, 0, c.counter}), c.locked)
            << c.money << " " << c.respect << " " << c.counter << " " << c.k;
}

// The steps lie at a shortfall of 0, 50, 100 and 250, each limit belonging to the milder text: 50
// gives 50201 and 51 gives 50202. The extreme pair at the end differs by 2^32 - 1, which would
// wrap to -1 in 32 bits and pass for a requirement that is met.
TEST(MissionList, TheRespectTextGoesByTheShortfall)
{
    struct Case
    {
        int32_t missing;
        int32_t text;
    } const cases[] = {{0, 50200},  {-10, 50200}, {1, 50201},   {50, 50201},  {51, 50202},
                       {60, 50202}, {100, 50202}, {101, 50203}, {250, 50203}, {251, 50204}};
    for (const Case& c : cases)
        EXPECT_EQ(RespectRequirementText(1000, 1000 - c.missing), c.text) << c.missing;
    // Far apart values do not overflow into a "met" requirement.
    EXPECT_EQ(RespectRequirementText(INT32_MAX, INT32_MIN), 50204);
}

TEST(MissionList, TheComputerCarRulesAndTheirFallbacks)
{
    // Types 0 and 1 of class 1 (three and one paints), type 2 of class 2 (two paints), types 3 and 4 of class 3
    // (one and two).
    const std::vector<qxAiCarType> types{{1, 3}, {1, 1}, {2, 2}, {3, 1}, {3, 2}};
    // One car with one paint leaves no alternative under any rule, so the last fallback must
    // return the player's own car.
    const std::vector<qxAiCarType> lone{{1, 1}};
    // Type 0 is alone in the lowest class: rule 4 finds no class below, rule 2 no other car, and
    // rule 0 is left with the other paint, {0, 1}.
    const std::vector<qxAiCarType> lowest{{1, 2}, {2, 1}};
    using C = std::vector<qxCarChoice>;
    // Rules 3 and 4 fall back to rule 2, rule 2 to rule 0, rule 0 to the whole class and then to
    // any car. The candidates are expected in order of type, then paint. Rule 3 for type 1 takes
    // the classes above 1: two paints of type 2, one of type 3 and two of type 4, five cars in
    // all.
    struct Case
    {
        const char* what;
        int32_t rule, type, colour;
        const std::vector<qxAiCarType>* table;
        C expected;
    } const cases[] = {
        {"rule 0: the other paints", 0, 0, 1, &types, C{{0, 0}, {0, 2}}},
        {"rule 0 with one paint falls back to the class", 0, 1, 0, &types, C{{0, 0}, {0, 1}, {0, 2}}},
        {"rule 1: the player's car alone", 1, 2, 1, &types, C{{2, 1}}},
        {"rule 2: the rest of the class", 2, 0, 0, &types, C{{1, 0}}},
        {"rule 2 alone in its class falls back to rule 0", 2, 2, 0, &types, C{{2, 1}}},
        {"rule 3: the higher classes", 3, 1, 0, &types, C{{2, 0}, {2, 1}, {3, 0}, {4, 0}, {4, 1}}},
        {"rule 3 at the top falls back to rule 2", 3, 3, 0, &types, C{{4, 0}, {4, 1}}},
        {"rule 4: the lower classes", 4, 3, 0, &types, C{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {2, 0}, {2, 1}}},
        {"rule 4 at the bottom falls back to rule 2", 4, 0, 0, &types, C{{1, 0}}},
        {"rule 4 alone at the bottom falls back to rule 0", 4, 0, 0, &lowest, C{{0, 1}}},
        {"rule 0, one paint, nothing else: any car", 0, 0, 0, &lone, C{{0, 0}}},
        {"an unknown rule is rule 0", 7, 0, 0, &types, C{{0, 1}, {0, 2}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AiCandidates(c.rule, c.type, c.colour, *c.table), c.expected) << c.what;
    // An empty table is the one case where the fallbacks have nothing to return.
    EXPECT_TRUE(AiCandidates(0, 0, 0, {}).empty());
}

TEST(MissionList, DrawnCarsDoNotRepeatUntilTheCandidatesRunOut)
{
    int32_t next = 0;
    // Gives 0, 7, 14 and so on: the draws are repeatable and run past the number of candidates, so
    // DrawAiCars has to bring them into range itself.
    const auto random = [&next] { return next++ * 7; };
    const std::vector<qxCarChoice> three{{0, 0}, {1, 0}, {2, 0}};
    const std::vector<qxCarChoice> drawn = DrawAiCars(three, 3, random);
    ASSERT_EQ(drawn.size(), 3u);
    // A set keeps one of each type, so three entries mean that no car was drawn twice.
    std::set<int32_t> types;
    for (const qxCarChoice& car : drawn)
        types.insert(car.type);
    EXPECT_EQ(types.size(), 3u);
    // One candidate for three places: once the candidates are used up they may be drawn again, so
    // the list still gets its full length.
    const std::vector<qxCarChoice> shared = DrawAiCars({{4, 2}}, 3, random);
    EXPECT_EQ(shared, (std::vector<qxCarChoice>{{4, 2}, {4, 2}, {4, 2}}));
    // Without candidates the result is empty, whatever number of cars is asked for.
    EXPECT_TRUE(DrawAiCars({}, 3, random).empty());
}

TEST(MissionList, ACarForcedOnAComputersSlotReplacesItsDrawnCar)
{
    // The list has no place for the player, so drawn[0] is the car of slot 1 and drawn[2] that of
    // slot 3.
    const std::vector<qxCarChoice> drawn{{0, 0}, {0, 1}, {0, 0}};
    // Names 11 and 22 are types 3 and 1; 33 names none. Slot 0 is the player's: the computers race in slots 1 to 3.
    const auto typeOf = [](int32_t hash) { return hash == 11 ? 3 : hash == 22 ? 1 : -1; };
    std::array<qxForcedCarChoice, 4> forced{};
    // Names a known type on the player's slot, to show that it changes none of the computers'
    // cars.
    forced[0] = {22, 0};
    forced[1] = {11, 1};
    // typeOf answers -1 for this name, so slot 3 keeps its drawn car {0, 0}.
    forced[3] = {33, 0};
    EXPECT_EQ(ForceAiCars(drawn, forced, typeOf), (std::vector<qxCarChoice>{{3, 1}, {0, 1}, {0, 0}}));
    // Now the name is known, and the last car becomes type 1 in colour 2.
    forced[3] = {22, 2};
    EXPECT_EQ(ForceAiCars(drawn, forced, typeOf), (std::vector<qxCarChoice>{{3, 1}, {0, 1}, {1, 2}}));
    // Empty entries have hash 0, which typeOf does not know either, so the drawn cars come back
    // unchanged.
    EXPECT_EQ(ForceAiCars(drawn, {}, typeOf), drawn);
}

TEST(MissionList, TheVariantPlayedLeastOftenIsChosen)
{
    const std::vector<qxString> scripts{u"Scripts\\Contact1_B1a.qxScript", u"Scripts\\Contact1_B1b.qxScript"};
    // Both results belong to the first script: names are compared without regard to case, and a
    // lost race counts as played just as a won one does. That makes 2 plays against 0, so index 1
    // wins whatever the draw.
    const std::vector<qxRaceResult> results{{u"contact1_b1a", 0}, {u"CONTACT1_B1A", 1}};
    for (int32_t draw = 0; draw < 6; ++draw)
        EXPECT_EQ(ChooseScriptVariant(scripts, results, [draw] { return draw; }), 1);
    // A tie is drawn at random.
    std::set<int32_t> chosen;
    // Without results both scripts stand at 0 plays, and the draws 0 to 3 must reach each of them.
    for (int32_t draw = 0; draw < 4; ++draw)
        chosen.insert(ChooseScriptVariant(scripts, {}, [draw] { return draw; }));
    EXPECT_EQ(chosen, (std::set<int32_t>{0, 1}));
    // No scripts give -1 and not an index.
    EXPECT_EQ(ChooseScriptVariant({}, results, [] { return 0; }), -1);
}

TEST(MissionList, AWonRaceIsPassedOverWhenANewlyUnlockedMissionIsLookedFor)
{
    qxProfile profile;
    // Stored under the running game's name, listed under its path.
    profile.raceResults = {{u"Contact1_C1", 1}};
    // The first mission comes first in the list, so it would be found if its stored win were not
    // recognised.
    profile.missionTable = {
        {{u"Scripts\\Contact1_C1.qxScript", 1, 0, 10}, {u"Scripts\\Contact1_C2.qxScript", 1, 0, 20}}};
    // The key is the file name without folder and extension. A name that has neither, as in the
    // next check, is its own key.
    EXPECT_EQ(MissionResultKey(u"Scripts\\Contact1_C1.qxScript"), qxString(u"Contact1_C1"));
    EXPECT_EQ(MissionResultKey(u"Race"), qxString(u"Race"));
    ASSERT_TRUE(profile.FindNewlyUnlockedMission(0, 0, 5, 30, 0, 5));
    // Index 1 is Contact1_C2, the mission behind the won one.
    EXPECT_EQ(profile.selectedMission, 1) << "the won race is passed over";
}

class MissionPanel : public qxFrontEndTest
{
  protected:
    void SetUp() override
    {
        qxFrontEndTest::SetUp();
        // The fixture scripts are object dumps, so their trigger classes must be registered before
        // a panel reads them.
        services.registry.RegisterScriptClasses();
        owner.SetEngine(&engine);
    }

    // The panel reads the contacts' scripts while it is built, so a test writes its files and race
    // results first. The progress is different: tests change it afterwards and call RefreshLocks,
    // which works because the panel reads the fixture's own object.
    std::unique_ptr<qxContactsPanel> MakePanel()
    {
        return std::make_unique<qxContactsPanel>(owner, &services, frontEnd->GetProfile(), progress, &KeyText, false);
    }

    void WriteFixtureMission(const std::string& path, const qxFixtureMission& mission)
    {
        // The bytes come from the same writer that saves real scripts, so the panel reads a
        // complete dump and not a hand-made imitation.
        folder.Write(path, FixtureMissionBytes(mission));
    }
    void WriteScriptWithoutStart(const std::string& path) { folder.Write(path, ScriptWithoutStartBytes()); }

    qxScriptServices services;
    qxNewPanel owner;
    qxMissionProgress progress;
};

TEST_F(MissionPanel, MissionsAreReadFromTheContactsScriptsInPatternAndNameOrder)
{
    // C2 is written before C1, so the order checked below cannot come from the order of writing.
    qxFixtureMission won;
    won.nameKey = 7001;
    won.descriptionKey = 7002;
    won.requiredMoney = 300;
    won.requiredRespect = 40;
    won.aiMode = 3;
    won.playOnce = 1;
    // Placed at index 2 to show that a forced car keeps its slot and that the others stay empty.
    won.forcedCars[2] = {u"Van", 4};
    WriteFixtureMission("Scripts/Contact1_C2.qxScript", won);
    qxFixtureMission first;
    first.nameKey = 7003;
    first.playOnce = 0;
    WriteFixtureMission("Scripts/Contact1_C1.qxScript", first);
    WriteFixtureMission("Scripts/Contact1_B1.qxScript", {});
    // A script without a start trigger still has to give a mission.
    WriteScriptWithoutStart("Scripts/Contact1_BCAB.qxScript");
    WriteFixtureMission("Scripts/Contact3_C1.qxScript", {});
    // Won under the key the races store, and the same key for a mission that is not play-once.
    frontEnd->GetProfile().raceResults = {{u"Contact1_C2", 1}, {u"contact1_c1", 1}};

    const auto panel = MakePanel();
    const std::vector<qxMissionInfo>& missions = panel->GetPage(0).missions;
    // Contact 1 has four scripts. The C pattern comes before the B patterns, and names are sorted
    // within a pattern, which gives C1, C2, B1, BCAB.
    ASSERT_EQ(missions.size(), 4u);
    EXPECT_EQ(missions[0].scripts, std::vector<qxString>{u"Scripts\\Contact1_C1.qxScript"});
    EXPECT_EQ(missions[1].scripts, std::vector<qxString>{u"Scripts\\Contact1_C2.qxScript"});
    EXPECT_EQ(missions[2].scripts, std::vector<qxString>{u"Scripts\\Contact1_B1.qxScript"});
    EXPECT_EQ(missions[3].scripts, std::vector<qxString>{u"Scripts\\Contact1_BCAB.qxScript"});
    EXPECT_EQ(missions[0].name, qxString(u"T7003"));
    // A won race counts only if the mission is also play-once; C1 has the stored win but not the
    // flag.
    EXPECT_EQ(missions[0].raceWon, 0) << "not play-once";
    const qxMissionInfo& second = missions[1];
    EXPECT_EQ(second.name, qxString(u"T7001"));
    EXPECT_EQ(second.description, qxString(u"T7002"));
    EXPECT_EQ(second.requiredMoney, 300);
    EXPECT_EQ(second.requiredRespect, 40);
    EXPECT_EQ(second.aiCarRule, 3);
    EXPECT_EQ(second.raceWon, 1);
    EXPECT_EQ(second.carFlagForbidden, 0);
    // The script holds the car's name, the mission just its hash.
    EXPECT_EQ(second.forcedCars[2].hash, HashCarTypeName(u"Van"));
    EXPECT_EQ(second.forcedCars[2].colour, 4);
    EXPECT_EQ(second.forcedCars[0].hash, 0);
    // No start trigger: empty texts, no requirements, rule 0, no forced cars.
    const qxMissionInfo& bare = missions[3];
    EXPECT_TRUE(bare.name.IsEmpty());
    EXPECT_EQ(bare.requiredMoney, 0);
    EXPECT_EQ(bare.aiCarRule, 0);
    EXPECT_EQ(bare.forcedCars[1].hash, 0);
    EXPECT_EQ(panel->GetPage(1).missions.size(), 0u) << "a pattern that matches nothing adds nothing";
    EXPECT_EQ(panel->GetPage(2).missions.size(), 1u);
    // The profile's copy, one list per contact.
    const auto& table = frontEnd->GetProfile().missionTable;
    // Contacts without missions get an empty list too, so the outer index is still the contact's
    // number.
    ASSERT_EQ(table.size(), 5u);
    ASSERT_EQ(table[0].size(), 4u);
    EXPECT_EQ(table[0][1].scriptPath, qxString(u"Scripts\\Contact1_C2.qxScript"));
    EXPECT_EQ(table[0][1].race, 1);
    EXPECT_EQ(table[0][1].requiredMoney, 300);
    EXPECT_EQ(table[0][1].requiredRespect, 40);
    EXPECT_EQ(table[0][0].race, 0);
    // The list box has one row for each mission and starts with the first one selected.
    EXPECT_EQ(panel->GetPage(0).list.GetItemCount(), 4);
    EXPECT_EQ(panel->GetPage(0).list.GetSelectedIndex(), 0);
}

TEST_F(MissionPanel, RowsAreGreyedAndPlayableByTheProgressInEffect)
{
    qxFixtureMission cheap;
    WriteFixtureMission("Scripts/Contact1_C1.qxScript", cheap);
    qxFixtureMission dear;
    dear.requiredMoney = 500;
    WriteFixtureMission("Scripts/Contact1_C2.qxScript", dear);
    qxFixtureMission won;
    won.playOnce = 1;
    WriteFixtureMission("Scripts/Contact1_C3.qxScript", won);
    frontEnd->GetProfile().raceResults = {{u"Contact1_C3", 1}};
    // In order: respect 0, money 100, contact level 0, mission counter 5. The counter is high
    // enough for all three rows, so money alone decides about the second.
    progress = {0, 100, 0, 5};
    const auto panel = MakePanel();
    panel->RefreshLocks();
    qxNewListBox& list = panel->GetPage(0).list;
    // Rows have no flag for being greyed; a red part below full is the sign of it.
    const auto grey = [&list](int32_t row) { return list.GetItem(row)->selectableColor.r < 1.0f; };
    EXPECT_FALSE(grey(0));
    EXPECT_TRUE(grey(1)) << "short of money";
    EXPECT_TRUE(grey(2)) << "a won race is greyed";
    // IsPlayable speaks of the selected row, which is the first one here.
    EXPECT_TRUE(panel->IsPlayable());
    panel->SelectMission(0, 0, 1);
    panel->RefreshLocks();
    EXPECT_FALSE(panel->IsPlayable());
    panel->SelectMission(0, 0, 2);
    panel->RefreshLocks();
    EXPECT_TRUE(panel->IsPlayable()) << "a won race stays selectable";
    // Rows 0 and 2 are open, since a won race still counts as open; row 1 lacks 400 of its 500.
    EXPECT_EQ(panel->OpenMissionCount(), 2);
    // Turns the locks around: the money now opens row 1, while the counter of 1 closes row 2,
    // which needs 2 and is still selected. The number of open missions stays 2, but they are now
    // rows 0 and 1.
    progress.money = 500;
    progress.missionCounter = 1;
    panel->RefreshLocks();
    EXPECT_FALSE(grey(1));
    EXPECT_FALSE(panel->IsPlayable()) << "the third mission needs a counter of 2";
    EXPECT_EQ(panel->OpenMissionCount(), 2) << "the third mission is not open";
}

TEST_F(MissionPanel, TheContactLevelLimitsTheContactsAndHostValuesAreHeldInRange)
{
    const auto panel = MakePanel();
    // At level 0 the first contact is the only one, so both directions are closed.
    progress.contactLevel = 0;
    panel->RefreshLocks();
    EXPECT_FALSE(panel->GetNextButton().IsEnabled());
    EXPECT_FALSE(panel->GetPreviousButton().IsEnabled());
    EXPECT_FALSE(panel->NextContact());
    EXPECT_FALSE(panel->PreviousContact());
    // A refused step must not start a slide either.
    EXPECT_EQ(panel->GetSlideState(), 0);

    progress.contactLevel = 1;
    panel->RefreshLocks();
    EXPECT_TRUE(panel->GetNextButton().IsEnabled());
    ASSERT_TRUE(panel->NextContact());
    // State 1 is the slide towards the next contact. The contact changes during the slide and not
    // on the call, so the loop below runs until it does, for at most 20 steps of 0.05 s.
    EXPECT_EQ(panel->GetSlideState(), 1);
    // The page slides out to the left and the next one comes in.
    for (int32_t i = 0; i < 20 && panel->GetCurrentContact() == 0; ++i)
        panel->Update(0.05f);
    EXPECT_EQ(panel->GetCurrentContact(), 1);
    // The slide's state ends in the same step that changes the contact; the new page may still be
    // moving in.
    EXPECT_EQ(panel->GetSlideState(), 0);
    EXPECT_FALSE(panel->NextContact()) << "the contact level is reached";
    // Five seconds are ample for the page to come to rest, with its offset less than 1 from 0.
    for (int32_t i = 0; i < 100; ++i)
        panel->Update(0.05f);
    EXPECT_LE(panel->GetX(), 0.0f);
    EXPECT_GT(panel->GetX(), -1.0f);
    EXPECT_TRUE(panel->GetPreviousButton().IsEnabled());
    EXPECT_FALSE(panel->GetNextButton().IsEnabled());

    // A level beyond the pages (a damaged file, a host) never takes the index past the last page.
    progress.contactLevel = 40;
    // The arguments are contact, slide state and mission. 9 is held to 4, the last of five pages,
    // and 7 to 2, the highest slide state.
    panel->SelectMission(9, 7, 99);
    EXPECT_EQ(panel->GetCurrentContact(), 4);
    EXPECT_EQ(panel->GetSlideState(), 2);
    EXPECT_EQ(panel->GetSelectedMission(), -1) << "contact 5 has no missions";
    // Negative values are held at the lower end in the same way.
    panel->SelectMission(-3, -1, -8);
    EXPECT_EQ(panel->GetCurrentContact(), 0);
    EXPECT_EQ(panel->GetSlideState(), 0);
    // Sliding on from the last page stays there.
    panel->SelectMission(4, 1, 0);
    for (int32_t i = 0; i < 20; ++i)
        panel->Update(0.05f);
    EXPECT_EQ(panel->GetCurrentContact(), 4);
}

} // namespace
