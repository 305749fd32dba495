// qxCreateCar: its saved fields, in file order, ahead of the qxTrigger part; building the car.
#include "script/qxCreateCar.h"

#include "base/qxLog.h"
#include "characters/qxAnimatedDriver.h"
#include "characters/qxDriver.h"
#include "characters/qxDriverDefinition.h"
#include "core/qxEngine.h"
#include "core/qxEntityManager.h"
#include "core/qxMessages.h"
#include "script/qxDumpFields.h"
#include "script/qxScriptMessages.h"
#include "script/qxScriptServices.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarBoost.h"
#include "vehicles/qxCarSpecial.h"
#include "vehicles/qxCarTypeTable.h"
#include "world/qxGameWorld.h"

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

qxCreateCar::qxCreateCar(qxScriptServices* services) : qxTrigger(services)
{
    QX_REGISTER_MESSAGE(qxTriggerMessage::kMessageId, OnTrigger);
    QX_REGISTER_MESSAGE(qxGetTriggerTarget::kMessageId, OnGetTarget);
}

bool qxCreateCar::BuildCar(int32_t handle, int32_t driverHandle)
{
    qxGameWorld* const world = GetGameWorld();
    qxCarTypeTable* const types = GetCarTypes();
    if (world == nullptr || types == nullptr)
        return false;
    const qxCarType* const type = types->GetType(types->FindCarType(carType, true));
    if (type == nullptr)
    {
        LogPrint("qxCreateCar: no car type to build \"%s\" of", carType);
        return false;
    }
    const qxCarServices services{world, &world->GetWorld().GetDevice(), world->GetEngine().GetAudioDevice(),
                                 GetNetwork()};
    std::unique_ptr<qxCar> car = qxCar::Create(services, *type, colour);
    if (car == nullptr)
        return false;
    car->lowPriority = 0;
    car->spotlight = allowSpot;
    // The saved velocity goes through the rotation here and again in Spawn, scaled as the files expect.
    qxVector3 start = velocity.TransformPoint(rotation.ToMatrix());
    start = start * -0.36f;
    // The scene owns the car from here: it ends itself on the game reset or when this action goes.
    qxCar* const spawned = car.release();
    spawned->Spawn(position, rotation, start, handle);
    spawned->health = health;
    spawned->maxHealth = maxHealth;
    spawned->targetPriority = priority;
    if (qxCarSpecial* const special = spawned->GetBuiltInSpecial())
    {
        if (horn == 1)
            special->TurnOn();
        else
            special->TurnOff();
    }
    spawned->headlights = lights;
    if (qxCarBoost* const boost = spawned->GetBoost())
        boost->gauge = this->boost;
    createdCars.push_back(spawned->GetHandle());
    if (!driverName.IsEmpty())
        SeatDriver(*spawned, driverHandle);
    return true;
}

void qxCreateCar::SeatDriver(qxCar& car, int32_t driverHandle)
{
    qxGameWorld* const world = GetGameWorld();
    if (world == nullptr)
        return;
    // A missing or damaged definition still gives a driver body, with the skeleton's default joints.
    auto definition = std::make_unique<qxDriverDefinition>();
    definition->Load(driverName + u".QXC");
    auto driver =
        std::make_unique<qxAnimatedDriver>(std::move(definition), car, AnimatedDriverServices(*world, GetNetwork()));
    // The scene owns the driver from here (in the car's scene); the car ends it by handle when it leaves.
    qxAnimatedDriver* const seated = driver.release();
    world->GetEntityManager().AddObjectWithHandle(seated, driverHandle);
    if (seated->GetManager() == nullptr)
    {
        // Not registered (the handle was taken): deleted at once.
        seated->Destroy();
        return;
    }
    car.dependentHandle = seated->GetHandle();
}

void qxCreateCar::OnTrigger(void*, int32_t, int32_t)
{
    qxEntityManager* const scene = GetManager();
    if (!IsEnabled() || scene == nullptr)
        return;
    const int32_t handle = scene->AllocateHandle();
    // The driver body's handle is taken even without a driver, so that handles stay in step with the peers'.
    const int32_t driverHandle = scene->AllocateHandle();
    BuildCar(handle, driverHandle);
    Fire();
}

void qxCreateCar::OnGetTarget(void* payload, int32_t, int32_t)
{
    qxEntityManager* const scene = GetManager();
    std::erase_if(createdCars, [scene](int32_t handle) {
        return handle == 0 || scene == nullptr || scene->FindObjectByHandle(handle) == nullptr;
    });
    auto& answer = static_cast<qxGetTriggerTarget*>(payload)->handles;
    answer.insert(answer.end(), createdCars.begin(), createdCars.end());
}

void qxCreateCar::OnDestroy()
{
    if (qxEntityManager* const scene = GetManager())
    {
        for (const int32_t handle : createdCars)
        {
            auto* const car = dynamic_cast<qxCar*>(scene->FindObjectByHandle(handle));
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
