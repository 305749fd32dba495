// Car types: a full load of the sample cars, the geometry and mounts taken from the model's nodes and tapes,
// types refused for their file or their model, saving, and drawing a model of the type.
#include "vehicles/tests/qxCarTestFixture.h"

#include "base/qxMatrix.h"
#include "base/qxMemoryStream.h"
#include "render/qxMeshInstance.h"
#include "render/qxMeshReader.h"
#include "vehicles/qxCameraFile.h"
#include "vehicles/qxCarTypeTable.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{

// Checks a car type from two sides. The fixture tests write sample cars to a test folder, load
// them through the .QXC file and look at the resulting fields, the log lines and the voices
// created and released. The plain tests skip the disk and hand nodes and tapes straight to
// TakeModelGeometry, whose null result means the model was accepted. Later tests change a loaded
// type's name or settings and save it, comparing the bytes on disk, or draw it through a mesh
// instance that records its calls. Vectors are compared per component with float tolerance.
void ExpectVector(const qxVector3& actual, const qxVector3& expected)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
}

std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, size_t offset, uint8_t value)
{
    // at() throws when the offset lies outside the bytes, so a wrong offset fails the test instead
    // of writing past the end. The vector came in by value, so the caller's copy keeps its bytes.
    bytes.at(offset) = value;
    return bytes;
}

