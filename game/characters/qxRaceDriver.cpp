// qxRaceDriver: route planning over road graph A, route following, the traffic sensor, boost, stuck recovery
// and aiming at the local player's car.
#include "characters/qxRaceDriver.h"

#include "base/qxLog.h"
#include "base/qxMath.h"
#include "base/qxRandom.h"
#include "characters/qxComputerDriving.h"
#include "characters/qxPlayer.h"
#include "core/qxEntityManager.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxGameMessages.h"
#include "effects/qxTargetMessage.h"
#include "physics/qxPhysicsBox.h"
#include "physics/qxPhysicsMessages.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarBoost.h"
#include "vehicles/qxCarFrame.h"
#include "vehicles/qxCarMessages.h"
#include "vehicles/qxCarType.h"
#include "world/qxNavigationGraph.h"
#include "world/qxWorld.h"

#include <algorithm>
#include <cmath>

namespace
{
// Every edge is cheaper by this much than its length, so routes through more nodes are not penalised for
// the small detours of the node placement.
constexpr float kEdgeBonus = 10.0f;
// The steer point leaves the next node for the road itself when the car is farther than this from it.
constexpr float kOffRoad = 80.0f;
// Route progress: the last node must be reached closely; others are passed earlier the faster the car is.
constexpr float kLastNodeRadius = 50.0f;
constexpr float kPassPerSpeed = 0.425f;
constexpr float kPassBase = 50.0f;
// How far behind the next node (in units per unit of speed) a car counts as having fallen back.
constexpr float kBehindPerSpeed = 1.275f;
constexpr float kStuckReset = -2.0f;
constexpr float kRaceGearHysteresis = 0.45f;
constexpr float kSensorHalfWidth = 10.0f;
constexpr float kSensorHalfHeight = 10.0f;
constexpr float kSensorReach = 30.0f;
constexpr float kAvoidanceFade = 10.0f;
constexpr float kAvoidanceSmoothing = 20.0f;
constexpr float kBoostFullGauge = 0.95f;
constexpr float kNoCheckpoint = 1e10f;
// How much farther than the nearest node a gate's other nodes may lie (a street's other lane is 50 away).
constexpr float kGoalLaneSlack = 60.0f;
// Corners of the route: gentler turns need no braking; a U-turn is planned as a right angle; the speeds tried
// step down by this much; the brake is counted on at this share of its full strength.
constexpr float kCornerAngle = 0.35f;
constexpr float kSharpestCorner = 1.5707964f;
constexpr float kCornerSpeedStep = 10.0f;
constexpr float kCornerBraking = 0.8f;
// Turns at nodes this close along the route are one corner: a turn through a crossing runs from the node before it
// to the node after it on the other street (about 141 for a left turn) and bends at both.
constexpr float kCornerSpan = 150.0f;

struct SearchRecord
{
    int32_t parent;
    qxRoadNode* node;
    float g;
    float h;
};

float Distance(const qxRoadNode& a, const qxRoadNode& b)
{
    return (a.position - b.position).Length();
}

// The level heading change at b on the way a, b, c, in radians, positive turning one way and negative the other.
float SignedTurn(const qxVector3& a, const qxVector3& b, const qxVector3& c)
{
    const float inX = b.x - a.x;
    const float inZ = b.z - a.z;
    const float outX = c.x - b.x;
    const float outZ = c.z - b.z;
    if ((inX == 0.0f && inZ == 0.0f) || (outX == 0.0f && outZ == 0.0f))
        return 0.0f;
    return std::atan2(inX * outZ - inZ * outX, inX * outX + inZ * outZ);
}
} // namespace

