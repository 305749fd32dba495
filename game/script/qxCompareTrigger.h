// qxCompareTrigger: fires its targets or its else list by whether an entity of one set is among another.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "script/qxTrigger.h"

#include <cstdint>
#include <vector>

class qxCompareTrigger : public qxTrigger
{
    QX_DECLARE_CLASS(qxCompareTrigger)

  public:
    explicit qxCompareTrigger(qxScriptServices* services = nullptr) : qxTrigger(services) {}

    // 0 "==", 1 "!="
    int32_t compareMode = 0;
    // Triggers asked for the second set
    std::vector<int32_t> listB;
    // Triggers asked for the first set (the sender when empty)
    std::vector<int32_t> listA;
    // Fired when the test fails
    std::vector<int32_t> elseTargets;

  protected:
    void Transfer(qxDumpFields& fields) override;
};
