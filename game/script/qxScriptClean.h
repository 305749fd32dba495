// qxScriptClean: removes the current script's objects except those it hands control to.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "script/qxTrigger.h"

#include <cstdint>

class qxScriptClean : public qxTrigger
{
    QX_DECLARE_CLASS(qxScriptClean)

  public:
    explicit qxScriptClean(qxScriptServices* services = nullptr) : qxTrigger(services) {}

    // Reset the game world first
    uint8_t cleanWorld = 1;
    // Destroy the script objects
    uint8_t cleanScript = 1;

  protected:
    void Transfer(qxDumpFields& fields) override;
};
