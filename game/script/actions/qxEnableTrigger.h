// qxEnableTrigger: enables its targets when triggered (see qxSwitchTrigger).
#pragma once

#include "script/actions/qxSwitchTrigger.h"
#include "script/machinery/qxScriptMessages.h"

class qxEnableTrigger : public qxSwitchTrigger
{
    QX_DECLARE_CLASS(qxEnableTrigger)

  public:
    explicit qxEnableTrigger(qxScriptServices* services = nullptr)
        : qxSwitchTrigger(services, qxTriggerEnable::kMessageId)
    {
    }
};
