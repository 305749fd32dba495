// What the actions share when they put cars and players into the game: the car made for the stage's scene, the
// start velocity a mission file saves, and the local player's human driver.
#pragma once

#include "base/qxQuaternion.h"
#include "base/qxVector3.h"

#include <cstdint>
#include <memory>

class qxCar;
class qxCarType;
class qxEntityManager;
class qxHumanDriver;
class qxPlayer;
class qxRepeatCount;
struct qxPersonFootprint;
class qxScriptNetwork;
struct qxScriptStage;

// A car of the type in the paint, with the stage's car services, not yet in the scene (SpawnCar puts it there);
// null, with a log line, for a type no car can be built of.
std::unique_ptr<qxCar> MakeStageCar(const qxScriptStage& stage, qxScriptNetwork* network, const qxCarType& type,
                                    int32_t paint);
// Where a car of the type asked for at the position stands clear of the stage's live cars (FindFreeCarPlace);
// false, with a line naming the maker, when no place near it is free: no car is made then. The maker's count of
// these lines thins them as qxCreationLimits::MayCreate does its refusals.
bool FindStageCarPlace(const qxScriptStage& stage, const qxCarType& type, const qxVector3& position,
                       const qxQuaternion& rotation, const char* maker, qxVector3& place,
                       qxRepeatCount* repeats = nullptr);
// Where a person of that footprint asked for there stands clear of the stage's live people on foot
// (FindFreePersonPlace); false, with a line naming the maker (thinned by its count), when no place near it is
// free: no one is made then.
bool FindStagePersonPlace(const qxScriptStage& stage, const qxPersonFootprint& asked, const char* maker,
                          qxVector3& place, qxRepeatCount* repeats = nullptr);
// The start velocity in the car's own frame from the one a mission file saves with the rotation: turned by the
// rotation here and again when the car is placed, and scaled as the files expect.
qxVector3 SavedStartVelocity(const qxVector3& saved, const qxQuaternion& rotation);
// This machine's human driver for the player, in the player's scene under a fresh handle: the camera follows
// the player, the session takes it as its local player, and the camera starts behind it instead of flying in
// from where it was. Null when the scene refused the driver.
qxHumanDriver* SeatLocalPlayer(qxEntityManager& scene, const qxScriptStage& stage, qxPlayer& player);