std::vector<uint8_t> DiskBytes(const std::filesystem::path& path)
{
    // Binary mode keeps the bytes exactly as stored, which the byte-for-byte comparisons depend
    // on. A file that cannot be opened gives an empty vector, not an error.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(qxCarTypeTest, TheSampleCarLoadsWithItsModelsPaintsGeometryMountsSoundsAndViews)
{
    ASSERT_TRUE(WriteSampleCar(u"Sample", SampleCarKind::Everyday));
    qxLogCapture log(0);
    {
        // The inner block ends the type's life before the last check, so that the release of its
        // voices can be counted after it.
        const std::unique_ptr<qxCarType> type = Load(u"Sample.QXC");
        // (The test folder has no "Textures" for the models' own textures: those lines are the factory's.)
        EXPECT_EQ(log.Count("qxCarType"), 0);
        // Searching without the first letter catches both "Missing" and "missing".
        EXPECT_EQ(log.Count("issing"), 0);
        ASSERT_TRUE(type->IsUsable());
        EXPECT_EQ(ToUtf8(type->name), "Sample");
        // The name was loaded as "Sample" and is hashed here in capitals: the hash must not depend
        // on case.
        EXPECT_EQ(type->nameHash, HashCarTypeName(u"SAMPLE"));
        EXPECT_EQ(type->settings, SampleCarSettings());

        EXPECT_EQ(type->chassisModels,
                  (std::vector<qxString>{u"Vehicles\\Sample\\Chassis1.QXM", u"Vehicles\\Sample\\Chassis2.QXM"}));
        EXPECT_EQ(type->lodModels, (std::vector<qxString>{u"Vehicles\\Sample\\LOD1.QXM"}));
        EXPECT_EQ(ToUtf8(type->wreckModel), "Vehicles\\Sample\\Stuk.QXM");
        ASSERT_EQ(type->paintJobs.size(), 2u);
        EXPECT_EQ(ToUtf8(type->paintJobs[0].suffix), "_C1");
        EXPECT_EQ(ToUtf8(type->paintJobs[1].suffix), "_C2");
        EXPECT_NE(type->paintJobs[1].texture, nullptr);

        // The body nodes span y 0..14; the wheel centres (radius 5) lie at y 0.
        ExpectVector(type->bodyBox.centre, {0.0f, 7.0f, 0.0f});
        // Half of each span: y 0..14 gives a centre of 7 and a half height of 7.
        ExpectVector(type->bodyBox.halfExtents, {13.5f, 7.0f, 33.0f});
        // The front of the car is towards -z. Wheel 1 is at the front on the +x side and wheel 2
        // at the rear on the -x side, so a swapped order or a flipped axis shows up here.
        ExpectVector(type->wheelPositions[1], {11.0f, 0.0f, -21.0f});
        ExpectVector(type->wheelPositions[2], {-11.0f, 0.0f, 21.0f});
        EXPECT_EQ(type->wheelRadii, (std::array<float, 4>{5.0f, 5.0f, 5.0f, 5.0f}));
        ExpectVector(type->frontAxleCentre, {0.0f, 0.0f, -21.0f});
        ExpectVector(type->rearAxleCentre, {0.0f, 0.0f, 21.0f});
        // Midway between the two axle centres: (-21 + 21) / 2 = 0 along z.
        ExpectVector(type->wheelCentre, {0.0f, 0.0f, 0.0f});

        EXPECT_EQ(type->headlights.size(), 2u);
        ExpectVector(type->headlights[0].position, {-9.0f, 8.0f, -33.0f});
        EXPECT_EQ(type->brakeLights.size(), 2u);
        EXPECT_EQ(type->rearLights.size(), 2u);
        EXPECT_EQ(type->trailPoints.size(), 2u);
        ASSERT_EQ(type->rocketMounts.size(), 2u);
        ExpectVector(type->rocketMounts[1].start, {8.0f, 14.0f, 0.0f});
        // A mount stores its start and a unit direction, not the tape's end. This one fires
        // straight ahead, along -z.
        ExpectVector(type->rocketMounts[1].direction, {0.0f, 0.0f, -1.0f});
        EXPECT_EQ(type->flamerMounts.size(), 2u);
        ExpectVector(type->missileStart, {0.0f, 14.0f, 0.0f});
        ExpectVector(type->chainGunEnd, {0.0f, 18.0f, 0.0f});
        ExpectVector(type->minePoint, {0.0f, 5.0f, 34.0f});
        ExpectVector(type->driverSeat, {-6.0f, 8.0f, 0.0f});
        EXPECT_EQ(type->boostPoints.size(), 1u);
        EXPECT_TRUE(type->sirenLights.empty());

        // The views are compared with the ones the sample was written from, mode by mode, so a
        // view stored under the wrong mode fails.
        const std::array<qxCamMode, kCamModeViewCount> views = SampleCameraViews();
        for (int32_t mode = 0; mode < kCamModeViewCount; ++mode)
        {
            const qxCamMode* const view = type->GetCameraView(mode);
            ASSERT_NE(view, nullptr);
            ExpectVector(view->eyeOffset, views[static_cast<size_t>(mode)].eyeOffset);
            EXPECT_EQ(view->fieldOfView, views[static_cast<size_t>(mode)].fieldOfView);
            EXPECT_EQ(view->attached, views[static_cast<size_t>(mode)].attached);
            EXPECT_EQ(view->collide, 1);
        }
        // The valid modes are 0 to kCamModeViewCount - 1. One step outside either end gives null
        // rather than a neighbouring view.
        EXPECT_EQ(type->GetCameraView(-1), nullptr);
        EXPECT_EQ(type->GetCameraView(kCamModeViewCount), nullptr);

        // Decoded at load, and the voices that keep them decoded are held while the type lives.
        EXPECT_EQ(audio.created,
                  (std::vector<std::string>{"Vehicles\\Sample\\Engine_1.WAV 3-D", "Vehicles\\Sample\\Engine_2.WAV 3-D",
                                            "Vehicles\\Sample\\Skid.WAV 3-D", "Vehicles\\Sample\\Gear.WAV 3-D"}));
        // Still zero with the type alive. The four voices listed above are released when it is
        // destroyed, which the check after the block confirms.
        EXPECT_EQ(audio.released, 0);
    }
    EXPECT_EQ(audio.released, 4);
}

TEST_F(qxCarTypeTest, APoliceCarHasItsSirensAndAFolderWithoutPaintsOnePlainPaintJob)
{
    // The last argument asks for a car without paints. The type must then still offer one paint
    // job, with an empty suffix and no texture, so that there is an entry to choose.
    ASSERT_TRUE(WriteSampleCar(u"SampleCop", SampleCarKind::Police, 0));
    const std::unique_ptr<qxCarType> type = Load(u"SampleCop.QXC");
    ASSERT_TRUE(type->IsUsable());
    ASSERT_EQ(type->sirenLights.size(), 2u);
    ExpectVector(type->sirenLights[0].position, {-5.0f, 15.0f, 0.0f});
    EXPECT_FLOAT_EQ(type->sirenLights[0].length, 4.0f);
    // The two sirens carry different colour numbers, 0 and 1, so a loader that ignored the colour
    // in the tape's name would fail one of these checks.
    EXPECT_EQ(type->sirenLights[0].color, 0);
    EXPECT_EQ(type->sirenLights[1].color, 1);
    ASSERT_EQ(type->paintJobs.size(), 1u);
    EXPECT_TRUE(type->paintJobs[0].suffix.IsEmpty());
    EXPECT_EQ(type->paintJobs[0].texture, nullptr);
}

TEST_F(qxCarTypeTest, OnlyTheNumbersAreReadForTheEditor)
{
    ASSERT_TRUE(WriteSampleCar(u"Sample", SampleCarKind::Everyday));
    // The flag limits the load to the numbers: no models, paints or sounds are taken, and the type
    // therefore does not count as usable even though its settings are right.
    const std::unique_ptr<qxCarType> type = Load(u"Sample.QXC", true);
    EXPECT_EQ(type->settings, SampleCarSettings());
    EXPECT_TRUE(type->chassisModels.empty());
    EXPECT_TRUE(type->paintJobs.empty());
    EXPECT_TRUE(audio.created.empty());
    EXPECT_FALSE(type->IsUsable());
}

// The sample chassis' nodes, as the mesh reader gives them.
std::vector<qxMeshNode> SampleNodes()
{
    // The mesh is written to bytes and read back, so the geometry tests work on nodes that have
    // been through the real reader and not on the hand-built structure.
    qxMemoryStream in(u"Chassis1.QXM", SampleMeshBytes(SampleChassisMesh(), 4));
    qxMeshData data;
    qxMeshReader::Read(in, qxMeshReader::Mode::Mesh, data);
    return data.nodes;
}

// The sample chassis' nodes with tapes of the test's own.
const char* Take(qxCarType& type, const std::vector<qxHelperPoint>& tapes)
{
    // Null means the geometry was taken; anything else is the text saying why the model was
    // refused.
    return type.TakeModelGeometry(SampleNodes(), tapes);
}

TEST(CarTypeTapes, NamesMatchWithoutRegardToCase)
{
    for (const char16_t* name : {u"mine", u"Mine", u"MINE"})
    {
        // A new type for each spelling, so that a mine point left by an earlier match cannot hide
        // a later miss.
        qxCarType type;
        ASSERT_EQ(Take(type, {{name, {1.0f, 2.0f, 3.0f}, {}}}), nullptr);
        ExpectVector(type.minePoint, {1.0f, 2.0f, 3.0f});
    }
    qxCarType type;
    // The names mix case and endings: "Headlight01" and "HEADLIGHT_R" both count as headlights,
    // and the "blue" siren gets colour 1. The missile's start and end coincide, to test a tape
    // without a direction.
    ASSERT_EQ(Take(type, {{u"Headlight01", {}, {}},
                          {u"HEADLIGHT_R", {}, {}},
                          {u"cop_blue_2", {0.0f, 0.0f, 0.0f}, {0.0f, 3.0f, 4.0f}},
                          {u"Flamer", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 7.0f}},
                          {u"chaingun", {1.0f, 1.0f, 1.0f}, {1.0f, 9.0f, 1.0f}},
                          {u"Missile", {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}}),
              nullptr);
    EXPECT_EQ(type.headlights.size(), 2u);
    ASSERT_EQ(type.sirenLights.size(), 1u);
    // The siren's length is the distance between the tape's ends: the square root of 3 * 3 + 4 * 4
    // is 5.
    EXPECT_FLOAT_EQ(type.sirenLights[0].length, 5.0f);
    EXPECT_EQ(type.sirenLights[0].color, 1);
    // The tape is 7 long, and its direction is scaled to length 1.
    ExpectVector(type.flamerMounts.at(0).direction, {0.0f, 0.0f, 1.0f});
    ExpectVector(type.chainGunEnd, {1.0f, 9.0f, 1.0f});
    // A tape of no length points along +z, as every zero vector normalises.
    ExpectVector(type.missileDirection, {0.0f, 0.0f, 1.0f});
    // Without their tapes the mine and the missile keep their defaults.
    qxCarType bare;
    ASSERT_EQ(Take(bare, {}), nullptr);
    ExpectVector(bare.minePoint, {0.0f, 0.0f, 10.0f});
    ExpectVector(bare.missileStart, {0.0f, 10.0f, 0.0f});
    // The default missile direction is a unit vector pointing forwards. The loose bound on z
    // leaves room for a slight tilt, up to about 8 degrees from -z.
    EXPECT_FLOAT_EQ(bare.missileDirection.Length(), 1.0f);
    EXPECT_LT(bare.missileDirection.z, -0.99f);
}

TEST(CarTypeTapes, RocketMountsAreNumberedAndGapsAreReported)
{
    qxLogCapture log(0);
    qxCarType type;
    // The log line about a missing tape names the type, so it needs a name here.
    type.name = u"Gappy";
    // Rocket 3 comes before rocket 1 to show that the number in the name, not the order of the
    // tapes, picks the slot. Numbering starts at 1, so 0 and -2 are ignored.
    ASSERT_EQ(Take(type, {{u"ROCKET_3", {3.0f, 0.0f, 0.0f}, {3.0f, 0.0f, -1.0f}},
                          {u"Rocket_1", {1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, -1.0f}},
                          {u"ROCKET_0", {}, {}},
                          {u"ROCKET_-2", {}, {}}}),
              nullptr);
    // The highest number sets the size. ROCKET_3 makes three slots, and rocket n goes to index n -
    // 1, which leaves index 1 for the absent rocket 2.
    ASSERT_EQ(type.rocketMounts.size(), 3u);
    ExpectVector(type.rocketMounts[2].start, {3.0f, 0.0f, 0.0f});
    // The gap's slot keeps a zero direction. This tells it apart from a real tape, since even one
    // of no length normalises to +z.
    EXPECT_EQ(type.rocketMounts[1].direction.LengthSq(), 0.0f);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text, "Missing tape Rocket_2 in Gappy");
}

