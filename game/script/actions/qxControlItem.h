// qxControlItem: switches scripted cars' boost or built-in special (horn or siren), or starts and stops their
// current weapon, and can give their drivers a target. The cars are what its car triggers report (or the
// sender, without car triggers): every car, or only the last of each trigger. Reported entities that are not
// cars are passed over. Afterwards it fires its targets, passing the sender on.
#pragma once

#include "script/machinery/qxTrigger.h"

#include <cstdint>
#include <vector>

class qxCar;

class qxControlItem : public qxTrigger
{
    QX_DECLARE_CLASS(qxControlItem)
    QX_DECLARE_MESSAGE_MAP(qxControlItem, qxTrigger)

  public:
    // The item kinds, as the editor names them.
    static constexpr int32_t kBoost = 0;
    static constexpr int32_t kSpecial = 1;
    static constexpr int32_t kWeapon = 2;
    static constexpr int32_t kHorn = 3;

    explicit qxControlItem(qxScriptServices* services = nullptr);

    // While enabled: applies the item to the reported cars, then fires the targets with the sender.
    void Trigger(int32_t sender);
    // The item on one car: the driver's target, then the kind's effect.
    void Apply(qxCar& car);

    // Triggers asked for the cars (the sender when empty)
    std::vector<int32_t> carTriggers;
    // 0 boost, 1 special (nothing), 2 weapon, 3 horn
    int32_t controlKind = kWeapon;
    // 0 stop, 1 start
    int32_t controlValue = 1;
    // A trigger whose last reported entity becomes the driver's target
    int32_t aimTrigger = 0;
    // Only the last car each car trigger reports
    uint8_t lastOnly = 0;

  protected:
    void Transfer(qxDumpFields& fields) override;

  private:
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&);
};
