// qxScriptClean: its saved fields, in file order, ahead of the qxTrigger part; the two phases.
#include "script/actions/qxScriptClean.h"

#include "core/qxEntityManager.h"
#include "effects/qxGameMessages.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"

#include <algorithm>

void qxScriptClean::Transfer(qxDumpFields& fields)
{
    fields.Byte(cleanWorld);
    fields.Byte(cleanScript);
    qxTrigger::Transfer(fields);
}

qxScriptClean::qxScriptClean(qxScriptServices* services) : qxTrigger(services)
{
    QX_ON_MESSAGE(OnTrigger);
    QX_REGISTER_MESSAGE(qxGameReset::kMessageId, OnGameReset);
}

bool qxScriptClean::IsTarget(int32_t handle) const
{
    return std::find(targets.begin(), targets.end(), handle) != targets.end();
}

void qxScriptClean::SendDestroy(int32_t handle)
{
    qxEntityManager* const manager = GetManager();
    qxMessageReceiver* const object = manager != nullptr ? manager->FindObjectByHandle(handle) : nullptr;
    qxTriggerDestroy destroy;
    if (object != nullptr)
        object->Handle(qxTriggerDestroy::kMessageId, &destroy, sizeof(destroy), 0);
}

void qxScriptClean::ReleaseHold()
{
    qxEntityManager* const held = m_held;
    m_held = nullptr;
    if (held != nullptr)
        held->ReleaseDeletes();
}

void qxScriptClean::Clean(int32_t sender)
{
    qxEntityManager* const manager = GetManager();
    if (!IsEnabled() || manager == nullptr)
        return;
    const int32_t self = GetHandle();
    Mirror(0);
    if (sender != 1)
    {
        if (cleanWorld != 0)
        {
            qxGameReset reset(1);
            manager->Broadcast(qxGameReset::kMessageId, &reset, sizeof(reset), 0);
        }
        if (cleanScript != 0)
        {
            std::vector<qxMessageReceiver*> found;
            manager->CollectHandlers(found, qxTriggerDestroy::kMessageId);
            for (const qxMessageReceiver* const object : found)
                collected.push_back(object->GetHandle());
        }
        if (m_held == nullptr)
        {
            manager->HoldDeletes();
            m_held = manager;
        }
        for (size_t i = 0; i < collected.size(); ++i)
        {
            if (collected[i] != self && !IsTarget(collected[i]))
                SendDestroy(collected[i]);
        }
    }
    Fire();
    Mirror(1);
    // Only a network client waits for the host's second phase; elsewhere a sender of 0 (a root's unset
    // sender passed on) would otherwise leave the scene holding its deletes for the rest of the game.
    const qxScriptNetwork* const network = GetNetwork();
    const bool client = network != nullptr && network->HasClientRouter() && !network->HasServerRouter();
    if (sender == 0 && client)
        return;
    for (size_t i = 0; i < collected.size(); ++i)
    {
        if (collected[i] != self && IsTarget(collected[i]))
            SendDestroy(collected[i]);
    }
    // The hold is ended last: this object may be deleted with it.
    qxEntityManager* const held = m_held;
    m_held = nullptr;
    if (cleanScript != 0)
        SendDestroy(self);
    if (held != nullptr)
        held->ReleaseDeletes();
}

void qxScriptClean::OnDestroy()
{
    // Destroyed between the phases (a scene reset on a client whose host left): the hold goes with it. While
    // the clean itself destroys this object, the hold is already taken off.
    ReleaseHold();
    qxTrigger::OnDestroy();
}

void qxScriptClean::OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
{
    Clean(TriggerSender(message));
}

void qxScriptClean::OnGameReset()
{
    // A clean's own world reset comes before its hold begins; any later reset ends a held phase.
    ReleaseHold();
}
