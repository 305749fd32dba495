// qxDestroySound: stops the looping sounds that its target sound actions started. It takes them from the
// targets, so a second firing finds nothing left to stop; the targets are not fired.
#pragma once

#include "script/machinery/qxTrigger.h"

#include <cstdint>

class qxDestroySound : public qxTrigger
{
    QX_DECLARE_CLASS(qxDestroySound)
    QX_DECLARE_MESSAGE_MAP(qxDestroySound, qxTrigger)

  public:
    explicit qxDestroySound(qxScriptServices* services = nullptr);

    // While enabled: mirrors, then releases every loop its targets hand over.
    virtual void Trigger(int32_t sender);

  private:
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&);
};
