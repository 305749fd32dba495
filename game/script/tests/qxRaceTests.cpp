// Races in the sample city with three real cars, run headless: the gates' arming, passes, sounds, sphere and
// network copies; the race finish's laps, records, positions, boosts, eliminations, continue latch and
// high-score screen; and the time texts.
#include "script/tests/qxLoopbackFixture.h"
#include "script/tests/qxRaceFixture.h"
#include "script/tests/qxSampleRaceFixture.h"

#include "base/tests/qxLogCapture.h"
#include "tools/SampleBuilder.h"
#include "tools/SampleModels.h"

#include "base/qxFormat.h"
#include "core/qxLanguage.h"
#include "session/qxScriptGame.h"
#include "vehicles/qxCarBoost.h"
#include "vehicles/qxCarMessages.h"
#include "vehicles/qxCarTypeTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>

namespace
{

// Answers where it stands, like a car, without being one.
class qxPointEntity : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxPointEntity)
    QX_DECLARE_MESSAGE_MAP(qxPointEntity, qxMessageReceiver)

  public:
    explicit qxPointEntity(const qxVector3& where) : position(where) { QX_ON_MESSAGE(OnOrientation); }
    qxVector3 position;

  private:
    void OnOrientation(qxOrientation& pose, const qxMessageContext&) { pose.position = position; }
};

TEST_F(qxRaceTest, GatePassesOneCarPerUpdateInArmingOrderAndReportsIt)
{
    qxCheckpoint& gate = Gate({0.0f, 0.0f, 0.0f});
    auto& noter = AddEntity<qxReportNoter>();
    gate.targets = {noter.GetHandle()};
    Trigger(gate, reporter->GetHandle());
    ASSERT_EQ(gate.registeredCars, Handles());
    for (const qxCar* car : racers)
    {
        EXPECT_EQ(car->GetCheckpoints().GetGates(), std::vector<int32_t>{gate.GetHandle()});
        EXPECT_FLOAT_EQ(car->GetCheckpoints().GetTime(), 20.0f);
    }

    // Cars 2 and 3 enter together: only the earlier armed passes in this update, the other in the next.
    Place(*racers[2], {4.0f, 0.0f, 0.0f});
    Place(*racers[1], {-4.0f, 0.0f, 0.0f});
    Step(gate);
    EXPECT_EQ(racers[1]->GetCheckpoints().GetPassed(), 1);
    EXPECT_EQ(racers[2]->GetCheckpoints().GetPassed(), 0);
    ASSERT_EQ(noter.fired.size(), 1u);
    EXPECT_EQ(noter.fired[0], std::vector<int32_t>{racers[1]->GetHandle()});
    EXPECT_EQ(gate.passingCar, 0);
    Step(gate);
    EXPECT_EQ(racers[2]->GetCheckpoints().GetPassed(), 1);
    EXPECT_TRUE(racers[2]->GetCheckpoints().GetGates().empty());
    Step(gate);
    EXPECT_EQ(noter.fired.size(), 2u);
    EXPECT_EQ(gate.registeredCars, std::vector<int32_t>{racers[0]->GetHandle()});
    // Neither was the local player's car: the gate kept quiet.
    EXPECT_TRUE(Sounds().empty());
    EXPECT_EQ(gate.bannerFade, 0.0f);
}

TEST_F(qxRaceTest, GateSoundsForTheLocalCarUnlessAFinishSilencedThePass)
{
    qxCheckpoint& gate = Gate({0.0f, 0.0f, 0.0f});
    auto& local = AddEntity<qxReporter>(std::vector<int32_t>{racers[0]->GetHandle()});
    Trigger(gate, local.GetHandle());
    Place(*racers[0], {0.0f, 0.0f, 0.0f});
    Step(gate);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"Checkpoint.WAV"});
    EXPECT_EQ(gate.bannerFade, 1.0f);

    // Silenced once: no sound, and the flag is set again for the next pass.
    Trigger(gate, local.GetHandle());
    gate.soundFlag = 0;
    Step(gate);
    EXPECT_EQ(Sounds().size(), 1u);
    EXPECT_EQ(gate.soundFlag, 1);
    // Hidden and silent change nothing.
    gate.hidden = 1;
    gate.silent = 1;
    Trigger(gate, local.GetHandle());
    Step(gate);
    EXPECT_EQ(Sounds().size(), 2u);
}

TEST_F(qxRaceTest, GateArmedTwiceNeedsTwoPassesOnTheHostAndOnAPeer)
{
    qxCheckpoint& gate = Gate({0.0f, 0.0f, 0.0f});
    auto& one = AddEntity<qxReporter>(std::vector<int32_t>{racers[1]->GetHandle()});
    Trigger(gate, one.GetHandle());
    Trigger(gate, one.GetHandle());
    EXPECT_EQ(racers[1]->GetCheckpoints().GetTime(), 40.0f);
    Place(*racers[1], {0.0f, 0.0f, 0.0f});
    Step(gate);
    EXPECT_EQ(gate.registeredCars.size(), 1u);
    Step(gate);
    EXPECT_TRUE(gate.registeredCars.empty());
    EXPECT_EQ(racers[1]->GetCheckpoints().GetPassed(), 2);

    // A peer's copy follows the host's passes one message each, counting each, and fires nothing; a pass of a
    // car it holds no entry for changes nothing.
    auto& noter = AddEntity<qxReportNoter>();
    gate.targets = {noter.GetHandle()};
    Trigger(gate, one.GetHandle());
    Trigger(gate, one.GetHandle());
    qxTriggerDelCheckpoint pass(racers[1]->GetHandle());
    gate.Handle(qxTriggerDelCheckpoint::kMessageId, &pass, pass.kWireSize, 0);
    EXPECT_EQ(gate.registeredCars, std::vector<int32_t>{racers[1]->GetHandle()});
    EXPECT_EQ(racers[1]->GetCheckpoints().GetPassed(), 3);
    gate.Handle(qxTriggerDelCheckpoint::kMessageId, &pass, pass.kWireSize, 0);
    gate.Handle(qxTriggerDelCheckpoint::kMessageId, &pass, pass.kWireSize, 0);
    EXPECT_TRUE(gate.registeredCars.empty());
    EXPECT_EQ(racers[1]->GetCheckpoints().GetPassed(), 4);
    EXPECT_TRUE(noter.fired.empty());
}

