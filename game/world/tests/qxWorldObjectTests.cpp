// World objects and what they share: the extension chain, hit sounds, placement and world boxes, detail
// classes, and the falling-leaf copies of sub-meshes.
#include "base/tests/qxLogCapture.h"
#include "base/tests/qxTestFolder.h"

#include "audio/DS8Audio.h"
#include "audio/qxSoundFileLoaders.h"
#include "audio/qxSoundInstance.h"
#include "core/ResourceFactory.h"
#include "core/qxNullVideoDevice.h"
#include "core/qxVertexBuffer.h"
#include "render/qxMeshData.h"
#include "tools/SampleBuilder.h"
#include "world/qxDynamicObject.h"
#include "world/qxHitSoundExtension.h"
#include "world/qxLightExtension.h"
#include "world/qxWorldModel.h"
#include "world/qxWorldProbes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{

// Notes its calls in a shared journal.
class NotingExtension : public qxObjectExtension
{
  public:
    NotingExtension(bool chainable, std::string name, std::vector<std::string>& journal)
        : qxObjectExtension(chainable), m_name(std::move(name)), m_journal(journal)
    {
    }
    void Render() override { m_journal.push_back(m_name + " Render"); }
    void OnHit(const qxVector3&) override { m_journal.push_back(m_name + " OnHit"); }
    void Disable() override { m_journal.push_back(m_name + " Disable"); }

  private:
    std::string m_name;
    std::vector<std::string>& m_journal;
};

std::vector<qxObjectExtension*> ExtensionChain(const qxDynamicObject& object)
{
    std::vector<qxObjectExtension*> links;
    for (qxObjectExtension* link = object.GetChain(); link != nullptr; link = link->GetNext())
        links.push_back(link);
    return links;
}

TEST(qxObjectExtension, ChainableLinksGoFirstAndASecondHitSoundIsRefused)
{
    std::vector<std::string> journal;
    NotingExtension sound(false, "sound", journal);
    NotingExtension otherSound(false, "other sound", journal);
    NotingExtension light(true, "light", journal);
    NotingExtension glow(true, "glow", journal);

    // Sound then light, and light then sound: the same chain.
    qxDynamicObject first;
    first.AddExtension(&sound);
    first.AddExtension(&light);
    EXPECT_EQ(ExtensionChain(first), (std::vector<qxObjectExtension*>{&light, &sound}));
    qxDynamicObject second;
    NotingExtension light2(true, "light", journal);
    second.AddExtension(&light2);
    second.AddExtension(&otherSound);
    EXPECT_EQ(ExtensionChain(second), (std::vector<qxObjectExtension*>{&light2, &otherSound}));

    // A further chainable link goes in before the shared sound, which stays last.
    first.AddExtension(&glow);
    EXPECT_EQ(ExtensionChain(first), (std::vector<qxObjectExtension*>{&light, &glow, &sound}));

    qxLogCapture log(3);
    qxDynamicObject third;
    third.AddExtension(&sound);
    third.AddExtension(&otherSound);
    EXPECT_EQ(ExtensionChain(third), std::vector<qxObjectExtension*>{&sound});
    EXPECT_EQ(log.Count("Extension loop not possible!!"), 1);
    // Joining two chains that end in non-chainable links leaves both as they were.
    qxObjectExtension::AppendChain(&otherSound, &sound);
    EXPECT_EQ(log.Count("Extension loop not possible!!"), 2);
    EXPECT_EQ(otherSound.GetNext(), nullptr);

    // Every link is put out before it hears of the hit; rendering walks the chain in order.
    journal.clear();
    qxObjectExtension::HitChain(first.GetChain(), {});
    EXPECT_EQ(journal, (std::vector<std::string>{"light Disable", "light OnHit", "glow Disable", "glow OnHit",
                                                 "sound Disable", "sound OnHit"}));
    journal.clear();
    qxObjectExtension::RenderChain(first.GetChain());
    EXPECT_EQ(journal, (std::vector<std::string>{"light Render", "glow Render", "sound Render"}));
}

