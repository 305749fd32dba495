// Queries on the navigation graphs: nearest and free nodes, spawn nodes and random next nodes.
#include "world/qxNavigationGraph.h"

#include "base/qxColor.h"
#include "base/qxRandom.h"
#include "base/qxSharedRandom.h"
#include "core/qxVideoDevice.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr float kNoDistance = 1e9f;
constexpr int32_t kDraws = 10;
constexpr int32_t kSpawnTries = 1000;

// rand() mod n for n > 0.
int32_t DrawIndex(const qxRandomSource& random, size_t n)
{
    return static_cast<int32_t>(static_cast<size_t>(random()) % n);
}

} // namespace

qxRandomSource EngineRandom()
{
    return &RandomInt15;
}

float NodeDistance(const qxVector3& a, const qxVector3& b)
{
    const float dx = a.x - b.x;
    const float dy = 10.0f * (a.y - b.y);
    const float dz = a.z - b.z;
    return dx * dx + dy * dy + dz * dz;
}

qxPathNode* qxPathNode::PickNextNode(qxPathNode* previous, const qxRandomSource& random)
{
    if (links.size() == 1)
        return links[0];
    if (links.empty())
        return this;
    for (int32_t i = 0; i < kDraws; ++i)
    {
        qxPathNode* const next = links[static_cast<size_t>(DrawIndex(random, links.size()))];
        if (next != previous)
            return next;
    }
    return previous;
}

qxRoadNode* qxRoadNode::PickNextNode(int32_t& seed, const qxRoadNode* previous, bool force)
{
    if (stop != 0 && !force)
        return nullptr;
    if (links.size() == 1)
        return GetLink(0);
    if (links.empty())
        return this;
    // The shared generator: traffic on every machine of a network game turns alike.
    qxSharedRandom random(static_cast<uint32_t>(seed));
    for (int32_t i = 0; i < kDraws; ++i)
    {
        qxRoadNode* const next = GetLink(random.Next(static_cast<int32_t>(links.size())));
        if (next != previous)
        {
            seed = static_cast<int32_t>(random.GetState());
            return next;
        }
    }
    seed = static_cast<int32_t>(random.GetState());
    return nullptr;
}

qxDecoNode* qxDecoNode::PickFreeLink(bool takeAny, const qxRandomSource& random)
{
    if (links.empty())
        return nullptr;
    const size_t n = links.size();
    const size_t start = static_cast<size_t>(DrawIndex(random, n));
    for (size_t i = 0; i < n; ++i)
    {
        qxDecoNode* const link = links[(start + i) % n];
        if ((link->occupancy & kCountMask) == 0 && (takeAny || (link->occupancy & kReservedBit) == 0))
            return link;
    }
    return nullptr;
}

bool IsInSpawnArea(const qxVector3& point, const qxSpawnView& view)
{
    const float dx = point.x - view.centre.x;
    const float dz = point.z - view.centre.z;
    const float d2 = dx * dx + dz * dz;
    if (!(d2 < view.outerRadiusSq && d2 > view.innerRadiusSq))
        return false;
    if (view.useFrustum == 0)
        return true;
    for (const qxFrustumPlane& plane : view.frustum.planes)
    {
        if (!(plane.normal.Dot(point) - plane.d > 0.0f))
            return false;
    }
    return true;
}

bool qxSpawnViewList::AllAccept(const qxVector3& point) const
{
    for (size_t i = 0; i < m_count; ++i)
    {
        if (!IsInSpawnArea(point, (*this)[i]))
            return false;
    }
    return true;
}

namespace
{

template <typename Node>
int32_t FindInViews(const std::vector<Node>& nodes, const qxSpawnViewList& views, int32_t tries,
                    const qxRandomSource& random)
{
    for (int32_t i = 0; i < tries; ++i)
    {
        const int32_t index = DrawIndex(random, nodes.size());
        if (views.AllAccept(nodes[static_cast<size_t>(index)].position))
            return index;
    }
    return -1;
}

} // namespace

int32_t qxRoadGraph::FindNearestNode(const qxVector3& point, bool quick, const qxRandomSource& random) const
{
    if (m_nodes.empty())
        return -1;
    const size_t stride = quick ? static_cast<size_t>(DrawIndex(random, 10) + 1) : 1;
    int32_t best = -1;
    float bestDistance = kNoDistance;
    for (size_t i = 0; i < m_nodes.size(); i += stride)
    {
        if (!quick && m_nodes[i].links.empty())
            continue;
        const float distance = NodeDistance(point, m_nodes[i].position);
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = static_cast<int32_t>(i);
        }
    }
    return best;
}

int32_t qxRoadGraph::FindFreeNodeNear(const qxVector3& point) const
{
    int32_t best = -1;
    float bestDistance = kNoDistance;
    for (size_t i = 0; i < m_nodes.size(); ++i)
    {
        const qxRoadNode& node = m_nodes[i];
        if (node.links.empty() || node.occupancy != 0)
            continue;
        bool linksFree = true;
        for (size_t k = 0; k < node.links.size() && linksFree; ++k)
            linksFree = node.GetLink(k)->occupancy == 0;
        if (!linksFree)
            continue;
        const float distance = NodeDistance(point, node.position);
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = static_cast<int32_t>(i);
        }
    }
    return best;
}

