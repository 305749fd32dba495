// Sky folders: which of the lighting files are read when, their round trip through the writers, and files
// too short to hold what they promise.
#include "base/tests/qxLogCapture.h"
#include "world/tests/qxGameWorldFixture.h"

#include "base/qxMemoryWriter.h"
#include "core/ResourceFactory.h"
#include "render/qxMeshInstance.h"
#include "world/qxEnvironment.h"

#include <algorithm>
#include <filesystem>
#include <limits>

namespace
{

// Exact comparison, with no tolerance: the floats are expected to come back from the files bit for
// bit. A NaN in either colour makes it false, so a refused NaN that slipped through would never
// pass as a default.
bool Equal(const qxColor& a, const qxColor& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Covers all 17 floats of a light: four of the vector, the intensity and three colours of four. A
// field added to the light has to be added here too, or the round-trip test will not notice when
// it gets lost.
bool Equal(const qxEnvLight& a, const qxEnvLight& b)
{
    return a.vector.x == b.vector.x && a.vector.y == b.vector.y && a.vector.z == b.vector.z &&
           a.vector.w == b.vector.w && a.intensity == b.intensity && Equal(a.ambient, b.ambient) &&
           Equal(a.diffuse, b.diffuse) && Equal(a.specular, b.specular);
}

// Tells a light that no file has touched from one that was read. It works because the lights from
// SomeLights differ from a freshly constructed one.
bool IsDefault(const qxEnvLight& light)
{
    return Equal(light, qxEnvLight{});
}

// Builds three lights that differ from one another and between seeds, so a swapped index or a
// mix-up of the two files shows. Seed 1 gives intensities 1, 2, 3 and seed 5 gives 5, 6, 7; the
// static and dynamic sets of a test therefore share no light.
qxEnvLights SomeLights(float seed)
{
    qxEnvLights lights;
    for (size_t i = 0; i < lights.size(); ++i)
    {
        const float k = seed + static_cast<float>(i);
        lights[i].vector = {-0.5f, 0.1f * k, 0.0f, 0.86f};
        lights[i].intensity = k;
        lights[i].ambient = {0.1f * k, 0.2f, 0.3f, 1.0f};
        lights[i].diffuse = {0.9f, 0.8f, 0.7f * k, 1.0f};
        lights[i].specular = {k, k, k, 0.5f};
    }
    return lights;
}

class qxEnvironmentTest : public qxGameWorldTest
{
  protected:
    // Replaces the whole file inside the fixture's folder, under the same sky folder that Load
    // names with a backslash. Tests damage a file by writing it again through here.
    void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        folder.Write("Skies/Test/" + name, bytes);
    }
    // Goes through the production writer, so the result is a complete file with its header, three
    // lights and fog, 235 bytes in all. Tests that need a broken file start from these bytes and
    // alter them.
    void WriteLighting(const std::string& name, const qxEnvLights& lights, const qxEnvFog& fog)
    {
        qxMemoryWriter out;
        qxLightingFile::WriteLighting(out, lights, fog);
        WriteFile(name, out.Bytes());
    }
    void WriteFlare(const qxVector3& sun)
    {
        qxMemoryWriter out;
        qxLightingFile::WriteFlare(out, sun);
        WriteFile("Flare.ZKS", out.Bytes());
    }
    // Reads into the fixture's own environment, which is new for each test. Tests that load again
    // after changing files mostly use a local environment, so values left by an earlier load
    // cannot hide a failure.
    void Load() { environment.CreateFromSky(u"Skies\\Test", video, &world->GetWorld()); }

    qxEnvironment environment;
};

TEST_F(qxEnvironmentTest, WithoutTheFlareFileTheSunPointsDownTheAxisAndTheLightsStayDefault)
{
    WriteLighting("Lighting.ZKS", SomeLights(1), {});
    // Both lighting files are valid here. That their lights still stay default shows that the
    // missing flare file, which is read first, stops the reading before either of them.
    WriteLighting("DynamicLighting.ZKS", SomeLights(5), {});
    Load();
    EXPECT_FALSE(environment.HasFlare());
    EXPECT_EQ(environment.sunDirection.z, -1.0f);
    EXPECT_EQ(environment.sunDirection.x, 0.0f);
    // Indices 0 to 2 are the static lights and 3 to 5 the dynamic ones, so this loop covers both
    // files.
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_TRUE(IsDefault(*environment.GetLight(i))) << i;
    EXPECT_EQ(environment.fog.range, 1.0f);
    EXPECT_EQ(NarrowString(environment.GetFolder()), "Skies\\Test");
}

TEST_F(qxEnvironmentTest, WrittenLightsAndFogReadBackTheSame)
{
    std::filesystem::create_directories(folder.Path() / "Skies" / "Test");
    // No file exists yet, so this load brings in no lights; it gives the environment its folder,
    // which the save calls below rely on because they take no path.
    Load();
    environment.staticLights = SomeLights(1);
    environment.dynamicLights = SomeLights(5);
    environment.fog = {8000.0f, {0.6f, 0.7f, 0.8f, 1.0f}, 0.5f};
    environment.sunDirection = {0.3f, -0.8f, 0.5f};
    ASSERT_TRUE(environment.SaveLighting());
    ASSERT_TRUE(environment.SaveFlare());
    // The 235 bytes are a 7-byte header, three lights of 17 floats (204 bytes) and a fog of 6
    // floats (24 bytes). The flare file is the same header and three floats, 7 + 12 = 19.
    EXPECT_EQ(std::filesystem::file_size(folder.Path() / "Skies/Test/Lighting.ZKS"), 235u);
    EXPECT_EQ(std::filesystem::file_size(folder.Path() / "Skies/Test/DynamicLighting.ZKS"), 235u);
    EXPECT_EQ(std::filesystem::file_size(folder.Path() / "Skies/Test/Flare.ZKS"), 19u);
    // The dynamic file's fog is written and never read: a different one there changes nothing.
    WriteLighting("DynamicLighting.ZKS", SomeLights(5), {1.0f, {0, 0, 0, 0}, 9.0f});
    // An empty file is enough: the car lights are recognised by the file being there, not by its
    // contents.
    folder.Write("Skies/Test/CarLights.ZKS", "");

    qxEnvironment loaded;
    loaded.CreateFromSky(u"Skies\\Test", video, &world->GetWorld());
    EXPECT_TRUE(loaded.HasFlare());
    EXPECT_TRUE(loaded.HasCarLights());
    EXPECT_EQ(loaded.sunDirection.y, -0.8f);
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(Equal(loaded.staticLights[i], environment.staticLights[i])) << i;
        EXPECT_TRUE(Equal(loaded.dynamicLights[i], environment.dynamicLights[i])) << i;
        // Compares addresses, not values: GetLight must hand out the environment's own lights, so
        // that a change made through the pointer reaches them.
        EXPECT_EQ(loaded.GetLight(static_cast<int32_t>(i)), &loaded.staticLights[i]);
        EXPECT_EQ(loaded.GetLight(static_cast<int32_t>(i) + 3), &loaded.dynamicLights[i]);
    }
    EXPECT_EQ(loaded.fog.range, 8000.0f);
    EXPECT_EQ(loaded.fog.intensity, 0.5f);
    EXPECT_TRUE(Equal(loaded.fog.colour, {0.6f, 0.7f, 0.8f, 1.0f}));
}

