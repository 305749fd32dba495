// qxEntityCache: collecting and reporting entities.
#include "script/actions/qxEntityCache.h"

#include "core/qxEntityManager.h"
#include "core/qxMessages.h"
#include "script/machinery/qxScriptMessages.h"

// Each firing asks the sender for its targets and appends the answer to a list, which this object
// hands out when it gets the same query itself.
qxEntityCache::qxEntityCache(qxScriptServices* services) : qxTrigger(services)
{
    QX_ON_MESSAGE(OnGetTarget);
    QX_REGISTER_MESSAGE(qxTriggerReset::kMessageId, OnReset);
    QX_ON_MESSAGE(OnTrigger);
}

void qxEntityCache::Trigger(int32_t sender)
{
    if (!IsEnabled())
        return;
    if (qxEntityManager* const manager = GetManager())
    {
        qxGetTriggerTarget reported;
        manager->SendGetTriggerTarget(sender, &reported, 0);
        // Appended before Fire, so targets that query back see the new handles; reports of 5 and
        // then 5, 7 leave 5, 5, 7.
        cache.insert(cache.end(), reported.handles.begin(), reported.handles.end());
    }
    Fire();
}

void qxEntityCache::OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
{
    Trigger(TriggerSender(message));
}

void qxEntityCache::OnReset()
{
    Reset();
}

void qxEntityCache::OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&)
{
    // Replaces whatever handles the query already held.
    query.handles = cache;
}
