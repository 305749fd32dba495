// Force-feedback effect files: a round trip, clamping, and the damaged files the reader must refuse.
#include "base/qxMemoryStream.h"
#include "base/qxMemoryWriter.h"
#include "base/tests/qxLogCapture.h"
#include "core/qxForceEffectFile.h"

#include <gtest/gtest.h>

namespace
{

// Builds files with the real writer, so the damaged cases below start from valid bytes.
std::vector<uint8_t> Bytes(const std::vector<qxForceEffectRecord>& effects)
{
    qxMemoryWriter out;
    qxForceEffectFile::Write(out, effects);
    return out.Bytes();
}

// The stream takes over the bytes. Its name is the one expected in the log when a file is refused.
bool Read(std::vector<uint8_t> bytes, std::vector<qxForceEffectRecord>& effects)
{
    qxMemoryStream stream(u"Misc\\Test.FFE", std::move(bytes));
    return qxForceEffectFile::Read(stream, effects);
}

TEST(ForceEffectFile, RoundTripKeepsEveryFieldAndClampsOutOfRangeValues)
{
    qxForceEffectRecord sine;
    sine.kind = qxForceSine;
    sine.duration = 350;
    sine.gain = 20000; // clamped to 10000
    sine.direction = 9000;
    sine.magnitude = -12000; // clamped to -10000
    sine.period = 40;
    // The braces fill the fields in order, so offset is 1 and deadBand is 6, as checked at the
    // end.
    sine.conditions[1] = {1, 2, 3, 4, 5, 6};
    const std::vector<uint8_t> bytes = Bytes({qxForceEffectRecord{}, sine});
    // Fixes the layout: a 12-byte header and 72 bytes for each record, 156 in all.
    ASSERT_EQ(bytes.size(), 12u + 2u * 72u);

    std::vector<qxForceEffectRecord> effects;
    ASSERT_TRUE(Read(bytes, effects));
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects[0].kind, qxForceConstant);
    EXPECT_EQ(effects[0].conditions[0].positiveSaturation, 10000);
    EXPECT_EQ(effects[1].kind, qxForceSine);
    EXPECT_EQ(effects[1].duration, 350);
    EXPECT_EQ(effects[1].gain, 10000);
    EXPECT_EQ(effects[1].direction, 9000);
    EXPECT_EQ(effects[1].magnitude, -10000);
    EXPECT_EQ(effects[1].period, 40);
    EXPECT_EQ(effects[1].conditions[1].offset, 1);
    EXPECT_EQ(effects[1].conditions[1].deadBand, 6);
}

// One bad record refuses the whole file: in the unknown-kind case the first record is valid, yet
// no effect may come back.
TEST(ForceEffectFile, DamagedFilesAreRefusedWhole)
{
    qxForceEffectRecord unknown;
    unknown.kind = 9;
    const std::vector<uint8_t> good = Bytes({qxForceEffectRecord{}, qxForceEffectRecord{}});
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"cut record", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"unknown kind", Bytes({qxForceEffectRecord{}, unknown})},
    };
    std::vector<uint8_t> tag = good;
    tag[0] = 'X';
    cases.push_back({"tag", tag});
    std::vector<uint8_t> version = good;
    version[4] = 2;
    cases.push_back({"version", version});
    std::vector<uint8_t> count = good;
    // The count is little-endian at offset 8. Two becomes 0x7F0000FF, or 2130706687, which must be
    // refused against the 144 record bytes present.
    count[8] = 0xFF;
    count[11] = 0x7F; // a huge count
    cases.push_back({"count", count});
    std::vector<uint8_t> negative = good;
    // Sets the sign bit: the count of 2 becomes 0x80000002, which is -2147483646 as a signed
    // number.
    negative[11] = 0x80;
    cases.push_back({"negative count", negative});

    for (const Case& c : cases)
    {
        qxLogCapture log;
        // Starts with one element, so the test also shows that a refused read clears what the
        // caller passed in.
        std::vector<qxForceEffectRecord> effects(1);
        EXPECT_FALSE(Read(c.bytes, effects)) << c.what;
        EXPECT_TRUE(effects.empty()) << c.what;
        EXPECT_EQ(log.Count("Misc\\Test.FFE"), 1) << c.what;
    }
}

} // namespace