TEST(qxWorldObject, PlacementBuildsTheTransposedTransformAndTheWorldBox)
{
    qxWorldModel model;
    model.box = {{10, 0, 0}, {4, 1, 2}};
    qxWorldObject object;
    object.model = &model;
    qxQuaternion yaw;
    yaw.RotateAxisPost({0, 1, 0}, 0.7853982f);
    object.Place({100, 5, 0}, yaw);

    // The centre goes through the whole placement; the extents are |R| times the old ones.
    const float c = std::cos(0.7853982f);
    const qxVector3 centre = qxVector3(10, 0, 0).TransformPoint(object.GetPlacement());
    EXPECT_NEAR(object.worldBox.centre.x, centre.x, 1e-4f);
    EXPECT_NEAR(object.worldBox.centre.z, centre.z, 1e-4f);
    EXPECT_NEAR(object.worldBox.centre.y, 5.0f, 1e-4f);
    EXPECT_NEAR(object.worldBox.halfExtents.x, (4 + 2) * c, 1e-4f);
    EXPECT_NEAR(object.worldBox.halfExtents.z, (4 + 2) * c, 1e-4f);
    EXPECT_NEAR(object.worldBox.halfExtents.y, 1.0f, 1e-4f);
    EXPECT_EQ(object.transform.m[0][3], 100.0f);
    EXPECT_EQ(object.transform.m[1][3], 5.0f);

    qxBox box;
    qxMatrix placement;
    float weight = 0.0f;
    object.GetBoxAndTransform(box, placement, weight);
    EXPECT_EQ(box.centre.x, 10.0f);
    EXPECT_EQ(placement.m[3][0], 100.0f);
    EXPECT_EQ(weight, 1.0f);

    // A copy is a new object: it starts unregistered.
    const qxWorldObject copy = object;
    EXPECT_EQ(copy.GetHandle(), 0);
    EXPECT_EQ(copy.worldBox.centre.y, 5.0f);
}

