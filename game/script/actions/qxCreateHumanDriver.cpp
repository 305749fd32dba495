// qxCreateHumanDriver: its saved fields, in file order, ahead of the qxTrigger part; putting the player at the
// wheel.
#include "script/actions/qxCreateHumanDriver.h"
#include "script/machinery/qxScriptServices.h"

#include "base/qxLog.h"
#include "characters/qxCharacter.h"
#include "characters/qxHumanDriver.h"
#include "characters/qxPlayer.h"
#include "core/qxEntityManager.h"
#include "core/qxMessages.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptSession.h"
#include "script/machinery/qxScriptSpawn.h"
#include "script/machinery/qxSerializeLoad.h"
#include "vehicles/qxCar.h"

#include <memory>

void qxCreateHumanDriver::Transfer(qxDumpFields& fields)
{
    qxSerializeLoad* const reader = fields.GetReader();
    if (fields.Has(9) || reader == nullptr)
    {
        fields.RefList(sourceTriggers);
    }
    else
    {
        // Older files hold one source, and from version 2 on a second; both are kept even when null.
        for (int32_t i = fields.GetVersion() == 1 ? 1 : 0; i < 2 && !reader->HasStopped(); ++i)
            sourceTriggers.push_back(reader->ReadObjectRef());
    }
    qxTrigger::Transfer(fields);
}

namespace
{
// The last entity the trigger reports; 0 when none.
int32_t LastReported(qxEntityManager& scene, int32_t trigger)
{
    if (trigger == 0 || scene.FindObjectByHandle(trigger) == nullptr)
        return 0;
    qxGetTriggerTarget answer;
    scene.SendGetTriggerTarget(trigger, &answer, 0);
    return answer.handles.empty() ? 0 : answer.handles.back();
}
} // namespace

qxCreateHumanDriver::qxCreateHumanDriver(qxScriptServices* services) : qxTrigger(services)
{
    QX_ON_MESSAGE(OnTrigger);
    QX_REGISTER_MESSAGE(qxTriggerReset::kMessageId, OnReset);
    QX_ON_MESSAGE(OnGetTarget);
}

void qxCreateHumanDriver::OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
{
    qxEntityManager* const scene = GetManager();
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    if (!IsEnabled() || scene == nullptr)
        return;
    const int32_t sender = TriggerSender(message);
    qxCar* car = nullptr;
    qxCharacter* character = nullptr;
    for (const int32_t source : sourceTriggers)
    {
        const int32_t reported = LastReported(*scene, source);
        if (auto* const asCharacter = scene->Find<qxCharacter>(reported))
            character = asCharacter;
        else if (auto* const asCar = scene->Find<qxCar>(reported))
            car = asCar;
    }
    if (car == nullptr || character == nullptr)
    {
        const int32_t reported = LastReported(*scene, sender);
        if (auto* const asCharacter = scene->Find<qxCharacter>(reported);
            asCharacter != nullptr && character == nullptr)
            character = asCharacter;
        if (auto* const asCar = scene->Find<qxCar>(reported); asCar != nullptr && car == nullptr)
        {
            car = asCar;
            // The sender's car changes hands: its old driver lets go first.
            if (qxDriver* const old = car->GetDriver())
            {
                old->SetCar(nullptr);
                old->Destroy();
            }
        }
    }
    if ((car != nullptr || character != nullptr) && stage != nullptr)
    {
        RetireDriver();
        auto* player = scene->Find<qxPlayer>(m_player);
        if (player == nullptr)
            player = scene->Add(std::make_unique<qxPlayer>());
        if (player != nullptr)
            TakeLocalPlayer(*scene, *stage, *player, car, character);
    }
    Fire();
}

void qxCreateHumanDriver::TakeLocalPlayer(qxEntityManager& scene, const qxScriptStage& stage, qxPlayer& player,
                                          qxCar* car, qxCharacter* character)
{
    // A car a human drives is a player's car: a race counts it as a player entry, and a car touching it has
    // its steering locked for a moment, as against any player's car. Nothing in a mission file says so.
    if (car != nullptr)
        car->SetHumanPlayerCar(true);
    player.SetCar(car != nullptr ? car->GetHandle() : 0);
    player.SetCharacter(character != nullptr ? character->GetHandle() : 0);
    const qxHumanDriver* const driver = SeatLocalPlayer(scene, stage, player);
    humanDriver = driver != nullptr ? driver->GetHandle() : 0;
    m_player = player.GetHandle();
    LogInfo("qxCreateHumanDriver: the local player %d takes car %d and character %d", player.GetHandle(),
            player.carHandle, player.characterHandle);
}

void qxCreateHumanDriver::OnReset()
{
    RetireDriver();
}

void qxCreateHumanDriver::RetireDriver()
{
    qxEntityManager* const scene = GetManager();
    if (scene == nullptr)
        return;
    if (auto* const driver = scene->Find<qxDriver>(humanDriver))
    {
        driver->SetCar(nullptr);
        driver->SetCharacter(nullptr);
        driver->Destroy();
    }
}

void qxCreateHumanDriver::OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&)
{
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    const qxPlayer* const player = stage != nullptr ? stage->session->GetLocalPlayer() : nullptr;
    if (player != nullptr)
        query.handles.push_back(player->GetHandle());
}
