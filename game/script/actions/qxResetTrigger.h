// qxResetTrigger: brings its targets back to their start (counts, countdowns, made entities...) by sending them
// qxTriggerReset. The reset goes straight to the targets, not through a firing, so on a network game it acts
// on every machine that runs the trigger: the host runs it and mirrors it to the peers.
#pragma once

#include "script/machinery/qxTrigger.h"

#include <cstdint>

class qxResetTrigger : public qxTrigger
{
    QX_DECLARE_CLASS(qxResetTrigger)
    QX_DECLARE_MESSAGE_MAP(qxResetTrigger, qxTrigger)

  public:
    explicit qxResetTrigger(qxScriptServices* services = nullptr);

    // While enabled: mirrors the trigger, then resets every registered target in order.
    virtual void Trigger(int32_t sender);

  private:
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&);
};
