// qxCreateAIDriver: its saved fields, in file order (which is not the order of the versions), ahead of the
// qxTrigger part; equipping the reported cars with AI drivers.
#include "script/actions/qxCreateAIDriver.h"
#include "script/machinery/qxScriptServices.h"

#include "base/qxLog.h"
#include "characters/qxAIDriver.h"
#include "characters/qxDriver.h"
#include "characters/qxDriverDefinition.h"
#include "characters/qxHumanDriver.h"
#include "core/qxEntityManager.h"
#include "core/qxMessages.h"
#include "render/qxMeshInstance.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptSession.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarSpecial.h"
#include "world/qxWorld.h"

#include <algorithm>
#include <memory>

void qxCreateAIDriver::Transfer(qxDumpFields& fields)
{
    fields.RefListSince(carTriggers, 5);
    fields.Int(weaponLevel);
    fields.Byte(spawnNearTarget);
    fields.Byte(spawnRockets);
    fields.Byte(horn);
    fields.Byte(followPath);
    fields.String(firstPathNode);
    if (fields.Has(3))
    {
        fields.Byte(respawnNearTarget);
        fields.Byte(lights);
        fields.Byte(nonAggressive);
        fields.Float(maxVelocity);
        fields.Float(maxAcceleration);
    }
    fields.RefList(route);
    if (fields.Has(7))
    {
        fields.Byte(allowWeaponControl);
        fields.Byte(allowBoostControl);
    }
    // Crush traffic came with version 20 but sits before the driver model of version 8.
    if (fields.Has(20))
        fields.Byte(crushTraffic);
    if (fields.Has(8))
        fields.String(driverName);
    if (fields.Has(11))
        fields.Float(priority);
    qxTrigger::Transfer(fields);
}

qxCreateAIDriver::qxCreateAIDriver(qxScriptServices* services) : qxTrigger(services)
{
    QX_ON_MESSAGE(OnTrigger);
    QX_ON_MESSAGE(OnGetTarget);
}

qxCreateAIDriver::~qxCreateAIDriver()
{
    // A car that outlives this action must not keep pointing at a model that goes with it.
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    if (stage == nullptr)
        return;
    for (const auto& [handle, model] : m_driverModels)
    {
        auto* const car = stage->scene->Find<qxCar>(handle);
        if (car != nullptr && car->GetDriverModel() == model.get())
            car->SetDriverModel(nullptr);
    }
}

void qxCreateAIDriver::OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
{
    qxEntityManager* const scripts = GetManager();
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    if (!IsEnabled() || scripts == nullptr || stage == nullptr)
        return;
    std::vector<int32_t> sources = carTriggers;
    if (sources.empty())
        sources.push_back(TriggerSender(message));
    for (const int32_t source : sources)
    {
        qxGetTriggerTarget reported;
        if (source == 0 || scripts->SendGetTriggerTarget(source, &reported, 0) == 0 || reported.handles.empty())
            continue;
        const int32_t handle = reported.handles.back();
        auto* const car = stage->scene->Find<qxCar>(handle);
        // The player's car stays the player's: a computer driver put into it would end the human driver and
        // leave the player with no car, the camera and the keys on nothing, while the car drove itself. A link
        // that reports it here is an author's slip (the player's car action, or a gate it passes, firing this).
        if (car != nullptr && car->GetDriver<qxHumanDriver>() != nullptr)
        {
            LogPrint("qxCreateAIDriver: car %d is the player's, driven by a human: it gets no computer driver", handle);
            continue;
        }
        // Kept even when it names no car: the report drops it once it names nothing.
        equippedCars.push_back(handle);
        if (car != nullptr)
            Equip(*car);
    }
    Fire();
}

void qxCreateAIDriver::Equip(qxCar& car)
{
    const qxScriptStage& stage = *GetScriptStage(GetServices());
    std::unique_ptr<qxAIDriver> driver = stage.makers->MakeAIDriver();
    car.SetTargetPriority(priority);
    if (qxDriver* const old = car.GetDriver())
    {
        // Detached first: a computer driver leaving the scene ends its player, and the player its car.
        old->SetCar(nullptr);
        old->Destroy();
    }
    if (qxCarSpecial* const special = car.GetBuiltInSpecial())
    {
        if (horn == 1)
            special->TurnOn();
        else
            special->TurnOff();
    }
    car.SetHeadlights(lights != 0);
    driver->SetCar(&car);
    driver->maxSpeed = maxVelocity;
    driver->throttleLevel = maxAcceleration;
    driver->sources.insert(driver->sources.end(), route.begin(), route.end());
    driver->weaponsAllowed = allowWeaponControl;
    driver->behaviour = {allowBoostControl, respawnNearTarget, crushTraffic};
    GiveDriverModel(car);
    // The manager owns the driver from here on; it goes with the game reset or the scene.
    qxAIDriver::Register(std::move(driver), 0);
}

void qxCreateAIDriver::GiveDriverModel(qxCar& car)
{
    if (driverName.IsEmpty())
        return;
    const qxScriptStage& stage = *GetScriptStage(GetServices());
    // Models of cars that are gone go first.
    std::erase_if(m_driverModels,
                  [&stage](const auto& entry) { return stage.scene->FindObjectByHandle(entry.first) == nullptr; });
    // The name comes from a mission file: it may only name a file inside the game's folders.
    if (!IsGamePath(driverName))
    {
        LogPrint("qxCreateAIDriver: driver model \"%s\" is not a game path", driverName);
        return;
    }
    auto model = std::make_unique<qxMeshInstance>(&stage.city->GetDevice(), driverName, qxString());
    model->SetParent(stage.city);
    car.SetDriverModel(model.get());
    // The car's previous model goes when it was this action's; another maker's model is that maker's.
    m_driverModels[car.GetHandle()] = std::move(model);
}

void qxCreateAIDriver::OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&)
{
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    qxEntityManager* const scene = stage != nullptr ? stage->scene : GetManager();
    std::erase_if(equippedCars, [scene](int32_t handle) {
        return handle == 0 || scene == nullptr || scene->FindObjectByHandle(handle) == nullptr;
    });
    auto& answer = query.handles;
    answer.insert(answer.end(), equippedCars.begin(), equippedCars.end());
}
