// qxDestroyAIDriver: takes the drivers out of the cars its targets report.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "script/qxTrigger.h"

#include <cstdint>

class qxDestroyAIDriver : public qxTrigger
{
    QX_DECLARE_CLASS(qxDestroyAIDriver)

  public:
    explicit qxDestroyAIDriver(qxScriptServices* services = nullptr) : qxTrigger(services) {}

    // Detach the driver from its car before the driver is destroyed
    uint8_t keepCar = 0;

  protected:
    void Transfer(qxDumpFields& fields) override;
};