namespace
{
// What a respawn pays, in units of distance, to come back facing against the way it was going (more than the next
// node or two of its own lane lie farther than the lane across), onto a node a car holds, and beside one (the car
// there drives onto it next).
constexpr float kRespawnAgainstCost = 250.0f;
constexpr float kRespawnOccupiedCost = 400.0f;
constexpr float kRespawnLinkOccupiedCost = 150.0f;
// And for a node where the road turns (a dead end's turn across its street), whose heading is no street's: more than
// any other cost and any distance in a city, so that a car comes back on such a node only where no lane's is clear.
constexpr float kRespawnTurnCost = 100000.0f;
// A link shorter than this share of the node's longest is not the road's run through the node.
constexpr float kRoadRunShare = 0.5f;

qxVector3 LevelledWay(qxVector3 v)
{
    v.y = 0.0f;
    const float length = v.Length();
    return length > 1e-6f ? v * (1.0f / length) : qxVector3{};
}

// Two runs this close in direction (their unit dot product, within about 25 degrees) go on through a node as one road.
constexpr float kRoadRunThrough = 0.9f;
// Where none do, a run that no other comes within this share of is the road.
constexpr float kRoadRunLeading = 0.8f;

// The way a car faces on a node, and whether it is the way of a road going on through the node.
struct qxRoadRun
{
    qxVector3 way;
    bool through = false;
};

// Of a node's runs as a car drives them (out along each link, in from each node linking to it), those at least
// kRoadRunShare as long as the longest; of those, the ones that go on through the node as another run does (the
// road, not a crossing's turn) when there are any, else the longest alone when no other comes near it (a lane's last
// node before a turn, its first after one), else all (a turn's own nodes); of these the one nearest the wanted way.
qxRoadRun RoadRunNearest(const qxRoadNode& node, const std::vector<const qxRoadNode*>& from, const qxVector3& wanted)
{
    std::vector<qxVector3> runs;
    for (const qxPathNode* link : node.links)
        runs.push_back(link->position - node.position);
    for (const qxRoadNode* other : from)
        runs.push_back(node.position - other->position);
    float longest = 0.0f;
    for (qxVector3& run : runs)
    {
        run.y = 0.0f;
        longest = std::max(longest, run.Length());
    }
    if (longest <= 1e-6f)
        return {};
    std::vector<qxVector3> ways;
    std::vector<float> lengths;
    for (const qxVector3& run : runs)
    {
        if (run.Length() >= kRoadRunShare * longest)
        {
            ways.push_back(LevelledWay(run));
            lengths.push_back(run.Length());
        }
    }
    std::vector<uint8_t> chosen(ways.size(), 0);
    bool through = false;
    for (size_t i = 0; i < ways.size(); ++i)
    {
        for (size_t k = 0; k < ways.size(); ++k)
        {
            if (k != i && ways[i].Dot(ways[k]) > kRoadRunThrough)
                chosen[i] = 1;
        }
        through = through || chosen[i] != 0;
    }
    if (!through)
    {
        const auto near = static_cast<size_t>(std::count_if(
            lengths.begin(), lengths.end(), [longest](float length) { return length >= kRoadRunLeading * longest; }));
        through = near == 1;
        for (size_t i = 0; i < ways.size(); ++i)
            chosen[i] = !through || lengths[i] >= kRoadRunLeading * longest ? 1 : 0;
    }
    qxRoadRun best{{}, through};
    float bestDot = -2.0f;
    for (size_t i = 0; i < ways.size(); ++i)
    {
        if (chosen[i] == 0)
            continue;
        const float dot = ways[i].Dot(wanted);
        if (dot > bestDot)
        {
            bestDot = dot;
            best.way = ways[i];
        }
    }
    return best;
}
} // namespace

std::vector<std::vector<const qxRoadNode*>> qxRoadGraph::LinkedFrom() const
{
    std::vector<std::vector<const qxRoadNode*>> from(m_nodes.size());
    const qxRoadNode* const base = m_nodes.data();
    for (const qxRoadNode& node : m_nodes)
    {
        for (const qxPathNode* link : node.links)
            from[static_cast<size_t>(static_cast<const qxRoadNode*>(link) - base)].push_back(&node);
    }
    return from;
}

qxVector3 qxRoadGraph::RoadHeading(int32_t node, const qxVector3& heading) const
{
    if (!IsIndex(node))
        return {};
    return RoadRunNearest(m_nodes[static_cast<size_t>(node)], LinkedFrom()[static_cast<size_t>(node)],
                          LevelledWay(heading))
        .way;
}

