// qxDestroyEntity: removes from the world every entity that the triggers of its target list report (those
// triggers are asked, not fired), each once. On a host the firing is mirrored, so every peer's copy removes the
// same entities. It fires nothing.
#pragma once

#include "script/machinery/qxTrigger.h"

#include <cstdint>

class qxDestroyEntity : public qxTrigger
{
    QX_DECLARE_CLASS(qxDestroyEntity)
    QX_DECLARE_MESSAGE_MAP(qxDestroyEntity, qxTrigger)

  public:
    explicit qxDestroyEntity(qxScriptServices* services = nullptr);

  private:
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&);
};
