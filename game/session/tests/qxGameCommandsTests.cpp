// The game world's console commands typed on the real console: what each changes, the refusals of values
// that would break the game, and the sky files written whole and read back.
#include "base/tests/qxLogCapture.h"
#include "world/tests/qxGameWorldFixture.h"

#include "physics/qxPhysicsWorld.h"
#include "render/qxSpatial.h"
#include "session/qxGameCommands.h"
#include "vehicles/qxEntityCamera.h"
#include "world/qxAtomicFile.h"
#include "world/qxEnvironment.h"
#include "world/qxVisibilityGrid.h"
#include "world/qxWorldRender.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <numbers>

namespace
{

// The fixture puts a game world with console commands on the engine, gives it a sky read from the
// test folder and a camera, and lets each test type lines at it. A typed line changes the world's
// globals, the current environment or the camera, and the test then reads that state, the captured
// log or the files on disk. The fixture owns the camera and the environment while the world is
// given raw pointers, so both are taken away again before the base teardown. Nothing is reset
// between lines of one test, so a line starts from what the earlier ones left.
class qxGameCommandsTest : public qxGameWorldTest
{
  public:
    void SetUp() override
    {
        qxGameWorldTest::SetUp();
        // A fatal assertion in the base setup only returns from that function, so without this
        // check the lines below would run on a half-made world.
        if (HasFatalFailure())
            return;
        // True is the test switch; without it the world registers only BOOST, as the last test
        // shows.
        MakeWorld(true);
        engine.SetMLP(world.get(), true);
        qxMemoryWriter flare;
        qxLightingFile::WriteFlare(flare, {0.0f, -1.0f, 0.0f});
        folder.Write("Skies/Test/Flare.ZKS", flare.Bytes());
        LoadSky(u"Skies\\Test");
        world->SetCamera(&camera);
    }

    void TearDown() override
    {
        world->SetCamera(nullptr);
        world->GetWorld().SetEnvironment(nullptr);
        qxGameWorldTest::TearDown();
    }

    // A second call destroys the environment before it, so a reference taken from Light() must not
    // be kept across calls.
    void LoadSky(const qxString& folderName)
    {
        environment = std::make_unique<qxEnvironment>();
        environment->CreateFromSky(folderName, video, &world->GetWorld());
        world->GetWorld().SetEnvironment(environment.get());
    }

    qxWorldGlobals& Globals() { return world->GetGlobals(); }
    qxWorld& City() { return world->GetWorld(); }
    // The index counts from 0 while the console counts from 1. Index 3 is dynamicLights[0], and
    // the static lights come before it. The pointer is dereferenced unchecked, so a sky must be
    // loaded and the index must exist.
    qxEnvLight& Light(int32_t index) { return *environment->GetLight(index); }

