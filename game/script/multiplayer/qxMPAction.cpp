// qxMPAction: its saved fields, in file order, ahead of the qxTrigger part; handing the event to its receivers
// and relaying it to the peers.
#include "script/multiplayer/qxMPAction.h"

#include "core/qxEntityManager.h"
#include "core/qxMessages.h"
#include "script/actions/qxCreatePed.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "script/multiplayer/qxMPMessages.h"
#include "vehicles/qxCar.h"

namespace
{
// Whether a handle means the same object on every machine: cars (made under the host's handles) and script
// objects (loaded alike everywhere). Players and drivers get handles of each machine's own, so a relay to
// one of those would reach some other object on a peer.
bool IsSharedHandle(const qxEntityManager& scene, int32_t handle)
{
    return scene.Find<qxCar>(handle) != nullptr || scene.Find<qxScriptObject>(handle) != nullptr;
}
} // namespace

void qxMPAction::Transfer(qxDumpFields& fields)
{
    fields.RefListSince(receivers, 19);
    fields.Ref(sourceTrigger);
    fields.Int(action);
    fields.Int(value);
    qxTrigger::Transfer(fields);
}

qxMPAction::qxMPAction(qxScriptServices* services) : qxTrigger(services)
{
    QX_ON_MESSAGE(OnTrigger);
}

void qxMPAction::OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
{
    qxEntityManager* const scene = GetManager();
    if (!IsEnabled() || scene == nullptr)
        return;
    const int32_t sender = TriggerSender(message);
    const qxMPActionMessage event(action, value, LastReportedEntity(*scene, sourceTrigger));
    qxScriptNetwork* const network = GetNetwork();
    const bool hosting = network != nullptr && network->HasServerRouter();
    // Each receiver gets a copy of its own, so that no handler sees what another one did to the record.
    const auto deliver = [&](qxMessageReceiver& object) {
        qxMPActionMessage copy = event;
        return object.Handle(qxMPActionMessage::kMessageId, &copy, qxMPActionMessage::kWireSize, 0) != 0;
    };
    const auto relay = [&](int32_t handle) {
        if (hosting)
            network->SendToPeers(handle, qxMPActionMessage::kMessageId, &event, qxMPActionMessage::kWireSize);
    };
    const std::vector<int32_t> list = receivers.empty() ? std::vector<int32_t>{sender} : receivers;
    for (const int32_t receiver : list)
    {
        // Only the relay depends on hosting: a receiver that took the message has acted, whatever the role.
        if (qxMessageReceiver* const object = scene->FindObjectByHandle(receiver);
            object != nullptr && deliver(*object))
        {
            relay(receiver);
            continue;
        }
        qxGetTriggerTarget reported;
        scene->SendGetTriggerTarget(receiver, &reported, 0);
        for (const int32_t entity : reported.handles)
        {
            qxMessageReceiver* const object = scene->FindObjectByHandle(entity);
            if (object == nullptr)
                continue;
            if (IsSharedHandle(*scene, entity))
                relay(entity);
            deliver(*object);
        }
    }
    Fire();
}
