// qxRaceDriver: the computer opponent of a race. It plans a route over road graph A to the checkpoint it
// has to pass next, follows it with the computer drivers' pedal rules tuned for racing, steers around
// traffic with a sensor box ahead of the car, boosts, and recovers when stuck: out of every player's sight
// it jumps ahead along its route, in sight it backs out. It aims and fires at the local player's car.
//
// Occupancy: the route node at the route index carries one unit of this driver; moving the index moves the
// unit, a new plan or leaving the scene releases it.
#pragma once

#include "base/qxString.h"
#include "characters/qxCharacterGame.h"
#include "characters/qxDriver.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxPhysicsBox;
class qxRoadGraph;
class qxRoadNode;
struct qxAddTarget;
struct qxContactPayload;
struct qxDelTarget;
struct qxStepPayload;

// Best-first search over the graph from start to goal. Every edge costs its length minus 10 and the estimate
// is the straight distance to the goal; the open list is kept sorted by cost plus estimate, older records
// first among equals, and a record reached again more cheaply replaces the open one. The goal is
// recognised as a link of an expanded node, and a start that is the goal gives [goal, goal], a route the
// car can finish. Empty when the goal cannot be reached or a node is missing.
std::vector<qxRoadNode*> PlanRoadRoute(qxRoadGraph& graph, qxRoadNode* start, qxRoadNode* goal);

class qxRaceDriver : public qxDriver
{
    QX_DECLARE_CLASS(qxRaceDriver)
    QX_DECLARE_MESSAGE_MAP(qxRaceDriver, qxDriver)

  public:
    // Speeds in units per second.
    static constexpr float kMaxSpeed = 694.4444f;
    static constexpr float kSpeedCap = 1601.25f;
    static constexpr float kSlowSpeed = 166.66667f;
    static constexpr float kSeenStuckSpeed = 10.0f;
    static constexpr float kUnseenStuckSpeed = 100.0f;
    static constexpr float kSightRange = 2000.0f;
    static constexpr float kStuckTime = 3.0f;
    static constexpr float kReverseTime = 3.0f;
    static constexpr float kJumpSpeed = 100.0f;
    // Category and collide words of the sensor: it touches car boxes only.
    static constexpr uint32_t kSensorCategory = 16;
    static constexpr uint32_t kSensorCollide = 0x200;

    // The services must outlive the driver. Its own player joins the scene at once.
    explicit qxRaceDriver(const qxDriverServices& services);
    ~qxRaceDriver() override;

    bool IsComputer() const override { return true; }

    // After SetCar: registers under the handle (a new one for 0), the scene owning the driver from then on,
    // copies the car's checkpoints, takes the road node nearest the car as the route's start and plans to the
    // checkpoint most straight ahead. Null, with the driver deleted, when the handle is refused.
    static qxRaceDriver* Start(std::unique_ptr<qxRaceDriver> driver, qxRoadGraph& roadA, qxRoadGraph& roadB,
                               int32_t handle);
    // Plans from the next route node (or the node nearest the car) to the node nearest the destination.
    void PlanPath(const qxVector3& destination);

    const std::vector<qxRoadNode*>& GetRoute() const { return m_route; }
    int32_t GetRouteIndex() const { return m_routeIndex; }
    const std::vector<int32_t>& GetCheckpoints() const { return m_checkpoints; }
    qxPhysicsBox* GetSensor() const { return m_sensor.get(); }

    float avoidance = 0.0f;
    float smoothedAvoidance = 0.0f;
    float stuckTime = 0.0f;
    float reverseTime = 0.0f;
    uint8_t replan = 0;
    uint8_t replanFromCar = 0;
    // No control until it has run out; the race finish clears it once a player's car has left neutral.
    float reactionDelay = 0.0f;
    // Set by the race start from its player record; the Rush logic reads it.
    qxString name;
    qxVector3 steerPoint{0.0f, 0.0f, 0.0f};
    float maxSpeed = kMaxSpeed;
    float throttleLevel = 1.0f;
    // The race finish's own: the position it last saw for this car.
    int32_t racePosition = 0;
    // The boost is on while this is 0 or above.
    float boostTime = 0.0f;
    float weaponDelay = 0.0f;
    // A car that has lost its control flag (a hard crash) waits for a respawn: its seated driver asks for one once
    // thrown out and at rest. Without a seated driver the race driver asks, after this long at rest.
    float respawnTimer = kRespawnRest;
    static constexpr float kRespawnRest = 3.0f;
    static constexpr float kRespawnSpeed = 70.0f;

  private:
    // Start's part once the driver is in the scene.
    void StartRoute(qxRoadGraph& roadA);

    void OnSceneAdd();
    void OnSceneDel();
    void OnUpdate(const qxStepPayload& update, const qxMessageContext& context);
    void OnRender();
    void OnAddTarget(const qxAddTarget& added, const qxMessageContext& context);
    void OnDelTarget(const qxDelTarget& removed, const qxMessageContext& context);
    void OnContact(qxContactPayload& contact, const qxMessageContext& context);

    void Drive(qxCar& car, float dt);
    void RunSensor(qxCar& car);
    void RunSpeed(qxCar& car, float dt, float speed, float excess);
    // Whether the car must brake now to come down to the speed at which it can take a corner of its route ahead
    // (where the route ends, at its gate, the sharpest way on: the way after the gate comes only as the car passes
    // it): the steer point turns a corner only some 80 units before it, too late to slow from full speed.
    bool MustBrakeForCorner(const qxCar& car, float speed) const;
    void RunProgress(const qxVector3& p, float speed);
    void AwaitRespawn(qxCar& car, float dt);
    // Aims at the local player's car and fires at it by the AI driver's weapon table.
    void RunAim(qxCar& car, float dt);
    // The position of the checkpoint entity; false when it does not answer.
    bool CheckpointPosition(int32_t handle, qxVector3& position) const;
    bool IsSeen(const qxVector3& point) const;
    // The unit of occupancy at the route index, taken or given back; nothing outside the route.
    void Hold(int32_t units);
    void SetRouteIndex(int32_t index);

    const qxDriverServices m_services;
    std::unique_ptr<qxPhysicsBox> m_sensor;
    qxRoadGraph* m_roadA = nullptr;
    qxRoadGraph* m_roadB = nullptr;
    std::vector<int32_t> m_checkpoints;
    std::vector<qxRoadNode*> m_route;
    int32_t m_routeIndex = 0;
};
