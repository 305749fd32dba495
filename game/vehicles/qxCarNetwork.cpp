// qxCar: the state the host sends and the clients smooth in, the special's and the weapon's replication,
// the respawn, the entity listeners and checkpoints, and the answers to the follow camera.
#include "vehicles/qxCar.h"

#include "base/qxLog.h"
#include "base/qxMatrix.h"
#include "core/qxEntityManager.h"
#include "core/qxMessages.h"
#include "effects/qxGameMessages.h"
#include "physics/qxRigidBody.h"
#include "vehicles/qxCamMode.h"
#include "vehicles/qxCarBoost.h"
#include "vehicles/qxCarDriver.h"
#include "vehicles/qxCarFrame.h"
#include "vehicles/qxCarHost.h"
#include "vehicles/qxCarMessages.h"
#include "vehicles/qxCarSpawn.h"
#include "vehicles/qxCarSpecial.h"
#include "vehicles/qxCarType.h"
#include "vehicles/qxCarWeaponPools.h"
#include "vehicles/qxEntityCamera.h"
#include "vehicles/qxEntityKilled.h"
#include "vehicles/qxScriptNetwork.h"
#include "world/qxNavigationGraph.h"
#include "world/qxWorldGlobals.h"

#include <algorithm>
#include <cmath>

namespace
{
// Below this squared speed the camera heads along the car instead of along its motion.
constexpr float kSlowHeadingSq = 20000.0f;
// A wreck followed by the scripted camera after a kind-4 hit keeps the camera at least this high.
constexpr float kWreckCameraHeight = 100.0f;
constexpr float kRespawnCrashDelay = 3.0f;

int32_t SignOf(float value)
{
    return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0);
}

// The rotation whose last row is back (+z of a car points backwards) with up as near the given one as it can.
qxQuaternion FrameOf(const qxVector3& back, const qxVector3& up)
{
    qxVector3 side = up.Cross(back);
    side.Normalize();
    const qxVector3 trueUp = back.Cross(side);
    return qxCarFrame{side, trueUp, back}.ToQuaternion();
}

qxQuaternion Normalized(qxQuaternion q)
{
    q.Normalize();
    return q;
}

float SendInterval(float speed)
{
    return Lerp(0.1f, 0.05f, std::clamp(speed * 0.002f, 0.0f, 1.0f));
}
} // namespace

void qxCar::RegisterNetworkMessages()
{
    QX_REGISTER_MESSAGE(qxCarData::kMessageId, OnCarData);
    QX_REGISTER_MESSAGE(qxCarInit::kMessageId, OnCarInit);
    QX_REGISTER_MESSAGE(qxCarSetWeapon::kMessageId, OnCarSetWeapon);
    QX_REGISTER_MESSAGE(qxRespawnMessage::kMessageId, OnRespawn);
    QX_REGISTER_MESSAGE(qxAddEntityListener::kMessageId, OnAddListener);
    QX_REGISTER_MESSAGE(qxDelEntityListener::kMessageId, OnDelListener);
    QX_REGISTER_MESSAGE(qxAddCheckpoint::kMessageId, OnAddCheckpoint);
    QX_REGISTER_MESSAGE(qxDelCheckpoint::kMessageId, OnDelCheckpoint);
    QX_REGISTER_MESSAGE(qxGetCheckpoint::kMessageId, OnGetCheckpoint);
    QX_REGISTER_MESSAGE(qxCamMode::kMessageId, OnCamMode);
    QX_REGISTER_MESSAGE(qxCamModeOverride::kMessageId, OnCamModeOverride);
    QX_REGISTER_MESSAGE(qxCamOrientation::kMessageId, OnCamOrientation);
}

bool qxCar::IsPureClient() const
{
    return m_services.network != nullptr && m_services.network->HasClientRouter() &&
           !m_services.network->HasServerRouter();
}