TEST(CarTypeTapes, MountListsAreBoundedAndTapesOutOfRangeIgnored)
{
    std::vector<qxHelperPoint> tapes;
    // More flamers than a type may hold: the surplus is dropped, and the list stops at kMaxMounts.
    for (int32_t i = 0; i < 40; ++i)
        tapes.push_back({u"FLAMER", {}, {0.0f, 0.0f, -1.0f}});
    tapes.push_back({u"ROCKET_17", {}, {}});
    // This number does not fit in 32 bits. It must not wrap round into a valid slot when it is
    // parsed.
    tapes.push_back({u"ROCKET_99999999999", {}, {}});
    tapes.push_back({u"MINE", {std::nanf(""), 0.0f, 0.0f}, {}});
    // The coordinate is finite, but its square, 1.0e60, is beyond a float's range, so the tape's
    // length could not be computed.
    tapes.push_back({u"DRIVER", {0.0f, 0.0f, 0.0f}, {0.0f, 1.0e30f, 0.0f}});
    qxLogCapture log(0);
    qxCarType type;
    ASSERT_EQ(Take(type, tapes), nullptr);
    EXPECT_EQ(type.flamerMounts.size(), static_cast<size_t>(qxCarType::kMaxMounts));
    EXPECT_TRUE(type.rocketMounts.empty());
    // The NaN tape is ignored as a whole, so the mine point keeps its default.
    ExpectVector(type.minePoint, {0.0f, 0.0f, 10.0f});
    ExpectVector(type.driverSeat, {0.0f, 0.0f, 0.0f});
    // The surplus flamers and the two rockets out of range share a single line instead of logging
    // one each.
    EXPECT_EQ(log.Count("beyond the mount limits"), 1);
}

