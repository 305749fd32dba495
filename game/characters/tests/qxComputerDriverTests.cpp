// The computer drivers on real cars in the sample city (road graph A runs a one-way lane each way along every
// street) and the route search on small hand-made graphs: the traffic driver's cruise, red lights,
// backing out, bumps and occupancy; the race driver's plans, following, replans, sensor and stuck recovery;
// the remote driver replaying the inputs its car is sent; a player's car that lost control coming back by itself.
#include "vehicles/tests/qxCarFixture.h"

#include "characters/qxAIDriver.h"
#include "characters/qxHumanDriver.h"
#include "characters/qxPlayer.h"
#include "characters/qxRaceDriver.h"
#include "characters/qxRemoteDriver.h"
#include "characters/qxTrafficDriver.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "physics/qxPhysicsBox.h"
#include "physics/qxPhysicsMessages.h"
#include "vehicles/qxCarBoost.h"
#include "vehicles/qxCarInput.h"
#include "vehicles/qxCarMessages.h"
#include "world/qxNavigationGraph.h"
#include "world/qxWorldGlobals.h"

#include <cmath>
#include <numeric>
#include <string>

namespace
{

// A checkpoint gate as the race driver sees one: it answers where it stands.
class qxTestGate : public qxTypedObject, public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxTestGate)
    QX_DECLARE_MESSAGE_MAP(qxTestGate, qxMessageReceiver)

  public:
    explicit qxTestGate(const qxVector3& where) : position(where) { QX_ON_MESSAGE(OnOrientation); }
    qxVector3 position;

  private:
    void OnOrientation(qxOrientation& answer, const qxMessageContext&) { answer.position = position; }
};

int32_t TotalOccupancy(const qxRoadGraph& graph)
{
    int32_t sum = 0;
    for (const qxRoadNode& node : graph.GetNodes())
        sum += node.occupancy;
    return sum;
}

class qxComputerDriverTest : public qxCarTest
{
  protected:
    // The city as the game has it: its streets' dead ends, where traffic turns round, closed by the edge's houses.
    bool WithCityEdges() const override { return true; }

    void TearDown() override
    {
        while (!drivers.empty())
            Forget(drivers.back());
        gates.clear();
        qxCarTest::TearDown();
    }

    qxRoadGraph& RoadA() { return world->GetGlobals().roadGraphA; }
    qxRoadGraph& RoadB() { return world->GetGlobals().roadGraphB; }
    int32_t Live() const { return static_cast<int32_t>(drivers.size()); }

    // A traffic car on node `node` of road graph A, the car from the sample type.
    qxTrafficDriver& Traffic(int32_t node, int32_t seed = 7)
    {
        qxCar& car = Spawn(RoadA()[node].position);
        auto made = std::make_unique<qxTrafficDriver>(world->GetEntityManager());
        made->SetCar(&car);
        qxTrafficDriver* const driver =
            qxTrafficDriver::Start(std::move(made), RoadA(), RoadB(), &RoadA()[node], seed, 0);
        drivers.push_back(driver);
        return *driver;
    }

    qxRaceDriver& Race(const qxVector3& where, float yaw, const std::vector<qxVector3>& gatePoints, float speed = 0.0f)
    {
        qxCar& car = Spawn(where, yaw, 0, {0.0f, 0.0f, -speed});
        for (const qxVector3& point : gatePoints)
        {
            gates.push_back(std::make_unique<qxTestGate>(point));
            world->GetEntityManager().AddObject(gates.back().get());
            car.GetCheckpoints().Add(gates.back()->GetHandle(), 0.0f);
        }
        auto made = std::make_unique<qxRaceDriver>(DriverServices(*world));
        made->SetCar(&car);
        qxRaceDriver* const driver = qxRaceDriver::Start(std::move(made), RoadA(), RoadB(), 0);
        drivers.push_back(driver);
        driver->reactionDelay = 0.0f;
        return *driver;
    }

    // The driver and its player, as the traffic pool and the race's end will end them.
    void Forget(qxDriver* driver)
    {
        drivers.erase(std::find(drivers.begin(), drivers.end(), driver));
        if (qxPlayer* const player = driver->GetPlayer())
        {
            // The car is the fixture's.
            player->carHandle = 0;
            player->Destroy();
        }
        driver->Destroy();
    }

    void ExpectOccupancyMatchesDrivers(const char* when)
    {
        EXPECT_EQ(TotalOccupancy(RoadA()), Live()) << when;
        EXPECT_EQ(TotalOccupancy(RoadB()), Live()) << when;
    }

    // The node's index in road graph A.
    int32_t IndexOf(const qxRoadNode* node) { return static_cast<int32_t>(node - &RoadA()[0]); }
    // The road at the node runs the way given (level, unit).
    bool RunsWay(const qxRoadNode* node, const qxVector3& way)
    {
        return RoadA().RoadHeading(IndexOf(node), way).Dot(way) > 0.99f;
    }
    static float Apart(const qxVector3& a, const qxVector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

    std::vector<qxDriver*> drivers;
    std::vector<std::unique_ptr<qxTestGate>> gates;
};

} // namespace

// ---------------------------------------------------------------------------------------------------------
// The traffic driver