bool qxCar::IsLocalCar() const
{
    return m_services.host->GetLocalPlayerCar() == this;
}

void qxCar::SendState(float dt)
{
    if (!IsHosting() || GetHandle() == 0)
        return;
    const qxCarNetState::DueSends due = m_net.RunSendTimers(dt);
    if (!due.general && !due.priority)
        return;

    qxCarState state;
    state.position = m_body->GetPosition();
    state.orientation = m_body->GetOrientation();
    state.linearVelocity = m_body->GetLinearVelocity();
    state.angularVelocity = m_body->GetAngularVelocity();
    state.throttle = m_controls.throttle;
    state.brake = m_controls.brake;
    state.handbrake = m_controls.handbrake;
    state.steering = m_controls.steering;
    state.gear = m_controls.gear;
    state.wheelRpm = m_wheelRpm;
    state.instantSteering = m_instantSteering;
    state.headlights = m_headlights;
    state.boostActive = m_boost != nullptr && m_boost->IsActive();
    state.boostGauge = m_boost != nullptr ? m_boost->gauge : 0.0f;
    state.control = m_control;
    state.teleported = m_net.IsTeleported();
    uint8_t bytes[qxCarData::kWireSize];
    EncodeCarData(PackCarState(state, m_condition.GetHealth(), m_condition.GetMaxHealth()), bytes);

    const float interval = SendInterval(state.linearVelocity.Length());
    if (due.general)
    {
        m_services.network->SendUnreliable(GetHandle(), qxCarData::kMessageId, bytes, qxCarData::kWireSize, 0);
        m_net.GeneralSent(interval * (m_lowPriority ? 4.0f : 2.0f));
    }
    if (due.priority)
    {
        m_services.network->SendUnreliable(GetHandle(), qxCarData::kMessageId, bytes, qxCarData::kWireSize,
                                           m_net.GetPriorityConnection());
        m_net.PrioritySent(interval);
    }
}

void qxCar::OnCarData(const qxCarData& record, const qxMessageContext& context)
{
    // The host owns every car's state: what a client claims about one is not taken.
    qxCarData data;
    if (IsHosting() || context.extra != 0 || !DecodeCarData(&record, static_cast<int32_t>(sizeof record), data))
        return;
    const qxCarState state = UnpackCarState(data);
    const qxQuaternion wanted = Normalized(state.orientation);
    if (m_control)
    {
        const qxQuaternion current = m_body->GetOrientation();
        const float currentUp = qxCarFrame::FromQuaternion(current).y.y;
        const float wantedUp = qxCarFrame::FromQuaternion(wanted).y.y;
        // On its roof here and on its wheels there (or the other way): turning it over slowly would take
        // the car through the ground.
        qxQuaternion turn;
        if (SignOf(currentUp) != SignOf(wantedUp))
            m_body->SetOrientation(wanted);
        else
            turn = Normalized(current.Conjugate() * wanted);
        m_net.SetError(state.position - m_body->GetPosition(), turn);
        m_body->SetLinearVelocity(state.linearVelocity);
        m_body->SetAngularVelocity(state.angularVelocity);
    }
    else
    {
        m_net.ClearError();
        m_body->SetPosition(state.position);
        m_body->SetOrientation(wanted);
        m_body->SetLinearVelocity(state.linearVelocity);
        m_body->SetAngularVelocity(state.angularVelocity);
        m_lastVelocity = state.linearVelocity;
    }
    // The host took this machine's car out of control or put it back on the road: the player reads it here as
    // the host did.
    if (IsLocalCar() && m_control != state.control)
        LogPrint(state.control ? "qxCar: the local car respawns at %.2f, %.2f, %.2f (placed by the host)"
                               : "qxCar: the local car loses its controls at %.2f, %.2f, %.2f (on the host)",
                 state.position.x, state.position.y, state.position.z);
    m_control = state.control;

    // The gauge first: switching the boost on with an empty gauge is refused.
    m_wheelRpm = state.wheelRpm;
    m_instantSteering = state.instantSteering;
    m_condition.SetHealth(state.health * m_condition.GetMaxHealth());
    if (m_boost != nullptr)
        m_boost->gauge = state.boostGauge;
    // The local player's own controls are the ones it is pressing now, not the ones the host last heard.
    if (!IsLocalCar())
    {
        m_controls.throttle = state.throttle;
        m_controls.brake = state.brake;
        m_controls.handbrake = state.handbrake;
        m_controls.steering = state.steering;
        m_controls.gear = Clamp(state.gear, -1, std::max(m_type.settings.forwardGears, 0));
        m_headlights = state.headlights;
        if (m_boost != nullptr)
            m_boost->SetActive(state.boostActive);
    }
}

