// The car-type file: the field order of every version with the defaults of absent fields, the round trip, and
// damaged files refused without touching the record.
#include "tools/SampleCars.h"

#include "base/qxMemoryStream.h"
#include "base/qxMemoryWriter.h"
#include "vehicles/qxCarSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace
{

std::vector<uint8_t> Bytes(const qxCarSettings& settings)
{
    qxMemoryWriter out;
    WriteCarTypeFile(out, settings);
    return out.Bytes();
}

const char* Read(const std::vector<uint8_t>& bytes, qxCarSettings& settings)
{
    qxMemoryStream in(u"Vehicles\\Foo.QXC", bytes);
    return ReadCarTypeFile(in, settings);
}

// A file of the given version written field by field in the order of the layout table, each tail field
// holding its own value (100 + its row), so that a field read from another place shows. The two header words
// hold values a reader must ignore.
std::vector<uint8_t> HandWrittenFile(int32_t version)
{
    qxMemoryWriter out;
    out.Write("QX2", 3);
    out.WriteInt(7);
    out.WriteInt(99);
    out.WriteInt(version);
    out.WriteInt(1234);
    out.WriteInt(2);
    out.WriteInt(4);
    for (const float ratio : {-1.0f, 0.0f, 3.0f, 2.0f})
        out.WriteFloat(ratio);
    out.WriteFloat(3.5f);
    out.WriteFloat(0.8f);
    out.WriteInt(2);
    out.WriteFloat(250.0f);
    out.WriteFloat(0.0f);
    if (version >= 3)
        out.WriteFloat(101.0f);
    for (const float value : {102.0f, 103.0f, 104.0f, 105.0f, 106.0f})
        out.WriteFloat(value);
    out.WriteInt(107);
    out.WriteInt(108);
    if (version >= 1)
    {
        for (const float value : {109.0f, 110.0f, 111.0f})
            out.WriteFloat(value);
    }
    if (version >= 2)
        out.WriteFloat(112.0f);
    if (version >= 4)
    {
        for (const float value : {113.0f, 114.0f, 115.0f, 116.0f, 117.0f, 118.0f})
            out.WriteFloat(value);
    }
    if (version >= 5)
    {
        for (const float value : {119.0f, 120.0f, 121.0f, 122.0f, 123.0f})
            out.WriteFloat(value);
    }
    if (version >= 6)
        out.WriteFloat(124.0f);
    if (version >= 5)
        out.WriteInt(125);
    return out.Bytes();
}

TEST(CarTypeFile, EachVersionReadsItsFieldsInOrderAndDefaultsTheRest)
{
    for (int32_t version = 0; version <= 6; ++version)
    {
        SCOPED_TRACE(version);
        qxCarSettings s;
        ASSERT_EQ(Read(HandWrittenFile(version), s), nullptr);
        EXPECT_EQ(s.displayNameKey, 1234);
        EXPECT_EQ(s.forwardGears, 2);
        EXPECT_EQ(s.gearRatios, (std::vector<float>{-1.0f, 0.0f, 3.0f, 2.0f}));
        EXPECT_EQ(s.differentialRatio, 3.5f);
        EXPECT_EQ(s.transmissionEfficiency, 0.8f);
        EXPECT_EQ(s.torqueCurve, (std::vector<float>{250.0f, 0.0f}));
        EXPECT_EQ(s.torqueScale, version >= 3 ? 101.0f : 1.0f);
        EXPECT_EQ(s.rollFriction, 102.0f);
        EXPECT_EQ(s.aeroFriction, 103.0f);
        EXPECT_EQ(s.rotationalFriction, 104.0f);
        EXPECT_EQ(s.reserved, 105.0f);
        EXPECT_EQ(s.mass, 106.0f);
        EXPECT_EQ(s.trafficWeight, 107);
        EXPECT_EQ(s.parkedWeight, 108);
        EXPECT_EQ(s.brakePower, version >= 1 ? 109.0f : 1.0f);
        EXPECT_EQ(s.suspensionERP, version >= 1 ? 110.0f : 0.0f);
        EXPECT_EQ(s.suspensionCFM, version >= 1 ? 111.0f : 0.0f);
        EXPECT_EQ(s.steeringAngle, version >= 2 ? 112.0f : 0.66f);
        EXPECT_EQ(s.accel1PitchRPM, version >= 4 ? 113.0f : 6000.0f);
        EXPECT_EQ(s.accel2PitchRPM, version >= 4 ? 114.0f : 6000.0f);
        EXPECT_EQ(s.accel2MinRPM, version >= 4 ? 115.0f : 3000.0f);
        EXPECT_EQ(s.accel2MaxRPM, version >= 4 ? 116.0f : 6000.0f);
        EXPECT_EQ(s.accel2MinVolume, version >= 4 ? 117.0f : 0.0f);
        EXPECT_EQ(s.accel2MaxVolume, version >= 4 ? 118.0f : 1.0f);
        EXPECT_EQ(s.collisionERP, version >= 5 ? 119.0f : 0.0f);
        EXPECT_EQ(s.collisionCFM, version >= 5 ? 120.0f : 0.001f);
        EXPECT_EQ(s.time0To100, version >= 5 ? 121.0f : 3.2f);
        EXPECT_EQ(s.time0To160, version >= 5 ? 122.0f : 7.8f);
        EXPECT_EQ(s.topSpeed, version >= 5 ? 123.0f : 322.0f);
        // A version-5 file has the class but not the weight: the weight is the mass.
        EXPECT_EQ(s.weight, version >= 6 ? 124.0f : 106.0f);
        EXPECT_EQ(s.carClass, version >= 5 ? 125 : 1);

        // What the writer leaves out of an old version is what the reader defaults.
        qxCarSettings again;
        qxMemoryWriter out;
        WriteCarTypeFile(out, s, version);
        ASSERT_EQ(Read(out.Bytes(), again), nullptr);
        EXPECT_EQ(again, s);
    }
}

TEST(CarTypeFile, TheWriterWritesVersionSixThatReadsBackByteForByte)
{
    const std::vector<uint8_t> bytes = Bytes(SampleCarSettings());
    // 139 + 4 (g + t) with 7 ratios and 16 torque entries.
    ASSERT_EQ(bytes.size(), 231u);
    EXPECT_EQ(std::memcmp(bytes.data(), "QX2\0\0\0\0\x20\0\0\0\x06\0\0\0", 15), 0);
    float mass;
    std::memcpy(&mass, bytes.data() + 39 + 4 * (7 + 16) + 20, 4);
    EXPECT_EQ(mass, 1200.0f);

    qxCarSettings s;
    ASSERT_EQ(Read(bytes, s), nullptr);
    EXPECT_EQ(s, SampleCarSettings());
    EXPECT_EQ(Bytes(s), bytes);
}

// Puts a 4-byte value at an offset of the sample file (7 ratios, 16 torque entries: the torque count stands at
// 63, the tail starts at 131).
template <typename T> std::vector<uint8_t> Patched(size_t offset, T value)
{
    std::vector<uint8_t> bytes = Bytes(SampleCarSettings());
    std::memcpy(bytes.data() + offset, &value, 4);
    return bytes;
}

TEST(CarTypeFile, DamagedFilesAreRefusedAndLeaveTheRecordAsItWas)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr size_t kMass = 131 + 20;
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"wrong magic", Patched(0, int32_t{0x58585858})},
        {"no forward gear", Patched(19, int32_t{0})},
        {"negative forward gears", Patched(19, int32_t{-3})},
        {"forward gears beyond the ratio list", Patched(19, int32_t{6})},
        {"negative ratio count", Patched(23, int32_t{-1})},
        {"huge ratio count", Patched(23, int32_t{1000000000})},
        {"ratio count over 32", Patched(23, int32_t{33})},
        {"no torque entry", Patched(63, int32_t{0})},
        {"negative torque count", Patched(63, int32_t{-16})},
        {"torque count over 256", Patched(63, int32_t{257})},
        {"huge torque count", Patched(63, int32_t{0x7FFFFFFF})},
        {"NaN mass", Patched(kMass, nan)},
        {"zero mass", Patched(kMass, 0.0f)},
        {"negative mass", Patched(kMass, -1200.0f)},
        {"huge mass", Patched(kMass, 3.0e38f)},
        {"infinite torque", Patched(67, inf)},
        {"NaN gear ratio", Patched(27, nan)},
        {"NaN class-5 field", Patched(131 + 4 * 18, nan)},
        {"negative traffic weight", Patched(kMass + 4, int32_t{-1})},
        {"huge parked weight", Patched(kMass + 8, int32_t{1 << 30})},
    };
    qxCarSettings untouched;
    untouched.mass = 77.0f;
    for (const auto& c : cases)
    {
        qxCarSettings s = untouched;
        EXPECT_NE(Read(c.bytes, s), nullptr) << c.what;
        EXPECT_EQ(s, untouched) << c.what;
    }
    // Every truncation, down to nothing.
    const std::vector<uint8_t> whole = Bytes(SampleCarSettings());
    for (size_t size = 0; size < whole.size(); ++size)
    {
        qxCarSettings s = untouched;
        EXPECT_NE(Read(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(size)), s), nullptr)
            << size;
        EXPECT_EQ(s, untouched) << size;
    }
}

} // namespace
