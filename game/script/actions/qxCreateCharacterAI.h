// qxCreateCharacterAI: a kind of the mission editor's graph that does nothing in the game. Only the editor
// makes it: the game's class registry leaves it out, so a script holding one is refused.
#pragma once

#include "script/machinery/qxTrigger.h"

class qxCreateCharacterAI : public qxTrigger
{
    QX_DECLARE_CLASS(qxCreateCharacterAI)

  public:
    explicit qxCreateCharacterAI(qxScriptServices* services = nullptr) : qxTrigger(services) {}
};
