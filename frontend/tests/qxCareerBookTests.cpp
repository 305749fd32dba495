// A mission's rewards booked into the profile: respect, money, contacts and the mission counter, the selection
// that follows them, the wipe of a career whose money ran out, the mission's result and the cars gained and lost,
// each written with the profile's save so that a new run reads it back.
#include "frontend/profile/qxProfile.h"
#include "frontend/profile/qxProfileCareerBook.h"
#include "frontend/select/qxMissionList.h"
#include "frontend/select/qxNewCarSPSection.h"

#include "frontend/tests/qxProfileFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{

constexpr const char16_t* kMission = u"Scripts\\Contact1_C2.qxScript";
// What the profile stores a mission's result under.
constexpr const char16_t* kKey = u"Contact1_C2";

class qxCareerBookTest : public qxProfileTest
{
  protected:
    qxCareerBookTest()
    {
        profile.SetDefaults();
        profile.respect = 10;
        profile.money = 100;
        profile.contactLevel = 1;
        profile.missionCounter = 2;
        profile.prologueDone = 1;
        profile.selectedContact = 1;
        profile.selectedMission = 3;
        profile.unlockedCars = {u"Sample"};
        book.carTypes = [] { return std::vector<qxCarNumber>{{u"Sample", 1}, {u"SampleCop", 2}, {u"SampleVan", 2}}; };
    }

    // The profile as a new run reads it from its folder.
    qxProfileRecord Reread()
    {
        qxProfile again;
        again.SetFolder(folder.Path().string());
        again.SetServices(Services());
        again.LoadOrDefaults();
        return again;
    }

    qxProfileCareerBook book{profile};
};

TEST_F(qxCareerBookTest, RewardsMoveTheCountersAndTheSelectionAndARunOutCareerIsWiped)
{
    struct Case
    {
        const char* name;
        bool playOnce;
        bool won;
        uint8_t prologueDone;
        int32_t respect, money, contacts;
        bool client;
        bool booked;
        int32_t expectRespect, expectMoney, expectLevel, expectCounter, expectContact, expectMission;
        uint8_t expectPrologue;
        size_t expectCars;
    };
    const Case cases[] = {
        {"a reward", false, false, 1, 5, 20, 0, false, true, 15, 120, 1, 3, 1, 3, 1, 1},
        {"respect never below 0, nothing gained", false, false, 1, -50, 0, 0, false, true, 0, 100, 1, 2, 1, 3, 1, 1},
        {"a play-once mission already won", true, true, 1, 5, 20, 1, false, false, 10, 100, 1, 2, 1, 3, 1, 1},
        {"a play-once mission paying the first time", true, false, 1, 5, 0, 0, false, true, 15, 100, 1, 3, 1, 0, 1, 1},
        {"no counting before the prologue is done", false, false, 0, 5, 20, 0, false, true, 15, 120, 1, 2, 1, 3, 0, 1},
        {"a new contact", false, false, 1, 0, 0, 1, false, true, 10, 100, 2, 3, 2, 0, 1, 1},
        {"a client keeps its selection", false, false, 1, 0, 0, 1, true, true, 10, 100, 2, 3, 1, 3, 1, 1},
        {"contacts end at the last one", false, false, 1, 0, 0, 9, false, true, 10, 100, 4, 3, 1, 3, 1, 1},
        {"the money runs out", false, false, 1, 5, -150, 0, false, true, 0, 0, 1, 0, 1, 3, 0, 0},
    };
    const qxProfileRecord start = profile;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        static_cast<qxProfileRecord&>(profile) = start;
        profile.prologueDone = c.prologueDone;
        if (c.won)
            profile.raceResults = {{kMission, 1}};
        qxMissionReward reward{kMission, c.playOnce, c.respect, c.money, c.contacts, {}, {}};
        const int32_t writes = profile.GetWriteCount();
        EXPECT_EQ(book.BookRewards(reward, c.client), c.booked);
        EXPECT_EQ(profile.respect, c.expectRespect);
        EXPECT_EQ(profile.money, c.expectMoney);
        EXPECT_EQ(book.GetMoney(), c.expectMoney);
        EXPECT_EQ(profile.contactLevel, c.expectLevel);
        EXPECT_EQ(profile.missionCounter, c.expectCounter);
        EXPECT_EQ(profile.selectedContact, c.expectContact);
        EXPECT_EQ(profile.selectedMission, c.expectMission);
        EXPECT_EQ(profile.prologueDone, c.expectPrologue);
        EXPECT_EQ(profile.unlockedCars.size(), c.expectCars);
        // Written at once when anything changed: a new run reads the same career.
        const bool written = c.booked || c.expectMoney <= 0;
        EXPECT_EQ(profile.GetWriteCount() > writes, written);
        if (!written)
            continue;
        const qxProfileRecord reread = Reread();
        EXPECT_EQ(reread.respect, profile.respect);
        EXPECT_EQ(reread.money, profile.money);
        EXPECT_EQ(reread.contactLevel, profile.contactLevel);
        EXPECT_EQ(reread.missionCounter, profile.missionCounter);
        EXPECT_EQ(reread.unlockedCars, profile.unlockedCars);
    }
}

