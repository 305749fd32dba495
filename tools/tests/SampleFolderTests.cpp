// The sample game folder written by morvane-sample, read back through the engine as the game reads it.
#include "app/qxMoviePlayer.h"
#include "audio/DS8Audio.h"
#include "audio/qxSoundData.h"
#include "audio/qxSoundFileLoaders.h"
#include "audio/qxSoundInstance.h"
#include "base/qxFileStream.h"
#include "base/qxFileSystem.h"
#include "base/tests/qxLogCapture.h"
#include "base/tests/qxTestFolder.h"
#include "core/ResourceFactory.h"
#include "core/qxForceEffectFile.h"
#include "core/qxLanguageList.h"
#include "core/qxNullVideoDevice.h"
#include "core/qxTexture.h"
#include "render/qxQXTLoader.h"
#include "tools/SampleBuilder.h"
#include "tools/SampleCars.h"
#include "tools/SampleModels.h"
#include "tools/SampleWorld.h"
#include "vehicles/qxCarTypeTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

class SampleFolderTest : public testing::Test
{
  protected:
    qxSampleFolder m_folder;
};

TEST_F(SampleFolderTest, EnglishHasEveryKeyTheEngineAsksFor)
{
    qxLanguageList languages;
    languages.Scan();
    ASSERT_EQ(languages.GetFiles().size(), 2u);
    qxLogCapture log;
    ASSERT_TRUE(languages.Select(u"English"));
    EXPECT_EQ(languages.GetText(555662), qxString(u"DejaVu Sans Condensed")) << "the HUD font file's face";
    EXPECT_EQ(languages.GetText(555661), qxString(u"Arial"));
    EXPECT_EQ(languages.GetText(1002), qxString(u"Quit"));
    EXPECT_EQ(languages.GetText(1000), qxString(u"New game")) << "the loose file overrides the packed edition";
    for (int32_t key = 32768; key <= 32795; ++key)
        EXPECT_FALSE(languages.GetText(key).StartsWith(u"Undefined")) << key;
    EXPECT_EQ(log.Count("is not in language"), 0);
    EXPECT_TRUE(languages.GetLanguage().extraCharacters.count == 0);
}

TEST_F(SampleFolderTest, ForceEffectsAreLooseFilesTheReaderTakes)
{
    const std::pair<const char16_t*, int32_t> files[] = {
        {u"Misc\\SteerSpring.FFE", qxForceSpring},  {u"Misc\\Boost.FFE", qxForceSine},
        {u"Misc\\CollisionL.FFE", qxForceConstant}, {u"Misc\\CollisionR.FFE", qxForceConstant},
        {u"Misc\\CollisionF.FFE", qxForceConstant}, {u"Misc\\CollisionB.FFE", qxForceConstant},
    };
    for (const auto& [name, kind] : files)
    {
        qxFileStream stream(name);
        std::vector<qxForceEffectRecord> effects;
        ASSERT_TRUE(qxForceEffectFile::Read(stream, effects)) << ToUtf8(name);
        ASSERT_EQ(effects.size(), 1u);
        EXPECT_EQ(effects[0].kind, kind) << ToUtf8(name);
    }
}

TEST_F(SampleFolderTest, CzechIsWideWithItsExtraCharacters)
{
    qxLanguageList languages;
    languages.Scan();
    ASSERT_TRUE(languages.Select(u"Czech"));
    EXPECT_EQ(languages.GetText(32770), qxString(u"My\u0161 vlevo"));
    EXPECT_GT(languages.GetLanguage().extraCharacters.count, 3);
    for (int32_t key = 32768; key <= 32795; ++key)
        EXPECT_FALSE(languages.GetText(key).StartsWith(u"Undefined")) << key;
}

TEST_F(SampleFolderTest, PackHoldsFilesTheFolderDoesNot)
{
    EXPECT_TRUE(std::filesystem::exists("Data.QXP"));
    EXPECT_FALSE(std::filesystem::exists("Misc/German.QXL"));
    qxLanguage german;
    qxLanguageTable table;
    ASSERT_TRUE(german.Load(u"Misc\\German.QXL", table));
    EXPECT_EQ(german.GetText(1003), qxString(u"Gr\u00F6\u00DFe \u00E4ndern"));
    EXPECT_EQ(german.GetText(32791), qxString(u"Knopf"));
}

