// qxResetTrigger: sends qxTriggerReset to its targets.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "script/qxTrigger.h"

#include <cstdint>

class qxResetTrigger : public qxTrigger
{
    QX_DECLARE_CLASS(qxResetTrigger)

  public:
    explicit qxResetTrigger(qxScriptServices* services = nullptr) : qxTrigger(services) {}
};
