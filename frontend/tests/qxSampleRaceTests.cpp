// The sample race played to its end in the sample city, headless: the mission file the sample builder writes,
// loaded by a scripted game session with the sample car types; the rivals driven by race drivers as a race's
// start hands them over, the player's car taken through the gates; the results, and the records kept in the
// profile and found again by a new profile object reading the saved file.
#include "script/tests/qxSampleRaceFixture.h"

#include "core/qxFont.h"
#include "core/qxRecordingSpriteBatch.h"

#include "characters/qxAIDriver.h"
#include "characters/qxPlayer.h"
#include "characters/qxRaceDriver.h"
#include "core/qxLanguage.h"
#include "effects/qxDamageMessage.h"
#include "frontend/profile/qxProfile.h"
#include "frontend/profile/qxProfileRaceBook.h"
#include "script/race/qxCheckpoint.h"
#include "script/race/qxFinish.h"
#include "script/race/qxRaceMessages.h"
#include "script/race/qxRaceRecords.h"
#include "script/rush/qxCareerBook.h"
#include "session/qxGameWorld.h"
#include "session/qxScriptGame.h"
#include "vehicles/qxCarTypeTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace
{

class qxSampleRaceTest : public qxSampleRaceFixture
{
  protected:
    void SetUp() override
    {
        qxSampleRaceFixture::SetUp();
        profile.SetFolder(folder.Path().string());
        profile.SetDefaults();
        profile.playerName = u"Ada";
        scripts.races = &book;
    }

    qxCar* Car(int32_t handle) { return world->GetEntityManager().Find<qxCar>(handle); }

    // What a race's start does for a computer entry: the car's driver goes and a race driver takes the car,
    // routed over the city's road graphs to the car's pending gates.
    qxRaceDriver& HandToRaceDriver(qxCar& car)
    {
        if (qxDriver* const old = car.GetDriver())
        {
            old->SetCar(nullptr);
            old->Destroy();
        }
        auto driver = std::make_unique<qxRaceDriver>(DriverServices(*world));
        driver->SetCar(&car);
        return *qxRaceDriver::Start(std::move(driver), World().GetGlobals().roadGraphA, World().GetGlobals().roadGraphB,
                                    0);
    }

    qxProfile profile;
    qxProfileRaceBook book{profile, &engine};
};

TEST_F(qxSampleRaceTest, TwoLapsAgainstRaceDriversEndOnTheResultsAndTheRecordsOutliveARestart)
{
    ASSERT_NO_FATAL_FAILURE(StartSampleRace());
    qxFinish& race = *finish;
    qxCar* const car = playerCar;
    // The mission makes the rivals computer-driven.
    std::vector<qxCar*> rivals;
    for (size_t i = 1; i < 3; ++i)
    {
        EXPECT_EQ(race.entries[i].player, 0);
        qxCar* const rival = Car(race.entries[i].car);
        ASSERT_NE(rival, nullptr);
        EXPECT_NE(dynamic_cast<qxAIDriver*>(rival->GetDriver()), nullptr) << "the mission's computer driver";
        rivals.push_back(rival);
    }
    std::vector<qxCheckpoint*> gates = Objects<qxCheckpoint>(qxTriggerAddCheckpoint::kMessageId);
    ASSERT_EQ(gates.size(), 5u);
    std::sort(gates.begin(), gates.end(),
              [](const qxCheckpoint* a, const qxCheckpoint* b) { return a->GetHandle() < b->GetHandle(); });
    for (qxCar* rival : rivals)
    {
        EXPECT_EQ(rival->GetCheckpoints().GetGates(), std::vector<int32_t>{gates[0]->GetHandle()});
        HandToRaceDriver(*rival);
    }

    // The player's car goes through a gate every few seconds (the second lap the faster: a lap record) while
    // the race drivers drive the lap for real; the world's own steps run the gates and the race.
    constexpr float kBound = 400.0f;
    float sinceGate = 0.0f;
    size_t next = 0;
    const auto rivalsRacing = [&race] { return race.entries[1].finished == 0 || race.entries[2].finished == 0; };
    // Where each rival first lost its controls, if it did.
    std::vector<std::string> crashes(rivals.size());
    for (float t = 0.0f; t < kBound && (race.playerDone == 0 || rivalsRacing()); t += kStep)
    {
        sinceGate += kStep;
        const float pace = next < gates.size() ? 9.0f : 8.0f;
        if (race.playerDone == 0 && race.raceTime > 0.0f && sinceGate >= pace)
        {
            car->SetPlacement(gates[next % gates.size()]->position + qxVector3(0.0f, 1.0f, 0.0f), Heading(0.0f), {});
            ++next;
            sinceGate = 0.0f;
        }
        World().RunStep(kStep);
        for (size_t i = 0; i < rivals.size(); ++i)
        {
            if (!rivals[i]->IsUnderControl() && crashes[i].empty())
            {
                const qxVector3 p = rivals[i]->GetPosition();
                crashes[i] = "at (" + std::to_string(p.x) + ", " + std::to_string(p.z) + ")";
            }
        }
    }
    ASSERT_EQ(race.playerDone, 1) << "race time " << race.raceTime;
    EXPECT_EQ(race.entries[0].laps, 2);
    EXPECT_NE(race.result, 0) << "decided on the player's finish";
    // The race drivers drove both laps of the ring on their own, slowing for each corner and its gate in time: none
    // crashed out of its controls at a crossing.
    for (size_t i = 1; i < 3; ++i)
    {
        EXPECT_EQ(race.entries[i].finished, 1) << "rival " << i << " passed " << race.entries[i].checkpointsPassed;
        EXPECT_EQ(race.entries[i].laps, 2) << "rival " << i;
        EXPECT_EQ(crashes[i - 1], "") << "rival " << i << " lost its controls";
    }

    // The results screen: the player's standing in the overlay pass.
    journal.clear();
    batch->ClearDraws();
    qxRenderPayload overlay;
    overlay.pass = qxFinish::kOverlayPass;
    race.Handle(qxRender, &overlay, static_cast<int32_t>(sizeof overlay), 0);
    const std::string standing = NarrowString(engine.GetLanguages().GetText(race.StandingText(race.entries[0])));
    EXPECT_TRUE(std::any_of(journal.begin(), journal.end(), [&](const std::string& line) {
        return line.find(standing) != std::string::npos;
    })) << standing;
    // No two texts of a column of the results cover each other: the table's rows, 10 units apart, take a font that
    // fits them.
    std::vector<const qxRecordedDraw*> texts;
    for (const qxRecordedDraw& draw : batch->Draws())
    {
        if (draw.call == "DrawText" && draw.font != nullptr && !draw.text.IsEmpty())
            texts.push_back(&draw);
    }
    EXPECT_GE(texts.size(), 10u) << "the standing, the table's heads and a row per car";
    for (size_t i = 0; i < texts.size(); ++i)
    {
        for (size_t j = i + 1; j < texts.size(); ++j)
        {
            const qxRecordedDraw& a = *texts[i];
            const qxRecordedDraw& b = *texts[j];
            const bool across = a.position.x == b.position.x;
            const bool down = a.position.y < b.position.y + static_cast<float>(b.font->GetSize()) &&
                              b.position.y < a.position.y + static_cast<float>(a.font->GetSize());
            EXPECT_FALSE(across && down) << NarrowString(a.text) << " covers " << NarrowString(b.text);
        }
    }

    // The records as the profile saved them, read back by a new run.
    const int32_t records = book.FindOrAddRace(game->GetScriptName());
    const std::vector<qxRaceTime> track = book.GetTimes(records, qxRaceList::Track);
    const std::vector<qxRaceTime> laps = book.GetTimes(records, qxRaceList::Lap);
    ASSERT_FALSE(track.empty());
    ASSERT_FALSE(laps.empty());
    qxProfile restarted;
    restarted.SetFolder(folder.Path().string());
    restarted.LoadOrDefaults();
    qxProfileRaceBook again(restarted, nullptr);
    const int32_t found = again.FindOrAddRace(game->GetScriptName());
    EXPECT_EQ(found, records);
    EXPECT_EQ(again.GetTimes(found, qxRaceList::Track), track);
    EXPECT_EQ(again.GetTimes(found, qxRaceList::Lap), laps);
    EXPECT_TRUE(std::any_of(track.begin(), track.end(), [](const qxRaceTime& line) { return line.player == u"Ada"; }));
}

// The career as a Rush end asks for it: what it books and whether it went back to the front end.
class qxRecordingCareer : public qxCareerBook
{
  public:
    bool BookRewards(const qxMissionReward& reward, bool) override
    {
        money += reward.money;
        return true;
    }
    int32_t GetMoney() const override { return money; }
    void RecordEnd(const qxMissionReward& reward, bool) override { ends.push_back(reward.Present()); }
    void ReturnToFrontEnd(bool) override { ++returns; }

    int32_t money = 1000;
    std::vector<bool> ends;
    int32_t returns = 0;
};

TEST_F(qxSampleRaceTest, AWreckedPlayersResultsLeadBackToTheFrontEndOnEnter)
{
    qxRecordingCareer career;
    scripts.career = &career;
    ASSERT_NO_FATAL_FAILURE(StartSampleRace());
    qxFinish& race = *finish;
    for (float t = 0.0f; t < 5.0f; t += kStep)
        World().RunStep(kStep);
    // Over the city's edge onto the safety plane: the kill the world deals.
    qxDamageMessage kill;
    kill.amount = 5000000.0f;
    kill.kind = qxDamageKill;
    kill.forced = 1;
    playerCar->Handle(qxDamageMessage::kMessageId, &kill, static_cast<int32_t>(sizeof kill), 0);
    World().RunStep(kStep);
    ASSERT_EQ(race.playerDone, 1);
    EXPECT_EQ(race.entries[0].wrecked, 1);
    EXPECT_EQ(race.result, -1);
    EXPECT_EQ(race.StandingText(race.entries[0]), 60015);
    // Enter on the results: a lost race pays nothing and goes back to the front end, once.
    race.Continue(true);
    race.Continue(true);
    EXPECT_EQ(career.ends, std::vector<bool>{false});
    EXPECT_EQ(career.returns, 1);
    EXPECT_EQ(career.money, 1000);
    scripts.career = nullptr;
}

} // namespace
