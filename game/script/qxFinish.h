// qxFinish: the race controller: laps, times, positions, records and the results.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "base/qxString.h"
#include "script/qxTrigger.h"

#include <cstdint>
#include <vector>

class qxFinish : public qxTrigger
{
    QX_DECLARE_CLASS(qxFinish)

  public:
    explicit qxFinish(qxScriptServices* services = nullptr) : qxTrigger(services) {}

    // Laps per car
    int32_t lapCount = 1;
    // Fired when the player continues after a lost race
    std::vector<int32_t> alternateTargets;
    // Fired for every completed lap that is not a car's last
    std::vector<int32_t> targetTriggers;
    // Triggers asked for the racing cars
    std::vector<int32_t> subjectTriggers;
    // Shown turning on the results of a won race
    qxString bonusModel;
    // The language text under the bonus model
    int32_t bonusTextKey = 0;

  protected:
    void Transfer(qxDumpFields& fields) override;
};
