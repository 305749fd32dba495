// qxCreateCar: its saved fields, in file order, ahead of the qxTrigger part; building the car; drawing it in the
// editor.
#include "script/actions/qxCreateCar.h"

#include "base/qxLog.h"
#include "base/qxMatrix.h"
#include "base/qxPathResolver.h"
#include "characters/qxAnimatedDriver.h"
#include "characters/qxDriver.h"
#include "characters/qxDriverDefinition.h"
#include "core/qxEngine.h"
#include "core/qxEntityManager.h"
#include "core/qxMessages.h"
#include "render/qxMeshInstance.h"
#include "script/actions/qxCarPreviewTable.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "script/machinery/qxScriptSession.h"
#include "script/machinery/qxScriptSpawn.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarBoost.h"
#include "vehicles/qxCarSpawn.h"
#include "vehicles/qxCarSpecial.h"
#include "vehicles/qxCarTypeTable.h"

#include <memory>

void qxCreateCar::Transfer(qxDumpFields& fields)
{
    fields.String(carType);
    fields.Vector3(position);
    fields.Quaternion(rotation);
    fields.Vector3(velocity);
    if (fields.Has(3))
    {
        fields.Float(health);
        fields.Float(maxHealth);
        fields.Byte(horn);
        fields.Byte(lights);
    }
    if (fields.Has(8))
        fields.String(driverName);
    if (fields.Has(11))
        fields.Float(priority);
    if (fields.Has(26))
        fields.Int(colour);
    if (fields.Has(28))
        fields.Byte(allowSpot);
    if (fields.Has(30))
        fields.Float(boost);
    qxTrigger::Transfer(fields);
}

namespace
{
// What the action's line about a full place is counted by among its repeatable lines (qxScriptObject::RepeatsOf).
constexpr const char* kCreateCarPlaceRepeats = "qxCreateCar: no free place";
} // namespace

qxCreateCar::qxCreateCar(qxScriptServices* services) : qxTrigger(services)
{
    QX_ON_MESSAGE(OnTrigger);
    QX_ON_MESSAGE(OnCreateMessage);
    QX_REGISTER_MESSAGE(qxTriggerPreCache::kMessageId, OnPreCache);
    QX_ON_MESSAGE(OnGetTarget);
    QX_ON_MESSAGE(OnOrientation);
    QX_ON_MESSAGE(OnRender);
}

bool qxCreateCar::BuildCar(int32_t typeIndex, int32_t handle, int32_t driverHandle)
{
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    qxCarTypeTable* const types = GetScriptCarTypes(GetServices());
    if (stage == nullptr || types == nullptr)
        return false;
    const qxCarType* const type = types->GetType(typeIndex);
    if (type == nullptr)
    {
        LogRepeatable(0, "qxCreateCar: no car type to build \"%s\" of", carType);
        return false;
    }
    // A car asked for where another stands is made beside it.
    qxVector3 place;
    if (!FindStageCarPlace(*stage, *type, position, rotation, "qxCreateCar", place, &RepeatsOf(kCreateCarPlaceRepeats)))
        return false;
    std::unique_ptr<qxCar> car = MakeStageCar(*stage, GetNetwork(), *type, colour);
    if (car == nullptr)
        return false;
    car->SetLowPriority(false);
    car->SetSpotlight(allowSpot != 0);
    car->SetAutomaticGearbox(automaticGearbox != 0);
    car->SetHumanPlayerCar(noLock == 0);
    // The scene owns the car from here: it ends itself on the game reset or when this action goes. Refused (the
    // handle was taken meanwhile), it is gone.
    qxCar* const spawned = SpawnCar(std::move(car), place, rotation, SavedStartVelocity(velocity, rotation), handle);
    if (spawned == nullptr)
        return false;
    spawned->SetHealth(health);
    spawned->SetMaxHealth(maxHealth);
    spawned->SetTargetPriority(priority);
    if (qxCarSpecial* const special = spawned->GetBuiltInSpecial())
    {
        if (horn == 1)
            special->TurnOn();
        else
            special->TurnOff();
    }
    spawned->SetHeadlights(lights != 0);
    if (qxCarBoost* const boost = spawned->GetBoost())
        boost->gauge = this->boost;
    createdCars.push_back(spawned->GetHandle());
    if (driverName.IsEmpty())
        return true;
    // The name forms a file path under the players' folder: one that would leave it gives no driver body.
    if (!IsInsideGameFolder(driverName))
    {
        LogRepeatable(0, "qxCreateCar: the driver \"%s\" is not a file of the players' folder", driverName);
        return true;
    }
    SeatDriver(*spawned, driverHandle);
    return true;
}

void qxCreateCar::SeatDriver(qxCar& car, int32_t driverHandle)
{
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    if (stage == nullptr)
        return;
    // A missing or damaged definition still gives a driver body, with the skeleton's default joints.
    auto definition = std::make_unique<qxDriverDefinition>();
    definition->Load(driverName + u".QXC");
    auto driver = std::make_unique<qxAnimatedDriver>(std::move(definition), car,
                                                     stage->makers->AnimatedDriverServices(GetNetwork()));
    // The scene owns the driver from here (in the car's scene); the car ends it by handle when it leaves. Refused
    // (the handle was taken), it is gone.
    if (qxAnimatedDriver* const seated = stage->scene->Add(std::move(driver), driverHandle))
        car.SetDependentHandle(seated->GetHandle());
}

