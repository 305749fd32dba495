// qxCreateHumanDriver: gives the local player the car and the character that other triggers created.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "script/qxTrigger.h"

#include <cstdint>
#include <vector>

class qxCreateHumanDriver : public qxTrigger
{
    QX_DECLARE_CLASS(qxCreateHumanDriver)

  public:
    explicit qxCreateHumanDriver(qxScriptServices* services = nullptr) : qxTrigger(services) {}

    // Triggers asked for the car and the character
    std::vector<int32_t> sourceTriggers;

  protected:
    void Transfer(qxDumpFields& fields) override;
};