TEST_F(qxEnvironmentTest, NumbersThatAreNotUsableKeepTheirDefaultsWithOneLinePerFile)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    WriteFlare({nan, 1.0f, 0.0f});
    // Together with the fog below, this one file holds six unusable values: three in the lights
    // and three in the fog. It must still produce a single log line.
    qxEnvLights lights = SomeLights(1);
    lights[0].vector.y = inf;
    lights[1].intensity = nan;
    lights[2].specular.g = -inf;
    WriteLighting("Lighting.ZKS", lights, {0.0f, {0.2f, nan, 0.2f, 1.0f}, inf});
    qxEnvLights dynamic = SomeLights(5);
    dynamic[1].diffuse.a = nan;
    WriteLighting("DynamicLighting.ZKS", dynamic, {});
    qxLogCapture log;
    Load();
    EXPECT_EQ(log.Count("Skies\\Test\\Flare.ZKS holds a light value that is not a usable number"), 1);
    // The folder is part of the searched text because "Lighting.ZKS" alone would also match the
    // line about DynamicLighting.ZKS.
    EXPECT_EQ(log.Count("Skies\\Test\\Lighting.ZKS holds a light value that is not a usable number"), 1);
    EXPECT_EQ(log.Count("Skies\\Test\\DynamicLighting.ZKS holds a light value that is not a usable number"), 1);
    EXPECT_EQ(log.Count("not a usable number"), 3);

    // Each refused value keeps its default; the rest of the file is read as it stands.
    EXPECT_EQ(environment.sunDirection.x, 0.0f);
    // Only x was NaN, yet the whole direction falls back to (0, 0, -1). A vector or colour is
    // refused as one, never patched component by component.
    EXPECT_EQ(environment.sunDirection.z, -1.0f);
    const qxEnvLight defaults;
    EXPECT_EQ(environment.staticLights[0].vector.y, defaults.vector.y);
    EXPECT_EQ(environment.staticLights[0].intensity, 1.0f);
    EXPECT_EQ(environment.staticLights[1].intensity, defaults.intensity);
    EXPECT_TRUE(Equal(environment.staticLights[1].ambient, lights[1].ambient));
    EXPECT_TRUE(Equal(environment.staticLights[2].specular, defaults.specular));
    EXPECT_TRUE(Equal(environment.staticLights[2].diffuse, lights[2].diffuse));
    EXPECT_TRUE(Equal(environment.dynamicLights[1].diffuse, defaults.diffuse));
    // The light after the refused one is intact, so a refused value is still consumed and the
    // reading stays aligned with the file.
    EXPECT_TRUE(Equal(environment.dynamicLights[2], dynamic[2]));
    const qxEnvFog fog;
    EXPECT_EQ(environment.fog.range, fog.range) << "a range of 0 would divide by zero in the shaders";
    EXPECT_TRUE(Equal(environment.fog.colour, fog.colour));
    EXPECT_EQ(environment.fog.intensity, fog.intensity);
}