std::vector<qxRoadNode*> PlanRoadRoute(qxRoadGraph& graph, qxRoadNode* start, qxRoadNode* goal)
{
    if (start == nullptr || goal == nullptr || graph.IsEmpty())
        return {};
    // The goal is only ever met as a link, so a start on the goal would never be found: a route of the goal
    // alone, which the car drives to and finishes, is what the search would have wanted.
    if (start == goal)
        return {goal, goal};
    qxRoadNode* const base = &graph[0];
    const auto indexOf = [base](const qxRoadNode* node) { return static_cast<size_t>(node - base); };
    std::vector<SearchRecord> records{{-1, start, 0.0f, Distance(*start, *goal)}};
    std::vector<int32_t> open{0};
    std::vector<uint8_t> closed(static_cast<size_t>(graph.GetCount()), 0);
    while (!open.empty())
    {
        const int32_t c = open.front();
        open.erase(open.begin());
        const SearchRecord current = records[static_cast<size_t>(c)];
        closed[indexOf(current.node)] = 1;
        for (size_t k = 0; k < current.node->links.size(); ++k)
        {
            qxRoadNode* const n = current.node->GetLink(k);
            if (closed[indexOf(n)] != 0)
                continue;
            const float g = current.g + Distance(*n, *current.node) - kEdgeBonus;
            const float h = Distance(*n, *goal);
            if (n == goal)
            {
                std::vector<qxRoadNode*> route{goal};
                for (int32_t r = c; r >= 0; r = records[static_cast<size_t>(r)].parent)
                    route.push_back(records[static_cast<size_t>(r)].node);
                std::reverse(route.begin(), route.end());
                return route;
            }
            const float f = g + h;
            const auto same = std::find_if(open.rbegin(), open.rend(),
                                           [&](int32_t o) { return records[static_cast<size_t>(o)].node == n; });
            if (same != open.rend())
            {
                const SearchRecord& old = records[static_cast<size_t>(*same)];
                if (!(old.g + old.h > f))
                    continue;
                open.erase(std::next(same).base());
            }
            records.push_back({c, n, g, h});
            const auto later = std::find_if(open.begin(), open.end(), [&](int32_t o) {
                return records[static_cast<size_t>(o)].g + records[static_cast<size_t>(o)].h > f;
            });
            open.insert(later, static_cast<int32_t>(records.size() - 1));
        }
    }
    return {};
}

qxRaceDriver::qxRaceDriver(const qxDriverServices& services)
    : m_services(services), m_sensor(std::make_unique<qxPhysicsBox>(qxVector3{1.0f, 1.0f, 1.0f}))
{
    QX_REGISTER_MESSAGE(qxSceneAdd, OnSceneAdd);
    QX_REGISTER_MESSAGE(qxSceneDel, OnSceneDel);
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_REGISTER_MESSAGE(qxRender, OnRender);
    QX_ON_MESSAGE(OnDelTarget);
    QX_ON_MESSAGE(OnAddTarget);
    QX_REGISTER_MESSAGE(qxContact, OnContact);

    // A one-way sensor that only touches car boxes; disabled so that the physics step passes it by, and
    // collided on purpose in the update.
    m_sensor->SetOwner(this);
    m_sensor->SetOneWay(true);
    m_sensor->SetCategoryBits(kSensorCategory);
    m_sensor->SetCollideBits(kSensorCollide);
    m_sensor->Disable();

    MakeOwnPlayer(*services.scene);
}

qxRaceDriver::~qxRaceDriver()
{
    Hold(-1);
}

void qxRaceDriver::Hold(int32_t units)
{
    if (m_routeIndex >= 0 && static_cast<size_t>(m_routeIndex) < m_route.size())
        OccupyRoadNode(*m_route[static_cast<size_t>(m_routeIndex)], m_roadB, units);
}

void qxRaceDriver::SetRouteIndex(int32_t index)
{
    Hold(-1);
    m_routeIndex = index;
    Hold(1);
}

bool qxRaceDriver::CheckpointPosition(int32_t handle, qxVector3& position) const
{
    qxMessageReceiver* const checkpoint = m_services.scene->FindObjectByHandle(handle);
    if (checkpoint == nullptr)
        return false;
    qxOrientation orientation;
    if (checkpoint->Handle(qxOrientation::kMessageId, &orientation, static_cast<int32_t>(sizeof orientation), 0) == 0)
        return false;
    position = orientation.position;
    return true;
}

bool qxRaceDriver::IsSeen(const qxVector3& point) const
{
    // No session, or a session without view records (single player before its first frame): the car counts
    // as seen, so it backs out rather than jumping in front of the player.
    return m_services.game->IsNearHumanPlayer(point, kSightRange);
}

qxRaceDriver* qxRaceDriver::Start(std::unique_ptr<qxRaceDriver> driver, qxRoadGraph& roadA, qxRoadGraph& roadB,
                                  int32_t handle)
{
    driver->m_roadA = &roadA;
    driver->m_roadB = &roadB;
    qxEntityManager& scene = *driver->m_services.scene;
    auto* const added = static_cast<qxRaceDriver*>(Register(scene, std::move(driver), handle));
    if (added != nullptr)
        added->StartRoute(roadA);
    return added;
}

