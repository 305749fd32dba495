// qxDummyTrigger: relaying triggers and resets.
#include "script/qxDummyTrigger.h"

#include "script/qxScriptMessages.h"

// Each handler hands its message straight on: a trigger fires the targets with the original
// sender, but only while this object is enabled.
qxDummyTrigger::qxDummyTrigger(qxScriptServices* services) : qxTrigger(services)
{
    QX_REGISTER_MESSAGE(qxTriggerReset::kMessageId, OnReset);
    QX_REGISTER_MESSAGE(qxTriggerMessage::kMessageId, OnTrigger);
}

void qxDummyTrigger::Relay(int32_t sender)
{
    if (IsEnabled())
        FireFrom(sender);
}

// The payload goes on unchanged, and this method does not test the enabled flag as Relay does.
void qxDummyTrigger::ForwardReset(void* payload, int32_t size)
{
    SendToTargets(qxTriggerReset::kMessageId, payload, size);
}

void qxDummyTrigger::OnTrigger(void* payload, int32_t size, int32_t)
{
    Relay(TriggerSender(payload, size));
}

void qxDummyTrigger::OnReset(void* payload, int32_t size, int32_t)
{
    ForwardReset(payload, size);
}
