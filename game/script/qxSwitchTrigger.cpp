// qxSwitchTrigger: switching the targets on or off.
#include "script/qxSwitchTrigger.h"

#include "script/qxScriptMessages.h"

// A trigger message leads through OnTrigger to Trigger, which, if enabled, mirrors the sender and
// then sends the targets the message id given at construction.
qxSwitchTrigger::qxSwitchTrigger(qxScriptServices* services, int32_t switchMessage)
    : qxTrigger(services), m_switchMessage(switchMessage)
{
    QX_REGISTER_MESSAGE(qxTriggerMessage::kMessageId, OnTrigger);
}

void qxSwitchTrigger::Trigger(int32_t sender)
{
    if (!IsEnabled())
        return;
    Mirror(sender);
    // The byte is always 0; only the id varies.
    uint8_t unused = 0;
    SendToTargets(m_switchMessage, &unused, 1);
}

void qxSwitchTrigger::OnTrigger(void* payload, int32_t size, int32_t)
{
    Trigger(TriggerSender(payload, size));
}
