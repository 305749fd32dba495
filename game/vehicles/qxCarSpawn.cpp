// SpawnCar: the scene takes the car, then it is placed and the host tells its peers.
#include "vehicles/qxCarSpawn.h"

#include "core/qxEntityManager.h"
#include "vehicles/qxCar.h"

qxCar* SpawnCar(std::unique_ptr<qxCar> made, const qxVector3& position, const qxQuaternion& orientation,
                const qxVector3& localVelocity, int32_t handle)
{
    if (made == nullptr)
        return nullptr;
    const qxCarServices& services = made->GetServices();
    qxCar* const car = services.scene->Add(std::move(made), handle);
    if (car == nullptr)
        return nullptr;
    car->PlaceAndAnnounce(position, orientation, localVelocity);
    return car;
}