TEST_F(qxRaceTest, GateSphereComesFromTheModelBoxAndItsSurfaceCountsAsInside)
{
    // A model whose box reaches (3, 1, 4): radius 2 x 5.
    std::vector<qxSkinVertex> vertices;
    std::vector<int32_t> indices;
    AddSampleBlock({{0.0f, 0.0f, 0.0f}, {3.0f, 1.0f, 4.0f}}, 0, vertices, indices);
    qxMeshData ring = SampleBlockMesh(vertices, indices, u"qxMesh.QXS", u"Box.QXT", false);
    ring.groups[0].box = {{0.0f, 0.0f, 0.0f}, {3.0f, 1.0f, 4.0f}};
    folder.Write("Models/Ring.QXM", SampleMeshBytes(ring, 4));
    qxCheckpoint& gate = Gate({0.0f, 0.0f, 0.0f});
    gate.modelName = u"Ring.QXM";
    Trigger(gate, AddEntity<qxReporter>().GetHandle());
    EXPECT_FLOAT_EQ(gate.GetRadius(), 10.0f);

    auto& onSurface = AddEntity<qxPointEntity>(qxVector3{10.0f, 0.0f, 0.0f});
    auto& outside = AddEntity<qxPointEntity>(qxVector3{0.0f, 0.0f, 10.01f});
    gate.registeredCars = {outside.GetHandle(), onSurface.GetHandle()};
    Step(gate);
    EXPECT_EQ(gate.registeredCars, std::vector<int32_t>{outside.GetHandle()});

    // Without a model the gate still has a size, and says why once.
    qxLogCapture log;
    qxCheckpoint& bare = Gate({0.0f, 0.0f, 0.0f});
    bare.modelName = u"Missing.QXM";
    Trigger(bare, AddEntity<qxReporter>().GetHandle());
    EXPECT_EQ(bare.GetRadius(), qxCheckpoint::kFallbackRadius);
    EXPECT_EQ(bare.GetRadius(), qxCheckpoint::kFallbackRadius);
    EXPECT_EQ(log.Count("gives no box"), 1);
}

TEST_F(qxRaceTest, HostRelaysArmingAndPassesAndAPeerOnlyFollows)
{
    services.network = &network;
    network.hosting = true;
    qxCheckpoint& gate = Gate({0.0f, 0.0f, 0.0f});
    Trigger(gate, reporter->GetHandle());
    Place(*racers[1], {0.0f, 0.0f, 0.0f});
    Step(gate);
    std::vector<int32_t> added;
    std::vector<int32_t> passed;
    for (const auto& sent : network.sent)
    {
        EXPECT_EQ(sent.handle, gate.GetHandle());
        ASSERT_EQ(sent.payload.size(), 4u);
        const int32_t car = PayloadInt(sent.payload.data(), 4);
        if (sent.messageId == qxTriggerAddCheckpoint::kMessageId)
            added.push_back(car);
        else if (sent.messageId == qxTriggerDelCheckpoint::kMessageId)
            passed.push_back(car);
    }
    EXPECT_EQ(added, Handles());
    EXPECT_EQ(passed, std::vector<int32_t>{racers[1]->GetHandle()});

    // A client's gate arms what the host says, never detects a pass itself, and refuses a handle that is no car.
    network.hosting = false;
    network.client = true;
    qxCheckpoint& copy = Gate({0.0f, 0.0f, 0.0f});
    for (const int32_t car : {racers[2]->GetHandle(), copy.GetHandle(), 0})
    {
        qxTriggerAddCheckpoint add(car);
        copy.Handle(qxTriggerAddCheckpoint::kMessageId, &add, add.kWireSize, 0);
    }
    EXPECT_EQ(copy.registeredCars, std::vector<int32_t>{racers[2]->GetHandle()});
    Place(*racers[2], {0.0f, 0.0f, 0.0f});
    Step(copy);
    EXPECT_EQ(copy.registeredCars.size(), 1u);
    qxTriggerDelCheckpoint pass(racers[2]->GetHandle());
    copy.Handle(qxTriggerDelCheckpoint::kMessageId, &pass, pass.kWireSize, 0);
    EXPECT_TRUE(copy.registeredCars.empty());
}

class qxFinishTest : public qxRaceTest
{
  protected:
    qxFinish& Race(int32_t laps)
    {
        qxFinish& finish = AddScript<qxFinish>();
        finish.lapCount = laps;
        finish.subjectTriggers = {reporter->GetHandle()};
        Reset(finish);
        return finish;
    }
    static void Cross(qxFinish& finish, const qxCar& car, int32_t sender = 0)
    {
        qxTriggerFinish crossing(car.GetHandle(), sender);
        finish.Handle(qxTriggerFinish::kMessageId, &crossing, crossing.kWireSize, 0);
    }
    std::vector<float> Times(qxRaceList list) { return Values(book.GetTimes(0, list)); }
    static std::vector<float> Values(const std::vector<qxRaceTime>& lines)
    {
        std::vector<float> values;
        for (const qxRaceTime& line : lines)
            values.push_back(line.time);
        return values;
    }
    qxString Text(int32_t key) { return engine.GetLanguages().GetText(key); }
};

