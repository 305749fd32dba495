// qxModifyCharacter: loads like every script object and does nothing in the game.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "script/qxTrigger.h"

#include <cstdint>

class qxModifyCharacter : public qxTrigger
{
    QX_DECLARE_CLASS(qxModifyCharacter)

  public:
    explicit qxModifyCharacter(qxScriptServices* services = nullptr) : qxTrigger(services) {}
};
