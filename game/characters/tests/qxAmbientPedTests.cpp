// The crowd's pedestrian and the hooker in the sample city with ODE and the sample pedestrian types: the spawn
// on a walk node, the frights of alert spheres (waiting, fleeing, turning back, praying), the search budget,
// and the hooker's spot, show, reset and occluder answers.
#include "vehicles/tests/qxCarFixture.h"

#include "tools/SamplePedestrians.h"

#include "base/qxMatrix3.h"
#include "characters/qxAmbientPed.h"
#include "characters/qxDetector.h"
#include "characters/qxPedType.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxDamageMessage.h"
#include "effects/qxGameMessages.h"
#include "physics/qxPhysicsBox.h"
#include "physics/qxPhysicsMessages.h"
#include "physics/qxPhysicsSphere.h"
#include "render/qxAnimation.h"
#include "render/qxSkeleton.h"
#include "world/qxNavigationGraph.h"
#include "world/qxVisibilityGrid.h"
#include "world/qxWorldGlobals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

// Drives pedestrians by hand: a test lays out a walk graph, spawns or places them, sends update,
// collision and damage messages straight to them and reads their state, nodes and counters.
// Nothing else in the scene moves meanwhile, so one touch or step can be judged alone. The
// pedestrians share one search budget, and Spawn needs MakeGraph first because it takes a node by
// index. The scene holds the same objects that the fixture owns, so TearDown takes them out of it
// before deleting them.
class qxAmbientPedTest : public qxCarTest
{
  protected:
    void SetUp() override
    {
        qxCarTest::SetUp();
        // A fatal assertion only returns from the base's own SetUp, so without this check the
        // lines below would run on a half-built world.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(WriteSamplePedestrians());
        LoadPedTypes(types, video, &World());
        walker = FindPedType(types, u"Walker");
        hookerType = FindPedType(types, u"Hooker");
        ASSERT_NE(walker, nullptr);
        ASSERT_NE(hookerType, nullptr);
        // The sphere that frightens nobody later in these tests carries 0x10 alone, so it is the
        // other bits that make this one a threat.
        threat.SetCategoryBits(qxAmbientPed::kFrighteningBits | 0x10);
    }

    void TearDown() override
    {
        // The scene has only plain pointers to these objects; clearing peds first would leave it
        // pointing at deleted ones.
        for (qxMessageReceiver* object : registered)
            Scene().RemoveObject(object);
        registered.clear();
        peds.clear();
        // The detectors deaths leave belong to the scene.
        std::vector<qxMessageReceiver*> updated;
        // Gathered into a list first, so that destroying detectors does not disturb a walk over
        // the scene's own handlers.
        Scene().CollectHandlers(updated, qxUpdate);
        for (qxMessageReceiver* object : updated)
        {
            if (auto* const detector = dynamic_cast<qxDetector*>(object))
                detector->Destroy();
        }
        // Carries out the deletions that Destroy asked for, while the world still exists.
        Scene().DeletePending();
        // Pedestrians point at graph nodes and were built with a type, so graph and types are
        // emptied only after they are gone.
        Graph().Reset(0);
        types.Clear();
        qxCarTest::TearDown();
    }

    qxEntityManager& Scene() { return world->GetEntityManager(); }
    qxWalkGraph& Graph() { return world->GetGlobals().walkGraph; }
    // Hands every pedestrian the same shared record, which is how one's searches can use up the
    // draws of another.
    qxPedServices Services() { return PedServices(*world, shared); }

    // Walk nodes at the points, each linked to the next.
    void MakeGraph(const std::vector<qxVector3>& points)
    {
        Graph().Reset(static_cast<int32_t>(points.size()));
        for (size_t i = 0; i < points.size(); ++i)
            Graph()[static_cast<int32_t>(i)].position = points[i];
        // Four points give the links 0 to 1, 1 to 2 and 2 to 3. The last node gets no link onward,
        // and the first test uses it as its lone node.
        for (int32_t i = 0; i + 1 < static_cast<int32_t>(points.size()); ++i)
            ASSERT_TRUE(Graph().Link(i, i + 1));
    }

    // The lane is a sideways offset from the segment: on a segment along x, a lane of 7 puts the
    // pedestrian at z 7 or -7. The returned reference stays good as peds grows, since the vector
    // moves pointers and not pedestrians.
    qxAmbientPed& Spawn(int32_t node, float lane = 0.0f)
    {
        qxAmbientPed& ped =
            *qxAmbientPed::Spawn(Scene(), std::make_unique<qxAmbientPed>(Services(), walker), Graph()[node], lane);
        // Taken back at the end: out of the scene first, then deleted.
        peds.emplace_back(&ped);
        registered.push_back(&ped);
        return ped;
    }

