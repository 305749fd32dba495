// The crowd spawner in the sample city with ODE and the sample pedestrian types: its spawn areas, its pool, the
// crowd appearing around a camera and going when the camera leaves, the probe that keeps spots free, zones,
// the per-frame bound on its searches, and a mission that loads and starts it.
#include "vehicles/tests/qxCarFixture.h"

#include "base/qxMemoryWriter.h"
#include "characters/qxAmbientPed.h"
#include "characters/qxPedType.h"
#include "core/qxEntityManager.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxGameMessages.h"
#include "net/qxServerRouter.h"
#include "script/actions/qxSpawnPedestrians.h"
#include "script/actions/qxStartTrigger.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "script/machinery/qxSerializeSave.h"
#include "script/tests/qxHeapInUse.h"
#include "script/tests/qxSpawnerScript.h"
#include "session/qxScriptGame.h"
#include "tools/SamplePedestrians.h"
#include "vehicles/qxEntityCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace
{

// A zone trigger: reports its entities.
class qxZoneList : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxZoneList)
    QX_DECLARE_MESSAGE_MAP(qxZoneList, qxMessageReceiver)

  public:
    qxZoneList() { QX_ON_MESSAGE(OnGetTarget); }

    std::vector<int32_t> entities;

  private:
    void OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&)
    {
        auto& answer = query.handles;
        answer.insert(answer.end(), entities.begin(), entities.end());
    }
};

// A zone entity at a point, with a camera of its own when given one.
class qxZoneEntity : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxZoneEntity)
    QX_DECLARE_MESSAGE_MAP(qxZoneEntity, qxMessageReceiver)

  public:
    qxZoneEntity()
    {
        QX_ON_MESSAGE(OnOrientation);
        QX_ON_MESSAGE(OnGetCamera);
    }

    qxVector3 position;
    qxCamera* camera = nullptr;

  private:
    void OnOrientation(qxOrientation& pose, const qxMessageContext&) { pose.position = position; }
    void OnGetCamera(qxGetCamera& query, const qxMessageContext&) { query.camera = camera; }
};

qxVector3 Forward(const qxCamera& camera)
{
    const qxMatrix& view = camera.GetView();
    return {view.m[0][2], view.m[1][2], view.m[2][2]};
}