void qxRaceDriver::StartRoute(qxRoadGraph& roadA)
{
    qxCar* const car = GetCar();
    if (car == nullptr)
        return;
    m_checkpoints = car->GetCheckpoints().GetGates();

    const qxVector3 p = car->GetPosition();
    const qxVector3 rear = qxCarFrame::FromQuaternion(car->GetOrientation()).z;
    float best = -2.0f;
    bool chosen = false;
    qxVector3 destination;
    for (const int32_t checkpoint : m_checkpoints)
    {
        qxVector3 position;
        if (!CheckpointPosition(checkpoint, position))
            continue;
        qxVector3 u = p - position;
        if (u.LengthSq() > 0.0f)
            u.Normalize();
        const float dot = u.Dot(rear);
        if (dot > best)
        {
            best = dot;
            destination = position;
            chosen = true;
        }
    }

    Hold(-1);
    m_route.clear();
    m_routeIndex = 0;
    const int32_t nearest = roadA.FindNearestNodeAlong(p, rear.Negated());
    if (nearest >= 0)
        m_route.push_back(&roadA[nearest]);
    Hold(1);
    stuckTime = reverseTime = boostTime = 0.0f;
    racePosition = 0;
    reactionDelay = RandomFloat(0.25f, 0.5f);
    if (chosen)
        PlanPath(destination);
    avoidance = smoothedAvoidance = 0.0f;
    replan = replanFromCar = 0;
}

void qxRaceDriver::PlanPath(const qxVector3& destination)
{
    if (m_roadA == nullptr)
        return;
    qxCar* const car = GetCar();
    qxRoadNode* start = nullptr;
    // An empty route (no way was found last time) has no next node: start where the car is, on a node of the road
    // the way the car faces.
    if (replanFromCar != 0 || m_route.empty())
    {
        const int32_t nearest =
            car != nullptr ? m_roadA->FindNearestNodeAlong(
                                 car->GetPosition(), qxCarFrame::FromQuaternion(car->GetOrientation()).z.Negated())
                           : -1;
        start = nearest >= 0 ? &(*m_roadA)[nearest] : nullptr;
    }
    else
    {
        start = m_route[static_cast<size_t>(std::min(m_routeIndex + 1, static_cast<int32_t>(m_route.size()) - 1))];
    }
    // A gate across a street of one-way lanes is met in either lane: the shorter way to one of them, not the way
    // to the nearest node, which may lie in the lane coming back and take the car past the gate and round a block.
    std::vector<qxRoadNode*> route;
    float shortest = kNoCheckpoint;
    for (const int32_t goal : m_roadA->FindNodesNear(destination, kGoalLaneSlack))
    {
        std::vector<qxRoadNode*> way = PlanRoadRoute(*m_roadA, start, &(*m_roadA)[goal]);
        float length = 0.0f;
        for (size_t i = 1; i < way.size(); ++i)
            length += Distance(*way[i - 1], *way[i]);
        if (!way.empty() && length < shortest)
        {
            shortest = length;
            route = std::move(way);
        }
    }
    Hold(-1);
    m_route = std::move(route);
    m_routeIndex = 0;
    Hold(1);
}

void qxRaceDriver::OnSceneAdd()
{
    m_sensor->AddToWorld(m_services.city->GetPhysicsWorld());
}

void qxRaceDriver::OnSceneDel()
{
    // The unit goes with the route, so that a later destructor or a return to the scene cannot release it
    // a second time; a return plans afresh from where the car is.
    Hold(-1);
    m_route.clear();
    m_routeIndex = 0;
    replanFromCar = 1;
    if (m_sensor->IsInWorld())
        m_sensor->RemoveFromWorld(m_services.city->GetPhysicsWorld());
}

void qxRaceDriver::OnRender()
{
}

void qxRaceDriver::OnAddTarget(const qxAddTarget& added, const qxMessageContext&)
{
    m_checkpoints.push_back(added.gate);
    replan = 1;
}

void qxRaceDriver::OnDelTarget(const qxDelTarget& removed, const qxMessageContext&)
{
    const int32_t gate = removed.gate;
    if (const auto found = std::find(m_checkpoints.begin(), m_checkpoints.end(), gate); found != m_checkpoints.end())
        m_checkpoints.erase(found);
    replan = 1;
}

