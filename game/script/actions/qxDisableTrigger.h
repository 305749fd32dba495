// qxDisableTrigger: disables its targets when triggered (see qxSwitchTrigger).
#pragma once

#include "script/qxScriptMessages.h"
#include "script/qxSwitchTrigger.h"

class qxDisableTrigger : public qxSwitchTrigger
{
    QX_DECLARE_CLASS(qxDisableTrigger)

  public:
    explicit qxDisableTrigger(qxScriptServices* services = nullptr)
        : qxSwitchTrigger(services, qxTriggerDisable::kMessageId)
    {
    }
};