TEST_F(qxComputerDriverTest, TrafficCruisesTheRingBelowItsSpeedAndHoldsOneUnit)
{
    qxTrafficDriver& driver = Traffic(0);
    qxCar& car = *driver.GetCar();
    EXPECT_FALSE(car.IsFullDetail()) << "a traffic car is not full detail";
    ASSERT_NE(driver.GetNextNode(), nullptr);
    EXPECT_NE(driver.GetNextNode(), driver.GetCurrentNode());
    std::vector<const qxRoadNode*> visited{driver.GetCurrentNode()};
    float fastest = 0.0f;
    for (int32_t i = 0; i < 75 * 40; ++i)
    {
        World().RunStep(kStep);
        fastest = std::max(fastest, car.GetVelocity().Length());
        if (driver.GetCurrentNode() != visited.back())
            visited.push_back(driver.GetCurrentNode());
        if (i % 75 == 0)
            ExpectOccupancyMatchesDrivers("while cruising");
    }
    EXPECT_GE(visited.size(), 4u) << "the car goes from node to node";
    // Each new node is a link of the one before: the car follows the graph.
    for (size_t i = 1; i < visited.size(); ++i)
    {
        const auto& links = visited[i - 1]->links;
        EXPECT_NE(std::find(links.begin(), links.end(), visited[i]), links.end()) << i;
    }
    EXPECT_GT(fastest, 60.0f);
    EXPECT_LT(fastest, qxTrafficDriver::kCruiseSpeed * 1.3f);
    EXPECT_EQ(driver.GetCurrentNode()->occupancy, 1);
}

// The sample city's traffic: six cars started in the lanes about the north-west crossing drive on from node to linked
// node, through the crossings and round at the dead ends, and between them drive every street both ways within three
// minutes.
TEST_F(qxComputerDriverTest, TrafficDrivesEveryStreetOfTheCityBothWays)
{
    // The lane of a node: the street (0 to 2 along x at z = -500, 0, 500; 3 to 5 along z) and which way, as
    // 2 x street + (0 towards +axis, 1 back); -1 off the streets (past the last buildings, 900 out, the lanes turn
    // round at the dead ends beside the street).
    const auto laneOf = [](const qxVector3& p) {
        for (int32_t line = 0; line < 3; ++line)
        {
            const float at = -500.0f + 500.0f * static_cast<float>(line);
            const float z = std::fabs(p.x) > 900.0f ? 100.0f : 50.0f;
            const float x = std::fabs(p.z) > 900.0f ? 100.0f : 50.0f;
            if (std::fabs(p.z - at) <= z)
                return 2 * line + (p.z < at ? 0 : 1);
            if (std::fabs(p.x - at) <= x)
                return 2 * (3 + line) + (p.x > at ? 0 : 1);
        }
        return -1;
    };
    std::vector<qxTrafficDriver*> traffic;
    const qxVector3 starts[] = {{-900, 0, -525}, {-700, 0, -475}, {-525, 0, -900},
                                {-475, 0, -700}, {-300, 0, -525}, {-525, 0, -300}};
    int32_t seed = 7;
    for (const qxVector3& start : starts)
        traffic.push_back(&Traffic(RoadA().FindNearestNode(start, false), seed += 1000));
    std::vector<const qxRoadNode*> last;
    std::vector<int32_t> driven(12, 0);
    for (const qxTrafficDriver* driver : traffic)
    {
        last.push_back(driver->GetCurrentNode());
        const int32_t lane = laneOf(driver->GetCurrentNode()->position);
        ASSERT_GE(lane, 0);
        driven[static_cast<size_t>(lane)] = 1;
    }
    for (int32_t i = 0; i < 75 * 180 && std::count(driven.begin(), driven.end(), 1) < 12; ++i)
    {
        World().RunStep(kStep);
        for (size_t k = 0; k < traffic.size(); ++k)
        {
            const qxRoadNode* const now = traffic[k]->GetCurrentNode();
            if (now == last[k])
                continue;
            const auto& links = last[k]->links;
            EXPECT_NE(std::find(links.begin(), links.end(), now), links.end()) << "car " << k << " jumped";
            last[k] = now;
            const int32_t lane = laneOf(now->position);
            ASSERT_GE(lane, 0) << "a node off the streets";
            driven[static_cast<size_t>(lane)] = 1;
        }
    }
    std::string missing;
    for (size_t lane = 0; lane < driven.size(); ++lane)
        missing += driven[lane] != 0 ? "" : " " + std::to_string(lane);
    EXPECT_EQ(missing, "") << "lanes nobody drove";
    ExpectOccupancyMatchesDrivers("after the drive");
}

TEST_F(qxComputerDriverTest, TrafficStopsAtARedLightAndDrivesOnWhenItClears)
{
    qxTrafficDriver& driver = Traffic(0);
    qxCar& car = *driver.GetCar();
    qxRoadNode* const light = const_cast<qxRoadNode*>(driver.GetNextNode());
    const qxRoadNode* const from = driver.GetCurrentNode();
    light->stop = 1;
    Run(20.0f);
    EXPECT_EQ(driver.GetCurrentNode(), from) << "no pick while the light is red";
    EXPECT_EQ(car.GetControls().brake, 1.0f);
    EXPECT_EQ(car.GetControls().throttle, 0.0f);
    EXPECT_LT(car.GetVelocity().Length(), 5.0f);
    EXPECT_LT((car.GetPosition() - light->position).Length(), 0.85f * 5.0f + 60.0f);
    light->stop = 0;
    World().RunStep(kStep);
    EXPECT_EQ(driver.GetCurrentNode(), light) << "on at the first update after green";
}