    qxEntityCamera camera;
    std::unique_ptr<qxEnvironment> environment;
};

TEST_F(qxGameCommandsTest, EachCommandChangesWhatItNames)
{
    struct Case
    {
        const char16_t* line;
        // The check gets the fixture by its own type, so the helpers and the environment have to
        // be public: a test body is a derived class and cannot reach protected members through a
        // base reference.
        std::function<void(qxGameCommandsTest&)> check;
    };
    // The order matters. The colour and intensity lines act on the light chosen by SETLIGHT 4, and
    // the refused step rates expect the 150 set just before them. Colours are typed as 0 to 255
    // and stored divided by 255, so 51 becomes 0.2. SHOWNODES without a number flips the state,
    // with one it sets it.
    const Case cases[] = {
        {u"SETLIGHT 0", [](auto& t) { EXPECT_EQ(t.Globals().selectedLight, 0); }},
        {u"SETLIGHT 2", [](auto& t) { EXPECT_EQ(t.Globals().selectedLight, 1); }},
        {u"SETLIGHT 1", [](auto& t) { EXPECT_EQ(t.Globals().selectedLight, 0); }},
        // Beyond the six entries: the last one, never an entry that does not exist.
        {u"SETLIGHT 99", [](auto& t) { EXPECT_EQ(t.Globals().selectedLight, 5); }},
        {u"SETLIGHT -4", [](auto& t) { EXPECT_EQ(t.Globals().selectedLight, 0); }},
        // 4 is the first dynamic light.
        {u"SETLIGHT 4", [](auto& t) { EXPECT_EQ(t.Globals().selectedLight, 3); }},
        {u"AMBIENTR 128", [](auto& t) { EXPECT_NEAR(t.environment->dynamicLights[0].ambient.r, 0.50196f, 1e-5f); }},
        {u"DIFFUSEG 51", [](auto& t) { EXPECT_NEAR(t.Light(3).diffuse.g, 0.2f, 1e-6f); }},
        {u"SPECULARB 255", [](auto& t) { EXPECT_EQ(t.Light(3).specular.b, 1.0f); }},
        {u"SETINT 0", [](auto& t) { EXPECT_EQ(t.Light(3).intensity, 0.0f); }},
        {u"FOGR 255", [](auto& t) { EXPECT_EQ(t.environment->fog.colour.r, 1.0f); }},
        {u"FOGB 51", [](auto& t) { EXPECT_NEAR(t.environment->fog.colour.b, 0.2f, 1e-6f); }},
        {u"FOGRANGE 3000.5", [](auto& t) { EXPECT_EQ(t.environment->fog.range, 3000.5f); }},
        {u"FOGINT 0.25", [](auto& t) { EXPECT_EQ(t.environment->fog.intensity, 0.25f); }},
        {u"SHOWNODES", [](auto& t) { EXPECT_TRUE(t.City().GetShowNodes()); }},
        {u"SHOWNODES", [](auto& t) { EXPECT_FALSE(t.City().GetShowNodes()); }},
        {u"SHOWNODES 1", [](auto& t) { EXPECT_TRUE(t.City().GetShowNodes()); }},
        {u"SHOWNODES 1", [](auto& t) { EXPECT_TRUE(t.City().GetShowNodes()); }},
        {u"SHOWNODES 0", [](auto& t) { EXPECT_FALSE(t.City().GetShowNodes()); }},
        {u"SETSTEPSIZE 150", [](auto& t) { EXPECT_EQ(t.Globals().stepsPerSecond, 150.0f); }},
        // 0 would stop the simulation for good and a negative rate hang the frame: both refused.
        {u"SETSTEPSIZE 0", [](auto& t) { EXPECT_EQ(t.Globals().stepsPerSecond, 150.0f); }},
        {u"SETSTEPSIZE -75", [](auto& t) { EXPECT_EQ(t.Globals().stepsPerSecond, 150.0f); }},
        {u"SETSTEPSIZE 75", [](auto& t) { EXPECT_EQ(t.Globals().stepsPerSecond, 75.0f); }},
        {u"SETGRAVITY 100", [](auto& t) { EXPECT_NEAR(t.City().GetPhysicsWorld().GetGravity().y, -100.0f, 1e-4f); }},
        {u"CAMEDIT", [](auto& t) { EXPECT_EQ(t.Globals().camEditMode, 1); }},
        {u"CAMEDIT", [](auto& t) { EXPECT_EQ(t.Globals().camEditMode, 0); }},
        {u"LIGHTEDIT", [](auto& t) { EXPECT_EQ(t.Globals().lightEditMode, 1); }},
        {u"LENSFLARE",
         [](auto& t) {
             EXPECT_EQ(t.Globals().flareEditMode, 1);
             EXPECT_TRUE(t.environment->HasFlare());
         }},
        {u"FINDTEXTURE road", [](auto&) {}},
        {u"FINDTEXTURE ROAD",
         [](auto& t) { EXPECT_EQ(t.City().GetWorldRender().GetTextureFilter(), std::vector<qxString>{u"ROAD"}); }},
        {u"VISFOV 80", [](auto& t) { EXPECT_EQ(t.City().GetVisibilityGrid().GetSettings().fieldOfView, 80.0f); }},
        // Enter on an empty line reaches no game command.
        {u"", [](auto& t) { EXPECT_EQ(t.City().GetVisibilityGrid().GetSettings().fieldOfView, 80.0f); }},
    };
    for (const Case& c : cases)
    {
        Type(c.line);
        // The trace lives to the end of the loop pass, so a failed check names the line that was
        // typed.
        SCOPED_TRACE(NarrowString(c.line));
        c.check(*this);
    }
}

TEST_F(qxGameCommandsTest, SetLightPrintsTheSelectedLightTimes255)
{
    // Light 2 on the console is index 1 here. The half intensity gives 127.5, which must print as
    // 128, so the value is rounded and not cut off; 0.2 gives 51.
    Light(1).intensity = 0.5f;
    Light(1).ambient = {1.0f, 0.0f, 0.2f, 1.0f};
    qxLogCapture log(0);
    Type(u"SETLIGHT 2");
    EXPECT_EQ(log.Count("Light 2 Intensity: 128"), 1);
    EXPECT_EQ(log.Count("Light 2 Ambient: 255, 0, 51"), 1);
    EXPECT_EQ(log.Count("Light 2 Diffuse: 255, 255, 255"), 1);
    EXPECT_EQ(log.Count("Light 2 Specular: 255, 255, 255"), 1);
}

TEST_F(qxGameCommandsTest, TheSkyCommandsWithoutASkySayNothingIsLoaded)
{
    world->GetWorld().SetEnvironment(nullptr);
    qxLogCapture log(0);
    for (const char16_t* line : {u"FOGR 3", u"FOGRANGE 1", u"AMBIENTG 4", u"SETINT 9", u"SETLIGHT 3", u"SAVELIGHT",
                                 u"FLARESAVE", u"LENSFLARE"})
        Type(line);
    EXPECT_EQ(log.Count("no sky is loaded"), 8);
    // The selection moves to index 2 even though there is no light to print.
    EXPECT_EQ(Globals().selectedLight, 2);
}

TEST_F(qxGameCommandsTest, TheCameraCommandsPrintItsPlaceAndTakeTheRollOut)
{
    camera.frustum.position = {1.0f, 2.5f, -3.25f};
    // Looking along +x, rolled by 30 degrees about the view axis.
    qxQuaternion rolled;
    // The matrix has the view direction in its third row. The camera keeps the conjugate of this
    // rotation, so the test conjugates when storing and again when reading back.
    rolled.SetMatrix3(BuildRotationFromForwardWorldUp({1.0f, 0.0f, 0.0f}));
    rolled.RotateAxisPre({0.0f, 0.0f, 1.0f}, std::numbers::pi_v<float> / 6.0f);
    camera.orientation = rolled.Conjugate();
    camera.freeOrientation = rolled.Conjugate();
    qxLogCapture log(0);
    Type(u"CAMLOC");
    EXPECT_EQ(log.Count("Pos = 1.00, 2.50, -3.25"), 1);
    EXPECT_EQ(log.Count("Rot = "), 1);

    Type(u"CAMFIX");
    for (const qxQuaternion& fixed : {camera.orientation, camera.freeOrientation})
    {
        qxMatrix3 rows;
        rows.SetQuaternion(fixed.Conjugate());
        // Still looking along +x, and the side axis level again.
        EXPECT_NEAR(rows.m[2][0], 1.0f, 1e-4f);
        EXPECT_NEAR(rows.m[0][1], 0.0f, 1e-4f);
        // A level side axis alone would also fit a camera hanging upside down, so the up axis must
        // point up too. With the 30 degree roll still in place this would be about 0.87 and the
        // side axis would have a y of size 0.5.
        EXPECT_GT(rows.m[1][1], 0.99f);
    }
}

TEST_F(qxGameCommandsTest, SavedLightsAndFlareReadBackAndNothingHalfWrittenStays)
{
    // The direction has unit length (0.36 + 0.64 = 1), so normalising it would not change the
    // expected value.
    environment->sunDirection = {0.6f, -0.8f, 0.0f};
    // Light 5 is dynamicLights[1] and light 1 is staticLights[0], so a change is made to both
    // kinds of light before saving.
    Type(u"SETLIGHT 5");
    Type(u"DIFFUSER 17");
    Type(u"SETLIGHT 1");
    Type(u"SPECULARG 34");
    Type(u"FOGRANGE 1234");
    qxLogCapture log(0);
    Type(u"SAVELIGHT");
    Type(u"FLARESAVE");
    EXPECT_EQ(log.Count("Saved "), 3);
    // The count is 2 because the text is also the end of DynamicLighting.ZKS; the flare file is
    // the third one saved.
    EXPECT_EQ(log.Count("Lighting.ZKS"), 2);

    // A fresh environment takes its values from the disk, so the edits still held in memory cannot
    // make the checks pass.
    qxEnvironment loaded;
    loaded.CreateFromSky(u"Skies\\Test", video, &world->GetWorld());
    EXPECT_NEAR(loaded.dynamicLights[1].diffuse.r, 17.0f / 255.0f, 1e-6f);
    EXPECT_NEAR(loaded.staticLights[0].specular.g, 34.0f / 255.0f, 1e-6f);
    EXPECT_EQ(loaded.fog.range, 1234.0f);
    EXPECT_NEAR(loaded.sunDirection.x, 0.6f, 1e-6f);
    // Reading back would not notice a field that writer and reader both gained or lost; the exact
    // sizes do.
    EXPECT_EQ(std::filesystem::file_size(folder.Path() / "Skies/Test/Lighting.ZKS"), 235u);
    EXPECT_EQ(std::filesystem::file_size(folder.Path() / "Skies/Test/Flare.ZKS"), 19u);
    for (const auto& entry : std::filesystem::directory_iterator(folder.Path() / "Skies/Test"))
        EXPECT_NE(entry.path().extension(), ".tmp");
}

TEST_F(qxGameCommandsTest, ASkyWithoutAFolderOnDiskGetsOneAndAPathOutOfTheGameFolderIsRefused)
{
    // The test puts no files in this folder, so the save has to create it.
    LoadSky(u"Skies\\Packed");
    Type(u"SAVELIGHT");
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "Skies/Packed/DynamicLighting.ZKS"));

    qxLogCapture log(0);
    LoadSky(u"..\\Outside");
    Type(u"FLARESAVE");
    EXPECT_EQ(log.Count("is not a path inside the game folder"), 1);
    EXPECT_FALSE(std::filesystem::exists(folder.Path().parent_path() / "Outside"));
}