int32_t qxRoadGraph::FindNearestNodeAlong(const qxVector3& point, const qxVector3& heading) const
{
    const qxVector3 wanted = LevelledWay(heading);
    const std::vector<std::vector<const qxRoadNode*>> from = LinkedFrom();
    int32_t best = -1;
    float bestDistance = kNoDistance;
    for (size_t i = 0; i < m_nodes.size(); ++i)
    {
        const qxRoadNode& node = m_nodes[i];
        if (node.links.empty() || !(RoadRunNearest(node, from[i], wanted).way.Dot(wanted) > 0.0f))
            continue;
        const float distance = NodeDistance(point, node.position);
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = static_cast<int32_t>(i);
        }
    }
    return best >= 0 ? best : FindNearestNode(point, false);
}

std::vector<int32_t> qxRoadGraph::FindNodesNear(const qxVector3& point, float slack) const
{
    std::vector<int32_t> near;
    const int32_t nearest = FindNearestNode(point, false);
    if (nearest < 0)
        return near;
    const float reach = std::sqrt(NodeDistance(point, m_nodes[static_cast<size_t>(nearest)].position)) + slack;
    for (size_t i = 0; i < m_nodes.size(); ++i)
    {
        if (!m_nodes[i].links.empty() && NodeDistance(point, m_nodes[i].position) <= reach * reach)
            near.push_back(static_cast<int32_t>(i));
    }
    return near;
}

int32_t qxRoadGraph::FindRespawnNodeNear(const qxVector3& point, const qxVector3& heading,
                                         const std::function<bool(int32_t)>& clear) const
{
    const qxVector3 wanted = LevelledWay(heading);
    const bool facing = wanted.LengthSq() > 0.0f;
    const std::vector<std::vector<const qxRoadNode*>> from = LinkedFrom();
    // 0: clear of every car; 1: any.
    int32_t best[2] = {-1, -1};
    float bestCost[2] = {kNoDistance, kNoDistance};
    for (size_t i = 0; i < m_nodes.size(); ++i)
    {
        const qxRoadNode& node = m_nodes[i];
        if (node.links.empty())
            continue;
        const auto index = static_cast<int32_t>(i);
        float cost = std::sqrt(NodeDistance(point, node.position));
        const qxRoadRun run = RoadRunNearest(node, from[i], wanted);
        if (facing && run.way.Dot(wanted) < 0.0f)
            cost += kRespawnAgainstCost;
        if (!run.through)
            cost += kRespawnTurnCost;
        if (node.occupancy != 0)
            cost += kRespawnOccupiedCost;
        for (size_t k = 0; k < node.links.size(); ++k)
        {
            if (node.GetLink(k)->occupancy != 0)
            {
                cost += kRespawnLinkOccupiedCost;
                break;
            }
        }
        for (const size_t kind : {size_t{0}, size_t{1}})
        {
            if (!(cost < bestCost[kind]) || (kind == 0 && clear && !clear(index)))
                continue;
            bestCost[kind] = cost;
            best[kind] = index;
        }
    }
    return best[0] >= 0 ? best[0] : best[1];
}

int32_t qxRoadGraph::FindSpawnNode(const qxSpawnViewList& views, bool quick, const qxRandomSource& random) const
{
    if (m_nodes.empty())
        return -1;
    const int32_t tries = quick ? GetCount() / 3 : kSpawnTries;
    return FindInViews(m_nodes, views, tries, random);
}

void qxRoadGraph::Draw(qxVideoDevice& device, const qxColor& color) const
{
    for (const qxRoadNode& node : m_nodes)
    {
        const float height = 10.0f * static_cast<float>(node.occupancy + 1);
        device.DrawLine(node.position, node.position + qxVector3{0.0f, height, 0.0f}, color);
        for (const qxPathNode* link : node.links)
            device.DrawLine(node.position, link->position, color);
    }
}

int32_t qxWalkGraph::FindSpawnNode(const qxSpawnView& view, bool sequential, const qxRandomSource& random) const
{
    if (m_nodes.empty())
        return -1;
    const size_t count = m_nodes.size();
    if (sequential)
    {
        const size_t start = static_cast<size_t>(DrawIndex(random, count));
        for (size_t i = 0; i < count; ++i)
        {
            const size_t index = (start + i) % count;
            if (IsInSpawnArea(m_nodes[index].position, view))
                return static_cast<int32_t>(index);
        }
        return -1;
    }
    for (int32_t i = 0; i < kSpawnTries; ++i)
    {
        const int32_t index = DrawIndex(random, count);
        if (IsInSpawnArea(m_nodes[static_cast<size_t>(index)].position, view))
            return index;
    }
    return -1;
}

int32_t qxWalkGraph::FindSpawnNodeInViews(const qxSpawnViewList& views, bool quick, const qxRandomSource& random) const
{
    if (m_nodes.empty())
        return -1;
    return FindInViews(m_nodes, views, quick ? GetCount() : kSpawnTries, random);
}

void qxWalkGraph::Draw(qxVideoDevice& device) const
{
    const qxColor white(1.0f, 1.0f, 1.0f, 1.0f);
    const qxColor blue(0.0f, 0.0f, 1.0f, 1.0f);
    for (const qxPathNode& node : m_nodes)
    {
        device.DrawLine(node.position, node.position + qxVector3{0.0f, 10.0f, 0.0f}, white);
        for (const qxPathNode* link : node.links)
            device.DrawLine(node.position, link->position, blue);
    }
}