TEST_F(qxComputerDriverTest, TrafficBacksOutAfterThreeSecondsStuck)
{
    qxTrafficDriver& driver = Traffic(0);
    qxCar& car = *driver.GetCar();
    // No throttle: the car rolls to a stop and stays below the stuck speed.
    driver.throttleLevel = 0.0f;
    Run(2.5f);
    EXPECT_EQ(driver.reverseTime, 0.0f);
    Run(4.0f);
    EXPECT_GT(driver.reverseTime, 0.0f);
    EXPECT_EQ(car.GetControls().gear, -1);
}

TEST_F(qxComputerDriverTest, TrafficPausesAfterBumpsUpToTwoSeconds)
{
    qxTrafficDriver& driver = Traffic(0);
    qxCar& car = *driver.GetCar();
    car.SetSteering(0.3f);
    for (int32_t i = 0; i < 3; ++i)
        driver.OnCarContact();
    EXPECT_FLOAT_EQ(driver.waitTime, 1.5f);
    EXPECT_EQ(car.GetControls().steering, 1.0f);
    EXPECT_FLOAT_EQ(car.GetWheelAngle(), car.GetType().settings.steeringAngle);
    for (int32_t i = 0; i < 5; ++i)
        driver.OnCarContact();
    EXPECT_FLOAT_EQ(driver.waitTime, 2.0f);
    car.SetThrottle(1.0f);
    World().RunStep(kStep);
    EXPECT_EQ(car.GetControls().throttle, 0.0f) << "the controls are released while it waits";
    EXPECT_LT(driver.waitTime, 2.0f);

    // A negative steering goes full the other way.
    car.SetSteering(-0.1f);
    driver.OnCarContact();
    EXPECT_EQ(car.GetControls().steering, -1.0f);
}

TEST_F(qxComputerDriverTest, ACarThatBumpsAnotherTellsItsDriver)
{
    qxTrafficDriver& driver = Traffic(0);
    qxCar& car = *driver.GetCar();
    const qxVector3 ahead = driver.GetNextNode()->position - driver.GetCurrentNode()->position;
    qxVector3 direction = ahead;
    direction.Normalize();
    // A parked car across the road, a few lengths ahead.
    Spawn(car.GetPosition() + direction * 60.0f, 1.5707964f);
    bool paused = false;
    for (int32_t i = 0; i < 75 * 6 && !paused; ++i)
    {
        World().RunStep(kStep);
        paused = driver.waitTime > 0.0f;
    }
    EXPECT_TRUE(paused);
}

TEST_F(qxComputerDriverTest, TrafficOccupancyEqualsLiveDriversThroughRemoval)
{
    ExpectOccupancyMatchesDrivers("before");
    qxTrafficDriver& first = Traffic(0);
    Traffic(3, 11);
    qxTrafficDriver& third = Traffic(5, 12345);
    ExpectOccupancyMatchesDrivers("three started");
    Run(3.0f);
    ExpectOccupancyMatchesDrivers("after driving");

    // Out of the scene, then destroyed: released once.
    world->GetEntityManager().RemoveObject(&third);
    EXPECT_EQ(third.GetCurrentNode(), nullptr);
    EXPECT_EQ(TotalOccupancy(RoadA()), 2);
    Forget(&third);
    ExpectOccupancyMatchesDrivers("one removed");
    // Destroyed while in the scene.
    Forget(&first);
    ExpectOccupancyMatchesDrivers("two removed");
}

TEST_F(qxComputerDriverTest, TrafficSteersBackToTheRoadWhenFarFromIt)
{
    qxTrafficDriver& driver = Traffic(0);
    qxCar& car = *driver.GetCar();
    const qxVector3 a = driver.GetCurrentNode()->position;
    const qxVector3 b = driver.GetNextNode()->position;
    const qxVector3 middle = (a + b) * 0.5f;
    qxVector3 side = (b - a).Cross({0.0f, 1.0f, 0.0f});
    side.Normalize();
    const struct Case
    {
        float offset;
        bool toSegment;
    } cases[] = {{200.0f, true}, {30.0f, false}};
    for (const Case& c : cases)
    {
        car.SetPlacement(middle + side * c.offset, car.GetOrientation(), {});
        driver.waitTime = 0.0f;
        World().RunStep(kStep);
        if (c.toSegment)
        {
            EXPECT_LT((driver.steerPoint - middle).Length(), 5.0f) << c.offset;
        }
        else
        {
            EXPECT_LT((driver.steerPoint - b).Length(), 1e-3f) << c.offset;
        }
    }
}

TEST_F(qxComputerDriverTest, TrafficParksOnANodeWithoutLinks)
{
    qxRoadNode& lonely = RoadA()[2];
    lonely.links.clear();
    qxTrafficDriver& driver = Traffic(2);
    EXPECT_EQ(driver.GetNextNode(), &lonely);
    Run(2.0f);
    EXPECT_EQ(driver.GetCurrentNode(), &lonely);
    EXPECT_EQ(lonely.occupancy, 1);
}