// A chassis of one body node and one wheel node, group boxes and positions given.
std::vector<qxMeshNode> Nodes(const char16_t* bodyName, const qxBox& body, const qxVector3& wheel, float radius)
{
    qxMeshNode bodyNode;
    bodyNode.name = bodyName;
    bodyNode.box = body;
    qxMeshNode wheelNode;
    wheelNode.name = u"wheel_1";
    wheelNode.position = wheel;
    // The wheel's radius reaches the type through this box. A negative or NaN argument passes
    // through unchanged, which the refused cases below rely on.
    wheelNode.box = {wheel, {2.0f, radius, radius}};
    return {bodyNode, wheelNode};
}

TEST(CarTypeGeometry, TheBodyBoxStartsAtTheHighestWheelCentreAndMustBeSimulable)
{
    qxCarType type;
    ASSERT_EQ(type.TakeModelGeometry(Nodes(u"CarBody", {{0, 7, 0}, {10, 7, 30}}, {-9, 3, -20}, 4), {}), nullptr);
    // The body node spans y 0..14 and the wheel centre is at y 3, so the box covers 3..14: centre
    // (3 + 14) / 2 = 8.5, half height (14 - 3) / 2 = 5.5.
    ExpectVector(type.bodyBox.centre, {0.0f, 8.5f, 0.0f});
    ExpectVector(type.bodyBox.halfExtents, {10.0f, 5.5f, 30.0f});
    EXPECT_EQ(type.wheelRadii[0], 4.0f);
    // The model has no node for this wheel, and its radius stays 0; an absent wheel does not
    // refuse the model.
    EXPECT_EQ(type.wheelRadii[3], 0.0f);

    const float nan = std::nanf("");
    // Each case spoils one thing in an otherwise good chassis. With the wheel centre at y 20, for
    // example, the box would have to start above the body's top at 14 and its height would be
    // negative.
    const struct
    {
        const char* what;
        std::vector<qxMeshNode> nodes;
    } refused[] = {
        {"no body node", Nodes(u"Chassis", {{0, 7, 0}, {10, 7, 30}}, {-9, 0, -20}, 4)},
        {"wheel centre above the body", Nodes(u"CAR", {{0, 7, 0}, {10, 7, 30}}, {-9, 20, -20}, 4)},
        {"flat body", Nodes(u"CAR", {{0, 7, 0}, {10, 0, 30}}, {-9, 0, -20}, 4)},
        {"NaN body", Nodes(u"CAR", {{0, nan, 0}, {10, 7, 30}}, {-9, 0, -20}, 4)},
        {"huge body", Nodes(u"CAR", {{0, 7, 0}, {1.0e30f, 7, 30}}, {-9, 0, -20}, 4)},
        {"negative wheel radius", Nodes(u"CAR", {{0, 7, 0}, {10, 7, 30}}, {-9, 0, -20}, -4)},
        {"NaN wheel", Nodes(u"CAR", {{0, 7, 0}, {10, 7, 30}}, {nan, 0, -20}, 4)},
    };
    for (const auto& c : refused)
    {
        qxCarType refusedType;
        EXPECT_NE(refusedType.TakeModelGeometry(c.nodes, {}), nullptr) << c.what;
    }
}