// The select screen, the lobby and the race's high scores name a car by its type's text: two types under one
// name would show the player one car while another is driven.
TEST_F(SampleFolderTest, EveryCarTypeIsNamedByATextOfItsOwnInEveryLanguage)
{
    qxCarTypeTable types({});
    types.LoadCarTypes(true);
    ASSERT_EQ(types.GetCount(), 4);
    qxLanguageList languages;
    languages.Scan();
    qxLanguage german;
    qxLanguageTable germanTable;
    ASSERT_TRUE(german.Load(u"Misc\\German.QXL", germanTable));
    for (const char16_t* language : {u"English", u"Czech", u"German"})
    {
        SCOPED_TRACE(ToUtf8(language));
        const bool packed = qxString(language) == qxString(u"German");
        ASSERT_TRUE(packed || languages.Select(language));
        std::vector<qxString> names;
        for (int32_t i = 0; i < types.GetCount(); ++i)
        {
            const int32_t key = types.GetType(i)->settings.displayNameKey;
            names.push_back(packed ? german.GetText(key) : languages.GetText(key));
            EXPECT_FALSE(names.back().IsEmpty() || names.back().StartsWith(u"Undefined")) << key;
        }
        for (size_t i = 0; i < names.size(); ++i)
        {
            for (size_t j = i + 1; j < names.size(); ++j)
                EXPECT_NE(names[i], names[j]) << ToUtf8(names[i]);
        }
    }
}

TEST_F(SampleFolderTest, EveryNamedSoundDecodesAndIsHeard)
{
    DS8Audio device(qxPcmOutputKind::SilentManual);
    device.GetSoundFactory().AddSearchFolder("Audio");
    InstallSoundLoaders(device.GetSoundFactory());
    qxLogCapture log(0);
    for (const char* name :
         {"Menu.WAV",        "MenuMove.WAV",   "Click.WAV",    "Back.WAV",        "False.WAV",       "Slider.WAV",
          "MouseOver.wav",   "click.wav",      "false.wav",    "Console.WAV",     "MessageBeep.WAV", "Cash.WAV",
          "Repair.WAV",      "Respect.WAV",    "Plons.WAV",    "Mine_Active.WAV", "MineFire.WAV",    "Chain_Active.WAV",
          "Chain_Start.WAV", "Chain_Fire.WAV", "Chain_End.WAV"})
    {
        qxSoundInstance* const sound = device.CreateSound(name, false, false, false);
        const qxSoundData* const data = sound->Channel().data;
        EXPECT_GT(data->frameCount, 0) << name;
        EXPECT_TRUE(data->bits16) << name;
        const bool heard = std::any_of(data->pcm.begin(), data->pcm.end(), [](uint8_t b) { return b != 0; });
        EXPECT_TRUE(heard) << name;
        device.ReleaseVoice(sound);
    }
    EXPECT_TRUE(log.Lines().empty()) << log.Lines()[0].text;

    qxSoundInstance* const music = device.CreateSound("Intro.OGG", false, true, false);
    ASSERT_NE(music->Stream(), nullptr);
    EXPECT_NEAR(music->GetLength(), 8.0f, 0.01f);
    EXPECT_TRUE(music->Channel().data.load()->stereo);
    device.ReleaseVoice(music);
    // The sample mission's music.
    qxSoundInstance* const mission = device.CreateSound("Mission.OGG", false, true, false);
    ASSERT_NE(mission->Stream(), nullptr);
    EXPECT_NEAR(mission->GetLength(), 6.0f, 0.01f);
    device.ReleaseVoice(mission);
}

