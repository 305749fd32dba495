// Navigation graph queries on small fixture graphs, with scripted random draws so that each test knows which
// nodes are looked at.
#include "world/qxNavigationGraph.h"

#include "base/qxColor.h"
#include "core/qxNullVideoDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <deque>
#include <utility>
#include <vector>

namespace
{

// Hands out the scripted values in order (0 once they run out) and counts the draws.
struct qxScriptedRandom
{
    std::deque<int32_t> values;
    int32_t draws = 0;

    qxRandomSource Source()
    {
        return [this] {
            ++draws;
            if (values.empty())
                return 0;
            const int32_t value = values.front();
            values.pop_front();
            return value;
        };
    }
};

// A road graph with nodes at the positions, each linked to the next in a ring when `ring` is set.
qxRoadGraph MakeRoad(const std::vector<qxVector3>& positions, bool ring)
{
    qxRoadGraph graph;
    graph.Reset(static_cast<int32_t>(positions.size()));
    for (size_t i = 0; i < positions.size(); ++i)
    {
        graph[static_cast<int32_t>(i)].position = positions[i];
        if (ring)
            graph.Link(static_cast<int32_t>(i), static_cast<int32_t>((i + 1) % positions.size()));
    }
    return graph;
}

qxSpawnView Ring(float inner, float outer)
{
    qxSpawnView view;
    view.innerRadiusSq = inner * inner;
    view.outerRadiusSq = outer * outer;
    return view;
}

TEST(qxNavigationGraph, HeightCountsTenTimesInTheNodeDistance)
{
    // One unit above counts 100, five units beside counts 25: the one beside is nearer.
    const qxRoadGraph graph = MakeRoad({{0.0f, 1.0f, 0.0f}, {5.0f, 0.0f, 0.0f}}, true);
    EXPECT_EQ(NodeDistance({0.0f, 0.0f, 0.0f}, graph[0].position), 100.0f);
    EXPECT_EQ(NodeDistance({0.0f, 0.0f, 0.0f}, graph[1].position), 25.0f);
    EXPECT_EQ(graph.FindNearestNode({0.0f, 0.0f, 0.0f}, false), 1);
}

TEST(qxNavigationGraph, NearestNodeExactSkipsUnlinkedNodesQuickStridesWithoutLookingAtLinks)
{
    // Node 0 is the nearest but has no link; nodes 1 and 3 tie, and the first wins.
    qxRoadGraph graph = MakeRoad({{0, 0, 0}, {2, 0, 0}, {3, 0, 0}, {-2, 0, 0}}, false);
    for (int32_t i = 1; i < 4; ++i)
        graph.Link(i, i == 3 ? 1 : i + 1);
    EXPECT_EQ(graph.FindNearestNode({0, 0, 0}, false), 1);

    // Quick mode: a draw of 2 gives the stride 3, so only nodes 0 and 3 are looked at, links or not; the
    // nearer nodes 1 and 2 are passed over.
    qxScriptedRandom random{{2}};
    EXPECT_EQ(graph.FindNearestNode({2.5f, 0, 0}, true, random.Source()), 0);
    EXPECT_EQ(random.draws, 1);

    qxScriptedRandom none;
    EXPECT_EQ(qxRoadGraph().FindNearestNode({0, 0, 0}, true, none.Source()), -1);
    EXPECT_EQ(none.draws, 0);
}

TEST(qxNavigationGraph, FreeNodeNeedsLinksAndItselfAndEveryLinkedNodeFree)
{
    qxRoadGraph graph = MakeRoad({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {9, 0, 0}}, false);
    graph.Link(0, 4);
    graph.Link(1, 4);
    graph.Link(2, 3);
    graph.Link(4, 0);
    graph[0].occupancy = 1; // occupied
    graph[3].occupancy = 1; // node 2's link occupied; node 1 has none
    EXPECT_EQ(graph.FindFreeNodeNear({0, 0, 0}), 1);
    graph[4].occupancy = 1;
    EXPECT_EQ(graph.FindFreeNodeNear({0, 0, 0}), -1);

    // A respawn still finds a node: the nearest not occupied itself (node 1 beside the occupied 4), then on a full
    // graph the nearest with links whose road goes on through it (node 0 only turns back to 4); never one without
    // links (node 3).
    EXPECT_EQ(graph.FindRespawnNodeNear({0, 0, 0}), 1);
    graph[4].occupancy = 0;
    EXPECT_EQ(graph.FindRespawnNodeNear({0, 0, 0}), 1) << "the free node first";
    for (qxRoadNode& node : graph.GetNodes())
        node.occupancy = 1;
    EXPECT_EQ(graph.FindRespawnNodeNear({0, 0, 0}), 1);
    EXPECT_EQ(graph.FindRespawnNodeNear({3.2f, 0, 0}), 2);
    EXPECT_EQ(qxRoadGraph().FindRespawnNodeNear({0, 0, 0}), -1);
}

// A street of two one-way lanes 50 apart, nodes 150 apart, turning round at both ends: east along z = -25 (nodes 0 to
// 3 at x = 0 ... 450), west along z = 25 (nodes 4 to 7 at x = 450 ... 0).
qxRoadGraph TwoLaneStreet()
{
    return MakeRoad({{0, 0, -25},
                     {150, 0, -25},
                     {300, 0, -25},
                     {450, 0, -25},
                     {450, 0, 25},
                     {300, 0, 25},
                     {150, 0, 25},
                     {0, 0, 25}},
                    true);
}

TEST(qxNavigationGraph, RoadHeadingRunsAlongTheLaneAndAlongATwoWayRoadTheWayAsked)
{
    const qxRoadGraph street = TwoLaneStreet();
    const struct
    {
        const char* what;
        int32_t node;
        qxVector3 asked;
        qxVector3 heading;
    } cases[] = {
        {"a lane's own way, asked either way", 1, {1, 0, 0}, {1, 0, 0}},
        {"a lane's own way, asked against it", 1, {-1, 0, 0}, {1, 0, 0}},
        {"a dead end: the way in, not the turn across", 3, {0, 0, 1}, {1, 0, 0}},
        {"after the turn: the way out", 4, {0, 0, -1}, {-1, 0, 0}},
        {"no way asked", 6, {}, {-1, 0, 0}},
    };
    for (const auto& c : cases)
    {
        const qxVector3 heading = street.RoadHeading(c.node, c.asked);
        EXPECT_NEAR(heading.x, c.heading.x, 1e-5f) << c.what;
        EXPECT_NEAR(heading.z, c.heading.z, 1e-5f) << c.what;
    }
    // Both ways along a road linked both ways; a node without links either way has no heading.
    qxRoadGraph twoWay = MakeRoad({{0, 0, 0}, {0, 0, 100}, {0, 0, 200}, {50, 0, 50}}, false);
    for (const auto& [from, to] : {std::pair{0, 1}, {1, 0}, {1, 2}, {2, 1}})
        twoWay.Link(from, to);
    EXPECT_NEAR(twoWay.RoadHeading(1, {0, 0, -1}).z, -1.0f, 1e-5f);
    EXPECT_NEAR(twoWay.RoadHeading(1, {0.1f, 0, 1}).z, 1.0f, 1e-5f);
    EXPECT_EQ(twoWay.RoadHeading(3, {1, 0, 0}).LengthSq(), 0.0f);
    EXPECT_EQ(twoWay.RoadHeading(9, {1, 0, 0}).LengthSq(), 0.0f);
}

TEST(qxNavigationGraph, RespawnComesBackNearOnTheLaneItsWayAndClearOfCars)
{
    qxRoadGraph street = TwoLaneStreet();
    const qxVector3 lost{160, 0, -5};
    const struct
    {
        const char* what;
        qxVector3 heading;
        std::vector<int32_t> occupied;
        std::vector<int32_t> blocked;
        int32_t node;
    } cases[] = {
        {"going east: the east lane's node beside", {1, 0, 0}, {}, {}, 1},
        {"going west: the west lane's", {-1, 0, 0}, {}, {}, 6},
        {"no way: the nearest", {}, {}, {}, 1},
        {"a car holds it: the next on its way", {1, 0, 0}, {1}, {}, 2},
        {"a car holds the next: beside it in the lane still", {1, 0, 0}, {2}, {}, 0},
        {"a car stands on it: the next clear", {1, 0, 0}, {}, {1}, 2},
        {"cars on both: the one behind in its lane", {1, 0, 0}, {}, {1, 2}, 0},
        {"cars on three: the lane across, not a node far on", {1, 0, 0}, {}, {0, 1, 2}, 6},
        {"cars on every node: the nearest all the same", {1, 0, 0}, {}, {0, 1, 2, 3, 4, 5, 6, 7}, 1},
    };
    for (const auto& c : cases)
    {
        for (qxRoadNode& node : street.GetNodes())
            node.occupancy = 0;
        for (const int32_t i : c.occupied)
            street[i].occupancy = 1;
        const auto clear = [&c](int32_t node) {
            return std::find(c.blocked.begin(), c.blocked.end(), node) == c.blocked.end();
        };
        EXPECT_EQ(street.FindRespawnNodeNear(lost, c.heading, clear), c.node) << c.what;
    }
    // A dead end's turning loop in front of the houses that close a street (lanes 25 either side of x = 0, the loop
    // out to 75 and round at z = 955): a car lost by those houses while cars hold its lane's last nodes comes back on
    // the lane leading out, facing along the street, never on the loop, whose heading crosses the street.
    qxRoadGraph deadEnd = MakeRoad({{25, 0, 630},
                                    {25, 0, 755},
                                    {25, 0, 880},
                                    {75, 0, 930},
                                    {0, 0, 955},
                                    {-75, 0, 930},
                                    {-25, 0, 880},
                                    {-25, 0, 755},
                                    {-25, 0, 630}},
                                   false);
    for (int32_t i = 0; i < 8; ++i)
        deadEnd.Link(i, i + 1);
    deadEnd[1].occupancy = 1;
    deadEnd[2].occupancy = 1;
    EXPECT_EQ(deadEnd.FindRespawnNodeNear({-6, 0, 949}, {0, 0, 1}), 6);
    // A free node across the city does not win over a crowded one near the point.
    qxRoadGraph far = MakeRoad({{0, 0, 0}, {10, 0, 0}, {2000, 0, 0}, {2010, 0, 0}}, true);
    far[0].occupancy = 1;
    far[1].occupancy = 1;
    EXPECT_LT(far.FindRespawnNodeNear({0, 0, 0}), 2);
}

TEST(qxNavigationGraph, NearestNodeAlongAHeadingAndTheNodesNearAPoint)
{
    const qxRoadGraph street = TwoLaneStreet();
    // Nearer the west lane, but heading east.
    EXPECT_EQ(street.FindNearestNodeAlong({150, 0, 10}, {1, 0, 0}), 1);
    EXPECT_EQ(street.FindNearestNodeAlong({150, 0, 10}, {-1, 0, 0}), 6);
    // No node runs north: the nearest.
    EXPECT_EQ(street.FindNearestNodeAlong({150, 0, 10}, {0, 0, -1}), 6);
    EXPECT_EQ(qxRoadGraph().FindNearestNodeAlong({0, 0, 0}, {1, 0, 0}), -1);
    // A gate across the street at x = 300: a node in each lane.
    EXPECT_EQ(street.FindNodesNear({300, 0, 0}, 10.0f), (std::vector<int32_t>{2, 5}));
    EXPECT_EQ(street.FindNodesNear({300, 0, -25}, 10.0f), (std::vector<int32_t>{2}));
    EXPECT_TRUE(qxRoadGraph().FindNodesNear({0, 0, 0}, 10.0f).empty());
}

TEST(qxNavigationGraph, SpawnAreaIsStrictOnRadiiAndPlanesAndIgnoresHeight)
{
    qxSpawnView view = Ring(2.0f, 10.0f);
    const struct
    {
        qxVector3 point;
        bool inside;
    } ring[] = {{{5, 0, 0}, true},   {{5, 1000, 0}, true}, {{2, 0, 0}, false},
                {{10, 0, 0}, false}, {{0, 0, 1}, false},   {{0, 0, 11}, false}};
    for (const auto& c : ring)
        EXPECT_EQ(IsInSpawnArea(c.point, view), c.inside) << c.point.x << " " << c.point.y << " " << c.point.z;

    // With the frustum: every plane's normal . p - d must be above 0; exactly on one is outside.
    view.useFrustum = 1;
    for (qxFrustumPlane& plane : view.frustum.planes)
    {
        plane.normal = {0, 1, 0};
        plane.d = -1.0f;
    }
    view.frustum.planes[5].normal = {1, 0, 0};
    view.frustum.planes[5].d = 4.0f;
    EXPECT_TRUE(IsInSpawnArea({5, 0, 0}, view));
    EXPECT_FALSE(IsInSpawnArea({4, 0, 0}, view));  // on the last plane
    EXPECT_FALSE(IsInSpawnArea({5, -1, 0}, view)); // on the first planes
}

// A spawner's own record that starts with the view fields.
struct qxTestSpawnerView : qxSpawnView
{
    int32_t spawned = 0;
};

TEST(qxNavigationGraph, RoadSpawnNodesNeedEveryViewAndQuickModeMayNotDrawAtAll)
{
    const qxRoadGraph graph = MakeRoad({{0, 0, 0}, {5, 0, 0}, {50, 0, 0}}, true);
    std::vector<qxTestSpawnerView> views(2);
    static_cast<qxSpawnView&>(views[0]) = Ring(1.0f, 10.0f);
    static_cast<qxSpawnView&>(views[1]) = Ring(4.0f, 100.0f);

    // Node 0 and node 2 each fail one view; node 1 is in both.
    qxScriptedRandom random{{0, 2, 1}};
    EXPECT_EQ(graph.FindSpawnNode(views, true, random.Source()), -1); // quick: 3 / 3 = 1 try
    EXPECT_EQ(random.draws, 1);
    EXPECT_EQ(graph.FindSpawnNode(views, false, random.Source()), 1);
    EXPECT_EQ(random.draws, 3);

    // Outside every view: 1000 tries, then -1. No view: any node.
    qxScriptedRandom zeros;
    views[0].centre = {1000, 0, 0};
    EXPECT_EQ(graph.FindSpawnNode(views, false, zeros.Source()), -1);
    EXPECT_EQ(zeros.draws, 1000);
    EXPECT_EQ(graph.FindSpawnNode(std::vector<qxSpawnView>{}, false, zeros.Source()), 0);

    // Quick mode on two nodes has no try to make, and draws nothing.
    const qxRoadGraph two = MakeRoad({{5, 0, 0}, {6, 0, 0}}, true);
    qxScriptedRandom none;
    EXPECT_EQ(two.FindSpawnNode(std::vector<qxSpawnView>{}, true, none.Source()), -1);
    EXPECT_EQ(none.draws, 0);
}

TEST(qxNavigationGraph, WalkSpawnNodesSequentialRandomAndInViews)
{
    qxWalkGraph graph;
    graph.Reset(4);
    const float xs[] = {0.0f, 5.0f, 50.0f, 6.0f};
    for (int32_t i = 0; i < 4; ++i)
        graph[i].position = {xs[i], 0, 0};
    const qxSpawnView view = Ring(1.0f, 10.0f);

    // Sequential from a drawn start of 2: nodes 2, 3 (inside).
    qxScriptedRandom start{{2}};
    EXPECT_EQ(graph.FindSpawnNode(view, true, start.Source()), 3);
    EXPECT_EQ(start.draws, 1);
    // Random: tries until one passes.
    qxScriptedRandom tries{{0, 2, 1}};
    EXPECT_EQ(graph.FindSpawnNode(view, false, tries.Source()), 1);
    EXPECT_EQ(tries.draws, 3);
    // In views, quick mode: as many tries as nodes.
    qxScriptedRandom misses{{0, 2, 0, 2, 1}};
    EXPECT_EQ(graph.FindSpawnNodeInViews(std::vector<qxSpawnView>{view}, true, misses.Source()), -1);
    EXPECT_EQ(misses.draws, 4);

    qxScriptedRandom none;
    EXPECT_EQ(qxWalkGraph().FindSpawnNode(view, true, none.Source()), -1);
    EXPECT_EQ(none.draws, 0);
}

TEST(qxNavigationGraph, RoadNodeNextNodeFollowsTheSeedsSequenceInUnsignedArithmetic)
{
    qxRoadGraph graph = MakeRoad({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, false);
    for (int32_t link = 1; link <= 3; ++link)
        graph.Link(0, link);
    qxRoadNode& node = graph[0];

    // From 12345 the draws give indices 2, 1, 2, 0: the first draw hits `previous` (link 2, node 3).
    int32_t seed = 12345;
    EXPECT_EQ(node.PickNextNode(seed, &graph[3], false), &graph[2]);
    EXPECT_EQ(seed, 71072467);
    EXPECT_EQ(node.PickNextNode(seed, &graph[2], false), &graph[3]);
    EXPECT_EQ(seed, -1962130922);

    // A seed whose next value is INT32_MIN: its magnitude 2^31 gives index 2 without overflow.
    seed = -1512697883;
    EXPECT_EQ(node.PickNextNode(seed, nullptr, false), &graph[3]);
    EXPECT_EQ(seed, INT_MIN);

    // A stop waits unless forced.
    node.stop = 1;
    EXPECT_EQ(node.PickNextNode(seed, nullptr, false), nullptr);
    EXPECT_NE(node.PickNextNode(seed, nullptr, true), nullptr);
}

TEST(qxNavigationGraph, RoadNodeWithOneNoOrOnlyPreviousLinks)
{
    qxRoadGraph graph = MakeRoad({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, false);
    graph.Link(0, 1);
    graph.Link(2, 1);
    graph.Link(2, 1);
    int32_t seed = 7;
    EXPECT_EQ(graph[0].PickNextNode(seed, &graph[1], false), &graph[1]);
    EXPECT_EQ(graph[1].PickNextNode(seed, nullptr, false), &graph[1]);
    EXPECT_EQ(seed, 7);
    EXPECT_EQ(graph[2].PickNextNode(seed, &graph[1], false), nullptr);
    EXPECT_NE(seed, 7); // ten draws were made
    EXPECT_FALSE(graph.Link(0, 3));
    EXPECT_FALSE(graph.Link(-1, 0));
}

TEST(qxNavigationGraph, PathNodeNextNodeTurnsBackOnlyAtADeadEnd)
{
    qxWalkGraph graph;
    graph.Reset(4);
    graph.Link(0, 1);
    graph.Link(1, 0);
    graph.Link(1, 2);
    graph.Link(1, 3);
    qxScriptedRandom random{{0, 3, 4}};
    // Draws 0 and 3 (mod 3) hit the previous node; 4 (mod 3) gives link 1.
    EXPECT_EQ(graph[1].PickNextNode(&graph[0], random.Source()), &graph[2]);
    EXPECT_EQ(random.draws, 3);
    EXPECT_EQ(graph[0].PickNextNode(&graph[1]), &graph[1]); // dead end: back where it came from
    EXPECT_EQ(graph[2].PickNextNode(&graph[1]), &graph[2]); // no links: stays

    qxWalkGraph loop;
    loop.Reset(2);
    loop.Link(0, 1);
    loop.Link(0, 1);
    qxScriptedRandom ten;
    EXPECT_EQ(loop[0].PickNextNode(&loop[1], ten.Source()), &loop[1]);
    EXPECT_EQ(ten.draws, 10);
}

TEST(qxNavigationGraph, DecoLinkIsTheFirstFreeInRingOrderAndTheReservedBitNeedsTakeAny)
{
    qxDecoGraph graph;
    graph.Reset(4);
    for (int32_t link = 1; link <= 3; ++link)
        graph.Link(0, link);
    graph[1].occupancy = 1;                        // counted
    graph[2].occupancy = qxDecoNode::kReservedBit; // reserved
    graph[3].occupancy = 0x80000000u;              // only the further flag

    const struct
    {
        int32_t start;
        bool takeAny;
        int32_t node;
    } cases[] = {{0, true, 2}, {0, false, 3}, {1, false, 3}, {2, true, 3}};
    for (const auto& c : cases)
    {
        qxScriptedRandom random{{c.start}};
        EXPECT_EQ(graph[0].PickFreeLink(c.takeAny, random.Source()), &graph[c.node]) << c.start << c.takeAny;
    }
    graph[2].occupancy |= 1;
    graph[3].occupancy |= 1;
    EXPECT_EQ(graph[0].PickFreeLink(true), nullptr);
    EXPECT_EQ(graph[1].PickFreeLink(true), nullptr); // no links
}

} // namespace
