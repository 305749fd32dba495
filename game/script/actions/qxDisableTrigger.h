// qxDisableTrigger: disables its targets when triggered (see qxSwitchTrigger).
#pragma once

#include "script/actions/qxSwitchTrigger.h"
#include "script/machinery/qxScriptMessages.h"

class qxDisableTrigger : public qxSwitchTrigger
{
    QX_DECLARE_CLASS(qxDisableTrigger)

  public:
    explicit qxDisableTrigger(qxScriptServices* services = nullptr)
        : qxSwitchTrigger(services, qxTriggerDisable::kMessageId)
    {
    }
};
