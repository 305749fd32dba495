// Camera files: the exact layout, versions read alike, and every file that is not a whole camera file giving
// the default view with one line.
#include "base/tests/qxLogCapture.h"
#include "base/tests/qxTestFolder.h"

#include "base/qxMemoryStream.h"
#include "base/qxMemoryWriter.h"
#include "vehicles/qxCameraFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>

namespace
{

// Supplies the view that the tests write, damage and read back. Its stored values differ from the
// default view, for example viewCar 0 against 1 and field of view 1.2 against about 1.309, so a
// load that fell back to the default cannot pass for a good one. The rotation has unit length:
// 0.36 + 0.64 = 1.
qxCamMode SomeView()
{
    qxCamMode view;
    view.eyeOffset = {1.5f, 30.0f, 110.0f};
    view.rotation = {0.0f, 0.6f, 0.0f, 0.8f};
    view.lookOffset = {-2.0f, 12.0f, -20.0f};
    view.fieldOfView = 1.2f;
    view.viewCar = 0;
    view.attached = 1;
    view.collide = 0; // not stored: every view read back collides
    return view;
}

// Writes through memory, which gives the expected bytes without touching the game folder.
std::vector<uint8_t> FileBytes(const qxCamMode& view)
{
    qxMemoryWriter out;
    WriteCameraFile(out, view);
    return out.Bytes();
}

// Copies the bytes because the floats follow a 7-byte header and so do not sit on 4-byte
// boundaries.
float FloatAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    float value;
    std::memcpy(&value, bytes.data() + offset, 4);
    return value;
}

void ExpectDefaultView(const qxCamMode& view)
{
    // 75 degrees in radians, about 1.309.
    EXPECT_FLOAT_EQ(view.fieldOfView, 75.0f * std::numbers::pi_v<float> / 180.0f);
    EXPECT_EQ(view.viewCar, 1);
    EXPECT_EQ(view.attached, 0);
    EXPECT_EQ(view.collide, 1);
    EXPECT_EQ(view.eyeOffset.LengthSq(), 0.0f);
    EXPECT_EQ(view.lookOffset.LengthSq(), 0.0f);
    EXPECT_EQ(view.rotation.w, 1.0f);
}

TEST(CameraFile, SavesTheLayoutByteForByteAndLoadsItBack)
{
    qxTestFolder folder;
    MountGameFolder();
    std::filesystem::create_directories(folder.Path() / "Vehicles" / "Foo");
    ASSERT_TRUE(SaveCameraFile(u"Vehicles\\Foo\\2.CAM", SomeView()));

    std::ifstream in(folder.Path() / "Vehicles" / "Foo" / "2.CAM", std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // 3 bytes of magic, 4 of version, 12 for the eye, 16 for the rotation, 12 for the look offset,
    // 4 for the field of view and 2 flags make 53.
    ASSERT_EQ(bytes.size(), 53u);
    EXPECT_EQ(std::memcmp(bytes.data(), "QX2\x02\x00\x00\x00", 7), 0);
    EXPECT_EQ(FloatAt(bytes, 7), 1.5f);
    // The rotation starts at 7 + 12 = 19, and its y is the second float.
    EXPECT_EQ(FloatAt(bytes, 19 + 4), 0.6f);
    EXPECT_EQ(FloatAt(bytes, 35), -2.0f);
    EXPECT_EQ(FloatAt(bytes, 47), 1.2f);
    EXPECT_EQ(bytes[51], 0);
    EXPECT_EQ(bytes[52], 1);

    // Capturing starts after the save, so the check below covers the load alone. The path is
    // spelled in lower case to show that letter case does not matter.
    qxLogCapture log;
    const qxCamMode view = LoadCameraFile(u"vehicles\\foo\\2.cam", true);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(view.eyeOffset.z, 110.0f);
    EXPECT_EQ(view.rotation.w, 0.8f);
    EXPECT_EQ(view.lookOffset.z, -20.0f);
    EXPECT_EQ(view.fieldOfView, 1.2f);
    EXPECT_EQ(view.viewCar, 0);
    EXPECT_EQ(view.attached, 1);
    EXPECT_EQ(view.collide, 1);
    // The bytes agree although collide went in as 0 and came back as 1, because that field is
    // never written.
    EXPECT_EQ(FileBytes(view), bytes);
}

TEST(CameraFile, VersionsAreReadAlike)
{
    for (const uint8_t version : {1, 2, 3, 200})
    {
        std::vector<uint8_t> bytes = FileBytes(SomeView());
        // Byte 3 is the low byte of the little-endian version word; the other three stay zero.
        bytes[3] = version;
        qxMemoryStream in(u"1.CAM", bytes);
        qxCamMode view;
        ASSERT_TRUE(ReadCameraFile(in, view)) << int(version);
        EXPECT_EQ(view.fieldOfView, 1.2f);
    }
}

TEST(CameraFile, AnythingButAWholeCameraFileGivesTheDefaultViewAndOneLine)
{
    const std::vector<uint8_t> good = FileBytes(SomeView());
    std::vector<uint8_t> wrongMagic = good;
    wrongMagic[2] = '3';
    std::vector<uint8_t> notFinite = good;
    const float nan = std::nanf("");
    // Offset 47 holds the field of view, so the size and magic stay right and only the value is
    // bad.
    std::memcpy(notFinite.data() + 47, &nan, 4);
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    const struct
    {
        const char* what;
        // False writes no file at all, which differs from a file with no bytes.
        bool present;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"missing", false, {}},
        {"9 bytes", true, std::vector<uint8_t>(good.begin(), good.begin() + 9)},
        {"10 bytes", true, std::vector<uint8_t>(good.begin(), good.begin() + 10)},
        // Long enough for the header check alone, but the record would be read past the end of the data.
        {"52 bytes", true, std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"54 bytes", true, longer},
        {"wrong magic", true, wrongMagic},
        {"NaN field of view", true, notFinite},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new folder for each case keeps the previous case's 3.CAM from being found.
        qxTestFolder folder;
        MountGameFolder();
        if (c.present)
            folder.Write("3.CAM", c.bytes);
        qxLogCapture log;
        ExpectDefaultView(LoadCameraFile(u"3.CAM", true));
        ASSERT_EQ(log.Lines().size(), 1u);
        // A damaged file is reported with the same words as an absent one.
        EXPECT_EQ(log.Lines()[0].text, "3.CAM is missing!");
        // Emptied so that the next load can be shown to log nothing: the flag decides only whether
        // the line is written, and the default view comes back either way.
        log.Clear();
        ExpectDefaultView(LoadCameraFile(u"3.CAM", false));
        EXPECT_TRUE(log.Lines().empty());
    }
}

} // namespace
