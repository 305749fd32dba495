// qxTextNote: its saved fields, in file order, ahead of the qxTrigger part; passing control on.
#include "script/actions/qxTextNote.h"

#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxScriptMessages.h"

void qxTextNote::Transfer(qxDumpFields& fields)
{
    fields.String(text);
    qxTrigger::Transfer(fields);
}

qxTextNote::qxTextNote(qxScriptServices* services) : qxTrigger(services)
{
    QX_ON_MESSAGE(OnTrigger);
}

void qxTextNote::Relay(int32_t sender)
{
    if (!IsEnabled())
        return;
    Mirror(sender);
    FireFrom(sender);
}

void qxTextNote::OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
{
    Relay(TriggerSender(message));
}
