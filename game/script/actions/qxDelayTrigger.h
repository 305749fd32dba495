// qxDelayTrigger: passes every trigger on, but its senders fire it only after all their other targets: it
// answers qxTriggerDelay, which puts it in the second pass of a firing. The delay is an order, not a time.
#pragma once

#include "script/machinery/qxTrigger.h"

#include <cstdint>

class qxDelayTrigger : public qxTrigger
{
    QX_DECLARE_CLASS(qxDelayTrigger)
    QX_DECLARE_MESSAGE_MAP(qxDelayTrigger, qxTrigger)

  public:
    explicit qxDelayTrigger(qxScriptServices* services = nullptr);

    // While enabled: fires the targets with the sender it was fired by. Not mirrored: a peer's copy would
    // not fire anyway.
    virtual void Relay(int32_t sender);

  private:
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&);
    // Answering is all it does.
    void OnDelayQuery() {}
};
