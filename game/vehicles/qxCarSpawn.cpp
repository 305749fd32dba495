// SpawnCar: the scene takes the car, then it is placed and the host tells its peers.
#include "vehicles/qxCarSpawn.h"

#include "core/qxEntityManager.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarSpecial.h"
#include "vehicles/qxScriptNetwork.h"

qxCar* SpawnCar(std::unique_ptr<qxCar> made, const qxVector3& position, const qxQuaternion& orientation,
                const qxVector3& localVelocity, int32_t handle)
{
    if (made == nullptr)
        return nullptr;
    const qxCarServices& services = made->GetServices();
    qxCar* const car = services.scene->Add(std::move(made), handle);
    if (car == nullptr)
        return nullptr;
    car->SetPlacement(position, orientation, localVelocity);
    // Addressed to the handle the car got: a spawn under a new handle would otherwise reach no peer's car.
    if (services.network != nullptr && services.network->HasServerRouter())
    {
        const qxCarSpecial* const special = car->GetBuiltInSpecial();
        qxCarInit init{special != nullptr ? special->GetHandle() : 0};
        services.network->SendToPeers(car->GetHandle(), qxCarInit::kMessageId, &init, sizeof init);
    }
    return car;
}
