// Speed trails on the recording device: the rings and their joins, the stamp clock that drops joins, the
// ring's wrap on either limit with the overwritten records dropped, and the trail pool.
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxGameMessages.h"
#include "effects/qxSpeedTrail.h"
#include "effects/tests/qxEffectsTestSupport.h"
#include "effects/tests/qxStripTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

const qxVector3 kAxis(0.0f, 0.0f, 1.0f);

class qxSpeedTrailTest : public ::testing::Test
{
  protected:
    void Point(float z, float strength = 0.5f) { trail.AddPoint({0.0f, 1.0f, z}, kAxis, 2.0f, strength); }
    void Render(int32_t pass = 5)
    {
        qxRenderPayload payload;
        payload.pass = pass;
        payload.passMask = 1 << pass;
        trail.Handle(qxRender, &payload, sizeof(payload), 0);
    }
    void Step(float seconds)
    {
        qxStepPayload step{seconds};
        trail.Handle(qxUpdate, &step, sizeof(step), 0);
    }

    qxStripDevice device{u"Timer", 1u << 5};
    qxSpeedTrail trail{device};
};

} // namespace

TEST_F(qxSpeedTrailTest, EachPointIsARingAndEachJoinTiesItToTheLastOne)
{
    EXPECT_EQ(trail.GetBuffers().GetVertices()->GetCount(), 2415);
    EXPECT_EQ(trail.GetBuffers().GetVertices()->GetStride(), 48);
    EXPECT_EQ(trail.GetBuffers().GetIndices()->GetCount(), 7200);

    // A first point: a record and a ring, nothing to draw yet.
    Point(0.0f, 0.25f);
    ASSERT_EQ(trail.GetRecords().size(), 1u);
    EXPECT_EQ(trail.GetNextVertex(), 15);
    EXPECT_EQ(trail.GetRecords()[0].indexCount, 0);
    Render();
    EXPECT_TRUE(device.draws.empty());

    Step(0.1f);
    Point(-5.0f);
    const std::vector<qxSpeedTrail::Vertex> v =
        ReadVertices<qxSpeedTrail::Vertex>(*trail.GetBuffers().GetVertices(), 0, 30);
    for (int32_t i = 0; i < 30; ++i)
    {
        SCOPED_TRACE(i);
        const qxSpeedTrail::Vertex& vertex = v[static_cast<size_t>(i)];
        EXPECT_EQ(vertex.position.z, i < 15 ? 0.0f : -5.0f);
        // The ring direction: Y turned about the axis by i x 2 pi / 15; all of them unit and across the axis.
        const float angle = static_cast<float>(i % 15) * 2.0f * 3.14159265f / 15.0f;
        EXPECT_NEAR(std::fabs(vertex.normal0.y), std::fabs(std::cos(angle)), 1e-5f);
        EXPECT_NEAR(vertex.normal0.Length(), 1.0f, 1e-5f);
        EXPECT_NEAR(vertex.normal0.z, 0.0f, 1e-6f);
        EXPECT_EQ(vertex.normal1.z, 1.0f);
        // The record's clock when written, + 0.1; the two values given with the point.
        EXPECT_NEAR(vertex.tc0, i < 15 ? 0.1f : 0.8f, 1e-5f);
        EXPECT_EQ(vertex.tc1, 2.0f);
        EXPECT_EQ(vertex.tc2, i < 15 ? 0.25f : 0.5f);
    }
    EXPECT_EQ(v[0].normal0.y, 1.0f);
    const std::vector<uint32_t> indices = ReadIndices(*trail.GetBuffers().GetIndices(), 0, 90);
    EXPECT_EQ(std::vector<uint32_t>(indices.begin(), indices.begin() + 6),
              (std::vector<uint32_t>{1, 0, 15, 15, 16, 1}));
    // The last quad closes the ring: 14 -> 0.
    EXPECT_EQ(std::vector<uint32_t>(indices.end() - 6, indices.end()), (std::vector<uint32_t>{0, 14, 29, 29, 15, 0}));
    const qxSpeedTrail::Record& record = trail.GetRecords()[0];
    EXPECT_EQ(record.vertexCount, 30);
    EXPECT_EQ(record.indexCount, 90);
    ASSERT_EQ(record.stamps.size(), 1u);
    EXPECT_NEAR(record.stamps[0], 0.7f + 3.1f, 1e-5f);

    // Drawn in the material's pass with the record's clock as "Timer".
    Render(4);
    EXPECT_TRUE(device.draws.empty());
    Render();
    EXPECT_EQ(DrawRanges(device.draws), std::vector<std::string>{"0/90 0/30"});
    ASSERT_EQ(device.values.size(), 1u);
    EXPECT_NEAR(device.values[0], 0.7f, 1e-5f);

    // A broken trail starts a new record with its own clock.
    trail.BreakTrail();
    Point(-50.0f);
    ASSERT_EQ(trail.GetRecords().size(), 2u);
    EXPECT_EQ(trail.GetRecords()[1].firstVertex, 30);
    EXPECT_EQ(trail.GetRecords()[1].clock, 0.0f);
}