// ---------------------------------------------------------------------------------------------------------
// The route search

namespace
{

// Nodes at the points, linked as listed (directed).
qxRoadGraph MakeGraph(const std::vector<qxVector3>& points, const std::vector<std::pair<int32_t, int32_t>>& links)
{
    qxRoadGraph graph;
    graph.Reset(static_cast<int32_t>(points.size()));
    for (size_t i = 0; i < points.size(); ++i)
        graph[static_cast<int32_t>(i)].position = points[i];
    for (const auto& [from, to] : links)
        graph.Link(from, to);
    return graph;
}

std::vector<int32_t> Indices(qxRoadGraph& graph, const std::vector<qxRoadNode*>& route)
{
    std::vector<int32_t> out;
    for (const qxRoadNode* node : route)
        out.push_back(static_cast<int32_t>(node - &graph[0]));
    return out;
}

} // namespace

TEST(qxRoadRouteTest, SearchCases)
{
    const struct Case
    {
        const char* what;
        std::vector<qxVector3> points;
        std::vector<std::pair<int32_t, int32_t>> links;
        int32_t start;
        int32_t goal;
        std::vector<int32_t> route;
    } cases[] = {
        {"a straight line", {{0, 0, 0}, {100, 0, 0}, {200, 0, 0}}, {{0, 1}, {1, 2}}, 0, 2, {0, 1, 2}},
        // Two branches of equal cost: the one inserted first (linked first) is expanded first and wins.
        {"equal branches in insertion order",
         {{0, 0, 0}, {100, 0, 100}, {100, 0, -100}, {200, 0, 0}},
         {{0, 1}, {0, 2}, {1, 3}, {2, 3}},
         0,
         3,
         {0, 1, 3}},
        {"equal branches, the other linked first",
         {{0, 0, 0}, {100, 0, 100}, {100, 0, -100}, {200, 0, 0}},
         {{0, 2}, {0, 1}, {1, 3}, {2, 3}},
         0,
         3,
         {0, 2, 3}},
        // Node 3 is first reached through the long way (via 1, far out); the record through 2 is cheaper
        // and replaces it, so the route runs through 2.
        {"a worse open record is replaced",
         {{0, 0, 0}, {0, 0, 50}, {60, 0, 0}, {100, 0, 0}, {1000, 0, 0}, {100, 0, 900}},
         {{0, 1}, {0, 2}, {1, 5}, {5, 3}, {1, 3}, {2, 3}, {3, 4}},
         0,
         4,
         {0, 2, 3, 4}},
        {"the goal unreachable", {{0, 0, 0}, {100, 0, 0}, {200, 0, 0}}, {{0, 1}, {2, 1}}, 0, 2, {}},
        {"a start on the goal is a route the car can finish", {{0, 0, 0}, {100, 0, 0}}, {{0, 1}}, 1, 1, {1, 1}},
    };
    for (const Case& c : cases)
    {
        qxRoadGraph graph = MakeGraph(c.points, c.links);
        EXPECT_EQ(Indices(graph, PlanRoadRoute(graph, &graph[c.start], &graph[c.goal])), c.route) << c.what;
    }
    qxRoadGraph graph = MakeGraph({{0, 0, 0}}, {});
    EXPECT_TRUE(PlanRoadRoute(graph, nullptr, &graph[0]).empty()) << "no start node";
}

// ---------------------------------------------------------------------------------------------------------
// The race driver

TEST_F(qxComputerDriverTest, RaceDriverPlansToTheGateAheadAndFollowsIt)
{
    // On the street z = -500 heading +x (yaw -90 degrees turns the nose left, to +x); gates ahead and behind.
    qxRaceDriver& driver = Race({-400, 0, -500}, -1.5707964f, {{-800, 0, 0}, {500, 0, -480}});
    ExpectOccupancyMatchesDrivers("started");
    const std::vector<qxRoadNode*> route = driver.GetRoute();
    ASSERT_GE(route.size(), 2u);
    // To the gate most ahead, from the node of the lane running east nearest the car, along that lane.
    EXPECT_LT(Apart(route.front()->position, {-400, 0, -500}), 50.0f);
    EXPECT_LT(Apart(route.back()->position, {500, 0, -480}), 100.0f);
    for (size_t i = 0; i < route.size(); ++i)
    {
        EXPECT_TRUE(RunsWay(route[i], {1, 0, 0})) << i;
        EXPECT_NEAR(route[i]->position.z, route.front()->position.z, 1e-3f) << i;
    }
    qxCar& car = *driver.GetCar();
    bool arrived = false;
    for (int32_t i = 0; i < 75 * 40 && !arrived; ++i)
    {
        World().RunStep(kStep);
        arrived = static_cast<size_t>(driver.GetRouteIndex()) + 1 == route.size();

        if (i % 75 == 0)
            ExpectOccupancyMatchesDrivers("following");
    }
    EXPECT_TRUE(arrived);
    EXPECT_LT((car.GetPosition() - route.back()->position).Length(), 60.0f);
    World().RunStep(kStep);
    EXPECT_EQ(car.GetControls().brake, 1.0f) << "a finished route brakes until the next plan";
}