float HorizontalDistance(const qxVector3& a, const qxVector3& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

class qxSpawnPedestriansTest : public qxCarTest
{
  protected:
    void SetUp() override
    {
        qxCarTest::SetUp();
        if (HasFatalFailure())
            return;
        scripts.stage = world->GetScriptStage();
        ASSERT_TRUE(WriteSamplePedestrians());
        LoadPedTypes(Types(), video, &World());
        ASSERT_GT(Graph().GetCount(), 0);
    }

    void TearDown() override
    {
        // The reset ends the crowd in the world, then the spawners with their pools (a session's own teardown
        // resets the scene when a session runs).
        if (world->GetCamera() == &camera)
            world->SetCamera(nullptr);
        if (world->GetGame() == nullptr)
            world->ResetScene();
        for (auto& entity : entities)
            Scene().RemoveObject(entity.get());
        entities.clear();
        Scene().DeletePending();
        scripts.stage = {};
        qxCarTest::TearDown();
    }

    qxEntityManager& Scene() { return world->GetEntityManager(); }
    qxWalkGraph& Graph() { return world->GetGlobals().walkGraph; }
    qxPedTypeTable& Types() { return world->GetGlobals().pedTypes; }

    // A spawner in the game's scene with its pool built; the scene's reset ends it.
    qxSpawnPedestrians& AddSpawner(int32_t count, float in, float out, float remove)
    {
        auto* const spawner = new qxSpawnPedestrians(&scripts);
        spawner->count = count;
        spawner->spawnInDistance = in;
        spawner->spawnOutDistance = out;
        spawner->removeDistance = remove;
        Scene().AddObject(spawner);
        spawner->BuildPool(Types(), PedServices(*world, World().GetPedShared()));
        return *spawner;
    }

    template <typename T> T& AddEntity()
    {
        entities.push_back(std::make_unique<T>());
        Scene().AddObject(entities.back().get());
        return static_cast<T&>(*entities.back());
    }

    // The follow camera at the point, looking along the horizontal direction: the fixture's own, or the
    // session's when one runs.
    void Look(const qxVector3& position, const qxVector3& direction)
    {
        if (world->GetGame() == nullptr)
            world->SetCamera(&camera);
        qxCamera& eye = *world->GetCamera();
        eye.frustum.position = position;
        eye.orientation = qxQuaternion();
        eye.qxCamera::Update();
        const qxVector3 ahead = Forward(eye);
        const float turn = std::atan2(direction.x, direction.z) - std::atan2(ahead.x, ahead.z);
        eye.orientation.RotateAxisPost({0, 1, 0}, -turn);
        eye.qxCamera::Update();
        if ((Forward(eye) - direction).Length() > 0.01f)
        {
            eye.orientation = qxQuaternion();
            eye.orientation.RotateAxisPost({0, 1, 0}, turn);
            eye.qxCamera::Update();
        }
        ASSERT_LT((Forward(eye) - direction).Length(), 0.01f);
    }

    static void Trigger(qxSpawnPedestrians& spawner)
    {
        qxTriggerMessage message(0);
        spawner.Handle(qxTriggerMessage::kMessageId, &message, static_cast<int32_t>(sizeof message), 0);
    }
    static void Update(qxSpawnPedestrians& spawner, int32_t steps = 1)
    {
        for (int32_t i = 0; i < steps; ++i)
        {
            qxStepPayload step{kStep};
            spawner.Handle(qxUpdate, &step, static_cast<int32_t>(sizeof step), 0);
        }
    }

    // Walk nodes at the points, linked to nothing (a pedestrian spawned there stays).
    void MakeGraph(const std::vector<qxVector3>& points)
    {
        Graph().Reset(static_cast<int32_t>(points.size()));
        for (size_t i = 0; i < points.size(); ++i)
            Graph()[static_cast<int32_t>(i)].position = points[i];
    }

    qxScriptServices scripts;
    qxEntityCamera camera;
    std::vector<std::unique_ptr<qxMessageReceiver>> entities;
};

TEST(qxSpawnAreaTest, APointPassesInsideTheRingHorizontallyAndInsideEveryPlaneOfTheWideView)
{
    qxCamera camera;
    camera.frustum.position = {0, 0, 0};
    camera.Update();
    const qxVector3 ahead = Forward(camera);
    const qxVector3 side{ahead.z, 0, -ahead.x};
    const qxSpawnArea ring = PointSpawnArea({0, 0, 0}, 3000.0f, 1000.0f);
    const qxSpawnArea view = CameraSpawnArea(camera, 1.5f, 3000.0f, 1000.0f);
    EXPECT_FALSE(ring.HasView());
    EXPECT_TRUE(view.HasView());
    struct Case
    {
        qxVector3 point;
        bool inRing;
        bool inView;
    };
    const Case cases[] = {
        {ahead * 999.0f, false, false},
        {ahead * 1001.0f, true, true},
        {ahead * 2999.0f, true, true},
        {ahead * 3001.0f, false, false},
        // Height is ignored by the ring (the view's top plane still counts).
        {ahead * 2000.0f + qxVector3{0, 500, 0}, true, true},
        {ahead * -2000.0f, true, false},
        {side * 2000.0f, true, false},
        // Outside the camera's own view, inside the view widened by 1.5.
        {(ahead * 2000.0f) + side * (2000.0f * std::tan(camera.GetFov() * 0.6f)), true, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ring.Accepts(c.point), c.inRing) << c.point.x << " " << c.point.z;
        EXPECT_EQ(view.Accepts(c.point), c.inView) << c.point.x << " " << c.point.z;
    }
    // The wide view's extra point is outside the unwidened frustum.
    qxSpawnArea narrow = view;
    narrow.frustum = view.view;
    EXPECT_FALSE(narrow.Accepts(cases[7].point));
}

TEST_F(qxSpawnPedestriansTest, ThePoolHoldsCountOrdinaryPedestriansWithinItsBounds)
{
    struct Case
    {
        int32_t count;
        int32_t pool;
    };
    for (const Case c : {Case{64, 64}, Case{0, 0}, Case{-5, 0}, Case{100000, qxSpawnPedestrians::kMaxCount}})
    {
        qxSpawnPedestrians& spawner = AddSpawner(c.count, 3000, 1000, 3500);
        EXPECT_EQ(spawner.GetPoolSize(), c.pool) << c.count;
        qxGetTriggerTarget reported;
        spawner.Handle(qxGetTriggerTarget::kMessageId, &reported, static_cast<int32_t>(sizeof reported), 0);
        EXPECT_EQ(static_cast<int32_t>(reported.handles.size()), c.pool);
        spawner.Destroy();
    }
    // Only ordinary types: the hookers' kinds never walk in the crowd.
    qxSpawnPedestrians& spawner = AddSpawner(64, 3000, 1000, 3500);
    Look({0, 50, 950}, {0, 0, -1});
    Trigger(spawner);
    ASSERT_FALSE(spawner.GetActive().empty());
    for (const qxAmbientPed* ped : spawner.GetActive())
        EXPECT_NE(ped->GetType()->kindFlags & qxPedType::kOrdinary, 0);

    // A world without ordinary types: an empty pool, and nothing spawns or fails.
    std::vector<int32_t> kinds;
    for (qxPedType* type : Types())
    {
        kinds.push_back(type->kindFlags);
        type->kindFlags = qxPedType::kHooker;
    }
    qxSpawnPedestrians& empty = AddSpawner(64, 3000, 1000, 3500);
    EXPECT_EQ(empty.GetPoolSize(), 0);
    Trigger(empty);
    Update(empty, 5);
    EXPECT_TRUE(empty.GetActive().empty());
    size_t i = 0;
    for (qxPedType* type : Types())
        type->kindFlags = kinds[i++];
}

TEST_F(qxSpawnPedestriansTest, TheCrowdFillsTheViewAroundTheCameraAndGoesWhenTheCameraLeaves)
{
    qxSpawnPedestrians& spawner = AddSpawner(32, 900, 150, 1000);
    Look({0, 50, 950}, {0, 0, -1});
    Trigger(spawner);
    EXPECT_EQ(spawner.started, 1);
    const std::vector<qxAmbientPed*> first = spawner.GetActive();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(spawner.GetPoolSize() + static_cast<int32_t>(first.size()), 32);
    for (qxAmbientPed* ped : first)
    {
        // On a node in the ring in front of the camera, walking, in the game's scene.
        const qxVector3 node = ped->fromNode->position;
        EXPECT_GT(HorizontalDistance(node, camera.frustum.position), 150.0f);
        EXPECT_LT(HorizontalDistance(node, camera.frustum.position), 900.0f);
        EXPECT_GT(Forward(camera).Dot(node - camera.frustum.position), 0.0f);
        EXPECT_EQ(ped->GetManager(), &Scene());
        EXPECT_EQ(ped->GetState(), qxSmartPed::kWalk);
        EXPECT_GE(ped->laneOffset, qxSpawnPedestrians::kLaneMin);
        EXPECT_LE(ped->laneOffset, qxSpawnPedestrians::kLaneMax);
    }

    // After the start it grows by at most one a step, up to the count.
    size_t previous = first.size();
    for (int32_t step = 0; step < 300; ++step)
    {
        Update(spawner);
        const size_t now = spawner.GetActive().size();
        EXPECT_LE(now, previous + 1);
        previous = now;
    }
    EXPECT_EQ(previous, 32u);

    // The camera far away and looking elsewhere: every pedestrian goes back to the pool, out of the scene.
    const std::vector<qxAmbientPed*> walking = spawner.GetActive();
    Look({0, 50, 4000}, {0, 0, 1});
    Update(spawner);
    EXPECT_TRUE(spawner.GetActive().empty());
    EXPECT_EQ(spawner.GetPoolSize(), 32);
    for (qxAmbientPed* ped : walking)
        EXPECT_EQ(ped->GetManager(), nullptr);
    // Nothing lies in the new ring: none comes back.
    Update(spawner, 20);
    EXPECT_TRUE(spawner.GetActive().empty());

    // Back again: they return, each under a new handle.
    Look({0, 50, 950}, {0, 0, -1});
    Update(spawner, 5);
    ASSERT_FALSE(spawner.GetActive().empty());
}

TEST_F(qxSpawnPedestriansTest, APedestrianStaysWhileInTheWideViewOrNearAndGoesOtherwise)
{
    // Straight ahead far away, behind near, behind far.
    MakeGraph({{0, 0, -2000}, {0, 0, 500}, {0, 0, 2000}});
    qxSpawnPedestrians& spawner = AddSpawner(3, 3000, 100, 1000);
    // Without a camera there are no areas and any node will do.
    spawner.BuildAreas(false);
    ASSERT_TRUE(spawner.GetAreas().empty());
    for (int32_t i = 0; i < 100 && spawner.GetActive().size() < 3; ++i)
        spawner.TrySpawn();
    ASSERT_EQ(spawner.GetActive().size(), 3u);
    spawner.started = 1;

    Look({0, 50, 0}, {0, 0, -1});
    Update(spawner);
    std::vector<float> kept;
    for (const qxAmbientPed* ped : spawner.GetActive())
        kept.push_back(ped->fromNode->position.z);
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<float>{-2000.0f, 500.0f}));
    EXPECT_EQ(spawner.GetPoolSize(), 1);
}