TEST_F(qxFinishTest, OneLapCountsFromTheStartAndDecidesTheRace)
{
    qxFinish& finish = Race(1);
    ASSERT_EQ(finish.entries.size(), 3u);
    EXPECT_EQ(finish.entries[0].player, 1);
    EXPECT_EQ(finish.entries[1].player, 0);
    EXPECT_EQ(finish.raceTime, qxFinish::kLeadIn);
    // A car standing in the line during the lead-in counts nothing.
    Cross(finish, *racers[0]);
    EXPECT_EQ(finish.entries[0].laps, 0);

    Step(finish, 3.0f);
    Step(finish, 12.5f);
    Cross(finish, *racers[0]);
    const qxRaceEntry& local = finish.entries[0];
    ASSERT_EQ(local.lapTimes.size(), 1u);
    EXPECT_NEAR(local.lapTimes[0], 12.5f, 1e-4f);
    EXPECT_EQ(local.finished, 1);
    EXPECT_EQ(local.position, 0);
    EXPECT_EQ(finish.playerDone, 1);
    EXPECT_EQ(finish.result, 1);
    EXPECT_FALSE(racers[0]->IsInputEnabled());
    EXPECT_EQ(racers[0]->GetControls().brake, 1.0f);
    EXPECT_EQ(world->GetCamera()->view, qxFinish::kFinishView);
    // The first track record sounds; the lap record of the same crossing stays silent.
    EXPECT_EQ(Sounds(), std::vector<std::string>{"TrackRecord.WAV"});
    EXPECT_EQ(book.names, std::vector<qxString>{game->GetScriptName()});
    EXPECT_EQ(Times(qxRaceList::Track).size(), 1u);
    EXPECT_EQ(Times(qxRaceList::Lap).size(), 1u);
    // A computer car crossing afterwards finishes second and records nothing.
    Cross(finish, *racers[2]);
    EXPECT_EQ(finish.entries[2].position, 1);
    EXPECT_EQ(Times(qxRaceList::Track).size(), 1u);
}

TEST_F(qxFinishTest, ThreeLapsShowTheFinalLapWithOneSoundPerCrossing)
{
    qxFinish& finish = Race(3);
    Step(finish, 3.0f);
    Step(finish, 30.0f);
    Cross(finish, *racers[0]);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"LapRecord.WAV"});
    EXPECT_EQ(finish.message, Text(qxFinish::kLapRecordText));
    Step(finish, 25.0f);
    // The last lap begins with a new lap record: the final-lap sound alone.
    Cross(finish, *racers[0]);
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"LapRecord.WAV", "FinalLap.WAV"}));
    EXPECT_EQ(finish.message, Text(qxFinish::kFinalLapText));
    EXPECT_EQ(finish.messageFade, 1.0f);
    EXPECT_EQ(Times(qxRaceList::Lap).size(), 2u);
    EXPECT_NEAR(Times(qxRaceList::Lap)[0], 25.0f, 1e-3f);
    EXPECT_EQ(finish.entries[0].finished, 0);
    Step(finish, 40.0f);
    Cross(finish, *racers[0]);
    EXPECT_EQ(finish.entries[0].finished, 1);
    EXPECT_NEAR(finish.entries[0].Total(), 95.0f, 1e-3f);
}

