// Skid marks on the recording device: the band's vertices and triangles, the life and alpha of a strip, the
// ring's wrap on either limit with the oldest strips dropped as the write position enters them, and the pool.
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxGameMessages.h"
#include "effects/qxSkidMarks.h"
#include "effects/tests/qxEffectsTestSupport.h"
#include "effects/tests/qxStripTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

const qxVector3 kAhead(0.0f, 0.0f, -1.0f);
const qxVector3 kUp(0.0f, 1.0f, 0.0f);

class qxSkidMarksTest : public ::testing::Test
{
  protected:
    // A segment at distance z along -z.
    void Segment(float z, float lead = 0.0f) { marks.AddSegment({0.0f, 0.0f, -z}, kAhead, kUp, lead); }
    // A strip of that many segments 10 apart, then broken.
    void Strip(int32_t segments)
    {
        for (int32_t i = 0; i < segments; ++i)
            Segment(10.0f * static_cast<float>(i));
        marks.BreakStrip();
    }
    void Render(int32_t pass = 2)
    {
        qxRenderPayload payload;
        payload.pass = pass;
        payload.passMask = 1 << pass;
        marks.Handle(qxRender, &payload, sizeof(payload), 0);
    }
    void Step(float seconds)
    {
        qxStepPayload step{seconds};
        marks.Handle(qxUpdate, &step, sizeof(step), 0);
    }
    std::vector<qxSkidMarks::Vertex> Vertices(int32_t first, int32_t count)
    {
        return ReadVertices<qxSkidMarks::Vertex>(*marks.GetBuffers().GetVertices(), first, count);
    }

    qxStripDevice device{u"Alpha", 1u << 2};
    qxSkidMarks marks{device};
};

} // namespace

TEST_F(qxSkidMarksTest, SegmentsMakeABandJoinedPairByPair)
{
    EXPECT_EQ(marks.GetBuffers().GetVertices()->GetCount(), 1024);
    EXPECT_EQ(marks.GetBuffers().GetIndices()->GetCount(), 1536);
    EXPECT_TRUE(marks.GetBuffers().GetIndices()->Is16Bit());

    // Across is direction x up: (0, 0, -1) x (0, 1, 0) = (1, 0, 0). The lead moves the band ahead.
    Segment(0.0f, 2.0f);
    ASSERT_EQ(marks.GetRanges().size(), 1u);
    EXPECT_EQ(marks.GetRanges()[0].indexCount, 0);
    EXPECT_EQ(marks.GetNextVertex(), 2);
    Segment(10.0f);
    Segment(13.0f);
    const std::vector<qxSkidMarks::Vertex> v = Vertices(0, 6);
    const struct
    {
        float x, z, u, v;
    } expected[] = {{-2.75f, -2.0f, 0, 0},    {2.75f, -2.0f, 1, 0},      {-2.75f, -10.0f, 0, 0.8f},
                    {2.75f, -10.0f, 1, 0.8f}, {-2.75f, -13.0f, 0, 1.1f}, {2.75f, -13.0f, 1, 1.1f}};
    for (int32_t i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(v[i].position.x, expected[i].x, 1e-5f);
        EXPECT_NEAR(v[i].position.y, 0.0f, 1e-5f);
        EXPECT_NEAR(v[i].position.z, expected[i].z, 1e-5f);
        EXPECT_EQ(v[i].u, expected[i].u);
        EXPECT_NEAR(v[i].v, expected[i].v, 1e-5f);
    }
    EXPECT_EQ(ReadIndices(*marks.GetBuffers().GetIndices(), 0, 12),
              (std::vector<uint32_t>{0, 2, 1, 1, 2, 3, 2, 4, 3, 3, 4, 5}));
    const qxSkidMarks::Range& range = marks.GetRanges()[0];
    EXPECT_EQ(range.vertexCount, 6);
    EXPECT_EQ(range.indexCount, 12);

    // A broken strip starts a new range whose v starts again at 0.
    marks.BreakStrip();
    Segment(50.0f);
    ASSERT_EQ(marks.GetRanges().size(), 2u);
    EXPECT_EQ(marks.GetRanges()[1].firstVertex, 6);
    EXPECT_EQ(marks.GetRanges()[1].firstIndex, 12);
    EXPECT_EQ(Vertices(6, 1)[0].v, 0.0f);

    // Each range is one draw in the material's pass; the lone first pair draws nothing.
    Render(3);
    EXPECT_TRUE(device.draws.empty());
    Render(2);
    EXPECT_EQ(DrawRanges(device.draws), std::vector<std::string>{"0/12 0/6"});
}

TEST_F(qxSkidMarksTest, AStripStaysOpaqueForTwentySecondsThenFadesAndGoesAtForty)
{
    const struct
    {
        float since; // seconds since the strip was last extended
        bool present;
        float alpha;
    } cases[] = {
        {0.0f, true, 1.0f}, {20.0f, true, 1.0f}, {30.0f, true, 0.5f}, {39.5f, true, 0.025f}, {40.0f, false, 0.0f}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.since);
        qxStripDevice fresh(u"Alpha", 1u << 2);
        qxSkidMarks strip(fresh);
        // Extended 10 s after it began: the life counts from then.
        strip.AddSegment({}, kAhead, kUp, 0.0f);
        strip.Update(10.0f);
        strip.AddSegment({0, 0, -5}, kAhead, kUp, 0.0f);
        strip.Update(test.since);
        ASSERT_EQ(strip.GetRanges().size(), test.present ? 1u : 0u);
        qxRenderPayload payload;
        payload.pass = 2;
        payload.passMask = 1 << 2;
        strip.Draw(payload);
        if (test.present)
            EXPECT_EQ(fresh.values, std::vector<float>{test.alpha});
        else
            EXPECT_TRUE(fresh.draws.empty());
    }

    // A strip that only got its first pair draws nothing and is gone 40 s later.
    Segment(0.0f);
    Render();
    EXPECT_TRUE(device.draws.empty());
    Step(39.9f);
    EXPECT_EQ(marks.GetRanges().size(), 1u);
    Step(0.1f);
    EXPECT_TRUE(marks.GetRanges().empty());
    // Its strip lost its range: the next segment starts a new one rather than joining nothing.
    EXPECT_FALSE(marks.IsActive());
    Segment(10.0f);
    ASSERT_EQ(marks.GetRanges().size(), 1u);
    EXPECT_EQ(marks.GetRanges()[0].indexCount, 0);
}