TEST(SampleSound, WavAndOggWritersRoundTrip)
{
    std::vector<float> ramp(441);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i) / 441.0f - 0.5f;
    const std::vector<uint8_t> wav = SampleWav(44100, {ramp, ramp});
    ASSERT_EQ(wav.size(), 44u + 441u * 4u);
    EXPECT_EQ(wav[44 + 4 * 100] | wav[45 + 4 * 100] << 8,
              static_cast<int>(std::lround((100.0 / 441.0 - 0.5) * 32767)) & 0xFFFF);
    EXPECT_EQ(SampleOgg(44100, {ramp}), SampleOgg(44100, {ramp})) << "the builder's output must not vary";
}
TEST_F(SampleFolderTest, IntroMoviePlaysForTwoSeconds)
{
    // No devices and no clock: every picture is decoded and counted at once.
    qxMoviePlayer player{qxMoviePlayerSetup{}};
    qxLogCapture log;
    ASSERT_TRUE(player.Open(u"Intro1.AVI"));
    player.Play(nullptr);
    EXPECT_EQ(player.GetFramesShown(), 50);
    EXPECT_EQ(log.Count("qxMoviePlayer:"), 0);
}

} // namespace

TEST_F(SampleFolderTest, TexturesLoadInTheirFormatsWithTheirMipmaps)
{
    qxNullVideoDevice device;
    InstallTextureLoaders(device.GetResources().textures);
    device.GetResources().textures.AddSearchFolder(u"Textures");
    device.GetResources().textures.AddSearchFolder(u"Menu");
    qxLogCapture log;
    const struct
    {
        const char16_t* name;
        int32_t format;
        int32_t levels;
    } textures[] = {{u"Console.QXT", qxFormatA8R8G8B8, 1}, {u"Road.QXT", qxFormatR8G8B8, 7},
                    {u"Spark.QXT", qxFormatA8R8G8B8, 1},   {u"Sign.QXT", qxFormatDXT1, 5},
                    {u"Logo.QXT", qxFormatR8G8B8, 1},      {u"Mouse.QXT", qxFormatA8R8G8B8, 1},
                    {u"Slider.QXT", qxFormatA8R8G8B8, 1},  {u"Box.QXT", qxFormatR8G8B8, 6},
                    {u"Body.QXT", qxFormatR8G8B8, 5},      {u"Building.QXT", qxFormatR8G8B8, 8},
                    {u"MapMask.QXT", qxFormatA8R8G8B8, 8}};
    for (const auto& texture : textures)
    {
        std::unique_ptr<qxTexture> handle(device.GetTexture(texture.name));
        EXPECT_EQ(handle->GetFormat(), texture.format) << ToUtf8(texture.name);
        EXPECT_EQ(handle->GetLevelCount(), texture.levels) << ToUtf8(texture.name);
    }
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;
    EXPECT_TRUE(std::filesystem::exists("Fonts/HUD Font.TTF"));
}

// Every face of a sample block faces out: each triangle turns clockwise seen from outside (Direct3D's front
// faces, kept by the materials' default culling). Turned inward, the boxes drew as open rooms whose floors fought
// the ground in depth.
TEST(SampleModels, BlockTrianglesFaceOutAlongTheirNormals)
{
    std::vector<qxSkinVertex> vertices;
    std::vector<int32_t> indices;
    AddSampleBlock({{0, 5, 0}, {2, 5, 3}}, 0, vertices, indices);
    ASSERT_EQ(indices.size(), 36u);
    for (size_t t = 0; t < indices.size(); t += 3)
    {
        const qxSkinVertex& a = vertices[static_cast<size_t>(indices[t])];
        const qxSkinVertex& b = vertices[static_cast<size_t>(indices[t + 1])];
        const qxSkinVertex& c = vertices[static_cast<size_t>(indices[t + 2])];
        const qxVector3 front = (b.position - a.position).Cross(c.position - a.position);
        EXPECT_GT(front.Dot(a.normal), 0.0f) << "triangle " << t / 3;
    }
}

