// qxScriptLink: its saved fields, in file order, ahead of the qxTrigger part; loading the linked script.
#include "script/actions/qxScriptLink.h"

#include "base/qxLog.h"
#include "core/qxEntityManager.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxScriptLoader.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "script/machinery/qxScriptSession.h"

void qxScriptLink::Transfer(qxDumpFields& fields)
{
    fields.String(scriptName);
    qxTrigger::Transfer(fields);
}

qxScriptLink::qxScriptLink(qxScriptServices* services) : qxTrigger(services)
{
    QX_ON_MESSAGE(OnLinkMessage);
    QX_ON_MESSAGE(OnTrigger);
}

void qxScriptLink::Trigger(int32_t sender)
{
    if (!IsEnabled())
        return;
    qxEntityManager* const manager = GetManager();
    qxScriptNetwork* const network = GetNetwork();
    if (network != nullptr && network->HasServerRouter() && manager != nullptr)
    {
        const qxScriptLinkMessage link(manager->GetNextHandle(), sender);
        network->SendToPeers(GetHandle(), qxScriptLinkMessage::kMessageId, &link, qxScriptLinkMessage::kWireSize);
    }
    // The name comes from a script file: only a plain name inside the scripts folder is loaded.
    const qxString path = ScriptFileOfName(scriptName);
    if (path.Length() == 0)
        LogRepeatable(0, "qxScriptLink: \"%s\" names no script of the scripts folder", scriptName);
    else if (manager != nullptr && GetServices() != nullptr)
        LoadLinkedScript(*GetServices(), *manager, path);
    Fire();
}

void qxScriptLink::OnLink(const qxScriptLinkMessage& link)
{
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    // A client's entities, the linked script's among them, are the world's.
    qxEntityManager* const scene = stage != nullptr && stage->session->IsNetworkClient() ? stage->scene : nullptr;
    if (scene != nullptr)
    {
        // The host's handles are positive; a client's own start at the sign bit.
        if (link.nextHandle <= 0 || scene->FindObjectByHandle(link.nextHandle) != nullptr)
        {
            LogPrint("qxScriptLink: the host's next handle %d is refused", link.nextHandle);
            return;
        }
        scene->SetNextHandle(link.nextHandle);
    }
    Trigger(link.sender);
    if (scene != nullptr)
        scene->SetNextHandle(kClientFirstHandle);
}

void qxScriptLink::OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
{
    Trigger(TriggerSender(message));
}

void qxScriptLink::OnLinkMessage(const qxScriptLinkMessage& message, const qxMessageContext&)
{
    OnLink(message);
}