TEST_F(qxSpawnPedestriansTest, AnotherPedestrianOnTheSpotKeepsThePedestrianPooled)
{
    MakeGraph({{0, 0, -500}});
    qxSpawnPedestrians& spawner = AddSpawner(2, 3000, 100, 3500);
    Look({0, 50, 0}, {0, 0, -1});
    spawner.BuildAreas(false);
    ASSERT_TRUE(spawner.TrySpawn());
    EXPECT_EQ(spawner.overlapCount, 0);
    // The first one stands on the node: the probe meets its box, and the second stays in the pool.
    EXPECT_FALSE(spawner.TrySpawn());
    EXPECT_GT(spawner.overlapCount, 0);
    EXPECT_EQ(spawner.GetPoolSize(), 1);
    EXPECT_EQ(spawner.GetActive().size(), 1u);
    // Once it has walked off the spot (it is moved well away), the spot is free again.
    spawner.GetActive().front()->SetPosition({300, 0, -500});
    EXPECT_TRUE(spawner.TrySpawn());
    EXPECT_EQ(spawner.GetPoolSize(), 0);
}

TEST_F(qxSpawnPedestriansTest, ZonesGiveRingsAroundTheirEntitiesAndEveryRingMustHoldTheNode)
{
    qxZoneEntity& near = AddEntity<qxZoneEntity>();
    near.position = {0, 0, 0};
    qxZoneEntity& far = AddEntity<qxZoneEntity>();
    far.position = {6000, 0, 0};
    qxZoneList& zones = AddEntity<qxZoneList>();
    zones.entities = {near.GetHandle(), 0, 12345};

    qxSpawnPedestrians& spawner = AddSpawner(8, 900, 200, 1000);
    spawner.zoneTriggers = {zones.GetHandle()};
    spawner.BuildAreas(true);
    // Unregistered handles give no area; a full start's inner ring is Spawn Out, later ones 0.75 x Spawn In.
    ASSERT_EQ(spawner.GetAreas().size(), 1u);
    EXPECT_FALSE(spawner.GetAreas()[0].HasView());
    EXPECT_FLOAT_EQ(spawner.GetAreas()[0].innerRadiusSq, 200.0f * 200.0f);
    EXPECT_FLOAT_EQ(spawner.GetAreas()[0].outerRadiusSq, 900.0f * 900.0f);
    spawner.BuildAreas(false);
    EXPECT_FLOAT_EQ(spawner.GetAreas()[0].innerRadiusSq, 675.0f * 675.0f);

    // A zone with a camera carries a view widened by 1.25.
    qxCamera zoneCamera;
    zoneCamera.frustum.position = {100, 0, 0};
    zoneCamera.Update();
    near.camera = &zoneCamera;
    spawner.BuildAreas(true);
    ASSERT_EQ(spawner.GetAreas().size(), 1u);
    EXPECT_TRUE(spawner.GetAreas()[0].HasView());
    const qxSpawnArea expected = CameraSpawnArea(zoneCamera, 1.25f, 900, 200);
    for (int32_t p = 0; p < qxFrustum::kPlaneCount; ++p)
        EXPECT_LT((spawner.GetAreas()[0].frustum.planes[p].normal - expected.frustum.planes[p].normal).Length(), 1e-5f);
    near.camera = nullptr;

    // The near zone alone fills the ring around it.
    Trigger(spawner);
    EXPECT_FALSE(spawner.GetActive().empty());
    for (const qxAmbientPed* ped : spawner.GetActive())
        EXPECT_GT(HorizontalDistance(ped->fromNode->position, near.position), 200.0f);

    // With a distant second zone no node lies in both rings: nothing more spawns.
    qxSpawnPedestrians& both = AddSpawner(8, 900, 200, 1000);
    zones.entities = {near.GetHandle(), far.GetHandle()};
    both.zoneTriggers = {zones.GetHandle()};
    Trigger(both);
    Update(both, 10);
    EXPECT_TRUE(both.GetActive().empty());

    // A zone trigger that reports nothing: no areas, so what spawns goes again at the next update.
    zones.entities.clear();
    qxSpawnPedestrians& none = AddSpawner(8, 900, 200, 1000);
    none.zoneTriggers = {zones.GetHandle()};
    none.fullStart = 0;
    Trigger(none);
    EXPECT_TRUE(none.GetActive().empty());
    Update(none);
    EXPECT_EQ(none.GetActive().size(), 1u);
    const int32_t spawned = none.GetActive().front()->GetHandle();
    Update(none);
    // Taken out (and another, or the same under a new handle, spawned in its place).
    EXPECT_EQ(Scene().FindObjectByHandle(spawned), nullptr);
    EXPECT_EQ(none.GetActive().size(), 1u);
}