void qxRaceDriver::OnContact(qxContactPayload& contact, const qxMessageContext&)
{
    if (contact.self != m_sensor.get())
        return;
    // A sensor: it feels, it never pushes.
    contact.keep = 0;
    const qxCar* const own = GetCar();
    const auto* const other = dynamic_cast<const qxCar*>(contact.otherOwner);
    // Only traffic (the cars without full detail) pushes the race car aside.
    if (own == nullptr || other == nullptr || other == own || other->IsFullDetail())
        return;
    const qxVector3 local =
        qxCarFrame::FromQuaternion(own->GetOrientation()).ToLocal(contact.position - own->GetPosition());
    // Away from the traffic car's side: traffic on the right (-x) steers to the left, a negative steering.
    avoidance += local.x < 0.0f ? -contact.depth : contact.depth;
}

void qxRaceDriver::RunSensor(qxCar& car)
{
    if (!m_sensor->IsInWorld())
        return;
    const float reach = car.GetVelocity().Length() + kSensorReach;
    const qxQuaternion orientation = car.GetOrientation();
    m_sensor->SetHalfExtents({(std::fabs(avoidance) + 1.0f) * kSensorHalfWidth, kSensorHalfHeight, reach / 2.0f});
    m_sensor->SetOrientation(orientation);
    m_sensor->SetPosition(car.GetPosition() +
                          qxCarFrame::FromQuaternion(orientation).ToWorld({0.0f, 0.0f, -reach / 2.0f}));
    // Disabled, so the physics step passes it by; an explicit collision still tests it (ODE's collide2 takes
    // the geometry it is given, enabled or not).
    m_sensor->CollideWithWorld();
}

void qxRaceDriver::OnUpdate(const qxStepPayload& update, const qxMessageContext&)
{
    if (enabled == 0)
        return;
    qxCar* const car = GetCar();
    if (car == nullptr)
        return;
    Drive(*car, update.seconds);
}

void qxRaceDriver::Drive(qxCar& car, float dt)
{
    const qxVector3 p = car.GetPosition();
    RunSensor(car);
    avoidance = std::clamp(Lerp(avoidance, 0.0f, kAvoidanceFade * dt), -1.0f, 1.0f);
    smoothedAvoidance = Lerp(smoothedAvoidance, avoidance, kAvoidanceSmoothing * dt);

    if ((replan != 0 || replanFromCar != 0) && !m_checkpoints.empty() && car.IsUnderControl())
    {
        float nearest = kNoCheckpoint;
        bool found = false;
        qxVector3 destination;
        for (const int32_t checkpoint : m_checkpoints)
        {
            qxVector3 position;
            if (CheckpointPosition(checkpoint, position) && (position - p).LengthSq() < nearest)
            {
                nearest = (position - p).LengthSq();
                destination = position;
                found = true;
            }
        }
        if (found)
            PlanPath(destination);
        replan = replanFromCar = 0;
    }

    // Before anything that may end the step early: a car whose route ran out while its control was clear would
    // otherwise never replan (that waits for the control) and never come back.
    if (!car.IsUnderControl())
        AwaitRespawn(car, dt);
    else
        respawnTimer = kRespawnRest;
    if (reactionDelay > 0.0f)
    {
        reactionDelay -= dt;
        return;
    }
    if (static_cast<size_t>(m_routeIndex) + 1 >= m_route.size())
    {
        car.SetBrake(1.0f);
        return;
    }

    const float speed = std::min(car.GetVelocity().Length(), kSpeedCap);
    const qxVector3 a = m_route[static_cast<size_t>(m_routeIndex)]->position;
    const qxVector3 b = m_route[static_cast<size_t>(m_routeIndex) + 1]->position;
    float t = 0.0f;
    const float d2 = DistanceSqPointSegment(p, a, b - a, t);
    steerPoint = d2 > kOffRoad * kOffRoad ? a + (b - a) * t : b;
    // The car's steering takes the direction to head for.
    qxVector3 toward = steerPoint - p;
    if (toward.LengthSq() > 0.0f)
        toward.Normalize();
    const float excess = car.SteerToward(toward);
    car.SetSteering(car.GetControls().steering + smoothedAvoidance);
    car.SetWheelAngle(car.GetWheelAngle() + car.GetType().settings.steeringAngle * smoothedAvoidance);

    boostTime -= dt;
    if (qxCarBoost* const boost = car.GetBoost())
    {
        // The computer's gauge refills by itself, and a full one starts a burst.
        if (boost->gauge > kBoostFullGauge)
            boostTime = RandomFloat(0.5f, 2.0f);
        boost->Add(RandomFloat(0.0f, 0.1f) * dt);
    }
    if (!car.IsUnderControl())
    {
        stuckTime = reverseTime = 0.0f;
        replanFromCar = 1;
    }
    RunSpeed(car, dt, speed, excess);
    RunProgress(p, speed);
    RunAim(car, dt);
}

