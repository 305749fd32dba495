// qxResetTrigger: resetting the targets.
#include "script/actions/qxResetTrigger.h"

#include "script/machinery/qxScriptMessages.h"

// Turns an incoming trigger into a single qxTriggerReset for the targets, mirroring the trigger
// first; while disabled it does neither, and it never calls Fire.
qxResetTrigger::qxResetTrigger(qxScriptServices* services) : qxTrigger(services)
{
    QX_ON_MESSAGE(OnTrigger);
}

void qxResetTrigger::Trigger(int32_t sender)
{
    if (!IsEnabled())
        return;
    Mirror(sender);
    qxTriggerReset reset;
    SendToTargets(qxTriggerReset::kMessageId, &reset, sizeof(reset));
}

void qxResetTrigger::OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
{
    Trigger(TriggerSender(message));
}
