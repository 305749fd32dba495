// qxScriptLink: loads a further script ("Scripts\<name>.qxScript") into the running game and starts it, then
// fires. In a network game the host tells the peers the handle its scene will give the linked script's first
// object, so that every machine's copies of the linked objects take the same handles.
#pragma once

#include "base/qxString.h"
#include "script/machinery/qxTrigger.h"

#include <cstdint>

struct qxScriptLinkMessage;

class qxScriptLink : public qxTrigger
{
    QX_DECLARE_CLASS(qxScriptLink)
    QX_DECLARE_MESSAGE_MAP(qxScriptLink, qxTrigger)

  public:
    explicit qxScriptLink(qxScriptServices* services = nullptr);

    // While enabled: (host) the next handle to the peers, then the linked script is loaded and started, and
    // the targets fire. A name that would leave the scripts folder loads nothing; the targets still fire.
    virtual void Trigger(int32_t sender);
    // A peer: the link as the host ran it, with the host's next handle. A handle of 0, of the client range
    // or of a registered object is refused with a log line.
    virtual void OnLink(const qxScriptLinkMessage& link);

    // Loaded as "Scripts\\%s.qxScript"
    qxString scriptName;

  protected:
    void Transfer(qxDumpFields& fields) override;

  private:
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&);
    void OnLinkMessage(const qxScriptLinkMessage& message, const qxMessageContext&);
};
