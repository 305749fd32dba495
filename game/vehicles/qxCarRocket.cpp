// Rocket pods: pods from the car type's rocket mounts, launches in turn with a reload per pod, the last shot
// of a wrecked car, and the rockets still in their pods drawn on the car.
#include "vehicles/qxCarRocket.h"

#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarType.h"

#include <algorithm>

qxCarRocket::qxCarRocket(const qxCarLauncherServices& services) : qxCarLauncher(services, u"Hud_Rocket.QXT")
{
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
    QX_REGISTER_MESSAGE(qxRender, OnRender);
    QX_REGISTER_MESSAGE(qxRocketFire::kMessageId, OnRocketFire);
}

void qxCarRocket::Attach(qxCar* car, bool sameKind)
{
    qxCarWeapon::Attach(car, sameKind);
    if (car == nullptr)
        return;
    m_pods.clear();
    for (const qxWeaponMount& mount : car->GetType().rocketMounts)
    {
        // A numbered slot whose tape the model lacks is no mount (the type logged it).
        if (mount.direction.LengthSq() > 0.0f)
            m_pods.push_back({mount.start, mount.direction, 0.0f});
    }
    m_rocketsLeft = kRocketsPerPod * static_cast<int32_t>(m_pods.size());
    m_launchCount = 0;
    PlayAtCar(u"Rocket_Active.WAV", kArmingNear, kArmingFar);
}

void qxCarRocket::Control(bool, bool pressed, bool, bool)
{
    if (pressed && m_rocketsLeft > 0)
        Fire();
}

float qxCarRocket::GetAmmoFraction() const
{
    if (m_pods.empty())
        return 0.0f;
    return static_cast<float>(m_rocketsLeft) / static_cast<float>(kRocketsPerPod * static_cast<int32_t>(m_pods.size()));
}

size_t qxCarRocket::NextPod() const
{
    return static_cast<size_t>(m_launchCount) % m_pods.size();
}

void qxCarRocket::Fire()
{
    if (IsClient() || m_pods.empty() || m_rocketsLeft <= 0 || m_pods[NextPod()].reload != 0.0f)
        return;
    qxRocketFire record;
    if (!BuildRecord(record, false))
        return;
    qxLaunchFire::Bytes bytes = record.Encode();
    SendFire(qxRocketFire::kMessageId, bytes.data(), qxLaunchFire::kWireSize);
}

void qxCarRocket::OnUpdate(const qxStepPayload& update, const qxMessageContext&)
{
    const float dt = update.seconds;
    for (Pod& pod : m_pods)
    {
        // 75 steps of 1/75 s leave a rounding crumb of the second: that is a reloaded pod, not one step more.
        const float left = pod.reload - dt;
        pod.reload = left > kReloadCrumb ? left : 0.0f;
    }
    // A wrecked car lets its next ready pod go and empties the rest. A client waits for the host's record
    // and its announcement that the pods are gone.
    const qxCar* const car = GetCar();
    if (car != nullptr && car->GetHealth() == 0.0f && m_rocketsLeft != 0 && !IsClient())
    {
        Fire();
        m_rocketsLeft = 0;
    }
}

std::vector<size_t> qxCarRocket::GetShownPods() const
{
    std::vector<size_t> shown;
    for (size_t i = 0; i < m_pods.size() && static_cast<int32_t>(shown.size()) < m_rocketsLeft; ++i)
    {
        const size_t index = (i + static_cast<size_t>(m_launchCount)) % m_pods.size();
        if (m_pods[index].reload == 0.0f)
            shown.push_back(index);
    }
    return shown;
}

void qxCarRocket::OnRender(const qxRenderPayload& render, const qxMessageContext&)
{
    if (m_rocketsLeft <= 0 || m_pods.empty())
        return;
    if (!ReadyToDraw(render))
        return;
    for (const size_t index : GetShownPods())
        DrawOnMount(render, {m_pods[index].start, m_pods[index].direction});
}

void qxCarRocket::OnRocketFire(qxMessageBytes bytes, const qxMessageContext& context)
{
    qxLaunchFire record;
    if (!AcceptsFire(context.extra) || !qxLaunchFire::Decode(bytes.data, bytes.size, record) || GetCar() == nullptr ||
        m_pods.empty())
        return;
    Pod& pod = m_pods[NextPod()];
    // The host tested the pod before it sent the record; a client's own timer may run behind by the
    // record's way over the network, so the client follows the host.
    if (pod.reload != 0.0f && !IsClient())
        return;
    PlayAtCar(u"Rocket_Start.WAV", kLaunchNear, kLaunchFar);
    Launch(record, {pod.start, pod.direction});
    pod.reload = kReload;
    ++m_launchCount;
    // Never below 0: the car lets the pods go at exactly 0.
    m_rocketsLeft = std::max(m_rocketsLeft - 1, 0);
}
