// qxDummyTrigger: a plain relay that also passes qxTriggerReset on to its targets.
#pragma once

#include "script/machinery/qxTrigger.h"

#include <cstdint>

struct qxTriggerReset;

class qxDummyTrigger : public qxTrigger
{
    QX_DECLARE_CLASS(qxDummyTrigger)
    QX_DECLARE_MESSAGE_MAP(qxDummyTrigger, qxTrigger)

  public:
    explicit qxDummyTrigger(qxScriptServices* services = nullptr);

    // While enabled: fires the targets with the sender it was fired by (not mirrored).
    virtual void Relay(int32_t sender);
    // Sends the reset on to every registered target, enabled or not; the dummy itself has nothing to reset.
    virtual void ForwardReset(void* payload, int32_t size);

  private:
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&);
    void OnReset(qxTriggerReset& reset, const qxMessageContext&);
};
