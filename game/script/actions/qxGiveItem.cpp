// qxGiveItem: its saved fields, in file order, ahead of the qxTrigger part; equipping the reported cars.
#include "script/actions/qxGiveItem.h"

#include "core/qxEntityManager.h"
#include "core/qxMessages.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxScriptMessages.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarAirStrike.h"
#include "vehicles/qxCarBoost.h"
#include "vehicles/qxCarFlamer.h"
#include "vehicles/qxCarMine.h"
#include "vehicles/qxCarMiniGun.h"
#include "vehicles/qxCarMissile.h"
#include "vehicles/qxCarRock.h"
#include "vehicles/qxCarRocket.h"

qxGiveItem::qxGiveItem(qxScriptServices* services) : qxTrigger(services)
{
    QX_ON_MESSAGE(OnTrigger);
    QX_ON_MESSAGE(OnGetTarget);
}

void qxGiveItem::Transfer(qxDumpFields& fields)
{
    fields.RefList(carTriggers);
    fields.Int(itemKind);
    // Saving writes the kind as held and then brings it into the kinds' range (a remainder that keeps the
    // sign), so an editor's out-of-range kind is written once and corrected after.
    if (!fields.IsReading())
        itemKind %= kItemKinds;
    if (fields.Has(17))
        fields.Byte(lastOnly);
    qxTrigger::Transfer(fields);
}

void qxGiveItem::GiveItem(qxCar& car, int32_t kind)
{
    // What is given carries the script flag 1 (a pickup's carries 0).
    constexpr uint8_t kScriptFlag = 1;
    const qxCarServices& carServices = car.GetServices();
    switch (kind)
    {
    case 0:
        car.SetSpecial(nullptr);
        car.SetWeapon(nullptr);
        break;
    case 1:
        car.SetSpecial(nullptr);
        break;
    case 2:
        car.SetWeapon(nullptr);
        break;
    case 3:
        if (qxCarBoost* const boost = car.GetBoost())
            boost->gauge = 1.0f;
        break;
    case 4:
        if (qxCarRock* const rock = GiveCarRockNewHandle(*carServices.rocks, &car, kScriptFlag))
            rock->TurnOn();
        break;
    case 5:
        GiveCarAirStrikeNewHandle(*carServices.weapons, &car, kScriptFlag);
        break;
    case 6:
        GiveCarFlamerNewHandle(*carServices.weapons, &car, kScriptFlag);
        break;
    case 7:
        GiveCarMineNewHandle(*carServices.weapons, &car, kScriptFlag);
        break;
    case 8:
        GiveCarMiniGunNewHandle(*carServices.weapons, &car, kScriptFlag);
        break;
    case 9:
        GiveCarMissileNewHandle(*carServices.weapons, &car, kScriptFlag);
        break;
    case 10:
        GiveCarRocketNewHandle(*carServices.weapons, &car, kScriptFlag);
        break;
    default:
        break;
    }
}

void qxGiveItem::OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
{
    qxEntityManager* const scene = GetManager();
    if (!IsEnabled() || scene == nullptr)
        return;
    const int32_t sender = TriggerSender(message);
    const bool fromSender = carTriggers.empty();
    const std::vector<int32_t> asked = fromSender ? std::vector<int32_t>{sender} : carTriggers;
    for (const int32_t trigger : asked)
    {
        qxGetTriggerTarget answer;
        scene->SendGetTriggerTarget(trigger, &answer, 0);
        if (lastOnly != 0 && answer.handles.size() > 1)
            answer.handles.erase(answer.handles.begin(), answer.handles.end() - 1);
        for (const int32_t handle : answer.handles)
        {
            // Only cars are equipped: anything else a trigger reports (a character, a pedestrian) is skipped.
            if (auto* const car = scene->Find<qxCar>(handle))
                GiveItem(*car, itemKind);
        }
    }
    FireFrom(fromSender ? sender : GetHandle());
}

void qxGiveItem::OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&)
{
    qxEntityManager* const scene = GetManager();
    if (m_asking || scene == nullptr)
        return;
    m_asking = true;
    ForwardToEach(*scene, carTriggers, qxGetTriggerTarget::kMessageId, &query, static_cast<int32_t>(sizeof query));
    m_asking = false;
}
