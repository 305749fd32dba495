// The sample race played to its end in the sample city, headless: the mission file the sample builder writes,
// loaded by a scripted game session with the sample car types; the rivals driven by race drivers as a race's
// start hands them over, the player's car taken through the gates; the results, and the records kept in the
// profile and found again by a new profile object reading the saved file.
#include "qxCarFixture.h"

#include "SampleBuilder.h"
#include "characters/qxAIDriver.h"
#include "characters/qxPlayer.h"
#include "characters/qxRaceDriver.h"
#include "core/qxLanguage.h"
#include "frontend/qxProfile.h"
#include "frontend/qxProfileRaceBook.h"
#include "script/qxCheckpoint.h"
#include "script/qxFinish.h"
#include "script/qxRaceMessages.h"
#include "script/qxRaceRecords.h"
#include "vehicles/qxCarTypeTable.h"
#include "world/qxGameWorld.h"
#include "world/qxScriptGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace
{

class qxSampleRaceTest : public qxCarTest
{
  protected:
    void SetUp() override
    {
        qxCarTest::SetUp();
        if (HasFatalFailure())
            return;
        SetGameWorld(world.get());
        table = std::make_unique<qxCarTypeTable>(qxCarTypeServices{video, nullptr});
        table->LoadCarTypes(false);
        SetCarTypes(table.get());
        profile.SetFolder(folder.Path().string());
        profile.SetDefaults();
        profile.playerName = u"Ada";
        scripts.races = &book;
    }

    void TearDown() override
    {
        world->ResetScene();
        if (qxEntityCamera* const camera = world->GetCamera())
        {
            world->SetCamera(nullptr);
            world->GetWorld().SetCurrentCamera(nullptr);
            camera->Destroy();
        }
        world->GetEntityManager().DeletePending();
        SetCarTypes(nullptr);
        table.reset();
        SetGameWorld(nullptr);
        qxCarTest::TearDown();
    }

    template <typename T> std::vector<T*> Objects(int32_t messageId)
    {
        std::vector<qxMessageReceiver*> found;
        world->GetEntityManager().CollectHandlers(found, messageId);
        std::vector<T*> typed;
        for (qxMessageReceiver* object : found)
        {
            if (auto* const as = dynamic_cast<T*>(object))
                typed.push_back(as);
        }
        return typed;
    }

    qxCar* Car(int32_t handle) { return dynamic_cast<qxCar*>(world->GetEntityManager().FindObjectByHandle(handle)); }

    // What a race's start does for a computer entry: the car's driver goes and a race driver takes the car,
    // routed over the city's road graphs to the car's pending gates.
    qxRaceDriver& HandToRaceDriver(qxCar& car)
    {
        if (qxDriver* const old = car.GetDriver())
        {
            old->SetCar(nullptr);
            old->Destroy();
        }
        auto* const driver = new qxRaceDriver(*world);
        driver->SetCar(&car);
        driver->Start(World().GetGlobals().roadGraphA, World().GetGlobals().roadGraphB, 0);
        return *driver;
    }

    qxScriptServices scripts;
    qxProfile profile;
    qxProfileRaceBook book{profile, &engine};
    std::unique_ptr<qxCarTypeTable> table;
};

TEST_F(qxSampleRaceTest, TwoLapsAgainstRaceDriversEndOnTheResultsAndTheRecordsOutliveARestart)
{
    for (const char* name : {"Models", "Scripts"})
        std::filesystem::create_directories(folder.Path() / name);
    ASSERT_TRUE(WriteSampleRace());
    auto session = std::make_unique<qxScriptGame>(*world, scripts, qxString(u"Scripts\\Race.qxScript"));
    qxScriptGame& game = *session;
    world->GetEntityManager().AddObject(session.release());
    world->SetGame(&game);
    game.Begin();
    game.Start();

    const std::vector<qxFinish*> finishes = Objects<qxFinish>(qxTriggerFinish::kMessageId);
    ASSERT_EQ(finishes.size(), 1u);
    qxFinish& finish = *finishes[0];
    ASSERT_EQ(finish.entries.size(), 3u);
    EXPECT_EQ(finish.lapCount, 2);
    qxCar* const car = game.GetLocalPlayer() != nullptr ? game.GetLocalPlayer()->GetCar() : nullptr;
    ASSERT_NE(car, nullptr);
    // The mission makes the player's car the race's one player entry, and the rivals computer-driven.
    EXPECT_EQ(finish.entries[0].car, car->GetHandle());
    EXPECT_EQ(finish.entries[0].player, 1);
    std::vector<qxCar*> rivals;
    for (size_t i = 1; i < 3; ++i)
    {
        EXPECT_EQ(finish.entries[i].player, 0);
        qxCar* const rival = Car(finish.entries[i].car);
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
        EXPECT_EQ(rival->checkpoints, std::vector<int32_t>{gates[0]->GetHandle()});
        HandToRaceDriver(*rival);
    }

    // The player's car goes through a gate every few seconds (the second lap the faster: a lap record) while
    // the race drivers drive the lap for real; the world's own steps run the gates and the finish.
    constexpr float kBound = 150.0f;
    float sinceGate = 0.0f;
    size_t next = 0;
    for (float t = 0.0f; t < kBound && finish.playerDone == 0; t += kStep)
    {
        sinceGate += kStep;
        const float pace = next < gates.size() ? 9.0f : 8.0f;
        if (finish.raceTime > 0.0f && sinceGate >= pace)
        {
            car->SetPlacement(gates[next % gates.size()]->position + qxVector3(0.0f, 1.0f, 0.0f), Heading(0.0f),
                              {});
            ++next;
            sinceGate = 0.0f;
        }
        World().RunStep(kStep);
    }
    ASSERT_EQ(finish.playerDone, 1) << "race time " << finish.raceTime;
    EXPECT_EQ(finish.entries[0].laps, 2);
    EXPECT_NE(finish.result, 0) << "decided on the player's finish";
    // The race drivers found their way round the first corners of the ring on their own.
    for (size_t i = 1; i < 3; ++i)
        EXPECT_GE(finish.entries[i].checkpointsPassed, 2) << "rival " << i;

    // The results screen: the player's standing in the overlay pass.
    journal.clear();
    qxRenderPayload overlay;
    overlay.pass = qxFinish::kOverlayPass;
    finish.Handle(qxRender, &overlay, static_cast<int32_t>(sizeof overlay), 0);
    const std::string standing = NarrowString(engine.GetLanguages().GetText(finish.StandingText(finish.entries[0])));
    EXPECT_TRUE(std::any_of(journal.begin(), journal.end(), [&](const std::string& line) {
        return line.find(standing) != std::string::npos;
    })) << standing;

    // The records as the profile saved them, read back by a new run.
    const int32_t race = book.FindOrAddRace(game.GetScriptName());
    const std::vector<qxRaceTime> track = book.GetTimes(race, qxRaceList::Track);
    const std::vector<qxRaceTime> laps = book.GetTimes(race, qxRaceList::Lap);
    ASSERT_FALSE(track.empty());
    ASSERT_FALSE(laps.empty());
    qxProfile restarted;
    restarted.SetFolder(folder.Path().string());
    restarted.LoadOrDefaults();
    qxProfileRaceBook again(restarted, nullptr);
    const int32_t found = again.FindOrAddRace(game.GetScriptName());
    EXPECT_EQ(found, race);
    EXPECT_EQ(again.GetTimes(found, qxRaceList::Track), track);
    EXPECT_EQ(again.GetTimes(found, qxRaceList::Lap), laps);
    EXPECT_TRUE(std::any_of(track.begin(), track.end(), [](const qxRaceTime& line) { return line.player == u"Ada"; }));
}

} // namespace