    // Needs no walk graph, only the two ends of her spot. Ownership stays with peds throughout,
    // and the scene just learns of her.
    qxHookerPed& PlaceHooker(const qxVector3& a, const qxVector3& b)
    {
        peds.push_back(std::make_unique<qxHookerPed>(Services(), hookerType));
        qxHookerPed& hooker = static_cast<qxHookerPed&>(*peds.back());
        hooker.Place(Scene(), a, b);
        registered.push_back(&hooker);
        return hooker;
    }

    static void Step(qxMessageReceiver& target, float seconds = kStep)
    {
        qxStepPayload step{seconds};
        target.Handle(qxUpdate, &step, static_cast<int32_t>(sizeof step), 0);
    }
    static void Steps(qxMessageReceiver& target, float seconds)
    {
        // Adding a half rounds to the nearest count: at 75 steps a second, 3 seconds make 225
        // steps even if the division lands just below 225.
        for (int32_t i = 0; i < static_cast<int32_t>(seconds / kStep + 0.5f); ++i)
            Step(target);
    }

    // One step of touching the sphere; returns the keep byte the pedestrian left.
    uint8_t Touch(qxAmbientPed& ped, qxPhysicsObject& sphere)
    {
        // The update comes first, so the contact timer has moved on before the touch is judged.
        Step(ped);
        // The keep byte starts at 1, so a returned 0 means the pedestrian cleared it and a 1 that
        // it left the contact alone. No overlap is tested here; the sphere need not reach the
        // pedestrian.
        qxCollisionPayload collision{ped.GetBox().GetOwner() != nullptr ? &ped.GetBox() : nullptr, &sphere, 1};
        ped.Handle(qxCollision, &collision, static_cast<int32_t>(sizeof collision), 0);
        return collision.keep;
    }

    qxPedTypeTable types;
    qxPedType* walker = nullptr;
    qxPedType* hookerType = nullptr;
    // Holds the frame of the last search and the draws left in it.
    qxPedShared shared;
    qxPhysicsSphere threat{30.0f};
    std::vector<std::unique_ptr<qxSmartPed>> peds;
    std::vector<qxMessageReceiver*> registered;
};

TEST_F(qxAmbientPedTest, SpawnsOnItsNodeWalkingTowardTheFirstNeighbourOrStopsAtALoneNode)
{
    MakeGraph({{0, 0, 0}, {200, 0, 0}, {400, 0, 0}, {0, 0, 300}});
    qxAmbientPed& ped = Spawn(0, 7.0f);
    EXPECT_EQ(ped.fromNode, &Graph()[0]);
    EXPECT_EQ(ped.toNode, &Graph()[1]);
    EXPECT_EQ(ped.GetState(), qxSmartPed::kWalk);
    EXPECT_EQ(ped.reachFactor, qxAmbientPed::kReachFactor);
    EXPECT_EQ(ped.fleeCount, 0);
    // The timer starts at minus the wait: from -0.4, touches are borne for about 0.4 seconds.
    EXPECT_GE(ped.contactTimer, -1.0f);
    EXPECT_LE(ped.contactTimer, 0.0f);
    EXPECT_NE(Scene().FindObjectByHandle(ped.GetHandle()), nullptr);
    // Somewhere along the segment, the lane offset to its side.
    EXPECT_GE(ped.GetPosition().x, -1e-3f);
    EXPECT_LE(ped.GetPosition().x, 200.0f + 1e-3f);
    // The absolute value accepts either side of the segment.
    EXPECT_NEAR(std::abs(ped.GetPosition().z), 7.0f, 1e-3f);

    // Node 3 has no neighbours: it is its own destination, and the pedestrian stops there.
    qxAmbientPed& alone = Spawn(3, 5.0f);
    EXPECT_EQ(alone.toNode, &Graph()[3]);
    EXPECT_EQ(alone.GetState(), qxSmartPed::kWalk);
    Steps(alone, 3.0f);
    EXPECT_EQ(alone.GetState(), qxSmartPed::kIdle);
}

