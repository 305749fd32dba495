// One-bone skinning on the processor, the streaming buffer's placement of each batch, and soft-skinned
// bodies on a device without a screen.
#include "base/qxMemoryStream.h"
#include "core/qxNullVideoDevice.h"
#include "render/qxSoftSkinMesh.h"
#include "render/qxSoftSkinning.h"
#include "tools/SampleModels.h"
#include <gtest/gtest.h>

TEST(qxSoftSkinning, TransformsByEachVertexBone)
{
    qxMatrix moved;
    moved.Translate({10, 0, 0});
    qxMatrix turned; // a quarter turn about z, then moved up
    // The order counts. (1, 0, 0) turns to (0, 1, 0) and then moves up to (0, 6, 0); moved first,
    // it would be turned about z together with its offset.
    turned.RotateAxisPost({0, 0, 1}, 1.5707964f);
    turned.Translate({0, 5, 0});
    const qxMatrix matrices[2] = {moved, turned};
    const qxSkinVertex source[4] = {
        {{1, 2, 3}, {0, 1, 0}, 0, 0.25f, 0.75f},
        {{1, 0, 0}, {1, 0, 0}, 1, 0.0f, 1.0f},
        {{1, 0, 0}, {1, 0, 0}, 7, 0.0f, 0.0f},  // past the array: the last matrix
        {{1, 0, 0}, {1, 0, 0}, -3, 0.0f, 0.0f}, // below it: the first
    };
    qxSkinnedVertex out[4];
    SkinVertices(source, 4, matrices, 2, out);
    // Translation moves positions only.
    EXPECT_EQ(out[0].position.x, 11.0f);
    // Bone 0 moves by 10 along x, so a normal that took the translation would show 10 here.
    EXPECT_EQ(out[0].normal.x, 0.0f);
    EXPECT_EQ(out[0].normal.y, 1.0f);
    EXPECT_EQ(out[0].u, 0.25f);
    EXPECT_EQ(out[0].v, 0.75f);
    EXPECT_NEAR(out[1].position.x, 0.0f, 1e-6f);
    EXPECT_NEAR(out[1].position.y, 6.0f, 1e-6f);
    // The normal is turned like the position but without the 5, which leaves it at length one.
    EXPECT_NEAR(out[1].normal.y, 1.0f, 1e-6f);
    // Bone 7 of two matrices is clamped to 1, so this vertex lands where the one before it did.
    EXPECT_NEAR(out[2].position.y, 6.0f, 1e-6f);
    EXPECT_EQ(out[3].position.x, 11.0f);
}

TEST(qxSoftSkinning, StreamRangesRestartWithDiscard)
{
    int32_t write = 0;
    uint32_t flags = 0;
    // Each call asks for 30000 of 65536 vertices. The first two end at 60000; a third would end at
    // 90000, so it goes back to 0 and discards the old contents. The earlier ranges are only
    // appended, hence no-overwrite.
    const struct
    {
        int32_t first;
        uint32_t flags;
    } expected[] = {{0, qxLockNoOverwrite}, {30000, qxLockNoOverwrite}, {0, qxLockDiscard}};
    for (const auto& e : expected)
    {
        const qxRange range = NextStreamRange(write, 30000, 65536, flags);
        EXPECT_EQ(range.first, e.first);
        EXPECT_EQ(range.count, 30000);
        EXPECT_EQ(flags, e.flags);
    }
    // The write position is the end of the restarted range, not a running total.
    EXPECT_EQ(write, 30000);
}

TEST(qxSoftSkinMesh, SkinsEveryStreamIntoItsStreamingBuffer)
{
    // A 30000-vertex body: three draws write at 0 and 30000, then start over at 0.
    qxMeshData body = SampleBodyMesh();
    // Only vertex 1 is filled in, on bone 1, and it is the one checked after each draw.
    std::vector<qxSkinVertex> vertices(30000);
    vertices[1] = {{1, 2, 3}, {0, 0, 1}, 1, 0.5f, 0.25f};
    // The count has to agree with the records put into the stream below.
    body.bufferSets[0].vertexCount = 30000;
    body.bufferSets[0].streams[0].bytes = SampleSkinRecords(vertices);
    qxNullVideoDevice device;
    qxSoftSkinMesh mesh(&device, u"Body.QXM");
    qxMemoryStream stream(u"Body.QXM", SampleMeshBytes(body, 4));
    ASSERT_TRUE(mesh.Load(stream, u""));
    ASSERT_EQ(mesh.skinBuffers.size(), 1u);
    EXPECT_EQ(mesh.skinBuffers[0].declaration->GetElements().size(), 3u);
    qxMatrix matrices[2];
    // Matrix 0 stays identity, so an x of 1 + 10 = 11 proves that the vertex used bone 1.
    matrices[1].Translate({10, 0, 0});
    qxVertexBuffer* const output = mesh.skinBuffers[0].streams[0].output->vertices.get();
    for (const int32_t base : {0, 30000, 0})
    {
        mesh.SkinStreams(matrices, 2);
        EXPECT_EQ(output->GetBaseVertex(), base);
        // Locks from the base of this draw, so `skinned[1]` is vertex 30001 of the buffer on the
        // second round.
        const auto* skinned = static_cast<const qxSkinnedVertex*>(output->Lock({base, 2}, qxLockRead));
        ASSERT_NE(skinned, nullptr);
        EXPECT_EQ(skinned[1].position.x, 11.0f);
        EXPECT_EQ(skinned[1].normal.z, 1.0f);
        EXPECT_EQ(skinned[1].v, 0.25f);
        output->Unlock();
    }
}

TEST(qxSoftSkinMesh, ShaderNames)
{
    // The match ignores case and needs the whole name: QXSKIN2 begins the same way but comes back
    // unchanged.
    EXPECT_EQ(SoftSkinShaderName(u"QXSKIN.QXS"), qxString(u"qxSoftSkin.QXS"));
    EXPECT_EQ(SoftSkinShaderName(u"qxskin_alpha.qxs"), qxString(u"qxSoftSkin_Alpha.QXS"));
    EXPECT_EQ(SoftSkinShaderName(u"QXSKIN2.QXS"), qxString(u"QXSKIN2.QXS"));
}
