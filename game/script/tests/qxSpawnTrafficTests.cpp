// The traffic spawner in the sample city with ODE and the sample car types: the shared generator, the pool and
// its weighting, the parked cars made alike on every load, traffic appearing around a camera and going when it
// leaves (with its drivers and their players), the probe, the relay of deaths, the records a host sends and a
// client's checks on them, and a client over loopback that keeps the host's pools.
#include "script/tests/qxHeapInUse.h"
#include "script/tests/qxSpawnerScript.h"
#include "vehicles/tests/qxCarFixture.h"

#include "base/qxMemoryWriter.h"

#include "characters/qxTrafficDriver.h"
#include "core/qxEntityManager.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxSkidMarks.h"
#include "net/qxClientRouter.h"
#include "net/qxNetAllowList.h"
#include "net/qxNetClient.h"
#include "net/qxNetServer.h"
#include "net/qxServerRouter.h"
#include "script/actions/qxSpawnTraffic.h"
#include "script/actions/qxStartTrigger.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "script/machinery/qxSerializeSave.h"
#include "session/qxGameWorld.h"
#include "session/qxScriptGame.h"
#include "vehicles/qxCarTypeTable.h"
#include "vehicles/qxEntityCamera.h"
#include "vehicles/qxEntityKilled.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace
{

// Hears deaths relayed to it.
class qxDeathListener : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxDeathListener)
    QX_DECLARE_MESSAGE_MAP(qxDeathListener, qxMessageReceiver)

  public:
    qxDeathListener() { QX_ON_MESSAGE(OnKilled); }

    std::vector<int32_t> victims;

  private:
    void OnKilled(const qxEntityKilled& news, const qxMessageContext&) { victims.push_back(news.victim); }
};