// A 90 degree corner of the streets round the centre block, taken from the full speed of the street before it: the
// driver brakes as the corner nears on its route, or as it nears a gate in the corner, and the car takes it without
// touching a building (it takes no damage, which its crash check would give it at the first sudden stop), then reaches
// the node after the corner.
TEST_F(qxComputerDriverTest, RaceDriverTakesARightAngledCornerFromFullSpeedWithoutTouchingTheWalls)
{
    const struct
    {
        const char* what;
        qxVector3 from;
        float yaw;
        std::vector<qxVector3> gates;
        qxVector3 corner;
        qxVector3 after;
    } cases[] = {
        // Every way north-east over the grid of streets is as long as any other: a gate up the street after the
        // corner makes the corner the shortest way, and the route goes on through it to the crossing after it.
        {"east, then north",
         {-400, 0, -500},
         -1.5707964f,
         {{500, 0, -250}, {500, 0, 100}},
         {500, 0, -500},
         {500, 0, 0}},
        {"west, then north",
         {400, 0, -500},
         1.5707964f,
         {{-500, 0, -250}, {-500, 0, 100}},
         {-500, 0, -500},
         {-500, 0, 0}},
        // The route ends at the gate in the corner; the turn comes with the plan to the next gate.
        {"east to a gate in the corner, then north",
         {-400, 0, -500},
         -1.5707964f,
         {{500, 0, -500}, {500, 0, 100}},
         {500, 0, -500},
         {500, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        qxRaceDriver& driver = Race(c.from, c.yaw, c.gates);
        qxCar& car = *driver.GetCar();
        const float health = car.GetHealth();
        float fastest = 0.0f;
        bool after = false;
        // The car tells its driver of a gate it drives through (these gates see nothing).
        bool passed = c.gates.size() < 2;
        for (int32_t i = 0; i < 75 * 12 && !after; ++i)
        {
            World().RunStep(kStep);
            const qxVector3 p = car.GetPosition();
            if (!passed && (p - c.gates[0]).Length() < 100.0f)
            {
                qxDelTarget pass{driver.GetCheckpoints()[0]};
                driver.Handle(qxDelTarget::kMessageId, &pass, static_cast<int32_t>(sizeof pass), 0);
                passed = true;
            }
            if ((p - c.corner).Length() > 150.0f && !after)
                fastest = std::max(fastest, car.GetVelocity().Length());
            after = Apart(p, c.after) < 60.0f;
        }
        EXPECT_GT(fastest, 250.0f) << "at speed on the street before the corner";
        EXPECT_TRUE(after) << "the crossing after the corner reached";
        EXPECT_EQ(car.GetHealth(), health) << "the car struck something";
        // Out of the other case's way.
        Forget(&driver);
        car.SetPlacement({0, 0, 500}, Heading(0.0f), {});
    }
}

TEST_F(qxComputerDriverTest, RaceDriverReplansWhenItsGateIsPassed)
{
    qxRaceDriver& driver = Race({-400, 0, -500}, -1.5707964f, {{500, 0, -500}, {-500, 0, 500}});
    ASSERT_FALSE(driver.GetRoute().empty());
    EXPECT_LT(Apart(driver.GetRoute().back()->position, {500, 0, -500}), 100.0f);
    qxDelTarget passed{driver.GetCheckpoints()[0]};
    driver.Handle(qxDelTarget::kMessageId, &passed, static_cast<int32_t>(sizeof passed), 0);
    EXPECT_EQ(driver.GetCheckpoints().size(), 1u);
    World().RunStep(kStep);
    ASSERT_FALSE(driver.GetRoute().empty());
    EXPECT_LT(Apart(driver.GetRoute().back()->position, {-500, 0, 500}), 100.0f);
    ExpectOccupancyMatchesDrivers("after the replan");
}

TEST_F(qxComputerDriverTest, RaceDriverReplanWithAnEmptyRouteStartsAtTheCar)
{
    qxRaceDriver& driver = Race({-400, 0, -500}, -1.5707964f, {{500, 0, -500}});
    // Cut every way into the nodes about the crossing: no way there.
    for (const int32_t goal : RoadA().FindNodesNear({500, 0, -500}, 100.0f))
    {
        for (qxRoadNode& node : RoadA().GetNodes())
            node.links.erase(std::remove(node.links.begin(), node.links.end(), &RoadA()[goal]), node.links.end());
    }
    driver.PlanPath({500, 0, -500});
    EXPECT_TRUE(driver.GetRoute().empty());
    EXPECT_EQ(TotalOccupancy(RoadA()), 0);
    World().RunStep(kStep);
    EXPECT_EQ(driver.GetCar()->GetControls().brake, 1.0f);
    // A new gate that can be reached: the plan starts at the node nearest the car of the lane that runs its way.
    gates.push_back(std::make_unique<qxTestGate>(qxVector3{-500, 0, 500}));
    world->GetEntityManager().AddObject(gates.back().get());
    qxAddTarget added{gates.back()->GetHandle()};
    driver.Handle(qxAddTarget::kMessageId, &added, static_cast<int32_t>(sizeof added), 0);
    qxDelTarget passed{driver.GetCheckpoints()[0]};
    driver.Handle(qxDelTarget::kMessageId, &passed, static_cast<int32_t>(sizeof passed), 0);
    World().RunStep(kStep);
    ASSERT_GE(driver.GetRoute().size(), 2u);
    EXPECT_LT(Apart(driver.GetRoute().front()->position, driver.GetCar()->GetPosition()), 50.0f);
    EXPECT_TRUE(RunsWay(driver.GetRoute().front(), {1, 0, 0}));
    EXPECT_LT(Apart(driver.GetRoute().back()->position, {-500, 0, 500}), 100.0f);
    ExpectOccupancyMatchesDrivers("after the replan");
}

TEST_F(qxComputerDriverTest, RaceDriverStuckReversesInSightAndJumpsAheadOutOfIt)
{
    const struct Case
    {
        const char* what;
        bool session;
        qxVector3 player;
        bool jumps;
    } cases[] = {
        {"no session: counts as seen", false, {}, false},
        {"a player nearby", true, {-400, 0, -450}, false},
        {"every player far away", true, {5000, 0, 5000}, true},
    };
    qxGame* game = nullptr;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.session && game == nullptr)
            game = &GameWithPlayerAt(c.player);
        if (game != nullptr)
            game->GetHumanPlayers()[0].position = c.player;
        qxRaceDriver& driver = Race({-400, 0, -500}, -1.5707964f, {{500, 0, -500}});
        qxCar& car = *driver.GetCar();
        // No throttle and no boost (an empty gauge refills too slowly to start one): the car stands still.
        driver.throttleLevel = 0.0f;
        car.GetBoost()->gauge = 0.0f;
        driver.boostTime = -1000.0f;
        ASSERT_GE(driver.GetRoute().size(), 2u);
        const qxRoadNode* const next = driver.GetRoute()[1];
        bool jumped = false;
        bool reversed = false;
        for (int32_t i = 0; i < 75 * 4 && !jumped && !reversed; ++i)
        {
            World().RunStep(kStep);
            jumped = (car.GetPosition() - next->position).Length() < 20.0f;
            reversed = driver.reverseTime > 0.0f;
        }
        EXPECT_EQ(jumped, c.jumps);
        EXPECT_EQ(reversed, !c.jumps);
        if (jumped)
        {
            EXPECT_EQ(driver.stuckTime, -2.0f);
        }
        Forget(&driver);
        cars.pop_back();
    }
}

