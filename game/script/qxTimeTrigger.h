// qxTimeTrigger: counts a fixed duration down in simulation time once triggered, then fires.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "script/qxTrigger.h"

#include <cstdint>

class qxTimeTrigger : public qxTrigger
{
    QX_DECLARE_CLASS(qxTimeTrigger)

  public:
    explicit qxTimeTrigger(qxScriptServices* services = nullptr) : qxTrigger(services) {}

    // Seconds
    float duration = 0.0f;

  protected:
    void Transfer(qxDumpFields& fields) override;
};
