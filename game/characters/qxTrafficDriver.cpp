// qxTrafficDriver: node to node along the road graph with the computer drivers' pedal rules.
#include "characters/qxTrafficDriver.h"

#include "characters/qxComputerDriving.h"
#include "characters/qxPlayer.h"
#include "core/qxEntityManager.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarType.h"
#include "world/qxNavigationGraph.h"

#include <algorithm>

namespace
{
// The node change radius grows with speed so that a fast car turns in before it overshoots the node.
constexpr float kTurnInPerSpeed = 0.85f;
constexpr float kTurnInBase = 50.0f;
} // namespace

qxTrafficDriver::qxTrafficDriver(qxEntityManager& manager) : m_manager(manager)
{
    QX_REGISTER_MESSAGE(qxSceneAdd, OnSceneAdd);
    QX_REGISTER_MESSAGE(qxSceneDel, OnSceneDel);
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_REGISTER_MESSAGE(qxRender, OnRender);

    MakeOwnPlayer(manager);
}

qxTrafficDriver::~qxTrafficDriver()
{
    Leave();
}

void qxTrafficDriver::Leave()
{
    if (m_current != nullptr)
        OccupyRoadNode(*m_current, m_roadB, -1);
    m_current = nullptr;
}

qxTrafficDriver* qxTrafficDriver::Start(std::unique_ptr<qxTrafficDriver> driver, qxRoadGraph& roadA, qxRoadGraph& roadB,
                                        qxRoadNode* start, int32_t startSeed, int32_t handle)
{
    driver->m_roadA = &roadA;
    driver->m_roadB = &roadB;
    qxEntityManager& manager = driver->m_manager;
    auto* const added = static_cast<qxTrafficDriver*>(Register(manager, std::move(driver), handle));
    if (added != nullptr)
        added->StartAt(start, startSeed);
    return added;
}

void qxTrafficDriver::StartAt(qxRoadNode* start, int32_t startSeed)
{
    qxCar* const car = GetCar();
    if (car == nullptr || start == nullptr)
        return;
    // A restart moves the unit rather than adding a second one.
    Leave();
    seed = startSeed;
    m_current = start;
    OccupyRoadNode(*m_current, m_roadB, 1);
    m_next = m_current->PickNextNode(seed, nullptr, true);
    car->SetPlacement(m_current->position, FacingAlong(m_current->position, m_next->position),
                      {0.0f, 0.0f, -kStartSpeed});
    stuckTime = reverseTime = waitTime = 0.0f;
    car->SetFullDetail(false);
}

void qxTrafficDriver::OnCarContact()
{
    qxCar* const car = GetCar();
    if (car == nullptr)
        return;
    // The car reports every contact point, so one crash adds several times: the cap keeps the pause short.
    waitTime = std::min(waitTime + kWaitPerContact, kMaxWait);
    car->SetSteering(car->GetControls().steering > 0.0f ? 1.0f : -1.0f);
    car->SetWheelAngle(car->GetType().settings.steeringAngle * car->GetControls().steering);
}

void qxTrafficDriver::OnSceneAdd()
{
}

void qxTrafficDriver::OnSceneDel()
{
    Leave();
}

void qxTrafficDriver::OnRender()
{
}

void qxTrafficDriver::OnUpdate(const qxStepPayload& update, const qxMessageContext&)
{
    const float dt = update.seconds;
    qxCar* const car = GetCar();
    // Traffic drives whether or not the driver is enabled.
    if (car == nullptr || m_current == nullptr || m_next == nullptr)
        return;
    if (waitTime > 0.0f)
    {
        waitTime -= dt;
        car->ReleaseControls();
        return;
    }

    const qxVector3 p = car->GetPosition();
    const float s = car->GetVelocity().Length();
    const qxVector3 a = m_current->position;
    const qxVector3 b = m_next->position;
    float t = 0.0f;
    const float d2 = DistanceSqPointSegment(p, a, b - a, t);
    steerPoint = d2 > kOffRoad * kOffRoad ? a + (b - a) * t : b;
    // The car's steering takes the direction to head for.
    qxVector3 toward = steerPoint - p;
    if (toward.LengthSq() > 0.0f)
        toward.Normalize();
    const float excess = car->SteerToward(toward);

    qxPedals pedals;
    if (reverseTime > 0.0f)
    {
        pedals = {throttleLevel, 0.0f};
        car->SetGear(-1);
        reverseTime -= dt;
    }
    else
    {
        if (s < cruiseSpeed)
        {
            pedals = CruisePedals(s, kSlowSpeed, excess, throttleLevel);
            if (s < kStuckSpeed)
            {
                stuckTime += dt;
                if (stuckTime > kStuckTime)
                    reverseTime = kReverseTime;
            }
            else
            {
                stuckTime = 0.0f;
            }
        }
        else
        {
            pedals = LimitPedals(excess);
        }
        car->SetGear(car->ChooseGear(0.0f));
    }
    car->SetThrottle(pedals.throttle);
    car->SetBrake(pedals.brake);

    const float radius = kTurnInPerSpeed * s + kTurnInBase;
    if ((p - b).LengthSq() >= radius * radius)
        return;
    qxRoadNode* const successor = m_next->PickNextNode(seed, nullptr, false);
    if (successor == nullptr)
    {
        // A red light (or every draw failed): stand at the node and ask again next step.
        car->SetThrottle(0.0f);
        car->SetBrake(1.0f);
        stuckTime = reverseTime = 0.0f;
        return;
    }
    Leave();
    m_current = m_next;
    OccupyRoadNode(*m_current, m_roadB, 1);
    m_next = successor;
}
