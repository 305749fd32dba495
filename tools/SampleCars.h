// Sample car types: "Vehicles\<name>.QXC" and the folder "Vehicles\<name>\" with its models, paint textures,
// sounds and camera files, written by the game's own car-type and camera-file writers. Units are the game's:
// 15 to the metre; the model's origin is the centre of mass, forward is -z.
#pragma once

#include "render/qxMeshData.h"
#include "vehicles/qxCamMode.h"
#include "vehicles/qxCarSettings.h"

#include <array>
#include <cstdint>

// The sample's car types: the everyday car ("Sample") and the police car ("SampleCop") of class 2, the small car
// ("SampleSmall") of class 1 below them and the sports car ("SampleSports") of class 3 above them.
enum class SampleCarKind
{
    Everyday,
    Small,
    Police,
    Sports,
};

// What the select screen's car sheet says of a type, on the HUD's scale (km/h there are units per second x 0.18):
// the seconds from a standstill to 50 and to 100 km/h with the throttle held on a level street, and the top speed
// in km/h. They are measured on the game's own driving (the car tests check them against it).
struct SampleCarSheet
{
    float time0To100 = 0.0f;
    float time0To160 = 0.0f;
    float topSpeed = 0.0f;
};
SampleCarSheet SampleCarSheetOf(SampleCarKind kind);

// The type's numbers: five gears with a negative reverse and a neutral of 0, a torque curve that falls to 0 at its
// end (past the curve the torque stays at the last entry); the everyday car weighs 1200.
qxCarSettings SampleCarSettings(SampleCarKind kind = SampleCarKind::Everyday);
// The chassis: a body node CAR_BODY (the everyday car's 4.4 x 1.8 x 0.93 m above the wheel centres), wheel nodes
// WHEEL_1..4 of radius 5, and the tapes (helper points with their end points) for lights, trails and weapons; the
// police car adds one red and one blue siren tape. Version 4 or later keeps the group boxes the geometry comes from.
qxMeshData SampleChassisMesh(SampleCarKind kind = SampleCarKind::Everyday);
// Chase, near chase, in-car and bonnet views.
std::array<qxCamMode, kCamModeViewCount> SampleCameraViews();

// Writes the type's file and folder into the game folder (the current directory): Chassis1.QXM, Chassis2.QXM
// (damaged look), LOD1.QXM, Stuk.QXM (wreck), paintJobs paint textures C1.QXT ..., the engine, skid, gear and horn
// sounds and 1.CAM .. 4.CAM. The models draw "qxMesh.QXS" with the textures that WriteSampleCars puts in "Textures".
bool WriteSampleCar(const qxString& name, SampleCarKind kind, int32_t paintJobs = 2);
// "Vehicles\Sample", "Vehicles\SampleCop", "Vehicles\SampleSmall" and "Vehicles\SampleSports", and the textures
// their models name.
bool WriteSampleCars();