void qxRaceDriver::AwaitRespawn(qxCar& car, float dt)
{
    // A wreck stays a wreck; a seated driver (the car's dependent entity) brings the car back itself.
    if (car.GetHealth() == 0.0f || car.HasSeatedDriver())
        return;
    if (car.GetVelocity().Length() >= kRespawnSpeed)
    {
        respawnTimer = kRespawnRest;
        return;
    }
    respawnTimer -= dt;
    if (respawnTimer >= 0.0f)
        return;
    respawnTimer = kRespawnRest;
    // The route's unit of occupancy would keep the car from the nodes about it: the route goes, and the driver
    // plans afresh from where the respawn puts the car.
    Hold(-1);
    m_route.clear();
    m_routeIndex = 0;
    qxRespawnMessage respawn;
    car.Handle(qxRespawnMessage::kMessageId, &respawn, static_cast<int32_t>(sizeof respawn), 0);
}

bool qxRaceDriver::MustBrakeForCorner(const qxCar& car, float speed) const
{
    const auto index = static_cast<size_t>(m_routeIndex);
    const float slowing = kCornerBraking * car.GetFullBrakeDeceleration();
    if (index + 1 >= m_route.size() || speed <= kSlowSpeed || slowing <= 0.0f)
        return false;
    // The heading change at a node of the route, coming from the node before it and leaving for the one after it; at
    // the route's end the sharpest way on, where the way on of a crossing runs over two nodes.
    const auto turnAt = [this](size_t k) {
        const qxRoadNode* const node = m_route[k];
        const qxRoadNode* const from = m_route[k - 1];
        if (k + 1 < m_route.size())
            return SignedTurn(from->position, node->position, m_route[k + 1]->position);
        float sharpest = 0.0f;
        for (size_t i = 0; i < node->links.size(); ++i)
        {
            const qxRoadNode* const next = node->GetLink(i);
            if (next == nullptr || next == from)
                continue;
            float turn = SignedTurn(from->position, node->position, next->position);
            if (const qxRoadNode* const after = next->links.empty() ? nullptr : next->GetLink(0))
                turn += SignedTurn(node->position, next->position, after->position);
            if (std::fabs(turn) > std::fabs(sharpest))
                sharpest = turn;
        }
        return sharpest;
    };
    // Only a corner within the distance the car needs to slow to the slowest corner speed can ask it to brake now.
    const float reach = (speed * speed - kSlowSpeed * kSlowSpeed) / (2.0f * slowing) + kOffRoad;
    float along = (m_route[index + 1]->position - car.GetPosition()).Length();
    for (size_t k = index + 1; k < m_route.size() && along <= reach; ++k)
    {
        // A corner is the turn at this node with those of the nodes right after it: a turn through a crossing takes two
        // links, each half of it.
        float total = 0.0f;
        float sharpest = 0.0f;
        float span = 0.0f;
        for (size_t j = k; j < m_route.size() && span <= kCornerSpan; ++j)
        {
            const float turn = turnAt(j);
            total += turn;
            sharpest = std::max(sharpest, std::fabs(turn));
            if (j + 1 < m_route.size())
                span += (m_route[j + 1]->position - m_route[j]->position).Length();
        }
        const float angle = std::max(std::fabs(total), sharpest);
        if (angle >= kCornerAngle)
        {
            // The steer point leaves the corner for the next node within the off-road distance of the next street:
            // the turn must fit an arc that meets both streets that far from the corner.
            const float room = kOffRoad / std::tan(0.5f * std::min(angle, kSharpestCorner));
            float cornerSpeed = speed;
            while (cornerSpeed > kSlowSpeed && car.GetTightestTurnRadius(cornerSpeed) > room)
                cornerSpeed -= kCornerSpeedStep;
            const float toTurn = std::max(0.0f, along - kOffRoad);
            if (cornerSpeed < speed && speed * speed - cornerSpeed * cornerSpeed >= 2.0f * slowing * toTurn)
                return true;
        }
        if (k + 1 < m_route.size())
            along += (m_route[k + 1]->position - m_route[k]->position).Length();
    }
    return false;
}