TEST_F(qxAmbientPedTest, AFirstTouchWaitsUpToASecondThenFleesAndTheSphereNeverPushes)
{
    // Node 2 is the only one 100 to 1000 units from the pedestrian.
    MakeGraph({{0, 0, 0}, {20, 0, 0}, {500, 0, 0}});
    qxAmbientPed& ped = Spawn(0);
    // Read before the loop, because every step advances the timer.
    const float start = ped.contactTimer;
    threat.SetPosition({-40, 0, 0});
    float touched = 0.0f;
    // The limit of 2 seconds makes a pedestrian that never takes fright fail the test instead of
    // hanging it.
    while (ped.GetState() == qxSmartPed::kWalk && touched < 2.0f)
    {
        EXPECT_EQ(Touch(ped, threat), 0);
        touched += kStep;
    }
    // Time passes in whole steps, so the fright may come up to one step away from the exact wait.
    EXPECT_NEAR(touched, -start, kStep + 1e-4f);
    EXPECT_LE(touched, 1.0f + kStep + 1e-4f);
    EXPECT_GT(ped.contactTimer, 0.0f);
    // Four in five flee at once; the others turn back, which in this graph is also a run.
    EXPECT_EQ(ped.GetState(), qxSmartPed::kRun);
    EXPECT_EQ(ped.groundFollowing, 1);

    // A sphere that does not frighten changes nothing and keeps its contacts.
    qxPhysicsSphere plain(10.0f);
    plain.SetCategoryBits(0x10);
    const int32_t flights = ped.fleeCount;
    EXPECT_EQ(Touch(ped, plain), 1);
    EXPECT_EQ(ped.fleeCount, flights);
}

TEST_F(qxAmbientPedTest, AfterTwentySixFlightsItPraysFacingTheThreat)
{
    MakeGraph({{0, 0, 0}, {20, 0, 0}, {500, 0, 0}, {0, 0, 500}, {-500, 0, 0}});
    qxAmbientPed& ped = Spawn(0);
    // Above zero the wait is over, so a single touch is enough to frighten. The tests below use
    // the same shortcut.
    ped.contactTimer = 0.5f;
    ped.fleeCount = qxAmbientPed::kMaxFlights + 1;
    ped.cowerWatch = 1;
    threat.SetPosition({0, 0, -80});
    Touch(ped, threat);
    EXPECT_EQ(ped.GetState(), qxAmbientPed::kPray);
    EXPECT_EQ(ped.threatPosition.z, -80.0f);
    Steps(ped, 3.0f);
    // Its forward axis has turned toward the threat.
    qxMatrix3 rotation;
    rotation.SetQuaternion(ped.GetOrientation());
    // This element is the z part of the forward axis: 1 faces +z and -1 faces the threat at z -80
    // squarely. Below -0.9 is within about 26 degrees of it.
    EXPECT_LT(rotation.m[2][2], -0.9f);
    // Watching while it prays: the threat moves and it follows.
    threat.SetPosition({80, 0, 0});
    Touch(ped, threat);
    EXPECT_EQ(ped.threatPosition.x, 80.0f);
    EXPECT_EQ(ped.GetState(), qxAmbientPed::kPray);
}

TEST_F(qxAmbientPedTest, ARunnerWithTheThreatBehindKeepsRunningToItsNode)
{
    MakeGraph({{0, 0, 0}, {300, 0, 0}, {0, 0, 500}});
    qxAmbientPed& ped = Spawn(0);
    ped.SetState(qxSmartPed::kRun);
    ped.contactTimer = 0.5f;
    qxPathNode* const destination = ped.toNode;
    // The pedestrian is somewhere from x 0 to 300 and heading for 300, so a threat at -40 is
    // behind it wherever it spawned.
    threat.SetPosition({-40, 0, 0});
    for (int32_t i = 0; i < 20; ++i)
        Touch(ped, threat);
    EXPECT_EQ(ped.toNode, destination);
    EXPECT_EQ(ped.fleeCount, 0);
    EXPECT_EQ(ped.GetState(), qxSmartPed::kRun);
}