TEST_F(qxCareerBookTest, EachEndAppendsItsResultAndChangesTheCarsOnlyWhenBooked)
{
    const qxMissionReward win{kMission, false, 0, 10, 0, {2, 9}, {1}};
    const qxMissionReward loss{kMission, false, 0, 0, 0, {}, {}};
    const auto counts = [this] {
        int32_t won = 0;
        int32_t lost = 0;
        qxNewCarSPSection::CountRaces(profile, won, lost);
        return std::pair{won, lost};
    };

    // The prologue's end records nothing but the prologue.
    profile.prologueDone = 0;
    book.RecordEnd(loss, true);
    EXPECT_EQ(profile.prologueDone, 1);
    EXPECT_TRUE(profile.raceResults.empty());

    book.RecordEnd(loss, false);
    EXPECT_EQ(profile.raceResults, (std::vector<qxRaceResult>{{kKey, 0}}));
    EXPECT_EQ(profile.unlockedCars, std::vector<qxString>{u"Sample"});
    // Lost, then won: the loss stays counted beside the win. The Sample (number 1) goes, both cars of number 2
    // come, 9 is no car.
    book.RecordEnd(win, true);
    EXPECT_EQ(profile.raceResults, (std::vector<qxRaceResult>{{kKey, 0}, {kKey, 1}}));
    EXPECT_EQ(counts(), (std::pair{1, 1})) << "races won and lost as the car section shows them";
    EXPECT_EQ(profile.unlockedCars, (std::vector<qxString>{u"SampleCop", u"SampleVan"}));
    // Lost again, and a win whose reward was not booked: both are races run; the cars stay as they are.
    book.RecordEnd(loss, true);
    book.RecordEnd(win, false);
    EXPECT_EQ(profile.raceResults, (std::vector<qxRaceResult>{{kKey, 0}, {kKey, 1}, {kKey, 0}, {kKey, 1}}));
    EXPECT_EQ(counts(), (std::pair{2, 2}));
    EXPECT_EQ(profile.unlockedCars, (std::vector<qxString>{u"SampleCop", u"SampleVan"}));
    EXPECT_EQ(Reread().raceResults, profile.raceResults) << "a new run reads every result";
}

TEST_F(qxCareerBookTest, AWonPlayOnceRushCountsWhereverTheMissionIsLookedUpInEitherNameForm)
{
    const qxMissionReward rush{kMission, true, 5, 50, 0, {}, {}};
    profile.missionTable = {{{u"Scripts\\Contact1_C1.qxScript", 1, 0, 0},
                             {kMission, 1, 0, 0},
                             {u"Scripts\\Contact1_C3.qxScript", 1, 0, 0}}};
    const std::vector<qxString> variants{kMission, u"Scripts\\Contact1_C2b.qxScript"};
    // A profile of an earlier run holds the result under the script path; one of today under the key.
    const std::vector<qxRaceResult> forms[] = {{}, {{kMission, 0}}, {{u"CONTACT1_C2", 0}}};
    for (const std::vector<qxRaceResult>& results : forms)
    {
        SCOPED_TRACE(results.empty() ? "fresh" : ToUtf8(results[0].name));
        profile.raceResults = results;
        profile.money = 100;
        ASSERT_TRUE(book.BookRewards(rush, false));
        book.RecordEnd(rush, true);
        std::vector<qxRaceResult> expected = results;
        expected.push_back({kKey, 1});
        EXPECT_EQ(profile.raceResults, expected) << "the win added under the key, an earlier loss kept";
        EXPECT_EQ(Reread().raceResults, profile.raceResults);

        // Won: the select screen's look-up by the path finds it, it does not pay again, the unlock search passes
        // it over and the other variant is played next.
        EXPECT_TRUE(profile.HasWonRace(kMission));
        EXPECT_TRUE(profile.HasWonRace(kKey));
        EXPECT_FALSE(book.BookRewards(rush, false));
        EXPECT_EQ(profile.money, 150);
        ASSERT_TRUE(profile.FindNewlyUnlockedMission(0, 0, -1, 0, 0, 5));
        EXPECT_EQ(profile.selectedMission, 0);
        ASSERT_TRUE(profile.FindNewlyUnlockedMission(0, 0, 0, 0, 0, 5));
        EXPECT_EQ(profile.selectedMission, 2) << "the won Rush is passed over";
        for (int32_t draw = 0; draw < 4; ++draw)
            EXPECT_EQ(ChooseScriptVariant(variants, profile.raceResults, [draw] { return draw; }), 1);
    }
}