TEST_F(qxComputerDriverTest, RaceDriverCarThatLostItsControlsComesBackOnTheRoadAfterARest)
{
    // A hard crash took the controls; no seated driver is there to bring the car back: after three seconds at rest
    // the race driver has it respawned on the road, controls back, and plans afresh from there. A wreck stays.
    for (const bool wrecked : {false, true})
    {
        SCOPED_TRACE(wrecked ? "wrecked" : "crashed");
        qxRaceDriver& driver = Race({-400, 0, -500}, -1.5707964f, {{500, 0, -500}});
        qxCar& car = *driver.GetCar();
        car.SetUnderControl(false);
        if (wrecked)
            car.SetHealth(0.0f);
        for (int32_t i = 0; i < 75 * 2; ++i)
            World().RunStep(kStep);
        EXPECT_FALSE(car.IsUnderControl()) << "still resting";
        for (int32_t i = 0; i < 75 * 2 && !car.IsUnderControl(); ++i)
            World().RunStep(kStep);
        EXPECT_EQ(car.IsUnderControl(), !wrecked);
        if (!wrecked)
        {
            const qxRoadGraph& roads = World().GetGlobals().roadGraphA;
            const qxVector3 p = car.GetPosition();
            EXPECT_LT(std::hypot(p.x - roads[roads.FindNearestNode(p, false)].position.x,
                                 p.z - roads[roads.FindNearestNode(p, false)].position.z),
                      1.0f)
                << "on a road node";
            for (int32_t i = 0; i < 5; ++i)
                World().RunStep(kStep);
            EXPECT_GE(driver.GetRoute().size(), 2u) << "a new route from where it came back";
        }
        Forget(&driver);
        cars.pop_back();
    }
}

