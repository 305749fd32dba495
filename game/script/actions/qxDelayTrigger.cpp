// qxDelayTrigger: the relay fired in the second pass.
#include "script/actions/qxDelayTrigger.h"

#include "script/machinery/qxScriptMessages.h"

// Registering the empty OnDelayQuery is what answers the delay query; a trigger itself goes
// straight through Relay to the targets, with no waiting here.
qxDelayTrigger::qxDelayTrigger(qxScriptServices* services) : qxTrigger(services)
{
    QX_ON_MESSAGE(OnTrigger);
    QX_REGISTER_MESSAGE(qxTriggerDelay::kMessageId, OnDelayQuery);
}

void qxDelayTrigger::Relay(int32_t sender)
{
    if (IsEnabled())
        FireFrom(sender);
}

void qxDelayTrigger::OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
{
    Relay(TriggerSender(message));
}
