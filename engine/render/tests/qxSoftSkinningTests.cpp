// One-bone skinning on the processor and the streaming buffer's placement of each batch.
#include "qxSoftSkinning.h"
#include <gtest/gtest.h>

TEST(qxSoftSkinning, TransformsByEachVertexBone)
{
    qxMatrix moved;
    moved.Translate({10, 0, 0});
    qxMatrix turned; // a quarter turn about z, then moved up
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
    EXPECT_EQ(out[0].normal.x, 0.0f);
    EXPECT_EQ(out[0].normal.y, 1.0f);
    EXPECT_EQ(out[0].u, 0.25f);
    EXPECT_EQ(out[0].v, 0.75f);
    EXPECT_NEAR(out[1].position.x, 0.0f, 1e-6f);
    EXPECT_NEAR(out[1].position.y, 6.0f, 1e-6f);
    EXPECT_NEAR(out[1].normal.y, 1.0f, 1e-6f);
    EXPECT_NEAR(out[2].position.y, 6.0f, 1e-6f);
    EXPECT_EQ(out[3].position.x, 11.0f);
}

TEST(qxSoftSkinning, StreamRangesRestartWithDiscard)
{
    int32_t write = 0;
    uint32_t flags = 0;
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
    EXPECT_EQ(write, 30000);
}