TEST(qxWorldModel, DetailClassesByTheLargestHalfExtent)
{
    const struct
    {
        qxVector3 half;
        int32_t detail;
    } cases[] = {{{301, 0, 0}, 0}, {{0, 300, 0}, 1}, {{0, 0, 200.5f}, 1}, {{200, 0, 0}, 2}, {{100, 1, 1}, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(WorldDetailClass(c.half), c.detail) << c.half.x << " " << c.half.y << " " << c.half.z;
    EXPECT_TRUE(IsLeafShaderName(u"Shaders\\qxDynamic_Leaf_Oak.QXS"));
    EXPECT_FALSE(IsLeafShaderName(u"QXDYNAMIC_LEA.QXS"));
    EXPECT_FALSE(IsLeafShaderName(u"QXDYNAMIC_LEAF\\Tree.QXS"));
}

TEST(qxWorldModel, LeafCopiesGiveEachTriangleOneRandomPairAndTakeAtMost32Bytes)
{
    // Six vertices of 36 bytes (position, normal, uv and a fourth word that must not be copied), two
    // triangles over vertices 2 to 5.
    qxMeshBufferData set;
    set.vertexCount = 6;
    qxMeshStreamData& stream = set.streams.emplace_back();
    stream.stride = 36;
    for (int32_t v = 0; v < 6; ++v)
    {
        for (int32_t f = 0; f < 9; ++f)
        {
            const float value = static_cast<float>(v * 10 + f);
            const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
            stream.bytes.insert(stream.bytes.end(), bytes, bytes + 4);
        }
    }
    set.indices = {0, 1, 2, 2, 3, 4, 4, 5, 3};
    qxNullVideoDevice video(64, 64);
    qxWorldModel model;
    qxWorldSubMesh& sub = model.subMeshes.emplace_back();
    sub.bufferSet = 0;
    sub.firstIndex = 3;
    sub.indexCount = 6;
    sub.firstVertex = 2;
    sub.vertexCount = 4;
    ASSERT_TRUE(PrepareLeafSubMesh(video, model, sub, &set));
    ASSERT_NE(sub.leafBuffer, nullptr);
    ASSERT_NE(sub.leafDeclaration, nullptr);
    EXPECT_EQ(sub.leafDeclaration->GetElements().size(), 4u);
    EXPECT_EQ(sub.leafDeclaration->GetElements()[3].usageIndex, 1);
    ASSERT_EQ(sub.leafBuffer->GetCount(), 6);
    const auto* leaf = static_cast<const float*>(sub.leafBuffer->Lock({0, 6}, 0));
    ASSERT_NE(leaf, nullptr);
    const int32_t sources[6] = {2, 3, 4, 4, 5, 3};
    for (int32_t k = 0; k < 6; ++k)
    {
        const float* vertex = leaf + k * 10;
        EXPECT_EQ(vertex[0], static_cast<float>(sources[k] * 10)) << k;
        EXPECT_EQ(vertex[7], static_cast<float>(sources[k] * 10 + 7)) << k;
        // The three vertices of a triangle share their pair; the two triangles drew their own.
        EXPECT_EQ(vertex[8], leaf[(k / 3) * 30 + 8]) << k;
        EXPECT_EQ(vertex[9], leaf[(k / 3) * 30 + 9]) << k;
        EXPECT_GE(vertex[8], 0.0f);
        EXPECT_LE(vertex[8], 1.0f);
    }
    EXPECT_NE(leaf[8] * 10 + leaf[9], leaf[38] * 10 + leaf[39]);
    sub.leafBuffer->Unlock();
    EXPECT_EQ(model.leafWithoutBuffer, 0);

    // An index outside the sub-mesh's own vertices is refused; a pool leaf only marks its model.
    qxWorldSubMesh outside = {};
    outside.bufferSet = 0;
    outside.firstIndex = 0;
    outside.indexCount = 3;
    outside.firstVertex = 1;
    outside.vertexCount = 2;
    EXPECT_FALSE(PrepareLeafSubMesh(video, model, outside, &set));
    EXPECT_EQ(outside.leafBuffer, nullptr);
    qxWorldSubMesh pool;
    ASSERT_TRUE(PrepareLeafSubMesh(video, model, pool, nullptr));
    EXPECT_EQ(model.leafWithoutBuffer, 1);
    EXPECT_EQ(pool.leafBuffer, nullptr);
}

class qxHitSoundTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        device.GetSoundFactory().AddSearchFolder("Audio");
        InstallSoundLoaders(device.GetSoundFactory());
        const std::vector<std::vector<float>> click{std::vector<float>(441, 0.5f)};
        folder.Write("Audio/Hit_Test1.WAV", SampleWav(44100, click));
        folder.Write("Audio/Hit_Test2.WAV", SampleWav(44100, click));
        MountGameFolder();
    }

    qxTestFolder folder;
    DS8Audio device{qxPcmOutputKind::SilentManual};
    int32_t frame = 1;
};

TEST_F(qxHitSoundTest, EightVoicesAndAtMostOnePlayAFrame)
{
    qxHitSoundExtension sound(u"Hit_Test", &device, [this] { return frame; });
    ASSERT_EQ(sound.GetVoiceCount(), 8);
    EXPECT_FALSE(sound.IsChainable());
    float minimum = 0.0f;
    float maximum = 0.0f;
    sound.GetVoice(0)->Get3DDistances(minimum, maximum);
    EXPECT_EQ(minimum, 25.0f);
    EXPECT_EQ(maximum, 250.0f);

    sound.OnHit({1, 2, 3});
    sound.OnHit({4, 5, 6});
    EXPECT_TRUE(sound.GetVoice(0)->IsPlaying());
    EXPECT_FALSE(sound.GetVoice(1)->IsPlaying());
    EXPECT_EQ(sound.GetVoice(0)->Block3D()->position.x, 1.0f);
    EXPECT_EQ(sound.GetNextVoice(), 1);
    ++frame;
    sound.OnHit({4, 5, 6});
    EXPECT_TRUE(sound.GetVoice(1)->IsPlaying());
    EXPECT_EQ(sound.GetNextVoice(), 2);

    qxLogCapture log(0);
    qxHitSoundExtension silent(u"Hit_Nothing", &device, [this] { return frame; });
    EXPECT_EQ(log.Count("Hit_Nothing not found"), 1);
    EXPECT_EQ(silent.GetVoiceCount(), 0);
    silent.OnHit({});
}