TEST_F(qxComputerDriverTest, APlayersCarThatLostItsControlsComesBackByItselfOnceAtRest)
{
    // A crash took the controls of a car nobody is seated in (or left it on its side): a player's car, the local
    // human's or on the host a network player's, stands upright on the road near where it lay three seconds after
    // it came to rest, under control. A wreck, a computer's car, a car whose seated driver brings it back and a
    // network client's copy of a car are left to their own ways.
    enum class Steered
    {
        Human,
        Remote,
        Computer
    };
    const struct Case
    {
        const char* what;
        Steered by;
        bool onItsSide;
        bool wrecked;
        bool seated;
        bool hosting;
        bool client;
        bool back;
    } cases[] = {
        {"the local player's car", Steered::Human, false, false, false, false, false, true},
        {"the local player's car on its side", Steered::Human, true, false, false, false, false, true},
        {"a network player's car on the host", Steered::Remote, false, false, false, true, true, true},
        {"the local player's wreck", Steered::Human, false, true, false, false, false, false},
        {"a car with a driver seated in it", Steered::Human, false, false, true, false, false, false},
        {"a computer's car", Steered::Computer, false, false, false, false, false, false},
        {"the local car on a network client", Steered::Human, false, false, false, false, true, false},
    };
    qxEntityManager& scene = world->GetEntityManager();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        network.hosting = c.hosting;
        network.client = c.client;
        // On the north street, a hundred short of its corner node; the middle of the city is far from there.
        const qxVector3 lay{-400.0f, 0.0f, -500.0f};
        qxCar& car = Spawn(lay, 1.5707964f);
        Run(0.5f);
        if (c.onItsSide)
        {
            // Rolled about its own length.
            qxQuaternion rolled = Heading(1.5707964f);
            rolled.RotateAxisPre({0.0f, 0.0f, 1.0f}, 1.5707964f);
            car.SetPlacement(lay + qxVector3{0.0f, 10.0f, 0.0f}, rolled, {});
        }
        std::unique_ptr<qxDriver> made;
        if (c.by == Steered::Human)
        {
            qxPlayer* const player = scene.Add(std::make_unique<qxPlayer>());
            player->SetCar(car.GetHandle());
            made = std::make_unique<qxHumanDriver>(DriverServices(*world));
            made->SetPlayer(player);
        }
        else
        {
            made = c.by == Steered::Remote ? std::unique_ptr<qxDriver>(std::make_unique<qxRemoteDriver>(scene))
                                           : std::make_unique<qxAIDriver>(DriverServices(*world));
            made->SetCar(&car);
        }
        qxDriver* const driver = qxDriver::Register(scene, std::move(made), 0);
        ASSERT_NE(driver, nullptr);
        drivers.push_back(driver);
        ASSERT_EQ(car.GetDriver(), driver);
        // Anything under the car's dependent handle stands for the seated driver, who would bring the car back.
        qxTestGate seat({});
        if (c.seated)
        {
            scene.AddObject(&seat);
            car.SetDependentHandle(seat.GetHandle());
        }
        car.SetUnderControl(false);
        if (c.wrecked)
            car.SetHealth(0.0f);

        Run(2.0f);
        EXPECT_FALSE(car.IsUnderControl()) << "still coming to rest";
        for (int32_t i = 0; i < 75 * 3 && !car.IsUnderControl(); ++i)
            World().RunStep(kStep);
        EXPECT_EQ(car.IsUnderControl(), c.back);
        if (c.back)
        {
            EXPECT_GT(qxCarFrame::FromQuaternion(car.GetOrientation()).y.y, 0.99f) << "upright";
            // On a node of the lane running the way it drove (west), near where it lay, facing that way.
            const qxVector3 p = car.GetPosition();
            const qxRoadNode& node = RoadA()[RoadA().FindNearestNode(p, false)];
            EXPECT_LT(Apart(p, node.position), 1.0f) << "on a road node";
            EXPECT_LT(Apart(p, lay), 100.0f) << "near where it lay";
            EXPECT_TRUE(RunsWay(&node, {-1, 0, 0}));
            EXPECT_LT(qxCarFrame::FromQuaternion(car.GetOrientation()).Forward().x, -0.99f) << "facing west";
        }

        car.SetDependentHandle(0);
        if (c.seated)
            scene.RemoveObject(&seat);
        Forget(driver);
        cars.pop_back();
    }
}