TEST_F(qxSkidMarksTest, TheRingWrapsAtItsIndexLimitAndDropsStripsAsTheWriteEntersThem)
{
    // Strip A: 3 pairs (vertices 0..5, indices 0..11). Strip B: the rest of the buffer pass.
    Strip(3);
    for (int32_t i = 0;; ++i)
    {
        Segment(static_cast<float>(i));
        if (marks.GetNextIndex() == 1536 - 6)
            break;
    }
    ASSERT_EQ(marks.GetRanges().size(), 2u);
    EXPECT_EQ(marks.GetNextVertex(), 6 + 2 + 253 * 2);
    // The 256th join of the pass fills the indices: the same point starts a strip at vertex 0, over A.
    Segment(1000.0f);
    EXPECT_EQ(marks.GetNextVertex(), 2);
    EXPECT_EQ(marks.GetNextIndex(), 0);
    ASSERT_EQ(marks.GetRanges().size(), 2u) << "A dropped";
    const qxSkidMarks::Range b = marks.GetRanges()[0];
    EXPECT_EQ(b.firstVertex, 6);
    EXPECT_EQ(b.firstIndex, 12);
    EXPECT_EQ(marks.GetRanges()[1].firstVertex, 0);
    EXPECT_EQ(Vertices(0, 1)[0].position.z, -1000.0f);
    // B is drawn until the write position reaches its first vertex.
    Segment(1010.0f);
    Segment(1020.0f);
    EXPECT_EQ(marks.GetRanges().size(), 2u);
    Segment(1030.0f);
    EXPECT_EQ(marks.GetRanges().size(), 1u) << "B dropped on entering vertex 6";
    EXPECT_EQ(marks.GetRanges()[0].vertexCount, 8);
}

TEST_F(qxSkidMarksTest, StripStartsWithoutJoinsWrapAtTheVertexLimit)
{
    // 600 starts would need 1200 vertices and no index at all.
    for (int32_t i = 0; i < 600; ++i)
    {
        Segment(static_cast<float>(i));
        marks.BreakStrip();
        ASSERT_LE(marks.GetNextVertex(), 1024 - 2);
    }
    EXPECT_EQ(marks.GetNextVertex(), 2 * (600 - 511));
    for (const qxSkidMarks::Range& range : marks.GetRanges())
        EXPECT_LE(range.firstVertex + 2, 1024);
    // The start at vertex 0 of the second pass holds the 512th point.
    EXPECT_EQ(Vertices(0, 1)[0].position.z, -511.0f);
}

TEST(qxSkidMarkPool, TheLongestIdleStripIsReusedAndAStripGivenBackTwiceIsPooledOnce)
{
    qxTestScene scene;
    qxStripDevice device(u"Alpha");
    qxSkidMarkPool pool(scene, [&device] { return std::make_unique<qxSkidMarks>(device); });
    qxSkidMarks* const a = pool.Acquire();
    qxSkidMarks* const b = pool.Acquire();
    qxSkidMarks* const c = pool.Acquire();
    ASSERT_NE(a, b);
    EXPECT_NE(a->GetHandle(), 0) << "made strips join the scene";
    EXPECT_EQ(pool.GetLiveCount(), 3);

    EXPECT_TRUE(pool.Release(b));
    EXPECT_TRUE(pool.Release(a));
    EXPECT_FALSE(pool.Release(b)) << "a second give-back is ignored";
    EXPECT_EQ(pool.GetIdleCount(), 2);
    EXPECT_EQ(pool.Acquire(), b) << "given back longest ago";
    EXPECT_EQ(pool.Acquire(), a);
    EXPECT_EQ(pool.GetIdleCount(), 0) << "b was not handed to a second holder";
    qxSkidMarks* const d = pool.Acquire();
    EXPECT_TRUE(d != a && d != b && d != c) << "a new strip once none is idle";
    EXPECT_EQ(pool.GetLiveCount(), 4);

    // A pooled strip keeps updating and drawing its marks.
    c->AddSegment({}, kAhead, kUp, 0.0f);
    EXPECT_TRUE(pool.Release(c));
    qxStepPayload step{40.0f};
    scene.Broadcast(qxUpdate, &step, sizeof(step), 0);
    EXPECT_TRUE(c->GetRanges().empty());

    // A reset ends borrowed and pooled strips alike; the pool makes new ones afterwards.
    const int32_t handle = a->GetHandle();
    qxGameReset reset(0);
    scene.Broadcast(qxGameReset::kMessageId, &reset, sizeof(reset), 0);
    EXPECT_EQ(pool.GetLiveCount(), 0);
    EXPECT_EQ(pool.GetIdleCount(), 0);
    EXPECT_EQ(scene.FindObjectByHandle(handle), nullptr);
    EXPECT_NE(pool.Acquire(), nullptr);
    EXPECT_EQ(pool.GetLiveCount(), 1);
}
