// qxEntityKilledEvent: its saved fields, in file order, ahead of the qxTrigger part; watching and deaths.
#include "script/actions/qxEntityKilledEvent.h"

#include "core/qxEntityManager.h"
#include "core/qxMessages.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxScriptMessages.h"
#include "vehicles/qxEntityKilled.h"

#include <algorithm>

// Turns the deaths of chosen entities into firings. A trigger message goes through Watch to
// Listen, which registers this object's handle with an entity and lists it in watched; a later
// death message reaches OnKilled, which shortens that list, picks the subject and may fire.
// Targets fetch the subject through the target query, so it is set before Fire.
void qxEntityKilledEvent::Transfer(qxDumpFields& fields)
{
    fields.Int(reportMode);
    fields.Int(fireMode);
    qxTrigger::Transfer(fields);
}

qxEntityKilledEvent::qxEntityKilledEvent(qxScriptServices* services) : qxTrigger(services)
{
    QX_ON_MESSAGE(OnTrigger);
    QX_ON_MESSAGE(OnGetTarget);
    QX_ON_MESSAGE(OnEntityKilled);
}

bool qxEntityKilledEvent::Listen(int32_t entity)
{
    qxEntityManager* const manager = GetManager();
    qxMessageReceiver* const object = manager != nullptr ? manager->FindObjectByHandle(entity) : nullptr;
    if (entity == 0 || object == nullptr)
        return false;
    qxAddEntityListener listener{GetHandle()};
    // A zero result sends Watch on to its second way, asking the sender what it reports.
    if (object->Handle(qxAddEntityListener::kMessageId, &listener, sizeof(listener), 0) == 0)
        return false;
    // The request above goes out again for a listed entity; only the list is kept free of
    // duplicates, so one erase per death can empty it.
    if (std::find(watched.begin(), watched.end(), entity) == watched.end())
        watched.push_back(entity);
    return true;
}

void qxEntityKilledEvent::Watch(int32_t sender)
{
    if (Listen(sender))
        return;
    qxEntityManager* const manager = GetManager();
    if (manager == nullptr)
        return;
    qxGetTriggerTarget reported;
    manager->SendGetTriggerTarget(sender, &reported, 0);
    for (const int32_t entity : reported.handles)
        Listen(entity);
}

void qxEntityKilledEvent::OnKilled(const qxEntityKilled& killed)
{
    // Left out while disabled too: a death missed would otherwise keep mode 1 from ever firing.
    const auto victim = std::find(watched.begin(), watched.end(), killed.victim);
    if (victim != watched.end())
        watched.erase(victim);
    if (!IsEnabled())
        return;
    if (reportMode == 0)
        subject = killed.victim;
    else if (reportMode == 1)
        subject = killed.killer;
    // With mode 1 and two watched entities, the first death only sets the subject; the second
    // empties the list and fires.
    if (fireMode == 0 || (fireMode == 1 && watched.empty()))
        Fire();
}

void qxEntityKilledEvent::OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
{
    Watch(TriggerSender(message));
}

void qxEntityKilledEvent::OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&)
{
    // With no subject yet, or a killer handle of 0, the query is left as it came.
    if (subject != 0)
        query.handles.push_back(subject);
}

void qxEntityKilledEvent::OnEntityKilled(const qxEntityKilled& news, const qxMessageContext&)
{
    OnKilled(news);
}