TEST_F(qxComputerDriverTest, RaceDriverSensorFeelsTrafficOnly)
{
    const struct Case
    {
        const char* what;
        float side;     // the other car's offset along the race car's x
        uint8_t detail; // the other car's full-detail flag
        float sign;     // of the avoidance after one update: a positive one steers to the right (-x)
    } cases[] = {
        {"traffic on the -x side (the right): away to the left", -20.0f, 0, -1.0f},
        {"traffic on the +x side (the left): away to the right", 20.0f, 0, 1.0f},
        {"a full-detail car", -20.0f, 1, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Heading -z under way: car-local x is world x, and the sensor reaches 230 ahead.
        qxRaceDriver& driver = Race({0, 0, 0}, 0.0f, {{0, 0, -2000}}, 200.0f);
        qxCar& other = Spawn({c.side, 0, -120});
        other.SetFullDetail(c.detail != 0);
        qxStepPayload step{kStep};
        driver.Handle(qxUpdate, &step, static_cast<int32_t>(sizeof step), 0);
        if (c.sign == 0.0f)
        {
            EXPECT_EQ(driver.avoidance, 0.0f);
        }
        else
        {
            EXPECT_GT(driver.avoidance * c.sign, 0.0f);
        }
        EXPECT_FALSE(driver.GetSensor()->IsEnabled()) << "the physics step passes the sensor by";
        Forget(&driver);
        cars.pop_back();
        cars.pop_back();
    }
}

TEST_F(qxComputerDriverTest, RaceDriverSensorContactNeverPushes)
{
    qxRaceDriver& driver = Race({0, 0, -500}, 0.0f, {{0, 0, -2000}});
    qxCar& other = Spawn({-12, 0, -560});
    other.SetFullDetail(false);
    qxContactPayload contact;
    contact.self = driver.GetSensor();
    contact.other = other.GetPhysicsObject();
    contact.otherOwner = &other;
    contact.position = {-12, 0, -560};
    contact.depth = 0.25f;
    driver.Handle(qxContact, &contact, static_cast<int32_t>(sizeof contact), 0);
    EXPECT_EQ(contact.keep, 0);
    EXPECT_FLOAT_EQ(driver.avoidance, -0.25f) << "traffic on the right steers the race car to the left";
    // Its own car: felt, never counted.
    contact.otherOwner = driver.GetCar();
    contact.keep = 1;
    driver.Handle(qxContact, &contact, static_cast<int32_t>(sizeof contact), 0);
    EXPECT_EQ(contact.keep, 0);
    EXPECT_FLOAT_EQ(driver.avoidance, -0.25f);
}

TEST_F(qxComputerDriverTest, RaceOccupancyThroughSceneExitAndDestruction)
{
    qxRaceDriver& first = Race({-400, 0, -500}, -1.5707964f, {{500, 0, 500}});
    qxRaceDriver& second = Race({400, 0, 500}, 1.5707964f, {{-500, 0, -500}});
    ExpectOccupancyMatchesDrivers("two started");
    Run(3.0f);
    ExpectOccupancyMatchesDrivers("driving");
    world->GetEntityManager().RemoveObject(&second);
    EXPECT_EQ(TotalOccupancy(RoadA()), 1);
    Forget(&second);
    ExpectOccupancyMatchesDrivers("one gone");
    Forget(&first);
    ExpectOccupancyMatchesDrivers("both gone");
}

// ---------------------------------------------------------------------------------------------------------
// The remote driver

TEST_F(qxComputerDriverTest, RemoteDriverRegistersUnderTheHostsHandleAndItsCarReplaysInputs)
{
    qxCar& car = Spawn({0, 0, -500});
    car.SetPriorityConnection(7);
    auto made = std::make_unique<qxRemoteDriver>(world->GetEntityManager());
    made->SetCar(&car);
    qxDriver* const driver = qxDriver::Register(world->GetEntityManager(), std::move(made), 4321);
    ASSERT_NE(driver, nullptr);
    drivers.push_back(driver);
    EXPECT_EQ(driver->GetHandle(), 4321);
    EXPECT_EQ(car.GetDriver(), driver);

    // A second driver may not take a handle in use: it is deleted, and its player (the scene's) is left.
    auto intruder = std::make_unique<qxRemoteDriver>(world->GetEntityManager());
    const int32_t intruderPlayer = intruder->GetPlayerHandle();
    {
        qxLogCapture log;
        EXPECT_EQ(qxDriver::Register(world->GetEntityManager(), std::move(intruder), 4321), nullptr);
    }
    EXPECT_EQ(car.GetDriver(), driver);
    if (auto* const player = world->GetEntityManager().Find<qxPlayer>(intruderPlayer))
    {
        player->carHandle = 0;
        player->Destroy();
    }

    const struct Step
    {
        float throttle;
        float steering;
        int32_t gear;
        int32_t connection;
        float expectThrottle;
    } steps[] = {{1.0f, 0.5f, 1, 7, 1.0f}, {0.25f, -1.0f, 2, 7, 0.25f}, {0.9f, 0.0f, 1, 8, 0.25f}};
    for (const Step& s : steps)
    {
        qxCarInput input;
        input.throttle = s.throttle;
        input.steering = s.steering;
        input.gear = s.gear;
        uint8_t bytes[qxCarInput::kWireSize];
        EncodeCarInput(input, bytes);
        car.Handle(qxCarInput::kMessageId, bytes, static_cast<int32_t>(sizeof bytes), s.connection);
        EXPECT_EQ(car.GetControls().throttle, s.expectThrottle) << s.connection;
    }
}

TEST_F(qxComputerDriverTest, RaceDriverAimsAtTheLocalPlayersCarOnly)
{
    qxGame& game = GameWithPlayerAt({0, 0, 0});
    qxRaceDriver& driver = Race({-400, 0, -500}, -1.5707964f, {{500, 0, -500}});
    qxCar& victim = Spawn({0, 0, 500});
    auto* const local = new qxPlayer();
    world->GetEntityManager().AddObject(local);
    local->SetCar(victim.GetHandle());
    game.SetLocalPlayer(local);
    World().RunStep(kStep);
    EXPECT_EQ(driver.target, victim.GetHandle());
    EXPECT_EQ(driver.forcedTarget, victim.GetHandle());
    qxVector3 expected = victim.GetPosition() - driver.GetCar()->GetPosition();
    expected.Normalize();
    EXPECT_GT(driver.aimDirection.Dot(expected), 0.99f);

    // The local player leaves its car: no target; the forced one is dropped once its car is gone.
    local->SetCar(0);
    World().RunStep(kStep);
    EXPECT_EQ(driver.target, 0);
    EXPECT_EQ(driver.forcedTarget, victim.GetHandle()) << "kept while the car exists";
    world->GetEntityManager().RemoveObject(&victim);
    World().RunStep(kStep);
    EXPECT_EQ(driver.forcedTarget, 0);
    game.SetLocalPlayer(nullptr);
    local->Destroy();
}
