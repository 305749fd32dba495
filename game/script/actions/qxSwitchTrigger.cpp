// qxSwitchTrigger: switching the targets on or off.
#include "script/actions/qxSwitchTrigger.h"

#include "script/machinery/qxScriptMessages.h"

qxSwitchTrigger::qxSwitchTrigger(qxScriptServices* services, int32_t switchMessage)
    : qxTrigger(services), m_switchMessage(switchMessage)
{
    QX_ON_MESSAGE(OnTrigger);
}

void qxSwitchTrigger::Trigger(int32_t sender)
{
    // While disabled, it neither reaches the peers nor switches a target here.
    if (!IsEnabled())
        return;
    Mirror(sender);
    uint8_t unused = 0;
    // The message id alone tells the targets on from off; the single zero byte is only a payload
    // to send.
    SendToTargets(m_switchMessage, &unused, 1);
}

void qxSwitchTrigger::OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
{
    Trigger(TriggerSender(message));
}
