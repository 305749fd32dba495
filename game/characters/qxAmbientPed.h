// qxAmbientPed: a pedestrian of the city's crowd. It walks the walk graph from node to node and panics near a
// frightening sphere (an armed character's alert sphere, a body's detector) or when it is hurt: it runs to a
// distant node, turns back, or, after too many flights, drops down to pray facing the threat.
//
// qxHookerPed: an ambient pedestrian that stands between the two points of a "HOOKER" spot of the world and
// plays her show animations. The world keeps her for its whole life: a game reset puts her back on her spot
// with full health instead of destroying her, and she answers the visibility compiler as an occluder.
#pragma once

#include "base/qxQuaternion.h"
#include "base/qxVector3.h"
#include "characters/qxSmartPed.h"
#include "world/qxNavigationGraph.h"

#include <cstdint>
#include <memory>

class qxEntityManager;
struct qxCollisionPayload;
struct qxDamageMessage;
struct qxExtDamageMessage;
struct qxOcclusionDataPayload;
struct qxOcclusionRenderPayload;
struct qxStepPayload;

class qxAmbientPed : public qxSmartPed
{
    QX_DECLARE_CLASS(qxAmbientPed)
    QX_DECLARE_MESSAGE_MAP(qxAmbientPed, qxSmartPed)

  public:
    enum AmbientState : int32_t
    {
        kPray = 8,
        kShow = 9
    };
    static constexpr float kReachFactor = 5.0f;          // a node counts as reached within sqrt(20) units
    static constexpr uint32_t kFrighteningBits = 0x2000; // category of alert spheres and bodies' detectors
    static constexpr int32_t kMaxFlights = 25;           // one more fright and it prays
    static constexpr float kRunningAwayDot = 0.2f;       // threat and destination this far apart: keep running
    static constexpr float kFleeOuterSq = 1000000.0f;    // a new destination lies 100 to 1000 units away
    static constexpr float kFleeInnerSq = 10000.0f;
    // A search draws up to this many nodes, and all pedestrians together draw at most kSearchBudget per engine
    // frame, so that a crowd frightened at once cannot stall the frame.
    static constexpr int32_t kSearchTries = 1000;
    static constexpr int32_t kSearchBudget = 4000;

    qxAmbientPed(const qxPedServices& services, qxPedType* type);

    void SetType(qxPedType* type) override;
    void SetState(int32_t state) override;
    void OnWallContact(const ContactPlane& plane) override;

    // The pedestrian joins the scene, which owns it from then on, and starts walking from the node toward its
    // first neighbour (the node itself when it has none), kept the lane offset to the right of the line between
    // them. Null, with the pedestrian deleted, when the scene refused it.
    static qxAmbientPed* Spawn(qxEntityManager& scene, std::unique_ptr<qxAmbientPed> ped, qxPathNode& node,
                               float laneOffset);

    float contactTimer = 0.0f; // seconds spent touching frightening spheres; it reacts above 0
    int32_t fleeCount = 0;     // flights since it joined the scene
    qxVector3 threatPosition;  // a praying pedestrian faces it
    uint8_t hooker = 0;
    uint8_t cowerWatch = 0; // a praying pedestrian keeps following the threat

  protected:
    // Without a type: the hooker sets hers after her own handlers.
    explicit qxAmbientPed(const qxPedServices& services);

    // A random walk node between 100 and 1000 units away that is not the from-node becomes the to-node.
    bool FindNewDestination();
    // A new destination, running there.
    bool Flee();
    // Back where it came from, running.
    void TurnBack();
    // After a fright that found no way out: a hooker prays, anyone else turns back.
    void Cower(const qxVector3& threat);
    bool IsAlive() const;

    void OnSceneAdd();

  private:
    void OnUpdate(const qxStepPayload& update, const qxMessageContext& context);
    void OnCollision(qxCollisionPayload& collision, const qxMessageContext& context);
    void OnDamage(const qxDamageMessage& damage, const qxMessageContext& context);
    void OnExtDamage(const qxExtDamageMessage& hit, const qxMessageContext& context);
    void ReactToDamage();
    int32_t TakeSearchTries();

    // The step of the last update: collisions, which carry none, count the contact timer with it.
    float m_step = 1.0f / 75.0f;
};

class qxHookerPed : public qxAmbientPed
{
    QX_DECLARE_CLASS(qxHookerPed)
    QX_DECLARE_MESSAGE_MAP(qxHookerPed, qxAmbientPed)

  public:
    static constexpr float kHealth = 5.0f;
    static constexpr float kOcclusionWeight = 0.5f;

    qxHookerPed(const qxPedServices& services, qxPedType* type);

    // Her path runs from end A to end B; her pose is at A facing B. Joins the scene; called once per spot.
    void Place(qxEntityManager& scene, const qxVector3& a, const qxVector3& b);

    qxVector3 storedPosition;
    qxQuaternion storedRotation;
    qxPathNode endA;
    qxPathNode endB;

  private:
    void OnGameReset();
    void OnHookerSceneAdd();
    void OnOcclusionData(qxOcclusionDataPayload& data, const qxMessageContext& context);
    void OnOcclusionRender(const qxOcclusionRenderPayload& occlusion, const qxMessageContext& context);
    // Show1 or Show2, from a random point of it, for ever.
    void StartShow();
};