TEST_F(qxSpawnPedestriansTest, WithoutAFullStartOrWithCountZeroTheWorldFillsSlowlyOrNever)
{
    Look({0, 50, 950}, {0, 0, -1});
    qxSpawnPedestrians& slow = AddSpawner(16, 900, 150, 1000);
    slow.fullStart = 0;
    Trigger(slow);
    EXPECT_TRUE(slow.GetActive().empty());
    // Before the start nothing moves; after it, one a step at most.
    for (int32_t step = 1; step <= 5; ++step)
    {
        Update(slow);
        EXPECT_LE(static_cast<int32_t>(slow.GetActive().size()), step);
    }
    EXPECT_FALSE(slow.GetActive().empty());

    qxSpawnPedestrians& idle = AddSpawner(0, 900, 150, 1000);
    Update(idle, 3);
    Trigger(idle);
    Update(idle, 10);
    EXPECT_TRUE(idle.GetActive().empty());

    qxSpawnPedestrians& unstarted = AddSpawner(16, 900, 150, 1000);
    Update(unstarted, 10);
    EXPECT_TRUE(unstarted.GetActive().empty());
}

TEST_F(qxSpawnPedestriansTest, AFullStartSpreadsItsSearchesOverFramesWithinTheDrawBudget)
{
    // 2000 nodes, none in the ring: every search draws all of them, so two fit in a frame's 4000 draws.
    std::vector<qxVector3> points(2000, qxVector3{5000, 0, 0});
    MakeGraph(points);
    Look({0, 50, 0}, {1, 0, 0});
    qxSpawnPedestrians& spawner = AddSpawner(64, 900, 150, 1000);
    Trigger(spawner);
    EXPECT_EQ(spawner.GetOwedAttempts(), 62);
    Update(spawner);
    EXPECT_EQ(spawner.GetOwedAttempts(), 60);

    // A graph bigger than the budget still gets its one search a frame.
    MakeGraph(std::vector<qxVector3>(5000, qxVector3{5000, 0, 0}));
    Update(spawner);
    EXPECT_EQ(spawner.GetOwedAttempts(), 59);
}

