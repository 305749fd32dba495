// qxModifyCharacter: a kind of the mission graph that loads like every script object (it has no settings of its
// own) and does nothing when fired: missions keep it as a placeholder.
#pragma once

#include "script/machinery/qxTrigger.h"

#include <cstdint>

class qxModifyCharacter : public qxTrigger
{
    QX_DECLARE_CLASS(qxModifyCharacter)

  public:
    explicit qxModifyCharacter(qxScriptServices* services = nullptr) : qxTrigger(services) {}
};
