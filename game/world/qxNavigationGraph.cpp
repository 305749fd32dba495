// Queries on the navigation graphs: nearest and free nodes, spawn nodes and random next nodes.
#include "world/qxNavigationGraph.h"

#include "base/qxColor.h"
#include "base/qxRandom.h"
#include "base/qxSharedRandom.h"
#include "core/qxVideoDevice.h"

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

int32_t qxRoadGraph::FindRespawnNodeNear(const qxVector3& point) const
{
    const int32_t free = FindFreeNodeNear(point);
    if (free >= 0)
        return free;
    int32_t best[2] = {-1, -1};
    float bestDistance[2] = {kNoDistance, kNoDistance};
    for (size_t i = 0; i < m_nodes.size(); ++i)
    {
        const qxRoadNode& node = m_nodes[i];
        if (node.links.empty())
            continue;
        const float distance = NodeDistance(point, node.position);
        // 0: not occupied itself; 1: any.
        for (const size_t kind : {size_t{0}, size_t{1}})
        {
            if ((kind == 0 && node.occupancy != 0) || !(distance < bestDistance[kind]))
                continue;
            bestDistance[kind] = distance;
            best[kind] = static_cast<int32_t>(i);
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
