// qxResetTrigger: resetting the targets.
#include "script/qxResetTrigger.h"

#include "script/qxScriptMessages.h"

// A received qxTriggerMessage goes through OnTrigger to Trigger, which does nothing while the
// object is disabled and otherwise mirrors the sender before sending the targets a reset record.
qxResetTrigger::qxResetTrigger(qxScriptServices* services) : qxTrigger(services)
{
    QX_REGISTER_MESSAGE(qxTriggerMessage::kMessageId, OnTrigger);
}

void qxResetTrigger::Trigger(int32_t sender)
{
    if (!IsEnabled())
        return;
    Mirror(sender);
    qxTriggerReset reset;
    SendToTargets(qxTriggerReset::kMessageId, &reset, sizeof(reset));
}

void qxResetTrigger::OnTrigger(void* payload, int32_t size, int32_t)
{
    Trigger(TriggerSender(payload, size));
}