TEST_F(qxCareerBookTest, ANetworkGameAndTheSinglePlayerMissionOfItsFileNameKeepApartInEitherOrder)
{
    // The network games' missions lie below the scripts folder under the single-player file names.
    const qxString single = u"Scripts\\Contact1_C1.qxScript";
    const qxString network = u"Scripts\\MP\\Contact1_C1.qxScript";
    EXPECT_NE(MissionResultKey(network).ToUpper(), MissionResultKey(single).ToUpper());
    EXPECT_EQ(MissionResultKey(u"scripts\\mp\\Contact1_C1.qxScript").ToUpper(), MissionResultKey(network).ToUpper());
    profile.missionTable = {{{single, 0, 0, 0}, {kMission, 0, 0, 0}}};
    const struct
    {
        const char* name;
        const qxString& played;
        const qxString& other;
    } orders[] = {{"the network game first", network, single}, {"the single-player mission first", single, network}};
    const qxProfileRecord start = profile;
    for (const auto& order : orders)
    {
        SCOPED_TRACE(order.name);
        static_cast<qxProfileRecord&>(profile) = start;
        profile.missionCounter = 0;
        const qxMissionReward won{order.played, false, 10, 500, 0, {}, {}};
        ASSERT_TRUE(book.BookRewards(won, false));
        book.RecordEnd(won, true);
        EXPECT_EQ(profile.missionCounter, 1);
        EXPECT_TRUE(profile.HasWonRace(order.played));
        EXPECT_FALSE(profile.HasWonRace(order.other)) << "the other mission stays unwon";
        EXPECT_FALSE(Reread().raceResults.empty());
        // The other one's first win still counts as a mission completed.
        const qxMissionReward other{order.other, false, 10, 500, 0, {}, {}};
        ASSERT_TRUE(book.BookRewards(other, false));
        EXPECT_EQ(profile.missionCounter, 2);
    }
}

TEST_F(qxCareerBookTest, CarsGoByTheirTypeNumberAndComeOnlyOnce)
{
    const std::vector<qxCarNumber> types = {{u"Sample", 1}, {u"SampleCop", 2}, {u"SampleVan", 2}};
    std::vector<qxString> unlocked = {u"Sample", u"SAMPLECOP", u"Gone"};
    // Names match as the car-type table matches them; a name of no type stays.
    ChangeCars(unlocked, types, {2}, {});
    EXPECT_EQ(unlocked, (std::vector<qxString>{u"Sample", u"Gone"}));
    ChangeCars(unlocked, types, {}, {1, 2, 2, 7});
    EXPECT_EQ(unlocked, (std::vector<qxString>{u"Sample", u"Gone", u"SampleCop", u"SampleVan"}));
    // Lost and earned in one end: the loss first.
    ChangeCars(unlocked, types, {1}, {1});
    EXPECT_EQ(unlocked, (std::vector<qxString>{u"Gone", u"SampleCop", u"SampleVan", u"Sample"}));
}

TEST_F(qxCareerBookTest, TheWayBackIsTheOneTheFrontEndInstalled)
{
    book.ReturnToFrontEnd(false);
    std::vector<bool> returns;
    book.returnToFrontEnd = [&returns](bool network) { returns.push_back(network); };
    book.ReturnToFrontEnd(false);
    book.ReturnToFrontEnd(true);
    EXPECT_EQ(returns, (std::vector<bool>{false, true}));
}

} // namespace
