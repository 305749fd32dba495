// SpawnCar: the one way a car made by the game enters its scene. The scene takes the car, which is then
// placed; on the host its peers learn the handle of its built-in special. FindFreeCarPlace: where a car asked
// for at a point stands clear of the cars already there.
#pragma once

#include "base/qxQuaternion.h"
#include "base/qxVector3.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxCar;
class qxCarType;

// Registers the car in its services' scene under the handle (a fresh one for 0), which puts it in the scene,
// then places it with the velocity in its own frame. Null, with the car deleted, when the scene refused the
// handle.
qxCar* SpawnCar(std::unique_ptr<qxCar> car, const qxVector3& position, const qxQuaternion& orientation,
                const qxVector3& localVelocity, int32_t handle);

// How far the search for a free place goes: this many car lengths (and widths) out from the asked point.
constexpr int32_t kFreeCarPlaceRings = 8;

// The place nearest the asked position where a car of the type, turned as asked, stands clear of the other cars
// (their bodies do not overlap): the position itself when it is clear, otherwise the nearest point clear of them
// on a grid of steps a car's width apart sideways and a car's length apart lengthways, in the car's own frame, at
// the asked height. Cars made inside one another push each other apart for as long as they stand: each pair of
// them costs the physics in every step, and a mission could ask for all its cars at one point. False when no
// point within kFreeCarPlaceRings steps is clear.
bool FindFreeCarPlace(const qxCarType& type, const qxVector3& position, const qxQuaternion& orientation,
                      const std::vector<const qxCar*>& others, qxVector3& place);

// A car of the type at the position (on the ground), turned as given, overlaps none of the other cars' bodies.
bool IsCarPlaceClear(const qxCarType& type, const qxVector3& position, const qxQuaternion& orientation,
                     const std::vector<const qxCar*>& others);
