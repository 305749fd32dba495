// qxMPScoreMenu: shows the teams' scores while Tab is held and ends the round.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "script/qxTrigger.h"

#include <cstdint>
#include <vector>

class qxMPScoreMenu : public qxTrigger
{
    QX_DECLARE_CLASS(qxMPScoreMenu)

  public:
    explicit qxMPScoreMenu(qxScriptServices* services = nullptr) : qxTrigger(services) {}

    // The teams (qxMPCreateCar objects) shown
    std::vector<int32_t> teamTriggers;

  protected:
    void Transfer(qxDumpFields& fields) override;
};
