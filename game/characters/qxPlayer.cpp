// qxPlayer: the body lookups, the listener bookkeeping and the forwarding to the body in use.
#include "characters/qxPlayer.h"

#include "characters/qxCharacter.h"
#include "characters/qxDriver.h"
#include "core/qxEntityManager.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxGameMessages.h"
#include "effects/qxTargetMessage.h"
#include "vehicles/qxCamMode.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxEntityKilled.h"

#include <algorithm>

namespace
{
template <typename T> T* Lookup(const qxMessageReceiver& self, int32_t handle)
{
    qxEntityManager* const manager = self.GetManager();
    if (manager == nullptr || handle == 0)
        return nullptr;
    return manager->Find<T>(handle);
}
} // namespace

qxPlayer::qxPlayer()
{
    // These three handlers take no arguments. The ones below receive the message's record and its
    // context.
    QX_REGISTER_MESSAGE(qxGameReset::kMessageId, OnGameReset);
    QX_REGISTER_MESSAGE(qxSceneAdd, OnSceneAdd);
    QX_REGISTER_MESSAGE(qxSceneDel, OnSceneDel);
    QX_ON_MESSAGE(OnCamOrientation);
    QX_ON_MESSAGE(OnOrientation);
    QX_ON_MESSAGE(OnTarget);
    QX_ON_MESSAGE(OnGetGeometry);
    QX_ON_MESSAGE(OnCamModeOverride);
    QX_ON_MESSAGE(OnCamMode);
    QX_ON_MESSAGE(OnAddListener);
    QX_ON_MESSAGE(OnDelListener);
    QX_ON_MESSAGE(OnEntityKilled);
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
    // The conversion to the base class needs the full definition of qxDriver, which the header
    // only forward-declares.
    return GetDriver();
}

void qxPlayer::LeaveGame(int32_t car)
{
    // Letting go first sets carHandle to 0, so OnSceneDel no longer names this car for
    // destruction. A handle other than the current car's leaves the current one in place.
    if (carHandle == car)
        SetCar(0);
    Destroy();
}

bool qxPlayer::IsDead() const
{
    if (inCar != 0)
    {
        // A new player has inCar at 1 and carHandle at 0, so it counts as dead until it is given a
        // car or switched to a living character.
        const qxCar* const car = GetCar();
        // Only a health of exactly 0 is dead; 0.5 is still alive.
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
    // The payload is the bare handle. The receiver reads it as a listener record, as OnAddListener
    // does here, so both listener records must keep a layout that matches a single int32_t.
    int32_t self = GetHandle();
    object->Handle(messageId, &self, static_cast<int32_t>(sizeof self), 0);
}

void qxPlayer::SetCharacter(int32_t handle)
{
    // The old body must be told before the handle is overwritten, or the removal would go to the
    // new body. With handle 0 the second send does nothing.
    SendListener(characterHandle, qxDelEntityListener::kMessageId);
    characterHandle = handle;
    SendListener(characterHandle, qxAddEntityListener::kMessageId);
}

// Changes the owned car only. inCar is left alone, so whoever puts the player into or out of the
// car must set it as well.
void qxPlayer::SetCar(int32_t handle)
{
    SendListener(carHandle, qxDelEntityListener::kMessageId);
    carHandle = handle;
    SendListener(carHandle, qxAddEntityListener::kMessageId);
}

void qxPlayer::OnGameReset()
{
    Destroy();
}

void qxPlayer::OnSceneAdd()
{
}

void qxPlayer::OnSceneDel()
{
    qxEntityManager* const manager = GetManager();
    if (manager == nullptr)
        return;
    // Both bodies go, including the one not in use, because the player owns them. The driver is
    // not touched.
    manager->DestroyByHandle(carHandle);
    manager->DestroyByHandle(characterHandle);
}

// One body serves all six questions: context.id repeats the message that came in, and the record
// is passed by address, so the body writes its answer straight into the asker's record. Without a
// body the record stays as the asker filled it.
template <typename Record> void qxPlayer::Forward(Record& record, const qxMessageContext& context)
{
    qxEntityManager* const manager = GetManager();
    const int32_t body = GetActiveHandle();
    if (manager == nullptr || body == 0)
        return;
    if (qxMessageReceiver* const object = manager->FindObjectByHandle(body))
        object->Handle(context.id, &record, static_cast<int32_t>(sizeof record), context.extra);
}

void qxPlayer::OnCamOrientation(qxCamOrientation& answer, const qxMessageContext& context)
{
    Forward(answer, context);
}

void qxPlayer::OnOrientation(qxOrientation& answer, const qxMessageContext& context)
{
    Forward(answer, context);
}

void qxPlayer::OnTarget(qxTargetMessage& answer, const qxMessageContext& context)
{
    Forward(answer, context);
}

void qxPlayer::OnGetGeometry(qxGetGeometry& query, const qxMessageContext& context)
{
    Forward(query, context);
}

void qxPlayer::OnCamModeOverride(qxCamModeOverride& answer, const qxMessageContext& context)
{
    Forward(answer, context);
}

void qxPlayer::OnCamMode(qxCamMode& view, const qxMessageContext& context)
{
    Forward(view, context);
}

void qxPlayer::OnAddListener(const qxAddEntityListener& listener, const qxMessageContext&)
{
    // Duplicates are not filtered: a handle added twice hears a death twice and needs two
    // removals.
    m_listeners.push_back(listener.handle);
}

void qxPlayer::OnDelListener(const qxDelEntityListener& listener, const qxMessageContext&)
{
    const int32_t handle = listener.handle;
    // Removes the first match only; a handle that is not listed is ignored.
    const auto found = std::find(m_listeners.begin(), m_listeners.end(), handle);
    if (found != m_listeners.end())
        m_listeners.erase(found);
}

void qxPlayer::OnEntityKilled(qxEntityKilled& killed, const qxMessageContext& context)
{
    // Only the death of the body in use is passed on. With carHandle 7 and inCar 0, the death of
    // car 7 is dropped, since the player is on foot. The test against 0 keeps an empty slot from
    // matching a victim of 0.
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
        // A listener that no longer exists is skipped, but its handle stays in m_listeners until
        // it is removed.
        if (qxMessageReceiver* const object = manager->FindObjectByHandle(listener))
            listeners.push_back(object);
    }
    // The record goes out as it came, so listeners see the body's handle as the victim, not the
    // player's.
    manager->SendToEach(listeners, qxEntityKilled::kMessageId, &killed, static_cast<int32_t>(sizeof killed),
                        context.extra);
}
