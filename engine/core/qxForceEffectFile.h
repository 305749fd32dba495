// qxForceEffectFile: the force-feedback effect files ("Misc\SteerSpring.FFE" and the others), in the
// program's own layout. Values use the classic force-feedback scales: magnitudes, offsets and coefficients
// -10000..10000, gains and saturations 0..10000, times in milliseconds, directions in hundredths of a degree
// (polar, 0 = north).
//
// Layout, little-endian:
//   "QXFF"; int32 version (1); int32 effect count (0..64); then per effect a 72-byte record of int32 fields:
//   kind (0 constant force, 1 sine, 2 spring, 3 damper, 4 friction), duration (0 = until stopped), gain,
//   direction, magnitude, period, then two conditions (X axis, Y axis), each: offset, positive coefficient,
//   negative coefficient, positive saturation, negative saturation, dead band.
// Out-of-range values are clamped to their scales; an unknown kind, a wrong tag or version, or a count that
// the bytes do not hold rejects the whole file.
#pragma once

#include "base/qxString.h"

#include <array>
#include <cstdint>
#include <vector>

class qxStream;
class qxWriter;

struct qxForceCondition
{
    int32_t offset = 0;
    int32_t positiveCoefficient = 0;
    int32_t negativeCoefficient = 0;
    int32_t positiveSaturation = 10000;
    int32_t negativeSaturation = 10000;
    int32_t deadBand = 0;
};
static_assert(sizeof(qxForceCondition) == 24);

struct qxForceEffectRecord
{
    int32_t kind = 0;
    int32_t duration = 0;
    int32_t gain = 10000;
    int32_t direction = 0;
    int32_t magnitude = 0;
    int32_t period = 0;
    std::array<qxForceCondition, 2> conditions{};
};
static_assert(sizeof(qxForceEffectRecord) == 72);

enum : int32_t
{
    qxForceConstant = 0,
    qxForceSine = 1,
    qxForceSpring = 2,
    qxForceDamper = 3,
    qxForceFriction = 4,
};

class qxForceEffectFile
{
  public:
    static constexpr int32_t kVersion = 1;
    static constexpr int32_t kMaxEffects = 64;
    static constexpr int32_t kHeaderSize = 12;
    static constexpr int32_t kRecordSize = 72;

    // False, with one log line naming the file, when the bytes are not an effect file; effects is then empty.
    static bool Read(qxStream& stream, std::vector<qxForceEffectRecord>& effects);
    static void Write(qxWriter& out, const std::vector<qxForceEffectRecord>& effects);
    // True for the kinds whose conditions carry the offset (spring, damper, friction).
    static bool IsCondition(int32_t kind) { return kind >= qxForceSpring && kind <= qxForceFriction; }
};
