// qxSwitchTrigger: what qxEnableTrigger and qxDisableTrigger share: when triggered they switch their targets on
// or off instead of triggering them.
//
// The switch goes straight to the targets rather than through FireTargets, so it happens on every machine
// that runs the trigger: the host runs it and mirrors it to the peers, whose copies switch the peers' targets.
#pragma once

#include "script/machinery/qxTrigger.h"

#include <cstdint>

class qxSwitchTrigger : public qxTrigger
{
    QX_DECLARE_MESSAGE_MAP(qxSwitchTrigger, qxTrigger)

  public:
    // While enabled: mirrors the trigger, then sends the switch message to every registered target.
    virtual void Trigger(int32_t sender);

  protected:
    // SwitchMessage: qxTriggerEnable or qxTriggerDisable.
    qxSwitchTrigger(qxScriptServices* services, int32_t switchMessage);

  private:
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&);

    const int32_t m_switchMessage;
};
