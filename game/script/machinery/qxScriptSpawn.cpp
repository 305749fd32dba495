// The stage's car, the saved start velocity and the local player's human driver.
#include "script/machinery/qxScriptSpawn.h"

#include "base/qxMatrix.h"
#include "characters/qxHumanDriver.h"
#include "characters/qxPlayer.h"
#include "core/qxEntityManager.h"
#include "script/machinery/qxScriptServices.h"
#include "script/machinery/qxScriptSession.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxEntityCamera.h"

std::unique_ptr<qxCar> MakeStageCar(const qxScriptStage& stage, qxScriptNetwork* network, const qxCarType& type,
                                    int32_t paint)
{
    return qxCar::Create(stage.makers->CarServices(network), type, paint);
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