TEST_F(qxCarTypeTest, RefusedTypesKeepTheirNameAndSayWhyOnce)
{
    ASSERT_TRUE(WriteSampleCar(u"NoBody", SampleCarKind::Everyday));
    qxMeshData noBody = SampleChassisMesh();
    // A body node is recognised by its name: "CarBody" and "CAR" are accepted in the geometry
    // test, "BODY" is not. The rest of the car stays intact, so this is the one reason for the
    // refusal.
    noBody.nodes[0].name = u"BODY";
    Write("Vehicles\\NoBody\\Chassis1.QXM", SampleMeshBytes(noBody, 4));
    ASSERT_TRUE(WriteSampleCar(u"NoChassis", SampleCarKind::Everyday));
    // Both chassis files have to go, because either one would satisfy the search for Chassis*.QXM.
    std::filesystem::remove(folder.Path() / "Vehicles" / "NoChassis" / "Chassis1.QXM");
    std::filesystem::remove(folder.Path() / "Vehicles" / "NoChassis" / "Chassis2.QXM");
    Write("Vehicles\\Short.QXC", {'Q', 'X', '2', 0, 0, 0, 0, 0, 0});
    Write("Vehicles\\BadMagic.QXC", Patched(CarTypeBytes(SampleCarSettings()), 0, 'Z'));
    qxCarSettings massless = SampleCarSettings();
    massless.mass = 0.0f;
    // The file is well formed and fails on a value instead: a car with mass 0 is refused, and its
    // other numbers are not kept either.
    Write("Vehicles\\Massless.QXC", CarTypeBytes(massless));

    const struct
    {
        const char16_t* file;
        const char* logged; // the file the line names
        // True where the .QXC itself was good and the models caused the refusal; the settings are
        // then kept although the type is unusable.
        bool numbersRead;
    } cases[] = {
        {u"NoBody.QXC", "Vehicles\\NoBody\\Chassis1.QXM has no body nodes", true},
        {u"NoChassis.QXC", "Vehicles\\NoChassis\\Chassis*.QXM has no chassis model", true},
        {u"Short.QXC", "Vehicles\\Short.QXC is missing or not a car-type file", false},
        {u"BadMagic.QXC", "Vehicles\\BadMagic.QXC is missing or not a car-type file", false},
        {u"Massless.QXC", "Vehicles\\Massless.QXC has a mass", false},
        {u"Missing.QXC", "Vehicles\\Missing.QXC is missing or not a car-type file", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.logged);
        qxLogCapture log(0);
        const std::unique_ptr<qxCarType> type = Load(c.file);
        EXPECT_FALSE(type->IsUsable());
        // Together the two counts say that there is exactly one line and that it is the expected
        // one, with no follow-up complaints.
        EXPECT_EQ(log.Count("qxCarType"), 1);
        EXPECT_EQ(log.Count(std::string("qxCarType: ") + c.logged), 1);
        const std::string file = ToUtf8(c.file);
        // The type's name is the file name without the four characters of ".QXC".
        EXPECT_EQ(ToUtf8(type->name), file.substr(0, file.size() - 4));
        EXPECT_EQ(type->nameHash, HashCarTypeName(type->name));
        // The settings equal the defaults exactly when the numbers were not read. This works
        // because the sample settings differ from the defaults.
        EXPECT_EQ(type->settings == qxCarSettings{}, !c.numbersRead);
        // Even a refused type returns a view for mode 0, so a caller asking for a valid mode does
        // not get null.
        EXPECT_EQ(type->GetCameraView(0)->viewCar, 1);
    }
}

