// The city's point graphs and the queries on them: the two road graphs cars drive along (A and B list the
// same nodes in the same order), the walk graph of the pedestrians and the deco path graph of the gliding
// decorative objects. The world's loading builds them; drivers, spawners, respawns and scripted actions read
// them.
//
// Links are pointers between nodes of one graph. A graph owns its nodes in one block that never moves while
// the graph lives, so graphs can be moved but not copied; Link checks both indices, since they come from the
// world file.
#pragma once

#include "base/qxVector3.h"
#include "render/qxFrustum.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class qxVideoDevice;
class qxColor;

// Draws 0..32767; the engine's generator unless a caller (a test) hands in its own.
using qxRandomSource = std::function<int32_t()>;
qxRandomSource EngineRandom();

// A walk-graph node, and the base of a road node.
class qxPathNode
{
  public:
    // One link: it; none: this node; otherwise up to 10 draws of a random link, the first that is not
    // `previous`; when all 10 hit `previous`, `previous` (a pedestrian at a dead end turns back).
    qxPathNode* PickNextNode(qxPathNode* previous, const qxRandomSource& random = EngineRandom());

    qxVector3 position;
    std::vector<qxPathNode*> links;
};

class qxRoadNode : public qxPathNode
{
  public:
    // Null while the stop flag is set unless forced (the car waits). One link: it; none: this node.
    // Otherwise up to 10 draws from the caller's own generator, seed = seed x 1664525 + 1013904223 with
    // 32-bit wrap-around and index = |seed as int32| mod link count; the first link that is not `previous`,
    // or null when all 10 hit it. The caller keeps the seed for its next call.
    qxRoadNode* PickNextNode(int32_t& seed, const qxRoadNode* previous, bool force);

    qxRoadNode* GetLink(size_t index) const { return static_cast<qxRoadNode*>(links[index]); }

    int32_t occupancy = 0;   // vehicles holding the node
    int32_t pairedIndex = 0; // the node's index in road graph B, as the drivers read it
    float value = 1.0f;
    int32_t stop = 0; // set while a traffic light in front of the node is red or amber
};

class qxDecoNode
{
  public:
    static constexpr uint32_t kCountMask = 0x3FFFFFFFu;
    static constexpr uint32_t kReservedBit = 0x40000000u;

    // From a random start, the first link (in ring order) with a zero count and, unless takeAny, with the
    // reserved bit clear; null when there are no links or none qualifies.
    qxDecoNode* PickFreeLink(bool takeAny, const qxRandomSource& random = EngineRandom());

    qxVector3 position;
    std::vector<qxDecoNode*> links;
    uint32_t occupancy = 0; // bits 0-29 a count, bit 30 reserved, bit 31 a further flag
    float targetSpeed = 0.0f;
};

// The fields of a spawner's view record that the spawn-area test reads. Spawners keep larger records of
// their own that begin with these.
struct qxSpawnView
{
    qxVector3 centre;
    float outerRadiusSq = 0.0f;
    float innerRadiusSq = 0.0f;
    uint8_t useFrustum = 0;
    qxFrustum frustum;
};

// Strictly inside the ring around the centre in x and z (height ignored), and, when the view uses its frustum,
// strictly on the inner side of all six planes: a point exactly on a plane or on a radius is outside.
bool IsInSpawnArea(const qxVector3& point, const qxSpawnView& view);

// A read-only list of spawn views over a vector of any record type derived from qxSpawnView.
class qxSpawnViewList
{
  public:
    template <std::derived_from<qxSpawnView> View>
    qxSpawnViewList(const std::vector<View>& views)
        : m_views(&views), m_count(views.size()), m_at([](const void* list, size_t i) -> const qxSpawnView& {
              return (*static_cast<const std::vector<View>*>(list))[i];
          })
    {
    }

    size_t size() const { return m_count; }
    const qxSpawnView& operator[](size_t i) const { return m_at(m_views, i); }
    // In the area of every view; an empty list accepts every point.
    bool AllAccept(const qxVector3& point) const;

  private:
    const void* m_views;
    size_t m_count;
    const qxSpawnView& (*m_at)(const void*, size_t);
};

