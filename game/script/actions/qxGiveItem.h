// qxGiveItem: changes what the reported cars carry: takes their special or weapon away, fills their boost, or
// gives them the rock special or one of the six car weapons. It runs wherever it is fired and tells no peer:
// the cars announce the weapons they are given.
#pragma once

#include "script/machinery/qxTrigger.h"

#include <cstdint>
#include <vector>

class qxCar;
struct qxGetTriggerTarget;

class qxGiveItem : public qxTrigger
{
    QX_DECLARE_CLASS(qxGiveItem)
    QX_DECLARE_MESSAGE_MAP(qxGiveItem, qxTrigger)

  public:
    // 0 nothing, 1 no special, 2 no weapon, 3 boost, 4 rock, 5 air strike, 6 flamer, 7 mines, 8 minigun,
    // 9 missile, 10 rocket.
    static constexpr int32_t kItemKinds = 11;

    explicit qxGiveItem(qxScriptServices* services = nullptr);

    // The kind's effect on one car (script flag 1 for what is given); a kind outside the table changes nothing.
    static void GiveItem(qxCar& car, int32_t kind);

    // Triggers asked for the cars (the sender when empty).
    std::vector<int32_t> carTriggers;
    int32_t itemKind = 0;
    // Only the last car each car trigger reports.
    uint8_t lastOnly = 0;

  protected:
    void Transfer(qxDumpFields& fields) override;

  private:
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&);
    void OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&);

    // Set while this object passes a question on: a question that comes back round a loop of give-item
    // actions is answered with nothing instead of going round for ever.
    bool m_asking = false;
};