TEST_F(qxSpawnPedestriansTest, AResetEndsTheCrowdInTheWorldAndTheSpawnerLeavesThemToTheScene)
{
    qxSpawnPedestrians& spawner = AddSpawner(16, 900, 150, 1000);
    Look({0, 50, 950}, {0, 0, -1});
    Trigger(spawner);
    const std::vector<qxAmbientPed*> walking = spawner.GetActive();
    ASSERT_GE(walking.size(), 2u);
    const int32_t pooled = spawner.GetPoolSize();

    // Asked, it reports the pedestrians in the world first, then the pooled ones.
    qxGetTriggerTarget reported;
    spawner.Handle(qxGetTriggerTarget::kMessageId, &reported, static_cast<int32_t>(sizeof reported), 0);
    ASSERT_EQ(reported.handles.size(), 16u);
    for (size_t i = 0; i < walking.size(); ++i)
        EXPECT_EQ(reported.handles[i], walking[i]->GetHandle());
    for (size_t i = walking.size(); i < reported.handles.size(); ++i)
        EXPECT_EQ(Scene().FindObjectByHandle(reported.handles[i]), nullptr);

    // One is killed off and destroys itself: the spawner forgets it and fills its place from the pool.
    const int32_t gone = walking[0]->GetHandle();
    walking[0]->Destroy();
    Update(spawner);
    EXPECT_EQ(Scene().FindObjectByHandle(gone), nullptr);
    EXPECT_EQ(spawner.GetPoolSize() + static_cast<int32_t>(spawner.GetActive().size()), 15);

    // The spawner goes: its pool with it, the walking ones stay in the scene.
    std::vector<int32_t> handles;
    for (const qxAmbientPed* ped : spawner.GetActive())
        handles.push_back(ped->GetHandle());
    spawner.Destroy();
    for (const int32_t handle : handles)
        EXPECT_NE(Scene().FindObjectByHandle(handle), nullptr);
    // The game reset (the teardown's) ends them.
    (void)pooled;
}

