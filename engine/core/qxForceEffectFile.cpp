// qxForceEffectFile: reading and writing the effect files field by field.
#include "core/qxForceEffectFile.h"

#include "base/qxLog.h"
#include "base/qxStream.h"
#include "base/qxWriter.h"

#include <algorithm>

namespace
{

// There is no terminating zero, so reads, writes and comparisons must pass the length 4.
constexpr char kTag[4] = {'Q', 'X', 'F', 'F'};

int32_t ReadClamped(qxStream& stream, int32_t low, int32_t high)
{
    return std::clamp(stream.ReadInt(), low, high);
}

} // namespace

bool qxForceEffectFile::Read(qxStream& stream, std::vector<qxForceEffectRecord>& effects)
{
    // Clearing first means a rejected header leaves no records from an earlier call.
    effects.clear();
    char tag[4] = {};
    const bool tagRead = stream.ReadFully(tag, 4);
    const int32_t version = stream.ReadInt();
    const int32_t count = stream.ReadInt();
    // The size check comes before the resize and the record loop. A count of 2 needs 144 bytes
    // left after the 12-byte header; extra bytes at the end are accepted.
    if (!tagRead || stream.Failed() || !std::equal(tag, tag + 4, kTag) || version != kVersion || count < 0 ||
        count > kMaxEffects ||
        static_cast<int64_t>(stream.GetSize()) - stream.Tell() < static_cast<int64_t>(count) * kRecordSize)
    {
        LogPrint("ENGINE: %s is not a force-feedback effect file", stream.GetName());
        return false;
    }
    effects.resize(static_cast<size_t>(count));
    for (qxForceEffectRecord& effect : effects)
    {
        // The kind is read unclamped, because clamping would turn an unknown kind into a valid one
        // and hide it from the check below.
        effect.kind = stream.ReadInt();
        // Only negative durations change; they become 0, which means until stopped.
        effect.duration = ReadClamped(stream, 0, INT32_MAX);
        effect.gain = ReadClamped(stream, 0, 10000);
        // Directions are clamped, not wrapped: 36000 becomes 35999, not 0.
        effect.direction = ReadClamped(stream, 0, 35999);
        effect.magnitude = ReadClamped(stream, -10000, 10000);
        effect.period = ReadClamped(stream, 0, 65535);
        for (qxForceCondition& condition : effect.conditions)
        {
            condition.offset = ReadClamped(stream, -10000, 10000);
            condition.positiveCoefficient = ReadClamped(stream, -10000, 10000);
            condition.negativeCoefficient = ReadClamped(stream, -10000, 10000);
            condition.positiveSaturation = ReadClamped(stream, 0, 10000);
            condition.negativeSaturation = ReadClamped(stream, 0, 10000);
            condition.deadBand = ReadClamped(stream, 0, 10000);
        }
        if (effect.kind < qxForceConstant || effect.kind > qxForceFriction)
        {
            LogPrint("ENGINE: %s holds an effect of unknown kind %d", stream.GetName(), effect.kind);
            // Records already read are dropped too, so the caller gets all effects or none.
            effects.clear();
            return false;
        }
    }
    return true;
}

void qxForceEffectFile::Write(qxWriter& out, const std::vector<qxForceEffectRecord>& effects)
{
    // Values go out unclamped; Read applies the limits when the file is loaded.
    out.Write(kTag, 4);
    out.WriteInt(kVersion);
    out.WriteInt(static_cast<int32_t>(effects.size()));
    for (const qxForceEffectRecord& effect : effects)
    {
        // The field order must match Read. Six values plus two conditions of six make 18 integers,
        // the 72 bytes of kRecordSize that Read's size check counts on.
        out.WriteInt(effect.kind);
        out.WriteInt(effect.duration);
        out.WriteInt(effect.gain);
        out.WriteInt(effect.direction);
        out.WriteInt(effect.magnitude);
        out.WriteInt(effect.period);
        for (const qxForceCondition& condition : effect.conditions)
        {
            out.WriteInt(condition.offset);
            out.WriteInt(condition.positiveCoefficient);
            out.WriteInt(condition.negativeCoefficient);
            out.WriteInt(condition.positiveSaturation);
            out.WriteInt(condition.negativeSaturation);
            out.WriteInt(condition.deadBand);
        }
    }
}