void qxCreateCar::OnTrigger(const qxTriggerMessage* trigger, const qxMessageContext&)
{
    qxEntityManager* const scene = GetManager();
    if (!IsEnabled() || scene == nullptr)
        return;
    const Creation creation = CreationOnFiring();
    if (creation == Creation::kNone)
        return;
    // Past the limit nothing is made here or on the peers; the mission goes on to the action's targets.
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    if (stage != nullptr && !MayCreate(*stage, qxCreationLimits::Kind::Car, "qxCreateCar",
                                       qxCreationLimits::Asker::Mission, &RepeatsOf(qxCreationLimits::kRepeatsKey)))
    {
        Fire();
        return;
    }
    const int32_t handle = scene->AllocateHandle();
    // The driver body's handle is taken even without a driver, so that handles stay in step with the peers'.
    const int32_t driverHandle = scene->AllocateHandle();
    qxCarTypeTable* const types = GetScriptCarTypes(GetServices());
    // The type is resolved once, here: an unknown name draws a random type, which the peers are told by name.
    const int32_t typeIndex = types != nullptr ? types->FindCarType(carType, true) : -1;
    if (creation == Creation::kHereAndPeers)
    {
        const qxCarType* const type = types != nullptr ? types->GetType(typeIndex) : nullptr;
        const qxCreateCarMessage message(TriggerSender(trigger), handle, driverHandle,
                                         type != nullptr ? HashCarTypeName(type->name) : 0);
        GetNetwork()->SendToPeers(GetHandle(), qxCreateCarMessage::kMessageId, &message, qxCreateCarMessage::kWireSize);
    }
    BuildCar(typeIndex, handle, driverHandle);
    Fire();
}

void qxCreateCar::OnCreateMessage(const qxCreateCarMessage& message, const qxMessageContext&)
{
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    qxCarTypeTable* const types = GetScriptCarTypes(GetServices());
    if (stage == nullptr || types == nullptr)
        return;
    // Both handles are the host's: 0, a client's own range (negative) or a handle in use here would have a
    // second object answer for it, and this machine never takes a handle of the host's range itself.
    const qxEntityManager& scene = *stage->scene;
    const auto refused = [&scene](int32_t handle) {
        return handle <= 0 || scene.FindObjectByHandle(handle) != nullptr;
    };
    if (refused(message.carHandle) || refused(message.driverHandle) || message.carHandle == message.driverHandle)
    {
        LogRepeatable(0, "qxCreateCar: the car handles %d and %d are refused", message.carHandle, message.driverHandle);
        return;
    }
    // A host may order more cars than this machine keeps alive.
    if (!MayCreate(*stage, qxCreationLimits::Kind::Car, "qxCreateCar", qxCreationLimits::Asker::Mission,
                   &RepeatsOf(qxCreationLimits::kRepeatsKey)))
        return;
    int32_t typeIndex = types->FindCarTypeByHash(message.typeHash, false);
    if (typeIndex < 0)
    {
        // The host built a type this machine does not have: the car still stands under its handle.
        LogRepeatable(0, "qxCreateCar: the host's car type of \"%s\" is not installed here", carType);
        typeIndex = types->FindCarType(carType, true);
    }
    BuildCar(typeIndex, message.carHandle, message.driverHandle);
}

void qxCreateCar::OnPreCache()
{
    if (!createdCars.empty())
        return;
    // The table's full load (at the start of play) reads every type's models, paint jobs and sounds, so
    // nothing else needs building before play: no car enters the physics or sound world for this. Looking
    // the type up says ahead of play when the name finds none, and draws nothing from the generator.
    qxCarTypeTable* const types = GetScriptCarTypes(GetServices());
    if (types == nullptr || m_preCached)
        return;
    m_preCached = true;
    const qxCarType* const type = types->GetType(types->FindCarType(carType, false));
    if (type == nullptr)
        LogPrint("qxCreateCar: no car type \"%s\"; each car made will be of a type drawn at random", carType);
    else if (!type->IsUsable())
        LogPrint("qxCreateCar: the car type \"%s\" could not be loaded", type->name);
}

void qxCreateCar::OnOrientation(qxTriggerOrientation& pose, const qxMessageContext&)
{
    pose.position = position;
    pose.rotation = rotation;
}

void qxCreateCar::OnRender(const qxTriggerRender& render, const qxMessageContext&)
{
    const qxScriptStage* const stage = GetScriptStage(GetServices());
    qxCarTypeTable* const types = GetScriptCarTypes(GetServices());
    if (stage == nullptr || types == nullptr)
        return;
    // Never a random type here: the editor draws 32 passes a frame, and each draw would take a number from the
    // game's generator and could show another car. A name that finds none (whose cars will be of a random
    // type) shows the table's first type, so that the action's place still shows.
    int32_t typeIndex = types->FindCarType(carType, false);
    if (typeIndex < 0)
        typeIndex = 0;
    const qxCarType* const type = types->GetType(typeIndex);
    if (type == nullptr)
        return;
    qxMeshInstance* const model = stage->session->GetCarPreviews().Get(typeIndex, *type, colour);
    if (model != nullptr)
        type->RenderModel(qxMatrix(rotation, position), render.pass, *model);
}

void qxCreateCar::OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&)
{
    qxEntityManager* const scene = GetManager();
    std::erase_if(createdCars, [scene](int32_t handle) {
        return handle == 0 || scene == nullptr || scene->FindObjectByHandle(handle) == nullptr;
    });
    auto& answer = query.handles;
    answer.insert(answer.end(), createdCars.begin(), createdCars.end());
}

void qxCreateCar::OnDestroy()
{
    if (qxEntityManager* const scene = GetManager())
    {
        for (const int32_t handle : createdCars)
        {
            // Only a car is asked for its driver: the handle may name another kind by now.
            auto* const car = scene->Find<qxCar>(handle);
            if (car == nullptr)
                continue;
            if (qxDriver* const driver = car->GetDriver())
                driver->Destroy();
            else
                car->Destroy();
        }
    }
    qxTrigger::OnDestroy();
}