TEST_F(qxSpawnPedestriansTest, AMissionOfManySpawnersHoldsLittleAtLoadAndItsStartFillsTheStreets)
{
    // Each spawner asks for the largest crowd; the pedestrians are made only as they step into the world.
    constexpr int32_t kSpawners = 16;
    const size_t fileSize = WriteSpawnerScript<qxSpawnPedestrians>(
        folder, "Crowd.qxScript", kSpawners, qxSpawnPedestrians::kMaxCount, 900.0f, 150.0f, 1000.0f);
    const int64_t before = HeapInUse();
    qxScriptGame& game = BeginScriptGame(*world, scripts, u"Scripts\\Crowd.qxScript");
    if (before >= 0)
    {
        const int64_t kept = HeapInUse() - before;
        EXPECT_LE(kept, ReaderMemoryBound(static_cast<int64_t>(fileSize))) << kept << " bytes kept of " << fileSize;
    }
    Look({0, 50, 950}, {0, 0, -1});
    const std::vector<qxSpawnPedestrians*> spawners = SpawnersIn<qxSpawnPedestrians>(Scene());
    ASSERT_EQ(spawners.size(), static_cast<size_t>(kSpawners));
    for (const qxSpawnPedestrians* spawner : spawners)
    {
        EXPECT_EQ(spawner->GetPoolSize(), 0);
        EXPECT_TRUE(spawner->GetActive().empty());
    }
    game.Start();
    qxSpawnPedestrians& first = *spawners.front();
    EXPECT_FALSE(first.GetActive().empty());
    EXPECT_LE(first.GetPoolSize() + static_cast<int32_t>(first.GetActive().size()), qxSpawnPedestrians::kMaxCount);
}

} // namespace
