// qxRushStart: the Rush countdown: puts drivers into the slots' cars and releases them.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "script/qxTrigger.h"

#include <cstdint>
#include <vector>

class qxRushStart : public qxTrigger
{
    QX_DECLARE_CLASS(qxRushStart)

  public:
    explicit qxRushStart(qxScriptServices* services = nullptr) : qxTrigger(services) {}

    // The qxRushCreatePlayer slots
    std::vector<int32_t> playerTriggers;

  protected:
    void Transfer(qxDumpFields& fields) override;
};
