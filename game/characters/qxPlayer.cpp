// qxPlayer: the body lookups, the listener bookkeeping and the forwarding to the body in use.
#include "characters/qxPlayer.h"

#include "characters/qxCharacter.h"
#include "characters/qxDriver.h"
#include "core/qxEntityManager.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxTargetMessage.h"
#include "vehicles/qxCamMode.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxEntityKilled.h"
#include "effects/qxGameMessages.h"

#include <algorithm>

namespace
{
template <typename T> T* Lookup(const qxMessageReceiver& self, int32_t handle)
{
    qxEntityManager* const manager = self.GetManager();
    if (manager == nullptr || handle == 0)
        return nullptr;
    return dynamic_cast<T*>(manager->FindObjectByHandle(handle));
}
} // namespace

qxPlayer::qxPlayer()
{
    QX_REGISTER_MESSAGE(qxGameReset::kMessageId, OnGameReset);
    QX_REGISTER_MESSAGE(qxSceneAdd, OnSceneAdd);
    QX_REGISTER_MESSAGE(qxSceneDel, OnSceneDel);
    QX_REGISTER_MESSAGE(qxCamOrientation::kMessageId, OnCamOrientation);
    QX_REGISTER_MESSAGE(qxOrientation::kMessageId, OnOrientation);
    QX_REGISTER_MESSAGE(qxTargetMessage::kMessageId, OnTarget);
    QX_REGISTER_MESSAGE(qxGetGeometry::kMessageId, OnGetGeometry);
    QX_REGISTER_MESSAGE(qxCamModeOverride::kMessageId, OnCamModeOverride);
    QX_REGISTER_MESSAGE(qxCamMode::kMessageId, OnCamMode);
    QX_REGISTER_MESSAGE(qxAddEntityListener::kMessageId, OnAddListener);
    QX_REGISTER_MESSAGE(qxDelEntityListener::kMessageId, OnDelListener);
    QX_REGISTER_MESSAGE(qxEntityKilled::kMessageId, OnEntityKilled);
}

qxCar* qxPlayer::GetCar() const
{
    return Lookup<qxCar>(*this, carHandle);
}

qxCharacter* qxPlayer::GetCharacter() const
{
    return Lookup<qxCharacter>(*this, characterHandle);
}

qxDriver* qxPlayer::GetDriver() const
{
    return Lookup<qxDriver>(*this, driverHandle);
}

qxCarDriver* qxPlayer::GetCarDriver() const
{
    return GetDriver();
}

void qxPlayer::LeaveGame(int32_t car)
{
    if (carHandle == car)
        SetCar(0);
    Destroy();
}

bool qxPlayer::IsDead() const
{
    if (inCar != 0)
    {
        const qxCar* const car = GetCar();
        return car == nullptr || car->GetHealth() == 0.0f;
    }
    const qxCharacter* const character = GetCharacter();
    return character == nullptr || character->health == 0.0f;
}

void qxPlayer::SendListener(int32_t body, int32_t messageId)
{
    qxEntityManager* const manager = GetManager();
    if (manager == nullptr || body == 0)
        return;
    qxMessageReceiver* const object = manager->FindObjectByHandle(body);
    if (object == nullptr)
        return;
    int32_t self = GetHandle();
    object->Handle(messageId, &self, static_cast<int32_t>(sizeof self), 0);
}

void qxPlayer::SetCharacter(int32_t handle)
{
    SendListener(characterHandle, qxDelEntityListener::kMessageId);
    characterHandle = handle;
    SendListener(characterHandle, qxAddEntityListener::kMessageId);
}

void qxPlayer::SetCar(int32_t handle)
{
    SendListener(carHandle, qxDelEntityListener::kMessageId);
    carHandle = handle;
    SendListener(carHandle, qxAddEntityListener::kMessageId);
}

void qxPlayer::OnGameReset(void*, int32_t, int32_t)
{
    Destroy();
}

void qxPlayer::OnSceneAdd(void*, int32_t, int32_t)
{
}

void qxPlayer::OnSceneDel(void*, int32_t, int32_t)
{
    qxEntityManager* const manager = GetManager();
    if (manager == nullptr)
        return;
    manager->DestroyByHandle(carHandle);
    manager->DestroyByHandle(characterHandle);
}

void qxPlayer::Forward(int32_t id, void* payload, int32_t size, int32_t extra)
{
    qxEntityManager* const manager = GetManager();
    const int32_t body = GetActiveHandle();
    if (manager == nullptr || body == 0)
        return;
    if (qxMessageReceiver* const object = manager->FindObjectByHandle(body))
        object->Handle(id, payload, size, extra);
}

void qxPlayer::OnCamOrientation(void* payload, int32_t size, int32_t extra)
{
    Forward(qxCamOrientation::kMessageId, payload, size, extra);
}

void qxPlayer::OnOrientation(void* payload, int32_t size, int32_t extra)
{
    Forward(qxOrientation::kMessageId, payload, size, extra);
}

void qxPlayer::OnTarget(void* payload, int32_t size, int32_t extra)
{
    Forward(qxTargetMessage::kMessageId, payload, size, extra);
}

void qxPlayer::OnGetGeometry(void* payload, int32_t size, int32_t extra)
{
    Forward(qxGetGeometry::kMessageId, payload, size, extra);
}

void qxPlayer::OnCamModeOverride(void* payload, int32_t size, int32_t extra)
{
    Forward(qxCamModeOverride::kMessageId, payload, size, extra);
}

void qxPlayer::OnCamMode(void* payload, int32_t size, int32_t extra)
{
    Forward(qxCamMode::kMessageId, payload, size, extra);
}

void qxPlayer::OnAddListener(void* payload, int32_t, int32_t)
{
    m_listeners.push_back(static_cast<const qxAddEntityListener*>(payload)->handle);
}

void qxPlayer::OnDelListener(void* payload, int32_t, int32_t)
{
    const int32_t handle = static_cast<const qxDelEntityListener*>(payload)->handle;
    const auto found = std::find(m_listeners.begin(), m_listeners.end(), handle);
    if (found != m_listeners.end())
        m_listeners.erase(found);
}

void qxPlayer::OnEntityKilled(void* payload, int32_t size, int32_t extra)
{
    const auto& killed = *static_cast<const qxEntityKilled*>(payload);
    const bool carInUse = killed.victim == carHandle && carHandle != 0 && inCar != 0;
    const bool characterInUse = killed.victim == characterHandle && characterHandle != 0 && inCar == 0;
    if (!carInUse && !characterInUse)
        return;
    qxEntityManager* const manager = GetManager();
    if (manager == nullptr)
        return;
    // A listener may leave (or another join) while it hears the news: the loop runs over the list as it was,
    // as one dispatch, so a listener that destroys another (or this player) defers the delete.
    std::vector<qxMessageReceiver*> listeners;
    for (const int32_t listener : m_listeners)
    {
        if (qxMessageReceiver* const object = manager->FindObjectByHandle(listener))
            listeners.push_back(object);
    }
    manager->SendToEach(listeners, qxEntityKilled::kMessageId, payload, size, extra);
}
