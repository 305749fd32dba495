// qxTrafficDriver: drives a city traffic car along road graph A from node to node, taking a random link at
// each node, below a cruise speed, slowing for sharp turns, waiting at stop nodes (red lights), pausing
// after bumps and backing out when stuck. It never searches a graph: the traffic spawner hands it a free
// start node and progress is the nodes' own random pick along their links.
//
// Occupancy: the node the car comes from carries one unit of this driver, and so does that node's pair in
// road graph B, so that spawns and respawns on either graph avoid the place. Leaving the scene and the
// destructor release the unit, once.
#pragma once

#include "characters/qxDriver.h"

#include <cstdint>
#include <memory>

class qxRoadGraph;
class qxRoadNode;
struct qxStepPayload;

class qxTrafficDriver : public qxDriver
{
    QX_DECLARE_CLASS(qxTrafficDriver)
    QX_DECLARE_MESSAGE_MAP(qxTrafficDriver, qxDriver)

  public:
    // Speeds in units per second.
    static constexpr float kCruiseSpeed = 138.88889f;
    // Below this speed the pedals do not ease off for a turn.
    static constexpr float kSlowSpeed = 27.777777f;
    static constexpr float kStuckSpeed = 10.0f;
    static constexpr float kStuckTime = 3.0f;
    static constexpr float kReverseTime = 3.0f;
    // Farther than this from its road segment the car heads for the nearest point of it, not the node.
    static constexpr float kOffRoad = 50.0f;
    static constexpr float kStartSpeed = 50.0f;
    static constexpr float kWaitPerContact = 0.5f;
    static constexpr float kMaxWait = 2.0f;

    // Its own player joins the manager at once; the driver itself joins at Start.
    explicit qxTrafficDriver(qxEntityManager& manager);
    ~qxTrafficDriver() override;

    bool IsComputer() const override { return true; }

    // After SetCar: registers under the handle (a new one for 0), the manager owning the driver from then on,
    // occupies the start node (a node of road graph A), picks the next node regardless of its light and puts
    // the car on the start node facing it at 50 units/s; no more without a car or a start node. Null, with the
    // driver deleted, when the handle is refused.
    static qxTrafficDriver* Start(std::unique_ptr<qxTrafficDriver> driver, qxRoadGraph& roadA, qxRoadGraph& roadB,
                                  qxRoadNode* start, int32_t seed, int32_t handle);

    // A bump: the car pauses (0.5 s per contact, at most 2 s) with the wheel full over to its side.
    void OnCarContact() override;

    const qxRoadNode* GetCurrentNode() const { return m_current; }
    const qxRoadNode* GetNextNode() const { return m_next; }

    int32_t seed = 0;
    float stuckTime = 0.0f;
    float reverseTime = 0.0f;
    float waitTime = 0.0f;
    qxVector3 steerPoint{0.0f, 0.0f, 0.0f};
    float cruiseSpeed = kCruiseSpeed;
    float throttleLevel = 1.0f;

  private:
    // Start's part once the driver is in the manager.
    void StartAt(qxRoadNode* start, int32_t startSeed);

    void OnSceneAdd();
    void OnSceneDel();
    void OnUpdate(const qxStepPayload& update, const qxMessageContext& context);
    void OnRender();

    void Leave();

    qxEntityManager& m_manager;
    qxRoadGraph* m_roadA = nullptr;
    qxRoadGraph* m_roadB = nullptr;
    qxRoadNode* m_current = nullptr;
    qxRoadNode* m_next = nullptr;
};
