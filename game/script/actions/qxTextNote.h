// qxTextNote: the mission editor's comment box; in the game it passes control on, with the sender that fired
// it, so that its targets see through it.
#pragma once

#include "base/qxString.h"
#include "script/machinery/qxTrigger.h"

#include <cstdint>

class qxTextNote : public qxTrigger
{
    QX_DECLARE_CLASS(qxTextNote)
    QX_DECLARE_MESSAGE_MAP(qxTextNote, qxTrigger)

  public:
    explicit qxTextNote(qxScriptServices* services = nullptr);

    // While enabled: mirrors the trigger and fires the targets with the sender.
    virtual void Relay(int32_t sender);

    qxString text = u"Text";

  protected:
    void Transfer(qxDumpFields& fields) override;

  private:
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&);
};