void qxCar::CorrectState(float dt)
{
    if (IsHosting())
        return;
    if (qxVector3 share; m_net.TakePositionShare(dt, share))
        m_body->SetPosition(m_body->GetPosition() + share);
    if (qxQuaternion share; m_net.TakeOrientationShare(dt, share))
        m_body->SetOrientation(Normalized(m_body->GetOrientation() * share));
}

void qxCar::OnCarInit(const qxCarInit& init, const qxMessageContext& context)
{
    if (IsHosting() || context.extra != 0)
        return;
    qxEntityManager* const manager = GetManager();
    if (m_builtInSpecial == nullptr || manager == nullptr || m_builtInSpecial->GetHandle() == init.specialHandle)
        return;
    // The special was registered under a handle of this machine when the car entered the scene: it moves to
    // the host's handle instead of being registered a second time, and never over another object.
    if (init.specialHandle <= 0 || manager->FindObjectByHandle(init.specialHandle) != nullptr)
    {
        LogPrint("qxCar: the special's handle %d from the host is not free; the special keeps %d", init.specialHandle,
                 m_builtInSpecial->GetHandle());
        return;
    }
    manager->ChangeHandle(m_builtInSpecial, init.specialHandle);
}

void qxCar::OnCarSetWeapon(const qxCarSetWeapon& message, const qxMessageContext& context)
{
    if (IsHosting() || context.extra != 0)
        return;
    if (message.typeId == -1)
    {
        SetWeapon(nullptr);
        return;
    }
    // The host's handles are positive; the giver refuses one that is taken, so a repeated announcement
    // never installs a second weapon.
    if (message.handle <= 0)
    {
        LogPrint("qxCar: the weapon handle %d from the host is refused", message.handle);
        return;
    }
    m_services.weapons->Give(message.typeId, this, 0, message.handle);
}

qxVector3 qxCar::RespawnHeading() const
{
    // In a race the car comes back facing its next gate, the one the HUD's arrow points to (the nearest it has to
    // pass); elsewhere the way it last drove on the ground.
    qxEntityManager* const manager = GetManager();
    float nearest = -1.0f;
    qxVector3 toGate;
    for (const int32_t gate : m_checkpoints.GetGates())
    {
        qxOrientation where;
        if (manager == nullptr || manager->SendOrientation(gate, &where, 0) == 0)
            continue;
        const qxVector3 way{where.position.x - m_lastGroundedPosition.x, 0.0f,
                            where.position.z - m_lastGroundedPosition.z};
        if (nearest < 0.0f || way.LengthSq() < nearest)
        {
            nearest = way.LengthSq();
            toGate = way;
        }
    }
    if (toGate.LengthSq() > 0.0f)
        return toGate;
    qxVector3 ahead{m_lastGroundedDirection.x, 0.0f, m_lastGroundedDirection.z};
    if (ahead.LengthSq() <= 0.0f)
        ahead = qxCarFrame::FromQuaternion(GetOrientation()).Levelled().Forward();
    ahead.y = 0.0f;
    if (ahead.LengthSq() <= 0.0f)
        ahead = {0.0f, 0.0f, -1.0f};
    return ahead;
}

