// SpawnCar: the one way a car made by the game enters its scene. The scene takes the car, which is then
// placed; on the host its peers learn the handle of its built-in special.
#pragma once

#include "base/qxQuaternion.h"
#include "base/qxVector3.h"

#include <cstdint>
#include <memory>

class qxCar;

// Registers the car in its services' scene under the handle (a fresh one for 0), which puts it in the scene,
// then places it with the velocity in its own frame. Null, with the car deleted, when the scene refused the
// handle.
qxCar* SpawnCar(std::unique_ptr<qxCar> car, const qxVector3& position, const qxQuaternion& orientation,
                const qxVector3& localVelocity, int32_t handle);