// The lit 32-byte vertices of a buffer set: every triangle turns clockwise seen from the side its normal points to,
// so that the default culling keeps what faces the camera.
void ExpectFacingOut(const qxMeshBufferData& set, const char* what)
{
    ASSERT_EQ(set.streams.size(), 1u) << what;
    ASSERT_EQ(set.streams[0].stride, 32) << what;
    const auto read = [&set](int32_t index, size_t offset) {
        qxVector3 v;
        std::memcpy(&v, set.streams[0].bytes.data() + static_cast<size_t>(index) * 32 + offset, sizeof v);
        return v;
    };
    ASSERT_FALSE(set.indices.empty()) << what;
    for (size_t t = 0; t < set.indices.size(); t += 3)
    {
        const qxVector3 a = read(set.indices[t], 0);
        const qxVector3 front = (read(set.indices[t + 1], 0) - a).Cross(read(set.indices[t + 2], 0) - a);
        EXPECT_GT(front.Dot(read(set.indices[t], 12)), 1e-4f) << what << ", triangle " << t / 3;
    }
}

// The city's pavements, streets, walls and roofs and the cars' bodies, glass, lamps and round wheels all face out:
// turned inward, a wall or a wheel would be culled and show what lies behind it.
TEST(SampleModels, TheCitysAndTheCarsTrianglesFaceOut)
{
    const SampleWorld city = SampleCity(4);
    ASSERT_GE(city.bufferSets.size(), 2u);
    ExpectFacingOut(city.bufferSets[0], "pavements and streets");
    ExpectFacingOut(city.bufferSets[1], "buildings");
    const qxMeshData chassis = SampleChassisMesh();
    ASSERT_EQ(chassis.bufferSets.size(), 1u);
    ExpectFacingOut(chassis.bufferSets[0], "the chassis");
}

TEST(SampleModels, TheUnitSphereHasRadiusOneAndItsTrianglesFaceOut)
{
    const qxMeshData mesh = SampleUnitSphereMesh();
    ASSERT_EQ(mesh.bufferSets.size(), 1u);
    const qxMeshBufferData& set = mesh.bufferSets[0];
    ASSERT_EQ(set.streams.size(), 1u);
    ASSERT_EQ(set.streams[0].stride, 32);
    // The position (offset 0) or the normal (offset 12) of the vertex.
    const auto read = [&set](int32_t index, size_t offset) {
        qxVector3 v;
        std::memcpy(&v, set.streams[0].bytes.data() + static_cast<size_t>(index) * 32 + offset, sizeof v);
        return v;
    };
    for (int32_t i = 0; i < set.vertexCount; ++i)
        EXPECT_NEAR(read(i, 0).Length(), 1.0f, 1e-5f) << "vertex " << i;
    ASSERT_FALSE(set.indices.empty());
    for (size_t t = 0; t < set.indices.size(); t += 3)
    {
        const qxVector3 a = read(set.indices[t], 0);
        const qxVector3 front = (read(set.indices[t + 1], 0) - a).Cross(read(set.indices[t + 2], 0) - a);
        EXPECT_GT(front.Dot(read(set.indices[t], 12)), 1e-4f) << "triangle " << t / 3;
    }
}