TEST_F(qxSpeedTrailTest, AJoinIsDroppedByTheFirstUpdateWhoseClockPassesItsStamp)
{
    const float dt = 1.0f / 75.0f;
    // A ring left without a join past clock 1 would be gone: joins follow within 9 steps.
    for (const int32_t after : {0, 3, 9})
    {
        SCOPED_TRACE(after);
        qxStripDevice fresh(u"Timer", 1u << 5);
        qxSpeedTrail t(fresh);
        t.AddPoint({}, kAxis, 2.0f, 1.0f);
        for (int32_t i = 0; i < after; ++i)
            t.Update(dt);
        t.AddPoint({0, 0, -1}, kAxis, 2.0f, 1.0f);
        ASSERT_EQ(t.GetRecords().size(), 1u);
        ASSERT_EQ(t.GetRecords()[0].stamps.size(), 1u);
        const float stamp = t.GetRecords()[0].stamps[0];
        // Joins keep coming in the same record; the first one goes exactly when the clock passes its stamp.
        for (int32_t step = 0; step < 200; ++step)
        {
            const float before = t.GetRecords()[0].clock;
            t.Update(dt);
            const qxSpeedTrail::Record& record = t.GetRecords()[0];
            if (record.clock > stamp)
            {
                EXPECT_LE(before, stamp);
                EXPECT_GE(record.firstIndex, 90);
                EXPECT_EQ(record.firstIndex, 6 * record.firstVertex);
                EXPECT_EQ(record.indexCount, 90 * static_cast<int32_t>(record.stamps.size()));
                break;
            }
            EXPECT_EQ(record.firstIndex, 0) << "dropped before its stamp";
            t.AddPoint({0, 0, -2.0f - static_cast<float>(step)}, kAxis, 2.0f, 1.0f);
        }
    }

    // A record without joins lingers until its clock passes 1, then goes; the trail under way then starts a
    // new record with its next point.
    Point(0.0f);
    Step(0.9f / 7.0f);
    ASSERT_EQ(trail.GetRecords().size(), 1u);
    EXPECT_TRUE(trail.IsActive());
    Step(0.2f / 7.0f);
    EXPECT_TRUE(trail.GetRecords().empty());
    EXPECT_FALSE(trail.IsActive());
    Point(-1.0f);
    EXPECT_EQ(trail.GetRecords()[0].indexCount, 0);
    // A record whose last join expires goes at once: its clock is past 1 by then.
    Point(-2.0f);
    EXPECT_EQ(trail.GetRecords()[0].indexCount, 90);
    Step(3.1f / 7.0f + 0.01f);
    EXPECT_TRUE(trail.GetRecords().empty());
}

TEST_F(qxSpeedTrailTest, TheEightiethJoinWrapsAndOverwrittenRecordsAreDropped)
{
    // Record A: 3 rings (vertices 0..44, indices 0..179). Record B: the rest of the pass.
    for (int32_t i = 0; i < 3; ++i)
        Point(static_cast<float>(-i));
    trail.BreakTrail();
    int32_t joins = 2;
    Point(-100.0f);
    while (joins < 79)
    {
        Point(-100.0f - static_cast<float>(joins));
        ++joins;
    }
    ASSERT_EQ(trail.GetRecords().size(), 2u);
    EXPECT_EQ(trail.GetNextIndex(), 79 * 90);
    // The 80th join: the same point starts a record at vertex 0, over A.
    Point(-500.0f);
    EXPECT_EQ(trail.GetNextVertex(), 15);
    EXPECT_EQ(trail.GetNextIndex(), 0);
    ASSERT_EQ(trail.GetRecords().size(), 2u) << "A dropped, not drawn over the new ring";
    EXPECT_EQ(trail.GetRecords()[0].firstVertex, 45);
    EXPECT_EQ(trail.GetRecords()[1].firstVertex, 0);
    EXPECT_EQ(ReadVertices<qxSpeedTrail::Vertex>(*trail.GetBuffers().GetVertices(), 0, 1)[0].position.z, -500.0f);
    // B goes when the write position reaches its first ring.
    Point(-501.0f);
    Point(-502.0f);
    EXPECT_EQ(trail.GetRecords().size(), 2u);
    Point(-503.0f);
    EXPECT_EQ(trail.GetRecords().size(), 1u);
    Render();
    EXPECT_EQ(DrawRanges(device.draws), std::vector<std::string>{"0/270 0/60"});
}

TEST_F(qxSpeedTrailTest, TrailStartsWithoutJoinsWrapAtTheVertexLimit)
{
    for (int32_t i = 0; i < 200; ++i)
    {
        Point(static_cast<float>(-i));
        trail.BreakTrail();
        ASSERT_LE(trail.GetNextVertex(), 2415 - 15);
    }
    EXPECT_EQ(trail.GetNextVertex(), 15 * (200 - 160));
    for (const qxSpeedTrail::Record& record : trail.GetRecords())
        EXPECT_LE(record.firstVertex + 15, 2415);
}

TEST(qxSpeedTrailPool, AResetEndsBorrowedAndPooledTrails)
{
    qxTestScene scene;
    qxStripDevice device(u"Timer");
    qxSpeedTrailPool pool(scene, [&device] { return std::make_unique<qxSpeedTrail>(device); });
    qxSpeedTrail* const a = pool.Acquire();
    qxSpeedTrail* const b = pool.Acquire();
    EXPECT_TRUE(pool.Release(a));
    EXPECT_FALSE(pool.Release(a));
    EXPECT_EQ(pool.Acquire(), a);
    EXPECT_TRUE(pool.Release(b));
    const int32_t handles[2] = {a->GetHandle(), b->GetHandle()};
    qxGameReset reset(0);
    scene.Broadcast(qxGameReset::kMessageId, &reset, sizeof(reset), 0);
    EXPECT_EQ(pool.GetLiveCount(), 0);
    EXPECT_EQ(pool.GetIdleCount(), 0);
    for (const int32_t handle : handles)
        EXPECT_EQ(scene.FindObjectByHandle(handle), nullptr);
}
