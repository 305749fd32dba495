// The numbers of a car type as its file "Vehicles\<name>.QXC" holds them, and the reader and writer of that
// file. The editor's car-settings window edits exactly these numbers and saves them back.
//
// Layout, little-endian: "QX2", int32 0, int32 32 (both ignored on reading), int32 version, int32 display-name
// key, int32 forward gear count n, int32 g, g float gear ratios, float differential ratio, float transmission
// efficiency, int32 t, t float torque entries, then the tail fields, each present from the version given
// beside it in WriteCarTypeFile. A version-6 file is exactly 139 + 4 (g + t) bytes.
#pragma once

#include <cstdint>
#include <vector>

class qxStream;
class qxWriter;

inline constexpr int32_t kCarTypeFileVersion = 6;

// Bounds on what a file may ask for. The ratio list must hold reverse, neutral and every forward gear; the
// torque curve has at least one entry. Larger counts and masses are refused before anything is sized by
// them: the simulation indexes ratios by gear and ODE aborts on a zero, negative or unbounded mass.
inline constexpr int32_t kMaxGearRatios = 32;
inline constexpr int32_t kMaxTorqueEntries = 256;
inline constexpr float kMaxCarMass = 1.0e7f;
// A type is entered this many times into the traffic and parked-car pools at most.
inline constexpr int32_t kMaxSpawnWeight = 1000;

struct qxCarSettings
{
    int32_t displayNameKey = 0; // language key of the name shown to players
    int32_t forwardGears = 0;
    // [0] reverse, [1] neutral, [2 .. n+1] gears 1 to n: the ratio of gear g is entry g + 1.
    std::vector<float> gearRatios;
    float differentialRatio = 0.0f;
    float transmissionEfficiency = 0.0f;
    // Engine torque at 0, 500, 1000 ... RPM.
    std::vector<float> torqueCurve;
    float torqueScale = 0.0f;
    float rollFriction = 0.0f;
    float aeroFriction = 0.0f;
    float rotationalFriction = 0.0f;
    float reserved = 0.0f; // kept and saved; nothing reads it
    float mass = 0.0f;
    int32_t trafficWeight = 0;
    int32_t parkedWeight = 0;
    float brakePower = 0.0f;
    float suspensionERP = 0.0f;
    float suspensionCFM = 0.0f;
    float steeringAngle = 0.0f; // radians
    // Engine sound 1 plays at pitch 1 at accel1PitchRPM; sound 2 likewise at its own, fading in between its
    // minimum and maximum RPM from its minimum to its maximum volume.
    float accel1PitchRPM = 0.0f;
    float accel2PitchRPM = 0.0f;
    float accel2MinRPM = 0.0f;
    float accel2MaxRPM = 0.0f;
    float accel2MinVolume = 0.0f;
    float accel2MaxVolume = 0.0f;
    float collisionERP = 0.0f;
    float collisionCFM = 0.0f;
    // Shown in the front end.
    float time0To100 = 0.0f; // seconds
    float time0To160 = 0.0f; // seconds
    float topSpeed = 0.0f;
    float weight = 0.0f;
    int32_t carClass = 0;

    bool operator==(const qxCarSettings&) const = default;
};

// Reads a whole file into `settings` and returns null, or returns why the file is refused and leaves
// `settings` untouched: missing or not a car-type file, counts out of bounds, shorter than its fields, a number that is
// not finite, a mass that is not positive, spawn weights out of range. Bytes after the last field are ignored.
const char* ReadCarTypeFile(qxStream& in, qxCarSettings& settings);
// The game writes version 6 with every field. Older versions leave out the fields they did not have (the
// tests build old files this way).
void WriteCarTypeFile(qxWriter& out, const qxCarSettings& settings, int32_t version = kCarTypeFileVersion);
