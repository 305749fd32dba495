// qxEntityCache: collecting and reporting entities.
#include "script/qxEntityCache.h"

#include "core/qxEntityManager.h"
#include "core/qxMessages.h"
#include "script/qxScriptMessages.h"

// Gathers entities over repeated triggers: each one asks its sender what it reports, adds the
// answer to the cache and fires, and a target that asks back gets the whole cache.
qxEntityCache::qxEntityCache(qxScriptServices* services) : qxTrigger(services)
{
    QX_REGISTER_MESSAGE(qxGetTriggerTarget::kMessageId, OnGetTarget);
    QX_REGISTER_MESSAGE(qxTriggerReset::kMessageId, OnReset);
    QX_REGISTER_MESSAGE(qxTriggerMessage::kMessageId, OnTrigger);
}

void qxEntityCache::Trigger(int32_t sender)
{
    if (!IsEnabled())
        return;
    if (qxEntityManager* const manager = GetManager())
    {
        qxGetTriggerTarget reported;
        manager->SendGetTriggerTarget(sender, &reported, 0);
        // Appends without looking for duplicates: a sender reporting entity 7 on two triggers
        // leaves 7, 7.
        cache.insert(cache.end(), reported.handles.begin(), reported.handles.end());
    }
    // Fires after the append, so targets asking during the call see the new entities.
    Fire();
}

void qxEntityCache::OnTrigger(void* payload, int32_t size, int32_t)
{
    Trigger(TriggerSender(payload, size));
}

void qxEntityCache::OnReset(void*, int32_t, int32_t)
{
    Reset();
}

void qxEntityCache::OnGetTarget(void* payload, int32_t, int32_t)
{
    static_cast<qxGetTriggerTarget*>(payload)->handles = cache;
}
