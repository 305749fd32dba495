// qxGiveItem: changes what the reported cars carry: takes their special or weapon away, fills their boost, or
// gives them the rock special or one of the six car weapons.
// The object holds, saves and loads its settings; it does not act in the game yet.
#pragma once

#include "script/qxTrigger.h"

#include <cstdint>
#include <vector>

class qxGiveItem : public qxTrigger
{
    QX_DECLARE_CLASS(qxGiveItem)

  public:
    // 0 nothing, 1 no special, 2 no weapon, 3 boost, 4 rock, 5 air strike, 6 flamer, 7 mines, 8 minigun,
    // 9 missile, 10 rocket.
    static constexpr int32_t kItemKinds = 11;

    explicit qxGiveItem(qxScriptServices* services = nullptr) : qxTrigger(services) {}

    // Triggers asked for the cars (the sender when empty).
    std::vector<int32_t> carTriggers;
    int32_t itemKind = 0;
    // Only the last car each car trigger reports.
    uint8_t lastOnly = 0;

  protected:
    void Transfer(qxDumpFields& fields) override;
};