void qxCar::OnRespawn()
{
    // A client's car comes back through the host's next state messages.
    if (IsPureClient())
        return;
    const qxRoadGraph& roads = m_services.globals->roadGraphA;
    qxVector3 heading = RespawnHeading();
    heading.Normalize();
    // Never onto another car: put there, the two would throw each other into the air and this one would lose its
    // controls again.
    std::vector<const qxCar*> others;
    if (qxEntityManager* const manager = GetManager())
    {
        std::vector<qxMessageReceiver*> cars;
        manager->CollectHandlers(cars, qxRespawnMessage::kMessageId);
        for (const qxMessageReceiver* receiver : cars)
        {
            const auto* const car = dynamic_cast<const qxCar*>(receiver);
            if (car != nullptr && car != this)
                others.push_back(car);
        }
    }
    const auto facing = [&roads, &heading](int32_t node) {
        const qxVector3 along = roads.RoadHeading(node, heading);
        return along.LengthSq() > 0.0f ? along : heading;
    };
    const int32_t node = roads.FindRespawnNodeNear(m_lastGroundedPosition, heading, [&](int32_t candidate) {
        return IsCarPlaceClear(m_type, roads[candidate].position, FrameOf(facing(candidate).Negated(), {0, 1, 0}),
                               others);
    });
    if (!roads.IsIndex(node))
    {
        if (m_stuckRespawns.Count())
            LogPrint("qxCar: no road node to respawn the car of the type %s; it stays where it is%s", m_type.name,
                     m_stuckRespawns.Tail());
        return;
    }
    const qxVector3 ahead = facing(node);
    if (IsLocalCar())
        LogPrint("qxCar: the local car, last on the ground at %.2f, %.2f, %.2f, respawns at %.2f, %.2f, %.2f facing "
                 "%.2f, %.2f",
                 m_lastGroundedPosition.x, m_lastGroundedPosition.y, m_lastGroundedPosition.z, roads[node].position.x,
                 roads[node].position.y, roads[node].position.z, ahead.x, ahead.z);
    // At rest: a spin kept from the crash would tip the levelled car over on its first steps and throw it off the
    // road, and a drift kept would slide it sideways.
    SetPlacement(roads[node].position, FrameOf(ahead.Negated(), {0.0f, 1.0f, 0.0f}), {0.0f, 0.0f, 0.0f});
    m_body->SetAngularVelocity({0.0f, 0.0f, 0.0f});
    SetUpright();
    m_driftAngle = 0.0f;
    m_previousLocalVelocity = {};
    m_cameraVelocity = {};
    m_control = true;
    m_crashCheckTimer = kRespawnCrashDelay;
    m_lastVelocity = m_body->GetLinearVelocity();
    m_net.MarkTeleported();
}

void qxCar::AddListener(int32_t handle)
{
    if (std::find(m_listeners.begin(), m_listeners.end(), handle) == m_listeners.end())
        m_listeners.push_back(handle);
}

void qxCar::RemoveListener(int32_t handle)
{
    if (const auto found = std::find(m_listeners.begin(), m_listeners.end(), handle); found != m_listeners.end())
        m_listeners.erase(found);
}

void qxCar::OnAddListener(const qxAddEntityListener& add, const qxMessageContext&)
{
    AddListener(add.handle);
}

void qxCar::OnDelListener(const qxDelEntityListener& del, const qxMessageContext&)
{
    RemoveListener(del.handle);
}

void qxCar::TellDriver(int32_t messageId, void* payload, int32_t size)
{
    const qxCarOwner* const owner = GetCarOwner();
    qxEntityManager* const manager = GetManager();
    qxMessageReceiver* const driver =
        owner != nullptr && manager != nullptr ? manager->FindObjectByHandle(owner->GetDriverHandle()) : nullptr;
    if (driver != nullptr)
        driver->Handle(messageId, payload, size, 0);
}

