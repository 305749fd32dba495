// qxEntityKilledEvent: fires when entities it watches die, and reports the victim or the killer.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "script/qxTrigger.h"

#include <cstdint>

class qxEntityKilledEvent : public qxTrigger
{
    QX_DECLARE_CLASS(qxEntityKilledEvent)

  public:
    explicit qxEntityKilledEvent(qxScriptServices* services = nullptr) : qxTrigger(services) {}

    // 0 the victim, 1 the killer
    int32_t reportMode = 0;
    // 0 on every death, 1 once every watched entity died
    int32_t fireMode = 0;

  protected:
    void Transfer(qxDumpFields& fields) override;
};