void qxRaceDriver::RunSpeed(qxCar& car, float dt, float speed, float excess)
{
    qxCarBoost* const boost = car.GetBoost();
    const auto setBoost = [boost](bool on) {
        if (boost != nullptr)
            boost->SetActive(on);
    };
    if (reverseTime > 0.0f)
    {
        car.SetThrottle(throttleLevel);
        car.SetBrake(0.0f);
        car.SetGear(-1);
        setBoost(false);
        reverseTime -= dt;
        return;
    }
    if (MustBrakeForCorner(car, speed))
    {
        car.SetThrottle(0.0f);
        car.SetBrake(1.0f);
        setBoost(false);
        stuckTime = 0.0f;
        car.SetGear(car.ChooseGear(kRaceGearHysteresis));
        return;
    }
    if (speed >= maxSpeed)
    {
        const qxPedals pedals = LimitPedals(excess);
        car.SetThrottle(pedals.throttle);
        car.SetBrake(pedals.brake);
        setBoost(false);
        car.SetGear(car.ChooseGear(kRaceGearHysteresis));
        return;
    }
    const qxPedals pedals = CruisePedals(speed, kSlowSpeed, excess, throttleLevel);
    car.SetThrottle(pedals.throttle);
    car.SetBrake(pedals.brake);
    setBoost(boostTime >= 0.0f);
    const qxVector3 p = car.GetPosition();
    const bool seen = IsSeen(p);
    if (speed < (seen ? kSeenStuckSpeed : kUnseenStuckSpeed))
    {
        stuckTime += dt;
        if (stuckTime > kStuckTime)
        {
            replanFromCar = 1;
            const qxVector3 from = m_route[static_cast<size_t>(m_routeIndex)]->position;
            const qxVector3 to = m_route[static_cast<size_t>(m_routeIndex) + 1]->position;
            LogInfo("qxRaceDriver: %s is stuck at (%.0f, %.0f) on its way from (%.0f, %.0f) to (%.0f, %.0f) and %s",
                    name, p.x, p.z, from.x, from.z, to.x, to.z,
                    seen ? "backs out" : "goes on to the next node of its route");
            if (!seen)
            {
                // Nobody sees it: on to the next route node, facing along the route, under way.
                const qxVector3 a = m_route[static_cast<size_t>(m_routeIndex)]->position;
                const qxVector3 b = m_route[static_cast<size_t>(m_routeIndex) + 1]->position;
                car.SetPlacement(b, FacingAlong(a, b), {0.0f, 0.0f, -kJumpSpeed});
                stuckTime = kStuckReset;
            }
            else
            {
                reverseTime = kReverseTime;
                stuckTime = 0.0f;
            }
        }
    }
    else
    {
        stuckTime = 0.0f;
    }
    car.SetGear(car.ChooseGear(kRaceGearHysteresis));
}

void qxRaceDriver::RunProgress(const qxVector3& p, float speed)
{
    const qxVector3 b = m_route[static_cast<size_t>(m_routeIndex) + 1]->position;
    const float q = (p - b).LengthSq();
    const bool last = static_cast<size_t>(m_routeIndex) + 2 == m_route.size();
    const float radius = last ? kLastNodeRadius : kPassPerSpeed * speed + kPassBase;
    if (q < radius * radius)
    {
        SetRouteIndex(m_routeIndex + 1);
        return;
    }
    if (m_routeIndex <= 0)
        return;
    const qxVector3 before = m_route[static_cast<size_t>(m_routeIndex) - 1]->position;
    if (std::sqrt(q) - kBehindPerSpeed * speed > (p - before).Length())
        SetRouteIndex(m_routeIndex - 1);
}

void qxRaceDriver::RunAim(qxCar& car, float dt)
{
    const qxVector3 p = car.GetPosition();
    const qxPlayer* const local = m_services.game->GetLocalPlayer();
    qxCar* const victim = local != nullptr ? local->GetCar() : nullptr;
    qxTargetMessage answer;
    if (victim != nullptr && victim != &car && car.GetHealth() != 0.0f &&
        SendTargetMessage(m_services.scene, victim->GetHandle(), answer, 0) != 0 && answer.geometry != nullptr)
    {
        forcedTarget = target = victim->GetHandle();
        aimPosition = p;
        qxVector3 direction = answer.position - p;
        if (direction.LengthSq() > 0.0f)
            direction.Normalize();
        aimDirection = direction;
        RunWeaponTable(car, answer, dt, weaponDelay);
        return;
    }
    aimPosition = p;
    target = 0;
    aimDirection = qxCarFrame::FromQuaternion(car.GetOrientation()).Forward();
    // The forced target outlives the lost target; once its entity is gone it must not steer a weapon.
    if (forcedTarget != 0 && m_services.scene->FindObjectByHandle(forcedTarget) == nullptr)
        forcedTarget = 0;
    StopContinuousWeapon(car);
}