// Nodes of one graph kind with their links.
template <typename Node> class qxNodeGraph
{
  public:
    qxNodeGraph() = default;
    qxNodeGraph(const qxNodeGraph&) = delete;
    qxNodeGraph& operator=(const qxNodeGraph&) = delete;
    // A moved vector keeps its block, so links stay valid.
    qxNodeGraph(qxNodeGraph&&) noexcept = default;
    qxNodeGraph& operator=(qxNodeGraph&&) noexcept = default;

    // Replaces the graph by `count` default nodes (a negative count gives none).
    void Reset(int32_t count) { m_nodes = std::vector<Node>(count > 0 ? static_cast<size_t>(count) : 0); }
    // Adds a link from one node to another; false when either index is outside the graph.
    bool Link(int32_t from, int32_t to)
    {
        if (!IsIndex(from) || !IsIndex(to))
            return false;
        m_nodes[static_cast<size_t>(from)].links.push_back(&m_nodes[static_cast<size_t>(to)]);
        return true;
    }

    bool IsIndex(int32_t index) const { return index >= 0 && static_cast<size_t>(index) < m_nodes.size(); }
    int32_t GetCount() const { return static_cast<int32_t>(m_nodes.size()); }
    bool IsEmpty() const { return m_nodes.empty(); }
    Node& operator[](int32_t index) { return m_nodes[static_cast<size_t>(index)]; }
    const Node& operator[](int32_t index) const { return m_nodes[static_cast<size_t>(index)]; }
    std::vector<Node>& GetNodes() { return m_nodes; }
    const std::vector<Node>& GetNodes() const { return m_nodes; }

  protected:
    std::vector<Node> m_nodes;
};

// Distance for every nearest-node query: dx^2 + (10 dy)^2 + dz^2, so a height difference counts ten times.
float NodeDistance(const qxVector3& a, const qxVector3& b);

class qxRoadGraph : public qxNodeGraph<qxRoadNode>
{
  public:
    // Exact: every node with a link, nearest first-wins. Quick: nodes 0, k, 2k ... for a drawn stride
    // k = 1..10, links or not. -1 for an empty graph (nothing drawn).
    int32_t FindNearestNode(const qxVector3& point, bool quick, const qxRandomSource& random = EngineRandom()) const;
    // The nearest node with links whose road runs the heading's way (within a right angle of it), so that a car
    // set on it does not turn round to follow a one-way lane; the exact nearest node when none does. -1 for a graph
    // without links.
    int32_t FindNearestNodeAlong(const qxVector3& point, const qxVector3& heading) const;
    // The nodes with links no farther from the point than the nearest one's distance plus slack, in index order:
    // a gate across a two-lane street has a node in each lane.
    std::vector<int32_t> FindNodesNear(const qxVector3& point, float slack) const;
    // The nearest node with links that is free and whose linked nodes are all free; -1 when none.
    int32_t FindFreeNodeNear(const qxVector3& point) const;
    // The way a car standing on the node faces along its road, level and of unit length: of the node's links out
    // and in, those at least half as long as the longest (a dead end's turn across its street is not the road),
    // and of those the ones that go on through the node as another does (the road, not a crossing's turns) when
    // any do, the one nearest the heading asked for: one way or the other along a two-way road, the lane's own way
    // on a one-way lane. Zero for a node with no link either way.
    qxVector3 RoadHeading(int32_t node, const qxVector3& heading) const;
    // Where a car lost at the point comes back, heading (level, or zero for no preference) as it would drive on:
    // of the nodes with links that `clear` accepts (every one when it is empty or accepts none), the one of least
    // cost, which is the node distance's root plus a price for facing against the heading, for a node where the
    // road turns rather than goes on through (RoadHeading's way is no street's), for a car holding the node and for
    // one holding a node it links to. A free node near the point wins over a crowded one beside it,
    // and over a free one across the city. -1 only for a graph without links.
    int32_t FindRespawnNodeNear(const qxVector3& point, const qxVector3& heading = {},
                                const std::function<bool(int32_t)>& clear = {}) const;
    // A random node in the area of every view: count / 3 tries in quick mode (-1 at once when that is 0),
    // else 1000. -1 when no try hit.
    int32_t FindSpawnNode(const qxSpawnViewList& views, bool quick,
                          const qxRandomSource& random = EngineRandom()) const;
    // Per node: a line straight up of 10 x (occupancy + 1), then a line to each linked node.
    void Draw(qxVideoDevice& device, const qxColor& color) const;

  private:
    // Per node, the nodes that link to it.
    std::vector<std::vector<const qxRoadNode*>> LinkedFrom() const;
};

class qxWalkGraph : public qxNodeGraph<qxPathNode>
{
  public:
    // Sequential: from a random start, the first node (in ring order) in the area; else up to 1000 random
    // tries. -1 for an empty graph or when none passed.
    int32_t FindSpawnNode(const qxSpawnView& view, bool sequential,
                          const qxRandomSource& random = EngineRandom()) const;
    // As the road graph's FindSpawnNode, with count tries in quick mode.
    int32_t FindSpawnNodeInViews(const qxSpawnViewList& views, bool quick,
                                 const qxRandomSource& random = EngineRandom()) const;
    // Per node: a white line up of length 10, blue lines to the linked nodes.
    void Draw(qxVideoDevice& device) const;
};

using qxDecoGraph = qxNodeGraph<qxDecoNode>;
