// qxEndGame: ends the game and returns to the front end.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "script/qxTrigger.h"

#include <cstdint>

class qxEndGame : public qxTrigger
{
    QX_DECLARE_CLASS(qxEndGame)

  public:
    explicit qxEndGame(qxScriptServices* services = nullptr) : qxTrigger(services) {}

    // Kept with the script; the ending does not read it
    uint8_t silent = 0;
    // Kept with the script; the ending does not read it
    uint8_t success = 0;

  protected:
    void Transfer(qxDumpFields& fields) override;
};