TEST(qxLightExtension, TheGlowIsASquareAroundTheHitAndGoesOutWithTheLamp)
{
    qxNullVideoDevice video(64, 64);
    qxDecalBatch batch;
    qxDecalBatch* shared = &batch;
    qxLightExtension light(shared, nullptr, video);
    EXPECT_TRUE(light.IsChainable());
    light.PlaceDecal({10, 1, 20}, qxMatrix());
    ASSERT_TRUE(light.HasDecal());
    const qxDecal& decal = light.GetDecal();
    EXPECT_EQ(decal.batch, &batch);
    const float s = 10.0f - decal.corners[0].x;
    EXPECT_GE(s, 150.0f);
    EXPECT_LE(s, 225.0f);

    light.Render();
    EXPECT_EQ(batch.quads.size(), 1u);
    light.Disable();
    light.Render();
    EXPECT_EQ(batch.quads.size(), 1u);
}

// Whatever the placement's handedness, the square's corner 0 is (-s, 0, -s) turned, corner 3 lies opposite, the
// texture runs 0 to 1 across it, and both triangles of the quad pattern face up out of the ground (the decal
// materials cull back faces: a triangle facing down leaves half the glow missing).
TEST(qxLightExtension, TheGlowsTrianglesFaceUpForEveryPlacement)
{
    qxLightCallback flatProbe;
    flatProbe.hitNormal = {0, 1, 0};
    qxLightCallback slopeProbe;
    slopeProbe.hitNormal = {0.3f, 1.0f, -0.2f};
    slopeProbe.hitNormal.Normalize();
    struct Placement
    {
        const char* name;
        qxMatrix rotation;
    };
    const Placement placements[] = {
        {"identity", qxMatrix()},
        // Rows (-1, 0, 0), (0, 1, 0), (0, 0, -1): a half turn about the vertical.
        {"half turn", qxMatrix(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1)},
        // Rows (1, 0, 0), (0, 1, 0), (0, 0, -1): a mirror image.
        {"mirrored", qxMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1)},
        {"flat ground probe", flatProbe.GetPlacement()},
        {"slope probe", slopeProbe.GetPlacement()},
    };
    const qxVector3 hit{10, 1, 20};
    const float s = 150.0f;
    for (const Placement& placement : placements)
    {
        SCOPED_TRACE(placement.name);
        const qxMatrix& r = placement.rotation;
        const qxVector3 up(r.m[1][0], r.m[1][1], r.m[1][2]);
        qxDecal decal;
        PlaceGroundDecal(decal, hit, r, s);
        const qxVector3 first = hit + qxVector3(-s, 0, -s).TransformPoint(r);
        EXPECT_NEAR((decal.corners[0] - first).Length(), 0.0f, 1e-3f);
        for (const auto& [a, b] : {std::pair{0, 3}, std::pair{1, 2}})
            EXPECT_NEAR((decal.corners[a] + decal.corners[b] - hit * 2.0f).Length(), 0.0f, 1e-3f) << a << b;
        for (const auto& [a, b, c] : {std::tuple{0, 1, 2}, std::tuple{1, 3, 2}})
        {
            const qxVector3 facing = (decal.corners[b] - decal.corners[a]).Cross(decal.corners[c] - decal.corners[a]);
            EXPECT_GT(facing.Dot(up), 0.0f) << a << b << c;
        }
        for (int32_t i = 0; i < 4; ++i)
        {
            // The corner in the placement's own x-z plane: u grows with x, v with z.
            const qxVector3 local = decal.corners[i] - hit;
            const qxVector3 x(r.m[0][0], r.m[0][1], r.m[0][2]);
            const qxVector3 z(r.m[2][0], r.m[2][1], r.m[2][2]);
            EXPECT_EQ(decal.uv[i][0], local.Dot(x) > 0.0f ? 1.0f : 0.0f) << i;
            EXPECT_EQ(decal.uv[i][1], local.Dot(z) > 0.0f ? 1.0f : 0.0f) << i;
        }
    }
}

} // namespace
