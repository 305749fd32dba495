// The car-type file: one table of the tail fields serves the reader and the writer, so the two cannot
// disagree on the order.
#include "vehicles/qxCarSettings.h"

#include "base/qxStream.h"
#include "base/qxWriter.h"

#include <cmath>
#include <cstring>

namespace
{

using S = qxCarSettings;

// A tail field is a float or an int32 of the record, present in files of version `from` and later; older
// files leave it at `fallback`.
struct TailField
{
    float S::*real;
    int32_t S::*integer;
    int32_t from;
    float fallback;
};

// In file order. Two traps the order keeps: the torque scale (version 3) comes before the roll friction, and
// the class (version 5) after the weight (version 6), so a version-5 file has the top speed right before the
// class. The weight of a file older than 6 is the mass (see Read).
constexpr TailField kTail[] = {
    {&S::torqueScale, nullptr, 3, 1.0f},       {&S::rollFriction, nullptr, 0, 0.0f},
    {&S::aeroFriction, nullptr, 0, 0.0f},      {&S::rotationalFriction, nullptr, 0, 0.0f},
    {&S::reserved, nullptr, 0, 0.0f},          {&S::mass, nullptr, 0, 0.0f},
    {nullptr, &S::trafficWeight, 0, 0.0f},     {nullptr, &S::parkedWeight, 0, 0.0f},
    {&S::brakePower, nullptr, 1, 1.0f},        {&S::suspensionERP, nullptr, 1, 0.0f},
    {&S::suspensionCFM, nullptr, 1, 0.0f},     {&S::steeringAngle, nullptr, 2, 0.66f},
    {&S::accel1PitchRPM, nullptr, 4, 6000.0f}, {&S::accel2PitchRPM, nullptr, 4, 6000.0f},
    {&S::accel2MinRPM, nullptr, 4, 3000.0f},   {&S::accel2MaxRPM, nullptr, 4, 6000.0f},
    {&S::accel2MinVolume, nullptr, 4, 0.0f},   {&S::accel2MaxVolume, nullptr, 4, 1.0f},
    {&S::collisionERP, nullptr, 5, 0.0f},      {&S::collisionCFM, nullptr, 5, 0.001f},
    {&S::time0To100, nullptr, 5, 3.2f},        {&S::time0To160, nullptr, 5, 7.8f},
    {&S::topSpeed, nullptr, 5, 322.0f},        {&S::weight, nullptr, 6, 0.0f},
    {nullptr, &S::carClass, 5, 1.0f},
};

bool AllFinite(const std::vector<float>& values)
{
    for (const float value : values)
    {
        if (!std::isfinite(value))
            return false;
    }
    return true;
}

} // namespace

const char* ReadCarTypeFile(qxStream& in, qxCarSettings& settings)
{
    char magic[3] = {};
    if (in.GetSize() < 10 || !in.ReadFully(magic, 3) || std::memcmp(magic, "QX2", 3) != 0)
        return "is missing or not a car-type file";
    in.ReadInt();
    in.ReadInt();
    const int32_t version = in.ReadInt();
    qxCarSettings s;
    s.displayNameKey = in.ReadInt();
    s.forwardGears = in.ReadInt();
    const int32_t ratioCount = in.ReadInt();
    if (in.Failed())
        return "is shorter than its fields";
    // The list holds reverse and neutral besides the forward gears.
    if (s.forwardGears < 1 || s.forwardGears > kMaxGearRatios - 2 || ratioCount < s.forwardGears + 2 ||
        ratioCount > kMaxGearRatios)
        return "has a gear count out of range";
    s.gearRatios.resize(static_cast<size_t>(ratioCount));
    for (float& ratio : s.gearRatios)
        ratio = in.ReadFloat();
    s.differentialRatio = in.ReadFloat();
    s.transmissionEfficiency = in.ReadFloat();
    const int32_t torqueCount = in.ReadInt();
    if (in.Failed())
        return "is shorter than its fields";
    if (torqueCount < 1 || torqueCount > kMaxTorqueEntries)
        return "has a torque-curve length out of range";
    s.torqueCurve.resize(static_cast<size_t>(torqueCount));
    for (float& torque : s.torqueCurve)
        torque = in.ReadFloat();

    std::vector<float> reals = s.gearRatios;
    reals.insert(reals.end(), s.torqueCurve.begin(), s.torqueCurve.end());
    reals.push_back(s.differentialRatio);
    reals.push_back(s.transmissionEfficiency);
    for (const TailField& field : kTail)
    {
        const bool present = version >= field.from;
        if (field.real != nullptr)
        {
            s.*field.real = present ? in.ReadFloat() : field.fallback;
            reals.push_back(s.*field.real);
        }
        else
            s.*field.integer = present ? in.ReadInt() : static_cast<int32_t>(field.fallback);
    }
    if (version < 6)
        s.weight = s.mass;
    if (in.Failed())
        return "is shorter than its fields";
    if (!AllFinite(reals))
        return "holds a number that is not finite";
    if (!(s.mass > 0.0f && s.mass <= kMaxCarMass))
        return "has a mass that is not positive or too large";
    if (s.trafficWeight < 0 || s.trafficWeight > kMaxSpawnWeight || s.parkedWeight < 0 ||
        s.parkedWeight > kMaxSpawnWeight)
        return "has a spawn weight out of range";
    settings = std::move(s);
    return nullptr;
}

void WriteCarTypeFile(qxWriter& out, const qxCarSettings& settings, int32_t version)
{
    out.Write("QX2", 3);
    out.WriteInt(0);
    out.WriteInt(32);
    out.WriteInt(version);
    out.WriteInt(settings.displayNameKey);
    out.WriteInt(settings.forwardGears);
    out.WriteInt(static_cast<int32_t>(settings.gearRatios.size()));
    for (const float ratio : settings.gearRatios)
        out.WriteFloat(ratio);
    out.WriteFloat(settings.differentialRatio);
    out.WriteFloat(settings.transmissionEfficiency);
    out.WriteInt(static_cast<int32_t>(settings.torqueCurve.size()));
    for (const float torque : settings.torqueCurve)
        out.WriteFloat(torque);
    for (const TailField& field : kTail)
    {
        if (version < field.from)
            continue;
        if (field.real != nullptr)
            out.WriteFloat(settings.*field.real);
        else
            out.WriteInt(settings.*field.integer);
    }
}