TEST_F(qxCarTypeTest, SavingWritesTheFileItWasLoadedFromByteForByte)
{
    // The disk spells the folder and the file in other cases than the type's name: saving finds them rather
    // than making a second file beside them.
    ASSERT_TRUE(WriteSampleCar(u"Sample", SampleCarKind::Everyday));
    std::filesystem::rename(folder.Path() / "Vehicles", folder.Path() / "VEHICLES");
    std::filesystem::rename(folder.Path() / "VEHICLES" / "Sample.QXC", folder.Path() / "VEHICLES" / "sample.qxc");
    const std::vector<uint8_t> original = DiskBytes(folder.Path() / "VEHICLES" / "sample.qxc");
    const std::unique_ptr<qxCarType> type = Load(u"Sample.QXC");
    ASSERT_TRUE(type->IsUsable());
    ASSERT_TRUE(type->Save());
    EXPECT_EQ(DiskBytes(folder.Path() / "VEHICLES" / "sample.qxc"), original);
    // These two checks need a case-sensitive file system; on any other, the old spellings would
    // find the renamed folder and file.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "Vehicles"));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "VEHICLES" / "Sample.QXC"));

    // The comparison above would also hold if Save wrote nothing. Changing a number and reading it
    // back into a second type proves that the file is rewritten.
    type->settings.steeringAngle = 0.5f;
    ASSERT_TRUE(type->Save());
    qxCarType reloaded;
    reloaded.Load(u"Sample.QXC", true, services);
    EXPECT_EQ(reloaded.settings, type->settings);
    // Replaced in one rename: nothing is left beside it.
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path() / "VEHICLES"))
        EXPECT_NE(entry.path().extension(), ".tmp");
}