// The city's roads as a city has them: a lane each way along every street, with a node of it near every point of the
// street's asphalt, every node reached from every other (a car on the roads never ends in a lane it cannot leave), no
// node off the asphalt but where the lanes turn round at a dead end, the same in graphs A and B, and the centre
// crossing's light on the lanes coming into it.
TEST(SampleCity, ItsRoadsRunALaneEachWayAlongEveryStreetAndLeadEverywhere)
{
    const SampleWorld city = SampleCity(4);
    const std::vector<SampleRoadNode>& roads = city.roadA;
    ASSERT_FALSE(roads.empty());
    ASSERT_EQ(roads.size(), city.roadB.size());
    for (size_t i = 0; i < roads.size(); ++i)
    {
        EXPECT_EQ(roads[i].links, city.roadB[i].links) << i;
        EXPECT_EQ(roads[i].paired, static_cast<int32_t>(i));
        EXPECT_EQ(roads[i].id, static_cast<int32_t>(i) + 1);
    }

    // Reached from node 0 along the links, and reaching it.
    for (const bool forward : {true, false})
    {
        std::vector<uint8_t> seen(roads.size(), 0);
        std::vector<size_t> open{0};
        seen[0] = 1;
        while (!open.empty())
        {
            const size_t at = open.back();
            open.pop_back();
            for (size_t i = 0; i < roads.size(); ++i)
            {
                const std::vector<int32_t>& links = forward ? roads[at].links : roads[i].links;
                const int32_t other = static_cast<int32_t>(forward ? i : at);
                if (seen[i] == 0 && std::find(links.begin(), links.end(), other) != links.end())
                {
                    seen[i] = 1;
                    open.push_back(i);
                }
            }
        }
        EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), static_cast<std::ptrdiff_t>(roads.size()))
            << (forward ? "reached from node 0" : "reaching node 0");
    }

    // The streets' middles: z or x = -500, 0, 500, 100 wide, to the edge's houses 980 from the centre; past the last
    // buildings (900 out) the lanes turn round at the dead end in the open strip before the houses.
    const float lines[] = {-500.0f, 0.0f, 500.0f};
    const auto onStreet = [&lines](const qxVector3& p) {
        const bool inside = std::fabs(p.x) < 980.0f && std::fabs(p.z) < 980.0f;
        return inside && std::any_of(std::begin(lines), std::end(lines), [&p](float line) {
                   return std::fabs(p.x - line) < 50.0f || std::fabs(p.z - line) < 50.0f ||
                          (std::fabs(p.x - line) < 100.0f && std::fabs(p.z) > 900.0f) ||
                          (std::fabs(p.z - line) < 100.0f && std::fabs(p.x) > 900.0f);
               });
    };
    // A node runs the way when a link into it or out of it, at least 60 long, does (a dead end's turn is shorter).
    const auto runs = [&roads](size_t i, const qxVector3& way) {
        for (size_t k = 0; k < roads.size(); ++k)
        {
            for (const int32_t link : roads[k].links)
            {
                if (k != i && static_cast<size_t>(link) != i)
                    continue;
                const qxVector3 run = roads[static_cast<size_t>(link)].position - roads[k].position;
                if (run.Length() >= 60.0f && run.Dot(way) > 0.9f * run.Length())
                    return true;
            }
        }
        return false;
    };
    for (size_t i = 0; i < roads.size(); ++i)
        EXPECT_TRUE(onStreet(roads[i].position))
            << "node " << i << " at " << roads[i].position.x << ", " << roads[i].position.z;
    for (const float line : lines)
    {
        for (const bool alongX : {true, false})
        {
            for (float s = -975.0f; s <= 975.0f; s += 25.0f)
            {
                const qxVector3 point = alongX ? qxVector3{s, 0, line} : qxVector3{line, 0, s};
                const qxVector3 axis = alongX ? qxVector3{1, 0, 0} : qxVector3{0, 0, 1};
                for (const float sign : {1.0f, -1.0f})
                {
                    bool near = false;
                    for (size_t i = 0; i < roads.size() && !near; ++i)
                        near = (roads[i].position - point).Length() < 100.0f && runs(i, axis * sign);
                    EXPECT_TRUE(near) << (alongX ? "along x at z " : "along z at x ") << line << ", at " << s
                                      << ", going " << sign;
                }
            }
        }
    }

    // Each state of the light names a node before the centre's crossing, where a car turns or drives on through it.
    int32_t lights = 0;
    for (const SampleWorldObject& object : city.namedObjects)
    {
        const qxString name = object.name;
        if (!name.StartsWith(u"TRAFFICLITE001STATE"))
            continue;
        ++lights;
        const int32_t id = name.ToInt(name.Find(u"BOX") + 3);
        ASSERT_GE(id, 1);
        ASSERT_LE(id, static_cast<int32_t>(roads.size()));
        const SampleRoadNode& node = roads[static_cast<size_t>(id - 1)];
        EXPECT_LT(node.position.Length(), 100.0f) << NarrowString(name);
        EXPECT_EQ(node.links.size(), 3u) << NarrowString(name);
    }
    EXPECT_EQ(lights, 2);
}
