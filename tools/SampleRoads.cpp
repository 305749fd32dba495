// The sample city's road graphs: two lanes along every street, one each way to the right of its middle, with nodes a
// short way apart, linked on through every crossing (straight on and both turns) and round at the dead end where the
// street meets the houses closing the city. The traffic's drivers may take any link of a node, the one they came by
// too, so a lane's links run one way only: a car turns back only at a dead end.
#include "tools/SampleWorld.h"

#include <algorithm>
#include <cmath>

namespace
{

// A lane's middle lies this far to the right of its street's middle (the street is 100 wide, a car 27).
constexpr float kLaneOffset = 25.0f;
// At most this far between two nodes of a lane, so that a car lost anywhere on a street has one near.
constexpr float kLaneNodeSpacing = 125.0f;
// The last node before a crossing and the first after it stand this far from its middle, clear of the crossing
// street's width, where a car waits at the light.
constexpr float kCrossingReach = 75.0f;
// At a dead end a lane ends kLaneEndRoom inside the city's edge, by the last buildings' end, and turns round into the
// lane coming back on a loop in the open strip in front of the houses that close the street (20 deep), past the
// buildings: out to kLoopSwing right of the street's middle kLoopRoom inside the edge, round by the middle kTurnRoom
// inside it and back in from as far left, on a circle about 125 across, wider than a car's tightest turn (about 62).
constexpr float kLaneEndRoom = 120.0f;
constexpr float kLoopRoom = 70.0f;
constexpr float kLoopSwing = 75.0f;
constexpr float kTurnRoom = 45.0f;

// A point of a street's lane: `along` on the street's axis, to the right of travel in the lane's direction.
struct LanePlace
{
    float along = 0.0f;
    // -1: an ordinary node; else the index of the crossing this node stands before (`before`) or after.
    int32_t crossing = -1;
    bool before = false;
};

struct Lane
{
    bool alongX = true;
    int32_t line = 0;  // the street's index among the lines
    float sign = 1.0f; // +1 towards +axis
    std::vector<int32_t> nodes;
    std::vector<int32_t> approach; // per crossing line, the node before it in this lane's travel
    std::vector<int32_t> exit;     // and the node after it
};

// The places along a street from one end to the other (ascending), broken at the crossings.
std::vector<LanePlace> StreetPlaces(const std::vector<float>& lines, float end)
{
    std::vector<LanePlace> places;
    const auto fill = [&places](float from, float to, LanePlace first, LanePlace last) {
        const int32_t steps = std::max(1, static_cast<int32_t>(std::ceil((to - from) / kLaneNodeSpacing)));
        for (int32_t i = 0; i <= steps; ++i)
        {
            LanePlace place = i == 0 ? first : i == steps ? last : LanePlace{};
            place.along = from + (to - from) * static_cast<float>(i) / static_cast<float>(steps);
            places.push_back(place);
        }
    };
    float from = -end;
    LanePlace first;
    for (size_t k = 0; k < lines.size(); ++k)
    {
        const LanePlace before{0.0f, static_cast<int32_t>(k), true};
        fill(from, lines[k] - kCrossingReach, first, before);
        from = lines[k] + kCrossingReach;
        first = {0.0f, static_cast<int32_t>(k), false};
    }
    fill(from, end, first, LanePlace{});
    return places;
}

// A new node at the position, its id and pair following its index.
int32_t AddStreetNode(std::vector<SampleRoadNode>& nodes, const qxVector3& position)
{
    const auto index = static_cast<int32_t>(nodes.size());
    SampleRoadNode& node = nodes.emplace_back();
    node.id = index + 1;
    node.paired = index;
    node.position = position;
    return index;
}

} // namespace