void qxCar::OnAddCheckpoint(const qxAddCheckpoint& add, const qxMessageContext&)
{
    m_checkpoints.Add(add.gate, add.time);
    qxAddTarget target{add.gate};
    TellDriver(qxAddTarget::kMessageId, &target, static_cast<int32_t>(sizeof target));
}

void qxCar::OnDelCheckpoint(const qxDelCheckpoint& del, const qxMessageContext&)
{
    const int32_t gate = del.gate;
    m_checkpoints.Pass(gate);
    qxDelTarget target{gate};
    TellDriver(qxDelTarget::kMessageId, &target, static_cast<int32_t>(sizeof target));
}

void qxCar::OnGetCheckpoint(qxGetCheckpoint& answer, const qxMessageContext&)
{
    answer.passed = m_checkpoints.GetPassed();
    answer.time = m_checkpoints.GetTime();
}

void qxCar::RunCheckpointTime(float dt)
{
    if (m_checkpoints.GetGates().empty())
        return;
    const qxCarDriver* const driver = GetCarDriver();
    if (driver != nullptr && driver->enabled != 0)
        m_checkpoints.RunClock(dt);
}

void qxCar::OnCamMode(qxCamMode& view, const qxMessageContext&)
{
    // The type keeps four views; any other mode the camera asks in (13, 15) is shown as the first.
    const qxCamMode* record = m_type.GetCameraView(view.mode);
    if (record == nullptr)
        record = m_type.GetCameraView(kCamModeView1);
    if (record == nullptr)
        return;
    qxEntityCamera* const camera = view.camera;
    const int32_t mode = view.mode;
    view = *record;
    view.camera = camera;
    view.mode = mode;
}

void qxCar::OnCamModeOverride(qxCamModeOverride& mode, const qxMessageContext&)
{
    if (m_condition.GetHealth() != 0.0f)
        return;
    if (mode.mode != kCamModeScripted)
    {
        mode.mode = kCamModeLookFromHere;
        return;
    }
    qxEntityCamera* const camera = m_services.host->GetCamera();
    if (m_condition.WasHitByKindFour() && camera != nullptr)
        camera->frustum.position.y = std::max(camera->frustum.position.y, kWreckCameraHeight);
}

void qxCar::OnCamOrientation(qxCamOrientation& answer, const qxMessageContext&)
{
    const qxQuaternion rotation = GetOrientation();
    const qxCarFrame body = qxCarFrame::FromQuaternion(rotation);
    answer.targetPosition = GetPosition();
    answer.targetOrientation = rotation;

    // The camera heads behind the car's motion, a quarter of the way toward the car's own back; slow, it
    // heads along the car.
    qxVector3 u = body.ToLocal(GetVelocity()).Negated();
    if (m_controls.gear == -1)
        u = u.Negated();
    if (u.LengthSq() < kSlowHeadingSq)
        u = {0.0f, 0.0f, 1.0f};
    u.Normalize();
    u = body.ToWorld(u);
    qxVector3 back = u + (body.z - u) * 0.25f;
    back.Normalize();
    const qxVector3 up{body.y.x, std::fabs(body.y.y), body.y.z};
    answer.heading = FrameOf(back, up);

    qxCarFrame frame = body;
    if (answer.mode == kCamModeView4)
    {
        const qxMatrix lifted = GetBodyMatrix(true, true, false);
        const qxMatrix shown = GetBodyMatrix(true, true, true);
        answer.targetPosition = {lifted.m[3][0], lifted.m[3][1], lifted.m[3][2]};
        qxQuaternion q;
        q.SetMatrix3(shown);
        q.Normalize();
        answer.targetOrientation = q;
        answer.heading = q;
        frame = qxCarFrame::FromQuaternion(q);
    }
    answer.velocity = frame.ToWorld(m_cameraVelocity);
}