float HorizontalDistance(const qxVector3& a, const qxVector3& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

bool Near(const qxVector3& a, const qxVector3& b, float tolerance = 0.01f)
{
    return (a - b).Length() < tolerance;
}

// The inverse of an odd number modulo 2^32 (Newton's iteration doubles the correct bits each step).
uint32_t InverseOdd(uint32_t a)
{
    uint32_t x = a;
    for (int32_t i = 0; i < 5; ++i)
        x *= 2u - a * x;
    return x;
}

template <typename Record> void Send(qxMessageReceiver& to, Record record, int32_t size = Record::kWireSize)
{
    to.Handle(Record::kMessageId, &record, size, 0);
}

class qxSpawnTrafficTest : public qxCarTest
{
  protected:
    void SetUp() override
    {
        qxCarTest::SetUp();
        if (HasFatalFailure())
            return;
        scripts.stage = world->GetScriptStage();
        table = std::make_unique<qxCarTypeTable>(qxCarTypeServices{video, nullptr});
        table->LoadCarTypes(false);
        ASSERT_GE(table->GetCount(), 2);
        world->SetCarTypes(table.get());
        scripts.carTypes = table.get();
        ASSERT_GT(world->GetGlobals().roadGraphA.GetCount(), 0);
    }

    void TearDown() override
    {
        if (world->GetCamera() == &camera)
            world->SetCamera(nullptr);
        for (auto& entity : entities)
            Scene().RemoveObject(entity.get());
        entities.clear();
        // The reset ends the cars in the world with their drivers, then the spawners with their pools, while
        // the car types and their textures still exist.
        world->ResetScene();
        // A session's camera outlives the session: the program ends it.
        if (qxEntityCamera* const other = world->GetCamera(); other != nullptr && other != &camera)
        {
            world->GetWorld().SetCurrentCamera(nullptr);
            world->SetCamera(nullptr);
            other->Destroy();
        }
        Scene().DeletePending();
        world->SetCarTypes(nullptr);
        table.reset();
        qxCarTest::TearDown();
        scripts.stage = {};
    }

    qxEntityManager& Scene() { return world->GetEntityManager(); }

    // A spawner in the game's scene with its pool and parked records built; the scene's reset ends it.
    qxSpawnTraffic& AddSpawner(int32_t count, float in, float out, float remove, qxScriptServices* services = nullptr)
    {
        auto* const spawner = new qxSpawnTraffic(services != nullptr ? services : &scripts);
        spawner->count = count;
        spawner->spawnInDistance = in;
        spawner->spawnOutDistance = out;
        spawner->removeDistance = remove;
        Scene().AddObject(spawner);
        spawner->BuildPool(*table);
        spawner->BuildParked(*table);
        return *spawner;
    }

    template <typename T> T& AddEntity()
    {
        entities.push_back(std::make_unique<T>());
        Scene().AddObject(entities.back().get());
        return static_cast<T&>(*entities.back());
    }

    // The follow camera (the fixture's own) at the point.
    void Look(const qxVector3& position)
    {
        world->SetCamera(&camera);
        camera.frustum.position = position;
        camera.qxCamera::Update();
    }

    static void Trigger(qxSpawnTraffic& spawner)
    {
        qxTriggerMessage message(0);
        spawner.Handle(qxTriggerMessage::kMessageId, &message, static_cast<int32_t>(sizeof message), 0);
    }
    static void Update(qxSpawnTraffic& spawner, int32_t steps = 1)
    {
        for (int32_t i = 0; i < steps; ++i)
        {
            qxStepPayload step{kStep};
            spawner.Handle(qxUpdate, &step, static_cast<int32_t>(sizeof step), 0);
        }
    }

    int32_t CountTypeInPool(const qxSpawnTraffic& spawner, int32_t typeIndex) const
    {
        int32_t n = 0;
        for (const auto& car : spawner.GetPool())
            n += &car->GetType() == table->GetType(typeIndex) ? 1 : 0;
        return n;
    }

    std::unique_ptr<qxCarTypeTable> table;
    qxScriptServices scripts;
    qxEntityCamera camera;
    std::vector<std::unique_ptr<qxMessageReceiver>> entities;
};

TEST(qxSharedRandomTest, StepsTheSharedSequenceAndTakesTheMagnitudeOfTheStateModuloTheCount)
{
    qxSharedRandom random(0);
    EXPECT_EQ(random.Next(1000), 1013904223 % 1000);
    EXPECT_EQ(random.GetState(), 1013904223u);
    const uint32_t second = 1013904223u * 1664525u + 1013904223u;
    const int32_t asSigned = static_cast<int32_t>(second);
    const uint32_t magnitude = asSigned < 0 ? 0u - second : second;
    EXPECT_EQ(random.Next(7), static_cast<int32_t>(magnitude % 7u));

    // A state that lands on INT_MIN: its magnitude is 2^31, not a negative number.
    const uint32_t before = (0x80000000u - 1013904223u) * InverseOdd(1664525u);
    struct Case
    {
        int32_t count;
        int32_t index;
    };
    for (const Case c : {Case{3, 2}, Case{10, 8}, Case{1, 0}, Case{0, 0}, Case{-4, 0}})
    {
        qxSharedRandom edge(before);
        EXPECT_EQ(edge.Next(c.count), c.index) << c.count;
        EXPECT_EQ(edge.GetState(), 0x80000000u);
    }
}

TEST_F(qxSpawnTrafficTest, ThePoolHoldsCountCarsWeightedByTrafficMultWithinItsBounds)
{
    struct Case
    {
        int32_t count;
        int32_t pool;
    };
    for (const Case c : {Case{12, 12}, Case{0, 0}, Case{-5, 0}, Case{100000, qxSpawnTraffic::kMaxCount}})
    {
        qxSpawnTraffic& spawner = AddSpawner(c.count, 1500, 1000, 2000);
        EXPECT_EQ(static_cast<int32_t>(spawner.GetPool().size()), c.pool) << c.count;
        qxGetTriggerTarget reported;
        spawner.Handle(qxGetTriggerTarget::kMessageId, &reported, static_cast<int32_t>(sizeof reported), 0);
        EXPECT_EQ(static_cast<int32_t>(reported.handles.size()), c.pool);
        for (const auto& car : spawner.GetPool())
        {
            EXPECT_FALSE(car->IsFullDetail());
            EXPECT_EQ(car->GetManager(), nullptr);
        }
        spawner.Destroy();
    }

    // "Traffic mult" 3 against 1: about three in four of the pool; 0: never. The sample's other types stay out of it.
    for (int32_t type = 2; type < table->GetCount(); ++type)
        table->GetType(type)->settings.trafficWeight = 0;
    table->GetType(0)->settings.trafficWeight = 3;
    table->GetType(1)->settings.trafficWeight = 1;
    qxSpawnTraffic& weighted = AddSpawner(qxSpawnTraffic::kMaxCount, 1500, 1000, 2000);
    const int32_t first = CountTypeInPool(weighted, 0);
    EXPECT_GT(first, 160);
    EXPECT_LT(first, 224);
    EXPECT_EQ(first + CountTypeInPool(weighted, 1), qxSpawnTraffic::kMaxCount);
    table->GetType(1)->settings.trafficWeight = 0;
    qxSpawnTraffic& only = AddSpawner(64, 1500, 1000, 2000);
    EXPECT_EQ(CountTypeInPool(only, 1), 0);
    EXPECT_EQ(CountTypeInPool(only, 0), 64);

    // A type without paint jobs: its paint draw divides by one, not zero (no car can be built of it).
    table->GetType(0)->paintJobs.clear();
    qxSpawnTraffic& unpainted = AddSpawner(8, 1500, 1000, 2000);
    EXPECT_TRUE(unpainted.GetPool().empty());

    // No type with a weight: no pool, and nothing spawns or fails.
    table->GetType(0)->settings.trafficWeight = 0;
    qxSpawnTraffic& none = AddSpawner(64, 1500, 1000, 2000);
    EXPECT_TRUE(none.GetPool().empty());
    Trigger(none);
    Update(none, 3);
    EXPECT_TRUE(none.GetActive().empty());
}

TEST_F(qxSpawnTrafficTest, AMissionOfManySpawnersHoldsNoCarsUntilTheyDriveIn)
{
    constexpr int32_t kSpawners = 8;
    const size_t fileSize =
        WriteSpawnerScript<qxSpawnTraffic>(folder, "Traffic.qxScript", kSpawners, 64, 900.0f, 300.0f, 1200.0f);
    const int64_t before = HeapInUse();
    qxScriptGame& game = BeginScriptGame(*world, scripts, u"Scripts\\Traffic.qxScript");
    if (before >= 0)
    {
        const int64_t kept = HeapInUse() - before;
        EXPECT_LE(kept, ReaderMemoryBound(static_cast<int64_t>(fileSize))) << kept << " bytes kept of " << fileSize;
    }
    const std::vector<qxSpawnTraffic*> spawners = SpawnersIn<qxSpawnTraffic>(Scene());
    ASSERT_EQ(spawners.size(), static_cast<size_t>(kSpawners));
    for (const qxSpawnTraffic* spawner : spawners)
        EXPECT_TRUE(spawner->GetPool().empty());

    // Started, a spawner makes the cars it puts in the world, never more than its count. The session's own
    // camera is the focus.
    qxEntityCamera* const view = world->GetCamera();
    ASSERT_NE(view, nullptr);
    view->frustum.position = {0, 50, 250};
    view->qxCamera::Update();
    game.Start();
    qxSpawnTraffic& first = *spawners.front();
    for (int32_t i = 0; i < 50 && first.GetActive().empty(); ++i)
    {
        Update(first);
        Run(kStep);
    }
    EXPECT_FALSE(first.GetActive().empty());
    EXPECT_LE(first.GetPool().size() + first.GetActive().size(), 64u);
}

TEST_F(qxSpawnTrafficTest, ParkedCarsAreTheSameAtTheSameHelpersOnEveryLoadAndAMissingHelperWarnsOncePerLoad)
{
    GameWithPlayerAt({0, 0, 0});
    World().GetSpots() = {{u"PARKED_A", {100, 0, 0}, {100, 0, 20}},
                          {u"SOUND_Wind", {0, 0, 0}, {1, 0, 0}},
                          {u"PARKED_B", {-100, 0, 50}, {-120, 0, 50}},
                          {u"parked_c", {0, 0, 300}, {0, 0, 300}},
                          {u"PARKED_D", {200, 0, -200}, {200, 0, -180}}};
    const auto describe = [](const qxSpawnTraffic& spawner) {
        std::vector<std::pair<const qxCarType*, int32_t>> cars;
        for (const qxSpawnTraffic::Parked& record : spawner.GetParked())
            cars.emplace_back(record.type, record.paint);
        return cars;
    };
    // The draw below is made among the first two types alone, each parked as often.
    for (int32_t type = 2; type < table->GetCount(); ++type)
        table->GetType(type)->settings.parkedWeight = 0;
    qxSpawnTraffic& first = AddSpawner(0, 1500, 1000, 2000);
    qxSpawnTraffic& second = AddSpawner(0, 1500, 1000, 2000);
    // Names are compared as they stand: "parked_c" is no helper of this kind.
    ASSERT_EQ(first.GetParked().size(), 3u);
    EXPECT_EQ(describe(first), describe(second));

    // The shared generator from 0: a type, then a paint of that type, per helper in helper order.
    qxSharedRandom random(0);
    const qxVector3 positions[] = {{100, 0, 0}, {-100, 0, 50}, {200, 0, -200}};
    for (size_t i = 0; i < first.GetParked().size(); ++i)
    {
        const qxSpawnTraffic::Parked& record = first.GetParked()[i];
        const qxCarType* const type = table->GetType(random.Next(2));
        const int32_t paints = std::max(1, static_cast<int32_t>(type->paintJobs.size()));
        EXPECT_EQ(record.type, type) << i;
        EXPECT_EQ(record.paint, random.Next(paints)) << i;
        EXPECT_TRUE(Near(record.position, positions[i])) << i;
        // No car until it is first shown.
        EXPECT_EQ(record.car, nullptr);
        EXPECT_EQ(record.owned, nullptr);
    }
    // Facing from the helper's second point to its first: the car's nose (-z) along (0, 0, -1) for the first.
    const qxVector3 nose = qxCarFrame::FromQuaternion(first.GetParked()[0].rotation).ToWorld({0, 0, -1});
    EXPECT_TRUE(Near(nose, {0, 0, -1})) << nose.x << " " << nose.z;

    World().GetSpots().clear();
    for (int32_t load = 0; load < 2; ++load)
    {
        qxLogCapture log;
        qxSpawnTraffic& empty = AddSpawner(0, 1500, 1000, 2000);
        EXPECT_TRUE(empty.GetParked().empty());
        EXPECT_EQ(log.Count("Cannot find missionhelper PARKED"), 1);
    }
}

TEST_F(qxSpawnTrafficTest, TrafficFillsTheRingAroundTheCameraDrivesAndGoesWithItsDriversWhenTheCameraLeaves)
{
    Look({0, 50, 250});
    const int32_t objectsBefore = Scene().GetObjectCount();
    qxSpawnTraffic& spawner = AddSpawner(4, 900, 300, 1200);
    const int32_t withSpawner = Scene().GetObjectCount();
    EXPECT_EQ(withSpawner, objectsBefore + 1);
    Trigger(spawner);
    EXPECT_EQ(spawner.started, 1);
    // A full start makes Count attempts at once; some may find no free node yet (a quick search draws a third of
    // the graph's count), and the updates fill the rest.
    for (int32_t i = 0; i < 200 && spawner.GetActive().size() < 4; ++i)
    {
        Update(spawner);
        Run(kStep);
    }
    const std::vector<qxCar*> active = spawner.GetActive();
    ASSERT_EQ(active.size(), 4u);
    EXPECT_TRUE(spawner.GetPool().empty());
    for (qxCar* car : active)
    {
        auto* const driver = dynamic_cast<qxTrafficDriver*>(car->GetDriver());
        ASSERT_NE(driver, nullptr);
        ASSERT_NE(driver->GetCurrentNode(), nullptr);
        const float d = HorizontalDistance(driver->GetCurrentNode()->position, camera.frustum.position);
        EXPECT_GT(d, 300.0f);
        EXPECT_LT(d, 900.0f);
        EXPECT_EQ(car->GetHealth(), car->GetMaxHealth());
        EXPECT_FALSE(car->IsFullDetail());
    }
    // They drive off their nodes along their lanes.
    std::vector<qxVector3> start;
    for (qxCar* car : active)
        start.push_back(car->GetPosition());
    Run(2.0f);
    Update(spawner);
    ASSERT_EQ(spawner.GetActive().size(), 4u);
    float moved = 0.0f;
    for (size_t i = 0; i < active.size(); ++i)
        moved += (active[i]->GetPosition() - start[i]).Length();
    EXPECT_GT(moved / 4.0f, 50.0f);

    // The camera leaves: every car is taken out with its driver and the driver's player; nothing is left
    // in the scene but the spawner and the marks the cars' wheels left on the road as they braked for a turn
    // (they fade by themselves), and the pool holds the four again.
    Look({6000, 50, 6000});
    Update(spawner);
    Scene().DeletePending();
    EXPECT_TRUE(spawner.GetActive().empty());
    ASSERT_EQ(spawner.GetPool().size(), 4u);
    std::vector<qxMessageReceiver*> updated;
    Scene().CollectHandlers(updated, qxUpdate);
    const auto marks = std::count_if(updated.begin(), updated.end(),
                                     [](qxMessageReceiver* object) { return dynamic_cast<qxSkidMarks*>(object); });
    EXPECT_EQ(Scene().GetObjectCount(), withSpawner + static_cast<int32_t>(marks));
    for (const auto& car : spawner.GetPool())
    {
        EXPECT_EQ(car->GetManager(), nullptr);
        EXPECT_EQ(car->GetDriver(), nullptr);
        // Only the spawner still listens: the released players let go of the cars.
        EXPECT_EQ(car->GetListeners(), std::vector<int32_t>{spawner.GetHandle()});
    }
    // No node is held by a driver any more.
    for (int32_t i = 0; i < world->GetGlobals().roadGraphA.GetCount(); ++i)
        EXPECT_EQ(world->GetGlobals().roadGraphA[i].occupancy, 0) << i;

    // Back again: the same cars come back out of the pool.
    Look({0, 50, 250});
    for (int32_t i = 0; i < 200 && spawner.GetActive().size() < 4; ++i)
    {
        Update(spawner);
        Run(kStep);
    }
    EXPECT_EQ(spawner.GetActive().size(), 4u);
}

TEST_F(qxSpawnTrafficTest, AnOccupiedSpotKeepsTheCarPooledAndANeverFiredSpawnerDoesNothing)
{
    // One node in the ring round the camera, and a car parked on it. The camera stands east of the city; the ring
    // runs through a node of the lane going east along the street at z -500, and reaches halfway to the nodes
    // nearest that distance on either side.
    Look({1100, 50, -150});
    const qxRoadGraph& roads = world->GetGlobals().roadGraphA;
    const qxVector3 spot = roads[roads.FindNearestNode({780, 0, -525}, false)].position;
    const float radius = HorizontalDistance(spot, camera.frustum.position);
    float gap = std::numeric_limits<float>::max();
    for (int32_t i = 0; i < roads.GetCount(); ++i)
    {
        if (!Near(roads[i].position, spot))
            gap = std::min(gap, std::fabs(HorizontalDistance(roads[i].position, camera.frustum.position) - radius));
    }
    ASSERT_GT(gap, 20.0f) << "a ring round the camera through the spot alone";
    qxSpawnTraffic& idle = AddSpawner(4, radius + 0.5f * gap, radius - 0.5f * gap, 1200);
    Update(idle, 10);
    EXPECT_TRUE(idle.GetActive().empty());
    EXPECT_EQ(idle.GetPool().size(), 4u);

    qxCar& blocker = Spawn(spot);
    qxSpawnTraffic& spawner = AddSpawner(4, radius + 0.5f * gap, radius - 0.5f * gap, 1200);
    Trigger(spawner);
    Update(spawner, 20);
    EXPECT_TRUE(spawner.GetActive().empty());
    EXPECT_EQ(spawner.GetPool().size(), 4u);
    // A quick search makes a third of the graph's count of draws: each update finds the node now and then.
    Update(spawner, 100);
    EXPECT_TRUE(spawner.GetActive().empty());
    blocker.RemoveFromScene();
    for (int32_t i = 0; i < 200 && spawner.GetActive().empty(); ++i)
        Update(spawner);
    EXPECT_EQ(spawner.GetActive().size(), 1u);
}

TEST_F(qxSpawnTrafficTest, ParkedCarsShowNearAFocusPointAndHideFarFromIt)
{
    qxGame& game = GameWithPlayerAt({0, 0, 0});
    World().GetSpots() = {{u"PARKED_1", {-55, 0, -100}, {-55, 0, -80}}, {u"PARKED_2", {-55, 0, -900}, {-55, 0, -880}}};
    qxSpawnTraffic& spawner = AddSpawner(0, 900, 300, 1200);
    ASSERT_EQ(spawner.GetParked().size(), 2u);
    Trigger(spawner);
    Update(spawner);
    EXPECT_TRUE(spawner.IsParkedShown(0));
    EXPECT_FALSE(spawner.IsParkedShown(1));
    EXPECT_EQ(spawner.GetParked()[1].car, nullptr) << "made only when first shown";
    const qxCar* const shown = spawner.GetParked()[0].car;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(Scene().FindObjectByHandle(shown->GetHandle()), shown);
    // Silent, dark, in the traffic state.
    EXPECT_EQ(&shown->GetType(), spawner.GetParked()[0].type);
    EXPECT_EQ(shown->GetPaint(), spawner.GetParked()[0].paint);
    EXPECT_TRUE(shown->IsSilent());
    EXPECT_FALSE(shown->AreHeadlightsOn());
    EXPECT_FALSE(shown->IsFullDetail());
    EXPECT_LT(HorizontalDistance(shown->GetPosition(), {-55, 0, -100}), 0.5f);
    // Between Spawn Out and Remove nothing changes; beyond Remove it goes, within Spawn Out the other shows.
    game.GetHumanPlayers()[0].position = {0, 0, -800};
    Update(spawner);
    EXPECT_TRUE(spawner.IsParkedShown(0));
    EXPECT_TRUE(spawner.IsParkedShown(1));
    game.GetHumanPlayers()[0].position = {0, 0, -1400};
    Update(spawner);
    EXPECT_FALSE(spawner.IsParkedShown(0));
    EXPECT_TRUE(spawner.IsParkedShown(1));
    EXPECT_EQ(spawner.GetParked()[0].owned->GetManager(), nullptr);
}

TEST_F(qxSpawnTrafficTest, DeathsOfItsCarsReachItsListenersOnce)
{
    Look({0, 50, 250});
    qxSpawnTraffic& spawner = AddSpawner(2, 900, 300, 1200);
    auto& listener = AddEntity<qxDeathListener>();
    auto& gone = AddEntity<qxDeathListener>();
    for (int32_t i = 0; i < 2; ++i)
    {
        Send(spawner, qxAddEntityListener{listener.GetHandle()}, 4);
        Send(spawner, qxAddEntityListener{gone.GetHandle()}, 4);
    }
    EXPECT_EQ(spawner.GetListeners(), (std::vector<int32_t>{listener.GetHandle(), gone.GetHandle()}));
    Send(spawner, qxDelEntityListener{gone.GetHandle()}, 4);
    Trigger(spawner);
    for (int32_t i = 0; i < 100 && spawner.GetActive().empty(); ++i)
        Update(spawner);
    ASSERT_FALSE(spawner.GetActive().empty());
    qxCar* const car = spawner.GetActive()[0];
    car->Kill(0);
    EXPECT_EQ(listener.victims, std::vector<int32_t>{car->GetHandle()});
    EXPECT_TRUE(gone.victims.empty());
}

TEST_F(qxSpawnTrafficTest, AHostPostsItsPoolSpawnsAndRemovalsAndAClientRefusesRecordsThatNameNothing)
{
    network.hosting = true;
    scripts.network = &network;
    World().GetSpots() = {{u"PARKED_1", {-55, 0, -100}, {-55, 0, -80}}};
    GameWithPlayerAt({0, 0, 250});
    qxSpawnTraffic& host = AddSpawner(3, 900, 400, 1200);
    ASSERT_EQ(network.sent.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
    {
        const auto& sent = network.sent[i];
        EXPECT_EQ(sent.handle, host.GetHandle());
        ASSERT_EQ(sent.messageId, qxTrafficCarPool::kMessageId);
        qxTrafficCarPool record;
        ASSERT_TRUE(DecodeTrafficRecord(sent.payload.data(), static_cast<int32_t>(sent.payload.size()), record));
        EXPECT_EQ(record.typeHash, host.GetPool()[i]->GetType().nameHash);
        EXPECT_EQ(record.paint, host.GetPool()[i]->GetPaint());
    }
    network.sent.clear();
    Trigger(host);
    for (int32_t i = 0; i < 100 && host.GetActive().empty(); ++i)
        Update(host);
    ASSERT_FALSE(host.GetActive().empty());
    // The parked car near the player shows at an update.
    Update(host);
    int32_t adds = 0;
    int32_t parked = 0;
    for (const auto& sent : network.sent)
    {
        if (sent.messageId == qxAddCarMessage::kMessageId)
        {
            qxAddCarMessage record;
            ASSERT_TRUE(DecodeTrafficRecord(sent.payload.data(), static_cast<int32_t>(sent.payload.size()), record));
            EXPECT_GE(record.index, 0);
            EXPECT_EQ(record.handle, host.GetActive()[static_cast<size_t>(adds)]->GetHandle());
            ++adds;
        }
        if (sent.messageId == qxAddParked::kMessageId)
        {
            qxAddParked record;
            ASSERT_TRUE(DecodeTrafficRecord(sent.payload.data(), static_cast<int32_t>(sent.payload.size()), record));
            EXPECT_EQ(record.index, 0);
            // The host delivered it to itself under the same handle.
            EXPECT_EQ(record.handle, host.GetParked()[0].handle);
            ++parked;
        }
    }
    EXPECT_EQ(adds, static_cast<int32_t>(host.GetActive().size()));
    EXPECT_EQ(parked, 1);

    // A client copy with a pool of its own: records that name no entry, no free handle or carry no number are
    // dropped with a line; a removal of a handle it does not hold changes nothing.
    qxRecordingNetwork clientRole;
    clientRole.client = true;
    qxScriptServices clientScripts;
    clientScripts.network = &clientRole;
    clientScripts.carTypes = table.get();
    clientScripts.stage = world->GetScriptStage();
    auto* const client = new qxSpawnTraffic(&clientScripts);
    client->count = 2;
    Scene().AddObject(client);
    for (int32_t i = 0; i < 3; ++i)
        Send(*client, qxTrafficCarPool{table->GetType(1)->nameHash, 0});
    // The host's count caps the pool; an unknown type hash still makes a car.
    EXPECT_EQ(client->GetPool().size(), 2u);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        qxAddCarMessage record;
    };
    const int32_t free = Scene().GetNextHandle() + 100;
    const Case cases[] = {
        {"index below", {-1, free, {0, 0, 0}, {0, 0, 0, 1}}},
        {"index past the pool", {2, free, {0, 0, 0}, {0, 0, 0, 1}}},
        {"handle 0", {0, 0, {0, 0, 0}, {0, 0, 0, 1}}},
        {"a client's own range", {0, kClientFirstHandle + 2, {0, 0, 0}, {0, 0, 0, 1}}},
        {"handle in use", {0, host.GetHandle(), {0, 0, 0}, {0, 0, 0, 1}}},
        {"no position", {0, free, {nan, 0, 0}, {0, 0, 0, 1}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qxLogCapture log;
        Send(*client, c.record);
        EXPECT_EQ(client->GetPool().size(), 2u);
        EXPECT_TRUE(client->GetActive().empty());
        EXPECT_EQ(log.Count("is refused"), 1);
    }
    // A short record is not read; a good one with a zero rotation stands upright.
    Send(*client, qxAddCarMessage{0, free, {0, 0, -500}, {0, 0, 0, 0}}, 20);
    EXPECT_TRUE(client->GetActive().empty());
    Send(*client, qxAddCarMessage{1, free, {0, 0, -500}, {0, 0, 0, 0}});
    ASSERT_EQ(client->GetActive().size(), 1u);
    EXPECT_EQ(client->GetActive()[0]->GetHandle(), free);
    Send(*client, qxDelCarMessage{free + 1});
    EXPECT_EQ(client->GetActive().size(), 1u);
    EXPECT_EQ(client->GetPool().size(), 1u);
    // Parked records naming no record are dropped.
    for (const int32_t index : {-1, 0, 5})
    {
        Send(*client, qxAddParked{index, free + 5});
        Send(*client, qxDelParked{index});
    }
    EXPECT_EQ(Scene().FindObjectByHandle(free + 5), nullptr);
    Send(*client, qxDelCarMessage{free});
    EXPECT_TRUE(client->GetActive().empty());
    EXPECT_EQ(client->GetPool().size(), 2u);
    // Its cars ask the test's network role to the end.
    client->Destroy();
    world->ResetScene();
    Scene().DeletePending();
    scripts.network = nullptr;

    // What a peer takes from its host: each record at its exact size only.
    qxNetAllowList peers;
    AllowScriptMessages(peers);
    EXPECT_TRUE(peers.Accepts(qxTrafficCarPool::kMessageId, 8));
    EXPECT_TRUE(peers.Accepts(qxAddCarMessage::kMessageId, 36));
    EXPECT_TRUE(peers.Accepts(qxDelCarMessage::kMessageId, 4));
    EXPECT_TRUE(peers.Accepts(qxAddParked::kMessageId, 8));
    EXPECT_TRUE(peers.Accepts(qxDelParked::kMessageId, 4));
    EXPECT_FALSE(peers.Accepts(qxAddCarMessage::kMessageId, 32));
}

TEST_F(qxSpawnTrafficTest, AClientOverLoopbackKeepsTheHostsPoolAndActiveCarsInTheSameOrder)
{
    // The host: the game world's own router with a server.
    auto* const hostRouter = dynamic_cast<qxServerRouter*>(&Scene());
    ASSERT_NE(hostRouter, nullptr);
    auto server = std::make_unique<qxNetServer>();
    qxNetServer& hostServer = *server;
    world->SetServer(std::move(server), hostRouter);
    hostRouter->SetServer(&hostServer);
    // The client joins after the world took the session, which a running game refuses: this host still admits.
    hostRouter->SetDefaultHandler(nullptr);
    ASSERT_TRUE(hostServer.Start(u"127.0.0.1", 0, false));
    scripts.network = world->GetNetwork();

    // The client: a game world of its own whose script copy sits in a client router.
    qxGameWorldServices clientServices;
    clientServices.engine = &engine;
    clientServices.video = video;
    qxClientRouter clientRouter;
    auto clientWorld = std::make_unique<qxGameWorld>(clientServices);
    auto ownedClient = std::make_unique<qxNetClient>();
    qxNetClient& netClient = *ownedClient;
    clientWorld->SetClient(std::move(ownedClient), &clientRouter);
    clientRouter.SetClient(&netClient);
    ASSERT_TRUE(netClient.Connect(u"127.0.0.1", hostServer.GetPort()));
    qxScriptServices clientScripts;
    clientScripts.network = clientWorld->GetNetwork();
    clientScripts.carTypes = table.get();
    clientScripts.stage = clientWorld->GetScriptStage();

    const auto pump = [&](const std::function<bool()>& done) {
        for (int32_t i = 0; i < 2000 && !done(); ++i)
        {
            hostServer.Update(0.01f);
            netClient.Update(0.01f, true);
        }
        return done();
    };
    ASSERT_TRUE(pump([&] { return hostServer.GetConnectionCount() == 1 && netClient.IsConnected(); }));

    // The client copy under the host's handle before the host's pool goes out.
    const int32_t handle = Scene().GetNextHandle();
    auto owned = std::make_unique<qxSpawnTraffic>(&clientScripts);
    qxSpawnTraffic& copy = *owned;
    copy.count = 6;
    clientRouter.AddObjectWithHandle(&copy, handle);
    Look({0, 50, 250});
    qxSpawnTraffic& host = AddSpawner(6, 900, 300, 1200);
    ASSERT_EQ(host.GetHandle(), handle);
    ASSERT_EQ(host.GetPool().size(), 6u);

    const auto same = [&] {
        if (copy.GetPool().size() != host.GetPool().size() || copy.GetActive().size() != host.GetActive().size())
            return false;
        for (size_t i = 0; i < host.GetPool().size(); ++i)
        {
            if (&copy.GetPool()[i]->GetType() != &host.GetPool()[i]->GetType() ||
                copy.GetPool()[i]->GetPaint() != host.GetPool()[i]->GetPaint())
                return false;
        }
        const std::vector<qxCar*> hostActive = host.GetActive();
        const std::vector<qxCar*> copyActive = copy.GetActive();
        for (size_t i = 0; i < hostActive.size(); ++i)
        {
            if (copyActive[i]->GetHandle() != hostActive[i]->GetHandle() ||
                &copyActive[i]->GetType() != &hostActive[i]->GetType() ||
                copyActive[i]->GetPaint() != hostActive[i]->GetPaint())
                return false;
        }
        return true;
    };
    ASSERT_TRUE(pump(same)) << copy.GetPool().size() << " " << host.GetPool().size();

    // Spawns, removals (the camera away and back) and spawns again: after each, the client holds the same.
    Trigger(host);
    for (int32_t i = 0; i < 100 && host.GetActive().size() < 4; ++i)
        Update(host);
    ASSERT_GE(host.GetActive().size(), 2u);
    EXPECT_TRUE(pump(same));
    for (const qxCar* car : copy.GetActive())
        EXPECT_EQ(car->GetDriver(), nullptr);
    Look({6000, 50, 6000});
    Update(host);
    EXPECT_TRUE(host.GetActive().empty());
    EXPECT_TRUE(pump(same));
    Look({0, 50, 250});
    for (int32_t i = 0; i < 100 && host.GetActive().size() < 3; ++i)
        Update(host);
    EXPECT_TRUE(pump(same));

    clientRouter.RemoveObject(&copy);
    clientRouter.SetClient(nullptr);
    // The client's cars in the world end with its scene, the pooled ones with the copy, all before the world.
    clientWorld->ResetScene();
    clientWorld->GetEntityManager().DeletePending();
    owned.reset();
    clientWorld->SetClient(nullptr, nullptr);
    clientWorld.reset();
    // The host's cars ask the test's network role to the end.
    world->ResetScene();
    Scene().DeletePending();
    scripts.network = nullptr;
    hostRouter->SetServer(nullptr);
    world->SetServer(nullptr, nullptr);
}

} // namespace