TEST_F(qxAmbientPedTest, WithNoDistantNodeAHookerPraysAndAnyoneElseTurnsBack)
{
    MakeGraph({{0, 0, 0}, {50, 0, 0}});
    qxAmbientPed& ped = Spawn(0);
    ped.contactTimer = 0.5f;
    // Beyond the far node at 50, so the threat lies ahead wherever on the segment the pedestrian
    // stands.
    threat.SetPosition({60, 0, 0});
    Touch(ped, threat);
    EXPECT_EQ(ped.GetState(), qxSmartPed::kRun);
    // Turning back swaps the two ends of its segment.
    EXPECT_EQ(ped.toNode, &Graph()[0]);
    EXPECT_EQ(ped.fromNode, &Graph()[1]);

    qxHookerPed& hooker = PlaceHooker({0, 0, 30}, {10, 0, 30});
    hooker.contactTimer = 0.5f;
    threat.SetPosition({0, 0, 60});
    Touch(hooker, threat);
    EXPECT_EQ(hooker.GetState(), qxAmbientPed::kPray);
    EXPECT_EQ(hooker.threatPosition.z, 60.0f);
    // Praying for want of a node does not count as a flight.
    EXPECT_EQ(hooker.fleeCount, 0);
}

TEST_F(qxAmbientPedTest, AWallSendsItToADistantNodeAndAHurtMakesItRun)
{
    MakeGraph({{0, 0, 0}, {20, 0, 0}, {600, 0, 0}});
    qxAmbientPed& ped = Spawn(0);
    // A slope is no wall.
    ped.OnWallContact({{0.0f, 0.2f, 0.98f}, 0.0f, 1.0f});
    EXPECT_EQ(ped.toNode, &Graph()[1]);
    // Only the upward part of the normal matters between these two contacts: 0.2 is still a slope,
    // 0.05 is a wall. Node 2 is at least 580 units away and the other two at most 20, so it is the
    // one distant choice.
    ped.OnWallContact({{0.0f, 0.05f, 1.0f}, 0.0f, 1.0f});
    EXPECT_EQ(ped.toNode, &Graph()[2]);
    EXPECT_EQ(ped.GetState(), qxSmartPed::kWalk);

    qxExtDamageMessage hit;
    hit.damage.amount = 1.0f;
    hit.damage.kind = qxDamageBullet;
    hit.hitPoint = ped.GetPosition();
    hit.hitDirection = {1, 0, 0};
    ped.Handle(qxExtDamageMessage::kMessageId, &hit, static_cast<int32_t>(sizeof hit), 0);
    EXPECT_LT(ped.health, ped.maxHealth);
    EXPECT_EQ(ped.GetState(), qxSmartPed::kRun);
    EXPECT_EQ(ped.groundFollowing, 1);

    // The dead do not run.
    hit.damage.amount = 1000.0f;
    ped.Handle(qxExtDamageMessage::kMessageId, &hit, static_cast<int32_t>(sizeof hit), 0);
    EXPECT_EQ(ped.GetState(), qxSmartPed::kDead);
}

TEST_F(qxAmbientPedTest, TheSearchesOfOneFrameShareABudget)
{
    // Nothing lies 100 to 1000 units away: every search draws all it may.
    MakeGraph({{0, 0, 0}, {50, 0, 0}});
    // Matches no real frame, so the next search starts with a full budget.
    shared.searchFrame = -1;
    qxAmbientPed& ped = Spawn(0);
    // As a hooker's, its every fright searches.
    ped.hooker = 1;
    // Just enough failed searches to spend the budget to zero. The test never advances the frame,
    // so they all draw on the same one.
    const int32_t searches = qxAmbientPed::kSearchBudget / qxAmbientPed::kSearchTries;
    for (int32_t i = 0; i < searches; ++i)
    {
        // Each failed search leaves it praying, so timer and state are put back to make the next
        // touch a new fright.
        ped.contactTimer = 0.5f;
        ped.SetState(qxSmartPed::kWalk);
        Touch(ped, threat);
    }
    EXPECT_EQ(shared.searchTriesLeft, 0);

    // A distant node now, but this frame's draws are spent: it cowers instead.
    Graph()[1].position = {500, 0, 0};
    ped.fromNode = &Graph()[0];
    ped.toNode = &Graph()[1];
    ped.contactTimer = 0.5f;
    ped.SetState(qxSmartPed::kWalk);
    threat.SetPosition({0, 0, 60});
    Touch(ped, threat);
    EXPECT_EQ(ped.GetState(), qxAmbientPed::kPray);
    // The next frame finds it.
    shared.searchFrame = -1;
    ped.SetState(qxSmartPed::kWalk);
    Touch(ped, threat);
    EXPECT_EQ(ped.GetState(), qxSmartPed::kRun);
    EXPECT_EQ(ped.toNode, &Graph()[1]);
    // Only the search that found a node counted; the failed ones left this at zero.
    EXPECT_EQ(ped.fleeCount, 1);
}

