// qxDestroyAIDriver: takes the drivers out of the cars that the triggers of its target list report (those
// triggers are asked, not fired). Each reported car is handled once; a car without a driver, and a reported
// entity that is not a car, are left alone. It fires nothing and sends nothing to the peers.
#pragma once

#include "script/machinery/qxTrigger.h"

#include <cstdint>

class qxDestroyAIDriver : public qxTrigger
{
    QX_DECLARE_CLASS(qxDestroyAIDriver)
    QX_DECLARE_MESSAGE_MAP(qxDestroyAIDriver, qxTrigger)

  public:
    explicit qxDestroyAIDriver(qxScriptServices* services = nullptr);

    // Detach the driver from its car before the driver is destroyed
    uint8_t keepCar = 0;

  protected:
    void Transfer(qxDumpFields& fields) override;

  private:
    void OnTrigger();
};