TEST_F(qxEnvironmentTest, VersionZeroKeepsTheDefaultFogAndShortFilesAreRefused)
{
    WriteFlare({0, -1, 0});
    // Version 0: the header and the three lights, no fog.
    qxMemoryWriter v0;
    qxLightingFile::WriteLighting(v0, SomeLights(2), {500.0f, {0, 0, 0, 0}, 3.0f});
    // 211 = 7 header bytes + 3 lights of 68 bytes, which cuts off exactly the 24 bytes of fog.
    std::vector<uint8_t> bytes(v0.Bytes().begin(), v0.Bytes().begin() + 211);
    // The fourth byte of the header is the version. Changing it alone turns the same 211 bytes
    // from a complete version 0 file into a version 1 file that lacks its fog.
    bytes[3] = 0;
    WriteFile("Lighting.ZKS", bytes);
    WriteLighting("DynamicLighting.ZKS", SomeLights(7), {});
    Load();
    EXPECT_TRUE(Equal(environment.staticLights[1], SomeLights(2)[1]));
    EXPECT_TRUE(Equal(environment.dynamicLights[2], SomeLights(7)[2]));
    EXPECT_EQ(environment.fog.range, 1.0f);
    EXPECT_EQ(environment.fog.intensity, 1.0f);

    // Version 1 without its fog, and a dynamic file cut inside its lights: refused with a line naming each,
    // the lights as they were.
    bytes[3] = 1;
    WriteFile("Lighting.ZKS", bytes);
    // 100 bytes hold the header, the first light (up to byte 75) and 25 bytes of the second. The
    // first light is complete, but it must not be taken over either.
    std::vector<uint8_t> cut(v0.Bytes().begin(), v0.Bytes().begin() + 100);
    WriteFile("DynamicLighting.ZKS", cut);
    qxLogCapture log(1);
    qxEnvironment refused;
    refused.CreateFromSky(u"Skies\\Test", video, &world->GetWorld());
    EXPECT_TRUE(refused.HasFlare());
    EXPECT_TRUE(IsDefault(refused.staticLights[0]));
    // This text would match a line about DynamicLighting.ZKS as well, so a count of one also shows
    // that the reading ended at the static file and never reached the cut dynamic one.
    EXPECT_EQ(log.Count("Lighting.ZKS is too short"), 1);
    // Makes the static file valid again, so that the next load gets past it and meets the cut
    // dynamic file.
    bytes[3] = 0;
    WriteFile("Lighting.ZKS", bytes);
    log.Clear();
    qxEnvironment half;
    half.CreateFromSky(u"Skies\\Test", video, &world->GetWorld());
    EXPECT_TRUE(Equal(half.staticLights[0], SomeLights(2)[0]));
    EXPECT_TRUE(IsDefault(half.dynamicLights[0]));
    EXPECT_EQ(log.Count("DynamicLighting.ZKS is too short"), 1);
}