TEST(qxRaceRecordTest, InsertionKeepsOrderAndCutsTheList)
{
    const auto lines = [](std::initializer_list<float> times) {
        std::vector<qxRaceTime> list;
        for (const float t : times)
            list.push_back({u"P", u"C", t});
        return list;
    };
    struct Case
    {
        const char* what;
        std::vector<qxRaceTime> list;
        qxRaceTime record;
        size_t limit;
        int32_t place;
        std::vector<float> after;
    };
    const Case cases[] = {
        {"into an empty list", {}, {u"N", u"C", 80.0f}, 10, 0, {80.0f}},
        {"between two", lines({61.0f, 70.0f}), {u"N", u"C", 65.0f}, 10, 1, {61.0f, 65.0f, 70.0f}},
        {"behind all, even with room", lines({61.0f, 70.0f}), {u"N", u"C", 75.0f}, 10, -1, {61.0f, 70.0f}},
        {"an equal time behind", lines({61.0f, 70.0f}), {u"N", u"C", 61.0f}, 10, 1, {61.0f, 61.0f, 70.0f}},
        {"at the front", lines({61.0f}), {u"N", u"C", 50.0f}, 10, 0, {50.0f, 61.0f}},
        {"the eleventh track line is cut",
         lines({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
         {u"N", u"C", 0.5f},
         10,
         0,
         {0.5f, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"the sixth lap line is cut", lines({1, 2, 3, 4, 5}), {u"N", u"C", 4.5f}, 5, 4, {1, 2, 3, 4, 4.5f}},
    };
    for (const Case& c : cases)
    {
        std::vector<qxRaceTime> list = c.list;
        EXPECT_EQ(InsertRaceTime(list, c.record, c.limit), c.place) << c.what;
        std::vector<float> after;
        for (const qxRaceTime& line : list)
            after.push_back(line.time);
        EXPECT_EQ(after, c.after) << c.what;
    }
}

TEST_F(qxFinishTest, PositionsFollowCheckpointsThenDistanceAndTheBoostDoublesPerPlace)
{
    qxFinish& finish = Race(1);
    Step(finish, 3.0f);
    qxCheckpoint& gate = Gate({0.0f, 0.0f, -500.0f});
    for (qxCar* car : racers)
    {
        car->GetCheckpoints().SetGates({gate.GetHandle()});
        car->GetCheckpoints().SetTime(20.0f);
        car->GetBoost()->gauge = 0.0f;
    }
    // Cars 1 and 3 have passed one gate more; of those, car 3 is nearer its next gate.
    racers[0]->GetCheckpoints().SetPassed(2);
    racers[1]->GetCheckpoints().SetPassed(1);
    racers[2]->GetCheckpoints().SetPassed(2);
    Place(*racers[0], {0.0f, 0.0f, 0.0f});
    Place(*racers[2], {0.0f, 0.0f, -100.0f});
    const float dt = 0.5f;
    Step(finish, dt);
    EXPECT_EQ(finish.entries[2].position, 0);
    EXPECT_EQ(finish.entries[0].position, 1);
    EXPECT_EQ(finish.entries[1].position, 2);
    EXPECT_FLOAT_EQ(racers[2]->GetTargetPriority(), 1.0f);
    EXPECT_FLOAT_EQ(racers[1]->GetTargetPriority(), 1.0f - 2.0f / 3.0f);
    EXPECT_EQ(racers[2]->GetBoost()->gauge, 0.0f);
    EXPECT_FLOAT_EQ(racers[0]->GetBoost()->gauge, dt / 960.0f);
    EXPECT_FLOAT_EQ(racers[1]->GetBoost()->gauge, 2.0f * dt / 960.0f);

    // An exact tie keeps entry order.
    racers[2]->GetCheckpoints().SetPassed(2);
    Place(*racers[0], {50.0f, 0.0f, -100.0f});
    Place(*racers[2], {-50.0f, 0.0f, -100.0f});
    Step(finish, dt);
    EXPECT_EQ(finish.entries[0].position, 0);
    EXPECT_EQ(finish.entries[2].position, 1);
}

TEST_F(qxFinishTest, TheTrailSkipsNearSamplesAndDropsWhatLiesAheadWhenACarFallsBack)
{
    qxFinish& finish = Race(1);
    qxCheckpoint& gate = Gate({0.0f, 0.0f, -500.0f});
    racers[0]->GetCheckpoints().SetGates({gate.GetHandle()});
    racers[0]->GetCheckpoints().SetTime(20.0f);
    const std::vector<qxRaceProgress>& trail = finish.entries[0].trail;
    Step(finish, 3.0f);
    Step(finish);
    ASSERT_EQ(trail.size(), 1u);
    Place(*racers[0], {-30.0f, 0.0f, 245.0f});
    Step(finish);
    EXPECT_EQ(trail.size(), 1u);
    Place(*racers[0], {-30.0f, 0.0f, 150.0f});
    Step(finish);
    Place(*racers[0], {-30.0f, 0.0f, 100.0f});
    Step(finish);
    EXPECT_EQ(trail.size(), 3u);
    // Back behind the second sample: the two ahead go, the new one is appended.
    Place(*racers[0], {-30.0f, 0.0f, 200.0f});
    Step(finish);
    ASSERT_EQ(trail.size(), 2u);
    EXPECT_NEAR(trail.back().distance, finish.entries[0].distance, 1e-3f);
}

TEST_F(qxFinishTest, WreckAndTimeOutEliminateAloneAndOnTheNetwork)
{
    {
        qxFinish& finish = Race(1);
        Step(finish, 3.0f);
        racers[0]->SetHealth(0.0f);
        Step(finish);
        EXPECT_EQ(finish.entries[0].wrecked, 1);
        EXPECT_EQ(finish.playerDone, 1);
        EXPECT_EQ(finish.result, -1);
        EXPECT_EQ(finish.StandingText(finish.entries[0]), 60015);
    }
    racers[0]->SetHealth(qxCar::kStartHealth);
    racers[0]->SetInputEnabled(true);
    {
        // On the network the host's wreck of the last player still racing decides the race too, an update later.
        services.network = &network;
        network.hosting = true;
        network.client = true;
        qxFinish& finish = Race(1);
        Step(finish, 3.0f);
        racers[0]->SetHealth(0.0f);
        Step(finish);
        EXPECT_EQ(finish.playerDone, 1);
        Step(finish);
        EXPECT_EQ(finish.result, -1);
        network.hosting = false;
        network.client = false;
        services.network = nullptr;
    }
    racers[0]->SetHealth(qxCar::kStartHealth);
    {
        qxFinish& finish = Race(1);
        Step(finish, 3.0f);
        qxCheckpoint& gate = Gate({0.0f, 0.0f, -500.0f});
        // A computer car out of time is not eliminated before a player's time-out arms the rule; a player whose
        // clock has not started (no gate yet) does not arm it.
        racers[1]->GetCheckpoints().SetGates({gate.GetHandle()});
        racers[1]->GetCheckpoints().SetTime(-1.0f);
        racers[0]->GetCheckpoints().SetTime(0.0f);
        Step(finish);
        EXPECT_EQ(finish.timeOutArmed, 0);
        EXPECT_EQ(finish.entries[1].outOfTime, 0);
        racers[0]->GetCheckpoints().SetGates({gate.GetHandle()});
        Step(finish);
        EXPECT_EQ(finish.timeOutArmed, 1);
        EXPECT_EQ(finish.entries[0].outOfTime, 1);
        EXPECT_EQ(finish.entries[1].outOfTime, 1);
        EXPECT_EQ(finish.result, -1);
        EXPECT_EQ(finish.StandingText(finish.entries[0]), 60014);
        // A restart of the same race starts with the rule disarmed.
        racers[0]->GetCheckpoints().SetTime(0.0f);
        racers[0]->GetCheckpoints().ClearGates();
        Reset(finish);
        EXPECT_EQ(finish.timeOutArmed, 0);
        Step(finish);
        EXPECT_EQ(finish.entries[1].outOfTime, 0);
    }
}

// The host's word, in the records a client's copy of the race reads off the wire.
template <typename Record> void HandleRecord(qxFinish& finish, const Record& record, int32_t sender = 0)
{
    Record wire = record;
    finish.Handle(Record::kMessageId, &wire, Record::kWireSize, sender);
}

TEST_F(qxFinishTest, APlayerWhoLeavesIsOutAtOnceAndTheRaceEndsWithoutWaitingForThem)
{
    // A host's race of two human players (car 0 here, car 1 a client's) and a computer car.
    services.network = &network;
    network.hosting = true;
    network.client = true;
    racers[1]->SetHumanPlayerCar(true);
    qxFinish& finish = Race(1);
    auto& lost = AddEntity<qxReportNoter>();
    finish.alternateTargets = {lost.GetHandle()};
    Step(finish, 3.0f);
    Step(finish, 5.0f);
    const int32_t leaver = racers[1]->GetHandle();
    const qxString name = finish.entries[1].name;
    // The client's player leaves the game: the car goes from the scene on every machine.
    std::erase_if(cars, [&](const std::unique_ptr<qxCar>& car) { return car.get() == racers[1]; });
    racers.erase(racers.begin() + 1);
    network.sent.clear();
    Step(finish);
    const qxRaceEntry& gone = finish.entries[1];
    EXPECT_EQ(gone.left, 1);
    EXPECT_FALSE(gone.IsRacing());
    EXPECT_EQ(gone.name, name) << "the results still name whoever left";
    EXPECT_EQ(gone.position, 2) << "behind everyone who stayed";
    const auto out = std::find_if(network.sent.begin(), network.sent.end(),
                                  [](const auto& sent) { return sent.messageId == qxRaceOut::kMessageId; });
    ASSERT_NE(out, network.sent.end());
    EXPECT_EQ(PayloadInt(out->payload.data(), qxRaceOut::kWireSize, 0), leaver);
    EXPECT_EQ(PayloadInt(out->payload.data(), qxRaceOut::kWireSize, 4), qxRaceOut::kLeft);
    EXPECT_EQ(finish.result, 0) << "the host's own player still races";

    // The host's player runs out of time: nobody is left to wait for, the race is decided and Enter goes on.
    qxCheckpoint& gate = Gate({0.0f, 0.0f, -500.0f});
    racers[0]->GetCheckpoints().SetGates({gate.GetHandle()});
    racers[0]->GetCheckpoints().SetTime(-1.0f);
    Step(finish);
    Step(finish);
    EXPECT_EQ(finish.entries[0].outOfTime, 1);
    EXPECT_EQ(finish.result, -1);
    finish.Continue(true);
    EXPECT_EQ(finish.continued, 1);
    EXPECT_EQ(lost.fired.size(), 1u);
    // The results table marks the one who left.
    journal.clear();
    qxRenderPayload overlay;
    overlay.pass = qxFinish::kOverlayPass;
    finish.Handle(qxRender, &overlay, static_cast<int32_t>(sizeof overlay), 0);
    const std::string left = NarrowString(Text(60033));
    EXPECT_TRUE(std::any_of(journal.begin(), journal.end(),
                            [&](const std::string& line) { return line.find(left) != std::string::npos; }));
    network.hosting = false;
    network.client = false;
    services.network = nullptr;
}

TEST_F(qxFinishTest, AClientRacesByTheHostsClockAndEliminationsOnly)
{
    services.network = &network;
    network.client = true;
    qxFinish& copy = Race(1);
    Step(copy, 2.0f);
    // The host's clock; nothing else's (another sender, a time that is no number) moves it.
    HandleRecord(copy, qxRaceClock(7.25f));
    EXPECT_EQ(copy.raceTime, 7.25f);
    HandleRecord(copy, qxRaceClock(99.0f), 5);
    HandleRecord(copy, qxRaceClock(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(copy.raceTime, 7.25f);
    // A crossing is timed by the clock the host sent just before it.
    HandleRecord(copy, qxRaceClock(31.5f));
    qxTriggerFinish crossing(racers[2]->GetHandle(), 0);
    copy.Handle(qxTriggerFinish::kMessageId, &crossing, crossing.kWireSize, 0);
    ASSERT_EQ(copy.entries[2].lapTimes.size(), 1u);
    EXPECT_EQ(copy.entries[2].lapTimes[0], 31.5f);

    // The client's own car wrecked and out of time: the copy waits for the host to say so.
    qxCheckpoint& gate = Gate({0.0f, 0.0f, -500.0f});
    racers[0]->GetCheckpoints().SetGates({gate.GetHandle()});
    racers[0]->GetCheckpoints().SetTime(-1.0f);
    racers[0]->SetHealth(0.0f);
    Step(copy);
    Step(copy);
    EXPECT_TRUE(copy.entries[0].IsRacing());
    EXPECT_EQ(copy.playerDone, 0);
    HandleRecord(copy, qxRaceOut(racers[0]->GetHandle(), qxRaceOut::kOutOfTime, 2, 40.0f));
    EXPECT_EQ(copy.entries[0].outOfTime, 1);
    EXPECT_EQ(copy.entries[0].checkpointsPassed, 2) << "the standing the host took it out with";
    EXPECT_EQ(copy.playerDone, 1);
    EXPECT_EQ(copy.result, -1) << "decided at once: the host says it once";
    network.client = false;
    services.network = nullptr;
}

TEST_F(qxFinishTest, TheStandingTextNeverNamesAnEliminationForAPlace)
{
    qxFinish& finish = Race(1);
    finish.entries.resize(6);
    const std::pair<int32_t, int32_t> cases[] = {{0, 60010}, {1, 60011}, {2, 60012},
                                                 {3, 60012}, {4, 60012}, {5, 60013}};
    for (const auto& [position, key] : cases)
    {
        qxRaceEntry entry;
        entry.position = position;
        EXPECT_EQ(finish.StandingText(entry), key) << position;
    }
}

TEST_F(qxFinishTest, ContinueActsOnceAndTheScreenIsRegisteredOnce)
{
    auto& won = AddEntity<qxReportNoter>();
    auto& lost = AddEntity<qxReportNoter>();
    qxFinish& finish = Race(1);
    finish.targets = {won.GetHandle()};
    finish.alternateTargets = {lost.GetHandle()};
    ASSERT_EQ(book.screens.size(), 1u);
    qxFakeHighScores& screen = *book.screens[0];
    const int32_t objects = world->GetEntityManager().GetObjectCount();
    Reset(finish);
    EXPECT_EQ(world->GetEntityManager().GetObjectCount(), objects);
    EXPECT_NE(screen.GetHandle(), 0);
    EXPECT_EQ(screen.table, 0);

    finish.Continue(true);
    EXPECT_EQ(screen.shows, 0) << "nothing before the result";
    Step(finish, 3.0f);
    Step(finish, 20.0f);
    Cross(finish, *racers[0]);
    ASSERT_EQ(finish.result, 1);
    // The race has records: the first press opens the screen, the close button then fires the win targets once.
    finish.Continue(true);
    EXPECT_EQ(screen.shows, 1);
    EXPECT_TRUE(won.fired.empty());
    screen.closed = true;
    finish.Continue(false);
    EXPECT_EQ(won.fired.size(), 1u);
    screen.closed = true;
    finish.Continue(false);
    finish.Continue(true);
    EXPECT_EQ(won.fired.size(), 1u);
    EXPECT_TRUE(lost.fired.empty());
    EXPECT_EQ(screen.GetManager(), nullptr);
}

TEST_F(qxFinishTest, LapTargetsLearnTheLapCarAndNobodyElseDoes)
{
    auto& lapNoter = AddEntity<qxReportNoter>();
    qxFinish& finish = Race(2);
    finish.targetTriggers = {lapNoter.GetHandle()};
    Step(finish, 5.0f);
    Cross(finish, *racers[1]);
    ASSERT_EQ(lapNoter.fired.size(), 1u);
    EXPECT_EQ(lapNoter.fired[0], std::vector<int32_t>{racers[1]->GetHandle()});
    qxGetTriggerTarget asked;
    world->GetEntityManager().SendGetTriggerTarget(finish.GetHandle(), &asked, 0);
    EXPECT_TRUE(asked.handles.empty());
}

// A lap target that restarts the race it belongs to, with no racer reported any more.
class qxRaceRestarter : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxRaceRestarter)
    QX_DECLARE_MESSAGE_MAP(qxRaceRestarter, qxMessageReceiver)

  public:
    qxRaceRestarter(qxFinish& finish, qxReporter& reporter) : m_finish(finish), m_reporter(reporter)
    {
        QX_REGISTER_MESSAGE(qxTriggerMessage::kMessageId, OnTrigger);
    }

  private:
    void OnTrigger()
    {
        m_reporter.reports.clear();
        qxTriggerReset reset;
        m_finish.Handle(qxTriggerReset::kMessageId, &reset, static_cast<int32_t>(sizeof reset), 0);
    }

    qxFinish& m_finish;
    qxReporter& m_reporter;
};

TEST_F(qxFinishTest, ALapTargetThatRestartsTheRaceEndsTheCrossing)
{
    qxFinish& finish = Race(2);
    auto& restarter = AddEntity<qxRaceRestarter>(finish, *reporter);
    finish.targetTriggers = {restarter.GetHandle()};
    Step(finish, 3.0f);
    Step(finish, 20.0f);
    Cross(finish, *racers[0]);
    // The new race has no racers; the old one's final lap is neither shown nor recorded.
    EXPECT_TRUE(finish.entries.empty());
    EXPECT_EQ(finish.raceTime, qxFinish::kLeadIn);
    EXPECT_TRUE(finish.message.IsEmpty());
    EXPECT_TRUE(Sounds().empty());
    EXPECT_TRUE(Times(qxRaceList::Lap).empty());
}

TEST_F(qxFinishTest, AHostRelaysCrossingsAndAPeerTrustsNoSenderType)
{
    services.network = &network;
    network.hosting = true;
    qxFinish& finish = Race(2);
    Step(finish, 5.0f);
    auto& one = AddEntity<qxReporter>(std::vector<int32_t>{racers[2]->GetHandle()});
    network.sent.clear();
    Trigger(finish, one.GetHandle());
    // The crossing goes out right behind the host's race time, by which the peers time it.
    ASSERT_EQ(network.sent.size(), 2u);
    EXPECT_EQ(network.sent[0].messageId, qxRaceClock::kMessageId);
    float clock = 0.0f;
    std::memcpy(&clock, network.sent[0].payload.data(), sizeof clock);
    EXPECT_EQ(clock, finish.raceTime);
    EXPECT_EQ(network.sent[1].messageId, qxTriggerFinish::kMessageId);
    EXPECT_EQ(PayloadInt(network.sent[1].payload.data(), 8, 0), racers[2]->GetHandle());
    EXPECT_EQ(PayloadInt(network.sent[1].payload.data(), 8, 4), one.GetHandle());
    EXPECT_EQ(finish.entries[2].laps, 1);

    // The peer's copy counts the same lap from the payload; a sender that is no gate is left alone.
    network.hosting = false;
    network.client = true;
    qxFinish& copy = Race(2);
    Step(copy, 5.0f);
    qxTriggerFinish crossing(racers[0]->GetHandle(), racers[1]->GetHandle());
    copy.Handle(qxTriggerFinish::kMessageId, &crossing, crossing.kWireSize, 0);
    EXPECT_EQ(copy.entries[0].laps, 1);
    EXPECT_EQ(copy.message, Text(qxFinish::kFinalLapText));
    // A short payload is refused.
    copy.Handle(qxTriggerFinish::kMessageId, &crossing, 4, 0);
    EXPECT_EQ(copy.entries[0].laps, 1);
}

TEST_F(qxFinishTest, OverLoopbackTheHostRelaysGatesAndCrossingsAndThePeersDisplayAgrees)
{
    // A network race of two human players (the host's car 0, the peer's car 1) and a computer car. The peer's
    // machine has its copies of the cars under the host's handles, its local player in car 1, and copies of the
    // gate and the finish under the host's handles in its router.
    qxLoopbackSession session(*world, engine, video);
    ASSERT_TRUE(session.Connect());
    services.network = session.hostNetwork;
    racers[1]->SetHumanPlayerCar(true);
    qxGameWorld& peerWorld = *session.peerWorld;
    qxClientRouter& peerScene = session.clientRouter;
    session.peerScripts.races = &book;

    qxFinish& finish = AddScript<qxFinish>();
    finish.lapCount = 2;
    finish.subjectTriggers = {reporter->GetHandle()};
    qxCheckpoint& gate = Gate({0.0f, 0.0f, -400.0f});
    gate.targets = {finish.GetHandle()};
    finish.targetTriggers = {gate.GetHandle()};

    std::vector<std::unique_ptr<qxCar>> peerCars;
    for (int32_t i = 0; i < 3; ++i)
    {
        peerCars.push_back(qxCar::Create(CarServices(peerWorld, video, nullptr, &session.peerRole), *types[0], 0));
        ASSERT_NE(peerCars.back(), nullptr);
        peerCars.back()->Spawn(Start(i), Heading(0.0f), {}, racers[static_cast<size_t>(i)]->GetHandle());
        peerCars.back()->SetHumanPlayerCar(racers[static_cast<size_t>(i)]->IsHumanPlayerCar());
    }
    auto* const peerGame = new qxGame(peerWorld);
    peerWorld.GetEntityManager().AddObject(peerGame);
    peerWorld.SetGame(peerGame);
    peerGame->GetLocalPlayer()->carHandle = racers[1]->GetHandle();
    qxReporter peerReporter(Handles());
    peerScene.AddObject(&peerReporter);
    qxFinish finishCopy(&session.peerScripts);
    finishCopy.lapCount = finish.lapCount;
    finishCopy.subjectTriggers = {peerReporter.GetHandle()};
    qxCheckpoint gateCopy(&session.peerScripts);
    gateCopy.position = gate.position;
    peerScene.AddObjectWithHandle(&finishCopy, finish.GetHandle());
    peerScene.AddObjectWithHandle(&gateCopy, gate.GetHandle());
    // The peer's race began a while before the host's: its own clock runs ahead, and only the host's counts.
    Reset(finishCopy);
    Step(finishCopy, 6.5f);
    Reset(finish);
    Step(finish, 5.0f);

    // The host arms the gate for every car; the peer's copy follows over the wire.
    Trigger(gate, reporter->GetHandle());
    ASSERT_TRUE(session.Pump([&] { return gateCopy.registeredCars.size() == 3; }));
    EXPECT_EQ(gateCopy.registeredCars, gate.registeredCars);

    // The peer's car passes twice: a lap, the gate armed again by the lap targets, then the finish.
    for (int32_t lap = 1; lap <= 2; ++lap)
    {
        SCOPED_TRACE(lap);
        Place(*racers[1], gate.position);
        Step(gate);
        Place(*racers[1], Start(1));
        Step(finish, 10.0f);
        ASSERT_EQ(finish.entries[1].laps, lap);
        ASSERT_TRUE(session.Pump(
            [&] { return finishCopy.entries[1].laps == lap && gateCopy.registeredCars == gate.registeredCars; }));
        Step(finishCopy, 10.0f);
        if (lap == 1)
        {
            EXPECT_EQ(finishCopy.message, Text(qxFinish::kFinalLapText)) << "the peer's own car's last lap";
        }
    }
    EXPECT_NE(finish.message, Text(qxFinish::kFinalLapText)) << "the host's player drives another car";
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(finishCopy.entries[i].laps, finish.entries[i].laps) << i;
        EXPECT_EQ(finishCopy.entries[i].finished, finish.entries[i].finished) << i;
        EXPECT_EQ(finishCopy.entries[i].lapTimes, finish.entries[i].lapTimes) << i;
    }
    EXPECT_EQ(finishCopy.entries[1].finished, 1);

    // The peer's display: its car's results, first place; the host's player still races.
    journal.clear();
    qxRenderPayload overlay;
    overlay.pass = qxFinish::kOverlayPass;
    finishCopy.Handle(qxRender, &overlay, static_cast<int32_t>(sizeof overlay), 0);
    const std::string first = NarrowString(Text(60010));
    const std::string total = NarrowString(FormatRaceTime(finishCopy.entries[1].Total()));
    EXPECT_EQ(finishCopy.StandingText(finishCopy.entries[1]), 60010);
    for (const std::string& shown : {first, total})
        EXPECT_TRUE(std::any_of(journal.begin(), journal.end(), [&](const std::string& line) {
            return line.find(shown) != std::string::npos;
        })) << shown;

    for (qxMessageReceiver* const object :
         std::initializer_list<qxMessageReceiver*>{&finishCopy, &gateCopy, &peerReporter})
        peerScene.RemoveObject(object);
    peerGame->GetLocalPlayer()->carHandle = 0;
    peerCars.clear();
    peerWorld.ResetScene();
    if (qxEntityCamera* const camera = peerWorld.GetCamera())
    {
        peerWorld.GetWorld().SetCurrentCamera(nullptr);
        peerWorld.SetCamera(nullptr);
        camera->Destroy();
    }
    peerWorld.GetEntityManager().DeletePending();
    services.network = nullptr;
    session.Close();
}

TEST_F(qxFinishTest, AGateChainWithABranchRunsAThreeLapRace)
{
    // Start gate A arms both branches B and C; passing either drops the other; both lead to the line, whose
    // lap targets arm A again for the car that completed the lap.
    qxFinish& finish = Race(3);
    qxCheckpoint& a = Gate({0.0f, 0.0f, 0.0f});
    qxCheckpoint& b = Gate({-300.0f, 0.0f, -500.0f});
    qxCheckpoint& c = Gate({300.0f, 0.0f, -500.0f});
    a.targets = {b.GetHandle(), c.GetHandle()};
    b.alternateTargets = {c.GetHandle()};
    c.alternateTargets = {b.GetHandle()};
    b.targets = {finish.GetHandle()};
    c.targets = {finish.GetHandle()};
    finish.targetTriggers = {a.GetHandle()};
    Trigger(a, reporter->GetHandle());
    Step(finish, 3.0f);
    const auto lap = [&](qxCar& car, qxCheckpoint& branch) {
        Step(finish, 10.0f);
        Place(car, a.position);
        Step(a);
        Place(car, branch.position);
        Step(b);
        Step(c);
    };
    for (int32_t i = 0; i < 3; ++i)
    {
        lap(*racers[1], b);
        lap(*racers[0], c);
    }
    EXPECT_EQ(finish.entries[1].finished, 1);
    EXPECT_EQ(finish.entries[1].position, 0);
    EXPECT_EQ(finish.entries[0].finished, 1);
    EXPECT_EQ(finish.entries[0].position, 1);
    EXPECT_EQ(finish.result, -1);
    // Each lap counted the start gate, the branch taken and the branch dropped.
    EXPECT_EQ(racers[1]->GetCheckpoints().GetPassed(), 9);
    EXPECT_EQ(racers[0]->GetCheckpoints().GetPassed(), 9);
    EXPECT_TRUE(racers[0]->GetCheckpoints().GetGates().empty());
    EXPECT_TRUE(b.registeredCars.empty() && c.registeredCars.empty());
    EXPECT_EQ(finish.entries[0].laps, 3);
    EXPECT_NEAR(finish.entries[0].Total(), 60.0f, 1e-3f);
    EXPECT_EQ(finish.StandingText(finish.entries[0]), 60011);
}

TEST(qxRaceTimeTextTest, TimesRoundBeforeTheySplit)
{
    const std::pair<float, const char*> race[] = {{59.994f, "0:59.99"},
                                                  {61.5f, "1:01.50"},
                                                  {-2.0f, "0:00.00"},
                                                  {59.996f, "1:00.00"},
                                                  {9.996f, "0:10.00"},
                                                  {119.999f, "2:00.00"},
                                                  {std::numeric_limits<float>::quiet_NaN(), "0:00.00"}};
    for (const auto& [seconds, text] : race)
        EXPECT_EQ(NarrowString(FormatRaceTime(seconds)), text) << seconds;
    const std::pair<float, const char*> whole[] = {{0.0f, "0:00"},
                                                   {65.9f, "1:05"},
                                                   {600.0f, "10:00"},
                                                   {-3.0f, "0:00"},
                                                   {75.0f, "1:15"},
                                                   {59.999f, "0:59"},
                                                   {std::numeric_limits<float>::quiet_NaN(), "0:00"},
                                                   {std::numeric_limits<float>::infinity(), "600000:00"}};
    for (const auto& [seconds, text] : whole)
        EXPECT_EQ(NarrowString(FormatMinutesSeconds(seconds)), text) << seconds;
}

// The sample race with its records kept in memory.
class qxSampleRaceTest : public qxSampleRaceFixture
{
  protected:
    void SetUp() override
    {
        qxSampleRaceFixture::SetUp();
        scripts.races = &book;
    }

    static void Step(qxMessageReceiver& object, float seconds = kStep)
    {
        qxStepPayload step{seconds};
        object.Handle(qxUpdate, &step, static_cast<int32_t>(sizeof step), 0);
    }

    qxMemoryRaceBook book;
};

TEST_F(qxSampleRaceTest, TwoLapsInTheSampleCityEndOnTheResultsWithRecords)
{
    ASSERT_NO_FATAL_FAILURE(StartSampleRace());
    qxFinish& race = *finish;
    qxCar* const car = playerCar;

    // The gates in lap order, as the mission lays them out.
    std::vector<qxCheckpoint*> gates = Objects<qxCheckpoint>(qxTriggerAddCheckpoint::kMessageId);
    ASSERT_EQ(gates.size(), 5u);
    std::sort(gates.begin(), gates.end(),
              [](const qxCheckpoint* a, const qxCheckpoint* b) { return a->GetHandle() < b->GetHandle(); });
    EXPECT_EQ(car->GetCheckpoints().GetGates(), std::vector<int32_t>{gates[0]->GetHandle()});
    EXPECT_GT(gates[0]->GetRadius(), 40.0f) << "the sample gate spans the street";
    Step(race, 3.0f);
    for (int32_t lap = 0; lap < 2; ++lap)
    {
        for (qxCheckpoint* gate : gates)
        {
            // The second lap is the faster: a new lap record.
            Step(race, lap == 0 ? 8.0f : 7.0f);
            car->SetPlacement(gate->position, Heading(0.0f), {});
            Step(*gate);
        }
    }
    EXPECT_EQ(race.entries[0].laps, 2);
    EXPECT_EQ(race.playerDone, 1);
    EXPECT_EQ(race.result, 1);
    EXPECT_EQ(book.names, std::vector<qxString>{game->GetScriptName()});
    EXPECT_EQ(book.GetTimes(0, qxRaceList::Track).size(), 1u);
    EXPECT_EQ(book.GetTimes(0, qxRaceList::Lap).size(), 2u);

    // The results screen: the standing of the winner in the overlay pass.
    journal.clear();
    qxRenderPayload overlay;
    overlay.pass = qxFinish::kOverlayPass;
    race.Handle(qxRender, &overlay, static_cast<int32_t>(sizeof overlay), 0);
    const std::string first = NarrowString(engine.GetLanguages().GetText(60010));
    EXPECT_TRUE(std::any_of(journal.begin(), journal.end(), [&](const std::string& line) {
        return line.find(first) != std::string::npos;
    })) << first;
}

} // namespace