std::vector<SampleRoadNode> SampleStreetGraph(const std::vector<float>& lines, float halfWidth)
{
    std::vector<SampleRoadNode> nodes;
    if (lines.empty())
        return nodes;
    const std::vector<LanePlace> places = StreetPlaces(lines, halfWidth - kLaneEndRoom);
    const auto count = static_cast<int32_t>(lines.size());
    // Lanes in the order: streets along x then along z, by line; each street's lane towards +axis, then back.
    std::vector<Lane> lanes;
    for (const bool alongX : {true, false})
    {
        for (int32_t line = 0; line < count; ++line)
        {
            for (const float sign : {1.0f, -1.0f})
            {
                Lane lane{
                    alongX, line, sign, {}, std::vector<int32_t>(lines.size()), std::vector<int32_t>(lines.size())};
                const qxVector3 axis = alongX ? qxVector3{1, 0, 0} : qxVector3{0, 0, 1};
                const qxVector3 travel = axis * sign;
                // To the right of travel, as the engine turns (+z ahead has +x on its right).
                const qxVector3 right{travel.z, 0.0f, -travel.x};
                const qxVector3 middle = alongX ? qxVector3{0, 0, lines[static_cast<size_t>(line)]}
                                                : qxVector3{lines[static_cast<size_t>(line)], 0, 0};
                for (size_t i = 0; i < places.size(); ++i)
                {
                    const LanePlace& place = sign > 0.0f ? places[i] : places[places.size() - 1 - i];
                    const int32_t index = AddStreetNode(nodes, middle + axis * place.along + right * kLaneOffset);
                    if (i > 0)
                        nodes[static_cast<size_t>(index - 1)].links.push_back(index);
                    lane.nodes.push_back(index);
                    if (place.crossing >= 0)
                    {
                        // Ascending, a node before a crossing is met before it going +axis and after it coming back.
                        const bool approach = place.before == (sign > 0.0f);
                        (approach ? lane.approach : lane.exit)[static_cast<size_t>(place.crossing)] = index;
                    }
                }
                lanes.push_back(std::move(lane));
            }
        }
    }
    const auto laneOf = [&lanes, count](bool alongX, int32_t line, float sign) -> const Lane& {
        return lanes[static_cast<size_t>((alongX ? 0 : 2 * count) + 2 * line + (sign > 0.0f ? 0 : 1))];
    };
    for (const Lane& lane : lanes)
    {
        // Round at the dead end into the lane coming back: out to the right, across the street's middle by the
        // houses, and in from the left.
        const Lane& back = laneOf(lane.alongX, lane.line, -lane.sign);
        const qxVector3 axis = lane.alongX ? qxVector3{1, 0, 0} : qxVector3{0, 0, 1};
        const qxVector3 travel = axis * lane.sign;
        const qxVector3 right{travel.z, 0.0f, -travel.x};
        const float line = lines[static_cast<size_t>(lane.line)];
        const qxVector3 middle = lane.alongX ? qxVector3{0, 0, line} : qxVector3{line, 0, 0};
        int32_t previous = lane.nodes.back();
        for (const qxVector3& at :
             {middle + travel * (halfWidth - kLoopRoom) + right * kLoopSwing, middle + travel * (halfWidth - kTurnRoom),
              middle + travel * (halfWidth - kLoopRoom) - right * kLoopSwing})
        {
            const int32_t index = AddStreetNode(nodes, at);
            nodes[static_cast<size_t>(previous)].links.push_back(index);
            previous = index;
        }
        nodes[static_cast<size_t>(previous)].links.push_back(back.nodes.front());
        // Through each crossing: straight on (the lane's own link, first), then into either lane of the crossing
        // street.
        for (int32_t k = 0; k < count; ++k)
        {
            std::vector<int32_t>& links = nodes[static_cast<size_t>(lane.approach[static_cast<size_t>(k)])].links;
            for (const float sign : {1.0f, -1.0f})
                links.push_back(laneOf(!lane.alongX, k, sign).exit[static_cast<size_t>(lane.line)]);
        }
    }
    return nodes;
}