TEST_F(qxEnvironmentTest, AFileThatIsNotASkyFileIsNamedAndEndsTheReadingCarLightsIncluded)
{
    // Restores the three readable files to a good state and leaves CarLights.ZKS alone, so each
    // case below starts with exactly one broken file.
    const auto writeSky = [this] {
        WriteFlare({0, -1, 0});
        WriteLighting("Lighting.ZKS", SomeLights(1), {500.0f, {0, 0, 0, 1}, 3.0f});
        WriteLighting("DynamicLighting.ZKS", SomeLights(5), {});
    };
    writeSky();
    folder.Write("Skies/Test/CarLights.ZKS", "");
    Load();
    // The baseline: with every file good the mark is found. Without this check, the later
    // expectations of no car lights would prove nothing.
    ASSERT_TRUE(environment.HasCarLights());

    // Twelve bytes, more than the ten the header check needs, so this is refused for its contents
    // and not for its length.
    const std::vector<uint8_t> random = {0x8d, 0x13, 0xf0, 0x42, 0x77, 0x01, 0xee, 0x5a, 0x90, 0x3c, 0x11, 0x2b};
    qxMemoryWriter unknownVersion;
    qxLightingFile::WriteLighting(unknownVersion, SomeLights(1), {});
    std::vector<uint8_t> version = unknownVersion.Bytes();
    version[3] = 7;
    struct Case
    {
        const char* file;
        std::vector<uint8_t> bytes;
        const char* line;
        // How many files are read before the broken one, in the order flare, static, dynamic. With
        // 1 only the flare counts; with 2 the static lights are loaded too. No case reaches 3, so
        // the dynamic lights stay default in all of them.
        int32_t litFiles;
    };
    const Case cases[] = {
        {"Flare.ZKS", {}, "Flare.ZKS is not a sky file", 0},
        {"Flare.ZKS", random, "Flare.ZKS is not a sky file", 0},
        {"Lighting.ZKS", {}, "Lighting.ZKS is not a sky file", 1},
        {"Lighting.ZKS", version, "Lighting.ZKS has an unknown version 7", 1},
        {"DynamicLighting.ZKS", random, "DynamicLighting.ZKS is not a sky file", 2},
    };
    for (const Case& c : cases)
    {
        WriteFile(c.file, c.bytes);
        qxLogCapture log(1);
        qxEnvironment loaded;
        loaded.CreateFromSky(u"Skies\\Test", video, &world->GetWorld());
        EXPECT_EQ(log.Count(c.line), 1) << c.line;
        EXPECT_EQ(loaded.HasFlare(), c.litFiles > 0) << c.line;
        EXPECT_EQ(IsDefault(loaded.staticLights[0]), c.litFiles < 2) << c.line;
        EXPECT_TRUE(IsDefault(loaded.dynamicLights[0])) << c.line;
        // The car lights' mark is one of the files after the one that ended the reading.
        EXPECT_FALSE(loaded.HasCarLights()) << c.line;
        writeSky();
    }
    // A missing file ends the reading without a word.
    std::filesystem::remove(folder.Path() / "Skies/Test/DynamicLighting.ZKS");
    qxLogCapture log(1);
    qxEnvironment loaded;
    loaded.CreateFromSky(u"Skies\\Test", video, &world->GetWorld());
    EXPECT_EQ(log.Count(".ZKS"), 0);
    EXPECT_TRUE(loaded.HasFlare());
    // CarLights.ZKS is still in the folder; it goes unseen because the missing dynamic file ended
    // the reading before it.
    EXPECT_FALSE(loaded.HasCarLights());
}

