// qxControlItem: switches a scripted car's boost or special, or starts and stops its weapon, and can give its
// driver a target.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "script/qxTrigger.h"

#include <cstdint>
#include <vector>

class qxControlItem : public qxTrigger
{
    QX_DECLARE_CLASS(qxControlItem)

  public:
    explicit qxControlItem(qxScriptServices* services = nullptr) : qxTrigger(services) {}

    // Triggers asked for the cars (the sender when empty)
    std::vector<int32_t> carTriggers;
    // 0 boost, 1 special, 2 weapon, 3 horn
    int32_t controlKind = 2;
    // 0 stop, 1 start
    int32_t controlValue = 1;
    // A trigger whose last reported entity becomes the driver's target
    int32_t aimTrigger = 0;
    // Only the last car each car trigger reports
    uint8_t lastOnly = 0;

  protected:
    void Transfer(qxDumpFields& fields) override;
};