TEST_F(qxCarTypeTest, ANameThatIsNotOneFileNameIsNotSavedAndAFileThatCannotBeReplacedStaysWhole)
{
    ASSERT_TRUE(WriteSampleCar(u"Sample", SampleCarKind::Everyday));
    const std::unique_ptr<qxCarType> type = Load(u"Sample.QXC");
    const std::vector<uint8_t> original = DiskBytes(folder.Path() / "Vehicles" / "Sample.QXC");
    // Both kinds of separator, a step up, a subfolder and an empty name: the type's name becomes
    // part of a path on saving, so it must be a single plain file name.
    for (const char16_t* name : {u"..\\Sample", u"../Sample", u"Sub\\Sample", u"..", u""})
    {
        qxLogCapture log(0);
        type->name = name;
        EXPECT_FALSE(type->Save()) << ToUtf8(name);
        EXPECT_EQ(log.Count("not a car type's file name"), 1);
    }
    // This is where "..\\Sample" would have ended up, one level above the cars.
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "Sample.QXC"));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "Vehicles" / "Sub"));

    // A folder in the file's way: the save fails, reports it, and leaves no temporary file.
    type->name = u"Sample";
    std::filesystem::create_directory(folder.Path() / "Vehicles" / "Sample.QXC.tmp");
    // The changed mass makes the bytes to be saved differ from the original, so a partly or
    // wrongly replaced file would be noticed.
    type->settings.mass += 1.0f;
    EXPECT_FALSE(type->Save());
    EXPECT_EQ(DiskBytes(folder.Path() / "Vehicles" / "Sample.QXC"), original);
}

// Notes what it is asked to draw instead of drawing.
class qxRecordingInstance : public qxMeshInstance
{
  public:
    using qxMeshInstance::qxMeshInstance;
    // The matrix is copied into the list, so the record stays valid after the caller's matrix has
    // changed or gone.
    void Render(const qxMatrix& world, int32_t pass, int32_t) override { draws.push_back({world, pass}); }
    std::vector<std::pair<qxMatrix, int32_t>> draws;
};

TEST_F(qxCarTypeTest, AModelOfTheTypeIsDrawnRestingOnThePoint)
{
    ASSERT_TRUE(WriteSampleCar(u"Sample", SampleCarKind::Everyday));
    const std::unique_ptr<qxCarType> type = Load(u"Sample.QXC");
    qxRecordingInstance model(&video, u"Vehicles\\Sample\\Chassis1.QXM", u"_C1");
    qxMatrix placement;
    // Turning about the y axis leaves "up" unchanged, so raising the model alters just the height,
    // here from 20 to 25.
    placement.RotateAxisPost({0.0f, 1.0f, 0.0f}, 1.0f);
    placement.Translate({100.0f, 20.0f, -50.0f});
    type->RenderModel(placement, 7, model);
    ASSERT_EQ(model.draws.size(), 1u);
    EXPECT_EQ(model.draws[0].second, 7);
    // The wheels reach 5 below their centres, which lie at the model's y 0: the model is raised by 5.
    EXPECT_FLOAT_EQ(model.draws[0].first.m[3][0], 100.0f);
    EXPECT_FLOAT_EQ(model.draws[0].first.m[3][1], 25.0f);
    // A term of the rotation, checked to show that the turn passes through untouched.
    EXPECT_FLOAT_EQ(model.draws[0].first.m[2][0], placement.m[2][0]);

    model.draws.clear();
    qxShaderParams parent;
    type->RenderModelAllPasses(&parent, placement, model);
    EXPECT_EQ(model.GetParent(), &parent);
    // One draw for each pass from 1 to 30, in rising order.
    ASSERT_EQ(model.draws.size(), 30u);
    EXPECT_EQ(model.draws.front().second, 1);
    EXPECT_EQ(model.draws.back().second, 30);
    // The parent was declared after the model and is destroyed first, so the model must let go of
    // it before the test ends.
    model.SetParent(nullptr);
}

} // namespace
