// The stage's car, the saved start velocity and the local player's human driver.
#include "script/machinery/qxScriptSpawn.h"

#include "base/qxLog.h"
#include "base/qxMatrix.h"
#include "characters/qxHumanDriver.h"
#include "characters/qxPlayer.h"
#include "core/qxEntityManager.h"
#include "script/machinery/qxCreationLimits.h"
#include "script/machinery/qxScriptServices.h"
#include "script/machinery/qxScriptSession.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarSpawn.h"
#include "vehicles/qxEntityCamera.h"

#include <vector>

std::unique_ptr<qxCar> MakeStageCar(const qxScriptStage& stage, qxScriptNetwork* network, const qxCarType& type,
                                    int32_t paint)
{
    return qxCar::Create(stage.makers->CarServices(network), type, paint);
}

bool FindStageCarPlace(const qxScriptStage& stage, const qxCarType& type, const qxVector3& position,
                       const qxQuaternion& rotation, const char* maker, qxVector3& place)
{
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
    LogPrint("%s: no free place for a car near (%.1f, %.1f, %.1f), where other cars stand; it is not made", maker,
             position.x, position.y, position.z);
    return false;
}

qxVector3 SavedStartVelocity(const qxVector3& saved, const qxQuaternion& rotation)
{
    return saved.TransformPoint(rotation.ToMatrix()) * -0.36f;
}

qxHumanDriver* SeatLocalPlayer(qxEntityManager& scene, const qxScriptStage& stage, qxPlayer& player)
{
    qxHumanDriver* const driver = scene.Add(stage.makers->MakeHumanDriver());
    if (driver == nullptr)
        return nullptr;
    driver->Attach(&player, stage.session->GetCamera());
    stage.session->SetLocalPlayer(&player);
    if (qxEntityCamera* const camera = stage.session->GetCamera())
        camera->SnapToTarget();
    return driver;
}
