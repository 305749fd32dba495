// qxRandomTrigger: passes a trigger on to a number of its enabled targets chosen at random.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "script/qxTrigger.h"

#include <cstdint>

class qxRandomTrigger : public qxTrigger
{
    QX_DECLARE_CLASS(qxRandomTrigger)

  public:
    explicit qxRandomTrigger(qxScriptServices* services = nullptr) : qxTrigger(services) {}

    // How many targets are chosen
    int32_t fireCount = 1;

  protected:
    void Transfer(qxDumpFields& fields) override;
};
