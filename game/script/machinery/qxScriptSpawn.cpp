// The stage's car, the saved start velocity and the local player's human driver.
#include "script/machinery/qxScriptSpawn.h"

#include "base/qxLog.h"
#include "base/qxMatrix.h"
#include "base/qxRepeatCount.h"
#include "characters/qxAmbientPed.h"
#include "characters/qxHumanDriver.h"
#include "characters/qxPersonPlace.h"
#include "characters/qxPlayer.h"
#include "core/qxEntityManager.h"
#include "script/machinery/qxCreationLimits.h"
#include "script/machinery/qxScriptServices.h"
#include "script/machinery/qxScriptSession.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarSpawn.h"
#include "vehicles/qxEntityCamera.h"

#include <vector>

// Finds places for cars and people that the stage's actions bring in, builds the cars and seats
// the local player. The place searches gather the live objects of one kind from the stage's
// limits, hand them to a free-place search, and report through the returned bool and the place
// argument, so a caller asks for a place before it makes anything. Building a car draws on
// services from the stage's makers and leaves it outside the scene. Seating adds a driver to the
// scene first and then ties player, camera and session together.
std::unique_ptr<qxCar> MakeStageCar(const qxScriptStage& stage, qxScriptNetwork* network, const qxCarType& type,
                                    int32_t paint)
{
    return qxCar::Create(stage.makers->CarServices(network), type, paint);
}

bool FindStageCarPlace(const qxScriptStage& stage, const qxCarType& type, const qxVector3& position,
                       const qxQuaternion& rotation, const char* maker, qxVector3& place, qxRepeatCount* repeats)
{
    // Without limits on the stage the list stays empty, so the search runs against no standing
    // cars.
    std::vector<const qxCar*> cars;
    if (stage.limits != nullptr)
    {
        for (const qxMessageReceiver* const live : stage.limits->GetLive(qxCreationLimits::Kind::Car))
        {
            if (const auto* const car = dynamic_cast<const qxCar*>(live))
                cars.push_back(car);
        }
    }
    if (FindFreeCarPlace(type, position, rotation, cars, place))
        return true;
    // With no counter each refusal is logged; with one, Count decides whether this one is, and
    // Tail supplies the end of the line.
    if (repeats == nullptr || repeats->Count())
        LogPrint("%s: no free place for a car near (%.1f, %.1f, %.1f), where other cars stand; it is not made%s", maker,
                 position.x, position.y, position.z, repeats != nullptr ? repeats->Tail() : qxString());
    return false;
}

bool FindStagePersonPlace(const qxScriptStage& stage, const qxPersonFootprint& asked, const char* maker,
                          qxVector3& place, qxRepeatCount* repeats)
{
    std::vector<qxPersonFootprint> people;
    if (stage.limits != nullptr)
    {
        for (const qxMessageReceiver* const live : stage.limits->GetLive(qxCreationLimits::Kind::Person))
        {
            // The crowd is each machine's own and walks on: the people a mission makes, made alike on every
            // machine, are placed among the mission's people alone, so that peers place them alike.
            if (dynamic_cast<const qxAmbientPed*>(live) != nullptr)
                continue;
            qxPersonFootprint print;
            // A live receiver that yields no footprint is left out and so blocks no place.
            if (PersonFootprintOf(live, print))
                people.push_back(print);
        }
    }
    if (FindFreePersonPlace(asked, people, place))
        return true;
    if (repeats == nullptr || repeats->Count())
        LogPrint("%s: no free place for a person near (%.1f, %.1f, %.1f), where other people stand; no one is made%s",
                 maker, asked.feet.x, asked.feet.y, asked.feet.z, repeats != nullptr ? repeats->Tail() : qxString());
    return false;
}

qxVector3 SavedStartVelocity(const qxVector3& saved, const qxQuaternion& rotation)
{
    // The factor reverses the direction as well as shrinking it: with no rotation, a saved (0, 0,
    // 10) comes out as (0, 0, -3.6).
    return saved.TransformPoint(rotation.ToMatrix()) * -0.36f;
}

qxHumanDriver* SeatLocalPlayer(qxEntityManager& scene, const qxScriptStage& stage, qxPlayer& player)
{
    qxHumanDriver* const driver = scene.Add(stage.makers->MakeHumanDriver());
    // A refused driver ends the work before the session or camera is touched, so the previous
    // local player stays set.
    if (driver == nullptr)
        return nullptr;
    driver->Attach(&player, stage.session->GetCamera());
    stage.session->SetLocalPlayer(&player);
    // Snapping comes after Attach, which is handed the same camera together with the player. A
    // session without a camera skips this step.
    if (qxEntityCamera* const camera = stage.session->GetCamera())
        camera->SnapToTarget();
    return driver;
}