TEST(qxAtomicFile, OnlyPlainRelativePathsPass)
{
    // Two dots are refused only as a whole part of the path, so a..b passes. They are not
    // resolved: Skies/../x is refused although it would end up inside the folder. Both slashes
    // count as separators.
    const std::pair<const char16_t*, bool> cases[] = {
        {u"Skies\\Day\\Flare.ZKS", true}, {u"a..b\\c", true},   {u"", false},       {u"..\\x", false},
        {u"Skies\\..\\..\\x", false},     {u"\\etc\\x", false}, {u"/etc/x", false}, {u"C:\\x", false},
        {u"Skies/../x", false},
    };
    for (const auto& [path, plain] : cases)
        EXPECT_EQ(IsPlainRelativePath(path), plain) << NarrowString(path);
    // A file name is held to more than a path: neither slash may occur, and a drive prefix is
    // refused even without a slash after it.
    const std::pair<const char16_t*, bool> names[] = {
        {u"Taxi", true},       {u"a..b", true},      {u"", false},       {u".", false},  {u"..", false},
        {u"Sub\\Taxi", false}, {u"Sub/Taxi", false}, {u"C:Taxi", false}, {u"\\", false},
    };
    for (const auto& [name, plain] : names)
        EXPECT_EQ(IsPlainFileName(name), plain) << NarrowString(name);
}

// This runs on the base fixture, whose setup makes the world without the test switch.
TEST_F(qxGameWorldTest, WithoutTheTestSwitchOnlyBoostAnswersAndTheCommandsLeaveWithTheWorld)
{
    std::vector<std::string> names;
    for (const auto& [name, command] : world->GetCommands())
        names.push_back(NarrowString(name));
    // The whole list is compared, so a further command registered without the switch fails here.
    EXPECT_EQ(names, std::vector<std::string>{"BOOST"});

    MakeWorld(true);
    names.clear();
    for (const auto& [name, command] : world->GetCommands())
        names.push_back(NarrowString(name));
    // Only presence is checked, so adding a developer command does not break this list.
    for (const char* expected : {"BOOST", "SETLIGHT", "SAVELIGHT", "FLARESAVE", "SAVECAM", "TELEPORT", "CAMFIX",
                                 "SHOWNODES", "VISFOV", "MOTIONBLUR", "CAMSETVIEWCAR", "CAMSETATTACHED", "ENTITYDUMP"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected;
    EXPECT_EQ(std::find(names.begin(), names.end(), ""), names.end());
}

} // namespace