TEST_F(qxAmbientPedTest, AHookerShowsOnHerSpotAndComesBackWholeAfterAGameReset)
{
    MakeGraph({{0, 0, 0}, {20, 0, 0}});
    qxHookerPed& hooker = PlaceHooker({100, 0, 0}, {100, 0, 40});
    EXPECT_EQ(hooker.hooker, 1);
    EXPECT_EQ(hooker.GetState(), qxAmbientPed::kShow);
    EXPECT_EQ(hooker.health, qxHookerPed::kHealth);
    EXPECT_EQ(hooker.maxHealth, qxHookerPed::kHealth);
    const qxAnimation* const playing = hooker.GetSkeleton()->GetCurrentAnimation();
    EXPECT_TRUE(playing == hookerType->GetAnimation(qxPedType::kShow1) ||
                playing == hookerType->GetAnimation(qxPedType::kShow2));
    // Between her two ends, standing still while she shows.
    EXPECT_NEAR(hooker.GetPosition().x, 100.0f, 1e-3f);
    const float z = hooker.GetPosition().z;
    EXPECT_GE(z, -1e-3f);
    EXPECT_LE(z, 40.0f + 1e-3f);
    Steps(hooker, 1.0f);
    EXPECT_NEAR(hooker.GetPosition().z, z, 1e-3f);

    qxExtDamageMessage hit;
    hit.damage.amount = 1000.0f;
    hit.damage.kind = qxDamageBullet;
    hit.hitPoint = hooker.GetPosition();
    hit.hitDirection = {1, 0, 0};
    hooker.Handle(qxExtDamageMessage::kMessageId, &hit, static_cast<int32_t>(sizeof hit), 0);
    EXPECT_EQ(hooker.GetState(), qxSmartPed::kDead);
    EXPECT_FALSE(hooker.GetBox().IsEnabled());

    qxGameReset reset(0);
    hooker.Handle(qxGameReset::kMessageId, &reset, static_cast<int32_t>(sizeof reset), 0);
    // Had the reset queued her for deletion, she would go here and the lookup below would fail.
    Scene().DeletePending();
    EXPECT_NE(Scene().FindObjectByHandle(hooker.GetHandle()), nullptr);
    EXPECT_EQ(hooker.GetState(), qxAmbientPed::kShow);
    EXPECT_EQ(hooker.health, qxHookerPed::kHealth);
    EXPECT_TRUE(hooker.GetBox().IsEnabled());
    EXPECT_EQ(hooker.groundFollowing, 0);
    // She returns to the first end of her spot, whatever point between the ends she was first
    // given, and faces along +z toward the second.
    EXPECT_NEAR(hooker.GetPosition().z, 0.0f, 1e-3f);
    qxMatrix3 rotation;
    rotation.SetQuaternion(hooker.GetOrientation());
    EXPECT_NEAR(rotation.m[2][2], 1.0f, 1e-3f);

    // Ordinary pedestrians do not survive it.
    qxAmbientPed& ped = Spawn(0);
    // Kept now because the pedestrian no longer exists when the lookup is made.
    const int32_t handle = ped.GetHandle();
    ped.Handle(qxGameReset::kMessageId, &reset, static_cast<int32_t>(sizeof reset), 0);
    // The scene deletes what destroys itself.
    registered.pop_back();
    static_cast<void>(peds.back().release());
    peds.pop_back();
    Scene().DeletePending();
    EXPECT_EQ(Scene().FindObjectByHandle(handle), nullptr);
}

TEST_F(qxAmbientPedTest, AHookerAnswersAsAnOccluderFromHerStoredPose)
{
    qxHookerPed& hooker = PlaceHooker({100, 0, 0}, {100, 0, 40});
    qxOcclusionDataPayload data;
    EXPECT_EQ(hooker.Handle(qxOcclusionDataPayload::kMessageId, &data, static_cast<int32_t>(sizeof data), 0), 1);
    EXPECT_EQ(data.weight, qxHookerPed::kOcclusionWeight);
    EXPECT_EQ(data.centre.Length(), 0.0f);
    EXPECT_EQ(data.halfExtents.x, hookerType->size.x);
    // The fourth row holds the position. It is her first end, z 0, though she may be standing
    // anywhere up to z 40.
    EXPECT_EQ(data.matrix.m[3][0], 100.0f);
    EXPECT_EQ(data.matrix.m[3][2], 0.0f);
}

} // namespace
