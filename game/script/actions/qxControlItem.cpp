// qxControlItem: its saved fields, in file order, ahead of the qxTrigger part; the item applied to the cars.
#include "script/actions/qxControlItem.h"

#include "characters/qxDriver.h"
#include "core/qxEntityManager.h"
#include "core/qxMessages.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxScriptMessages.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarBoost.h"
#include "vehicles/qxCarSpecial.h"
#include "vehicles/qxCarWeapon.h"
#include "vehicles/qxCarWeaponMessages.h"

qxControlItem::qxControlItem(qxScriptServices* services) : qxTrigger(services)
{
    QX_ON_MESSAGE(OnTrigger);
}

void qxControlItem::Transfer(qxDumpFields& fields)
{
    fields.RefList(carTriggers);
    fields.Int(controlKind);
    fields.Int(controlValue);
    fields.Ref(aimTrigger);
    if (fields.Has(17))
        fields.Byte(lastOnly);
    qxTrigger::Transfer(fields);
}

void qxControlItem::Trigger(int32_t sender)
{
    qxEntityManager* const scene = GetManager();
    if (!IsEnabled() || scene == nullptr)
        return;
    // A copy: applying the item may run code that edits the list.
    const std::vector<int32_t> asked = carTriggers.empty() ? std::vector<int32_t>{sender} : carTriggers;
    for (const int32_t trigger : asked)
    {
        qxGetTriggerTarget answer;
        scene->SendGetTriggerTarget(trigger, &answer, 0);
        if (answer.handles.empty())
            continue;
        const size_t first = lastOnly != 0 ? answer.handles.size() - 1 : 0;
        for (size_t i = first; i < answer.handles.size(); ++i)
        {
            // Looked up afresh for each: an earlier car's item may have taken a later one away.
            if (auto* const car = scene->Find<qxCar>(answer.handles[i]))
                Apply(*car);
        }
    }
    FireFrom(sender);
}

void qxControlItem::Apply(qxCar& car)
{
    qxEntityManager* const scene = GetManager();
    if (qxDriver* const driver = car.GetDriver(); driver != nullptr && scene != nullptr)
    {
        qxGetTriggerTarget answer;
        scene->SendGetTriggerTarget(aimTrigger, &answer, 0);
        if (!answer.handles.empty())
        {
            driver->target = answer.handles.back();
            driver->forcedTarget = answer.handles.back();
        }
    }
    const bool on = controlValue != 0;
    switch (controlKind)
    {
    case kBoost:
        if (qxCarBoost* const boost = car.GetBoost())
            boost->SetActive(on);
        break;
    case kWeapon:
        if (qxCarWeapon* const weapon = car.GetWeapon())
        {
            // The weapon takes the order as the host's own record; what values other than 0 and 1 do is its.
            auto record = EncodeInt32Record(controlValue);
            weapon->Handle(qxCarWeaponFire::kMessageId, record.data(), static_cast<int32_t>(record.size()), 0);
        }
        break;
    case kHorn:
        if (qxCarSpecial* const special = car.GetBuiltInSpecial())
            special->Control(on, on);
        break;
    default:
        // kSpecial and unknown kinds do nothing.
        break;
    }
}

void qxControlItem::OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
{
    Trigger(TriggerSender(message));
}
