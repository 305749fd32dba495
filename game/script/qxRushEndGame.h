// qxRushEndGame: closes a Rush and books its rewards into the profile.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "script/qxTrigger.h"

#include <cstdint>
#include <vector>

class qxRushEndGame : public qxTrigger
{
    QX_DECLARE_CLASS(qxRushEndGame)

  public:
    explicit qxRushEndGame(qxScriptServices* services = nullptr) : qxTrigger(services) {}

    int32_t respect = 0;
    int32_t money = 0;
    int32_t contacts = 0;
    // Car type numbers as decimal texts
    std::vector<qxString> earnCars;
    // Car type numbers as decimal texts
    std::vector<qxString> loseCars;

  protected:
    void Transfer(qxDumpFields& fields) override;
};
