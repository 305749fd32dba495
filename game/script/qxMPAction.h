// qxMPAction: sends a score or game event to chosen receivers or to the entities they report, and to the
// peers.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "script/qxTrigger.h"

#include <cstdint>
#include <vector>

class qxMPAction : public qxTrigger
{
    QX_DECLARE_CLASS(qxMPAction)

  public:
    explicit qxMPAction(qxScriptServices* services = nullptr) : qxTrigger(services) {}

    // Who gets the message (the sender when empty)
    std::vector<int32_t> receivers;
    // A trigger whose last reported entity goes into the message
    int32_t sourceTrigger = 0;
    // 0 add score, 1 del score, 2 add death, 3 del death, 4 add kill, 5 del kill, 6 end game
    int32_t action = 0;
    int32_t value = 1;

  protected:
    void Transfer(qxDumpFields& fields) override;
};
