// qxDummyTrigger: relaying triggers and resets.
#include "script/actions/qxDummyTrigger.h"

#include "script/machinery/qxScriptMessages.h"

// Passes two messages on by separate paths: a trigger goes through Relay, which fires the targets
// only while enabled, and a reset goes through ForwardReset, which sends the received payload on
// without that check.
qxDummyTrigger::qxDummyTrigger(qxScriptServices* services) : qxTrigger(services)
{
    QX_ON_MESSAGE(OnReset);
    QX_ON_MESSAGE(OnTrigger);
}

void qxDummyTrigger::Relay(int32_t sender)
{
    if (IsEnabled())
        FireFrom(sender);
}

void qxDummyTrigger::ForwardReset(void* payload, int32_t size)
{
    SendToTargets(qxTriggerReset::kMessageId, payload, size);
}

void qxDummyTrigger::OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
{
    Relay(TriggerSender(message));
}

void qxDummyTrigger::OnReset(qxTriggerReset& reset, const qxMessageContext&)
{
    ForwardReset(&reset, static_cast<int32_t>(sizeof reset));
}