TEST_F(qxEnvironmentTest, ANineByteFileIsNotAcceptedEvenWithItsMagic)
{
    // The 7 header bytes and two more, one short of the ten that the header check asks for. The
    // valid lighting file written next must stay unread as a result.
    WriteFile("Flare.ZKS", {'Q', 'X', '2', 0, 0, 0, 16, 0, 0});
    WriteLighting("Lighting.ZKS", SomeLights(1), {});
    Load();
    EXPECT_FALSE(environment.HasFlare());
    EXPECT_EQ(environment.sunDirection.z, -1.0f);
    EXPECT_TRUE(IsDefault(environment.staticLights[0]));

    // Ten bytes are enough for the header check; the sun then needs its twelve bytes.
    qxLogCapture log(1);
    // One more byte passes the header check, but leaves only 3 of the sun's 12 bytes. The refusal
    // is now reported as too short.
    WriteFile("Flare.ZKS", {'Q', 'X', '2', 0, 0, 0, 16, 0, 0, 0});
    Load();
    EXPECT_FALSE(environment.HasFlare());
    EXPECT_EQ(log.Count("Flare.ZKS is too short"), 1);
}

TEST_F(qxEnvironmentTest, TheSkyFolderIsSearchedForTexturesOnlyWhileTheSkyModelLoads)
{
    ResourceFactory& textures = video->GetResources().textures;
    // A copy, not a reference: it has to keep the list as it was while the load adds to it and
    // removes from it.
    const std::vector<qxString> before = textures.GetSearchFolders();
    Load();
    EXPECT_EQ(textures.GetSearchFolders(), before);
    // The sky model is there although the folder holds no lighting files, so its loading does not
    // depend on theirs.
    ASSERT_NE(environment.GetSkyModel(), nullptr);
    EXPECT_EQ(environment.GetSkyModel()->GetParent(), &world->GetWorld());
    EXPECT_FALSE(environment.HasCarLights());

    // The folder already among the texture folders stays there: the one added for the sky goes.
    textures.AddSearchFolder(u"Skies\\Test");
    Load();
    // One entry must remain. Two would mean the load left its own behind, none that it also
    // removed the one added here.
    EXPECT_EQ(
        std::count(textures.GetSearchFolders().begin(), textures.GetSearchFolders().end(), qxString(u"Skies\\Test")),
        1);
    textures.RemoveSearchFolder(u"Skies\\Test");
    EXPECT_EQ(textures.GetSearchFolders(), before);
}

} // namespace
