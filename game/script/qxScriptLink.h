// qxScriptLink: loads a further script into the running game and starts it.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "base/qxString.h"
#include "script/qxTrigger.h"

#include <cstdint>

class qxScriptLink : public qxTrigger
{
    QX_DECLARE_CLASS(qxScriptLink)

  public:
    explicit qxScriptLink(qxScriptServices* services = nullptr) : qxTrigger(services) {}

    // Loaded as "Scripts\\%s.qxScript"
    qxString scriptName;

  protected:
    void Transfer(qxDumpFields& fields) override;
};
