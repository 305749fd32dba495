// Sample car types: "Vehicles\<name>.QXC" and the folder "Vehicles\<name>\" with its models, paint textures,
// sounds and camera files, written by the game's own car-type and camera-file writers. Units are the game's:
// 15 to the metre; the model's origin is the centre of mass, forward is -z.
#pragma once

#include "render/qxMeshData.h"
#include "vehicles/qxCamMode.h"
#include "vehicles/qxCarSettings.h"

#include <array>
#include <cstdint>

// A drivable starting point: five gears with a negative reverse and a neutral of 0, a torque curve that falls
// to 0 at its end (past the curve the torque stays at the last entry), mass 1200.
qxCarSettings SampleCarSettings();
// The chassis: a body node CAR_BODY (4.4 x 1.8 x 0.93 m above the wheel centres), wheel nodes WHEEL_1..4 of
// radius 5, and the tapes (helper points with their end points) for lights, trails and weapons; the police
// car adds one red and one blue siren tape. Version 4 or later keeps the group boxes the geometry comes from.
qxMeshData SampleChassisMesh(bool police);
// Chase, near chase, in-car and bonnet views.
std::array<qxCamMode, kCamModeViewCount> SampleCameraViews();

// Writes the type's file (named by the police car's text or the sample car's) and folder into the game folder
// (the current directory): Chassis1.QXM, Chassis2.QXM (damaged look), LOD1.QXM, Stuk.QXM (wreck), paintJobs
// paint textures C1.QXT ..., the engine, skid, gear and horn sounds and 1.CAM .. 4.CAM. The models draw
// "qxMesh.QXS" with the textures that WriteSampleCars puts in "Textures".
bool WriteSampleCar(const qxString& name, bool police, int32_t paintJobs = 2);
// "Vehicles\Sample" and the police car "Vehicles\SampleCop", and the textures their models name.
bool WriteSampleCars();
