// qxCreateTextMessage: its saved fields, in file order, ahead of the qxTrigger part; showing the message.
#include "script/actions/qxCreateTextMessage.h"

#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "script/machinery/qxScriptSession.h"

// Firing passes messageKey to the session, which shows the message, and then fires the targets.
// The other two saved fields are only carried through Transfer.
void qxCreateTextMessage::Transfer(qxDumpFields& fields)
{
    fields.String(iconName);
    fields.Int(messageKey);
    fields.Byte(absolute);
    qxTrigger::Transfer(fields);
}

qxCreateTextMessage::qxCreateTextMessage(qxScriptServices* services) : qxTrigger(services)
{
    QX_ON_MESSAGE(OnTrigger);
}

void qxCreateTextMessage::Trigger(int32_t sender)
{
    if (!IsEnabled())
        return;
    Mirror(sender);
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    // Without a stage or a running game the message is dropped, but the targets below still fire,
    // so the chain of triggers goes on.
    if (stage != nullptr && stage->session->HasGame())
        stage->session->ShowMissionMessage(0, messageKey, GetEffectsSetting(GetServices()));
    FireFrom(sender);
}

void qxCreateTextMessage::OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
{
    Trigger(TriggerSender(message));
}
