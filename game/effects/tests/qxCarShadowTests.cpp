// Car shadows on the recording device: the quads' vertex bytes, one release per frame however many passes
// draw, full reservations closed into further draws, and the frame's bound.
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "core/qxVertexBuffer.h"
#include "effects/qxCarShadow.h"
#include "effects/tests/qxEffectsDrawRecorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

struct qxShadowVertex
{
    qxVector3 position;
    float uv[2];
};

// The shadow material takes part in passes 2 and 5 only.
class qxShadowDevice : public qxDrawRecordingDevice
{
  protected:
    uint32_t MaskOf(const std::string&) const override { return (1u << 2) | (1u << 5); }
};

class qxCarShadowTest : public ::testing::Test
{
  protected:
    void Render(int32_t pass)
    {
        qxRenderPayload payload;
        payload.pass = pass;
        payload.passMask = 1 << pass;
        shadow.Handle(qxRender, &payload, sizeof(payload), 0);
    }
    void Step()
    {
        qxStepPayload step{0.02f};
        shadow.Handle(qxUpdate, &step, sizeof(step), 0);
    }
    void Add(float tag)
    {
        const qxVector3 corners[4] = {{tag, 0, 0}, {tag, 0, 1}, {tag, 1, 0}, {tag, 1, 1}};
        shadow.AddQuad(corners);
    }
    std::vector<qxShadowVertex> Vertices(int32_t first, int32_t count)
    {
        return ReadVertices<qxShadowVertex>(*shadow.GetVertices()->vertices, first, count);
    }
    std::string Draw(int32_t pass, int32_t quads, int32_t base)
    {
        return "qxCarShadow.QXS pass " + std::to_string(pass) + " tex " +
               std::to_string(reinterpret_cast<uintptr_t>(shadow.GetTexture())) + " 0/" + std::to_string(6 * quads) +
               " 0/" + std::to_string(4 * quads) + " base " + std::to_string(base);
    }

    qxShadowDevice device;
    qxCarShadow shadow{device};
};

} // namespace

TEST_F(qxCarShadowTest, QuadsAreReleasedOnceAndDrawnInEveryPassOfTheMaterial)
{
    EXPECT_EQ(shadow.GetVertices()->vertices->GetCount(), 3072);
    EXPECT_EQ(shadow.GetShader()->GetParent(), &shadow);

    // No car seen: nothing drawn.
    Render(2);
    EXPECT_TRUE(device.draws.empty());

    Step();
    Add(7);
    Add(8);
    for (const int32_t pass : {2, 3, 5})
        Render(pass);
    EXPECT_EQ(device.draws, (std::vector<std::string>{Draw(2, 2, 0), Draw(5, 2, 0)}));
    EXPECT_EQ(shadow.GetVertices()->writePosition, 8) << "released once";

    const std::vector<qxShadowVertex> v = Vertices(0, 8);
    const float uv[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    for (int32_t i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(v[i].position.x, i < 4 ? 7.0f : 8.0f);
        EXPECT_EQ(v[i].position.z, static_cast<float>(i % 2));
        EXPECT_EQ(v[i].uv[0], uv[i % 4][0]);
        EXPECT_EQ(v[i].uv[1], uv[i % 4][1]);
    }

    // The next frame opens a new reservation after the released quads; the old ones are not drawn again.
    Step();
    device.draws.clear();
    Add(9);
    Render(2);
    EXPECT_EQ(device.draws, std::vector<std::string>{Draw(2, 1, 8)});
    EXPECT_EQ(Vertices(8, 1)[0].position.x, 9.0f);
    // Quads added after a render without an update start a set of their own.
    device.draws.clear();
    Add(10);
    Render(2);
    EXPECT_EQ(device.draws, std::vector<std::string>{Draw(2, 1, 12)});
    // An update drops them.
    Step();
    device.draws.clear();
    Render(2);
    EXPECT_TRUE(device.draws.empty());
}

TEST_F(qxCarShadowTest, FullReservationsAreClosedAndTheFrameIsBounded)
{
    const struct
    {
        int32_t quads;
        std::vector<int32_t> draws; // quads per reservation
        int64_t dropped;
    } cases[] = {
        {64, {64}, 0},
        {65, {64, 1}, 0},
        {11 * 64, std::vector<int32_t>(11, 64), 0},
        {11 * 64 + 3, std::vector<int32_t>(11, 64), 3},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.quads);
        qxShadowDevice fresh;
        qxCarShadow s(fresh);
        for (int32_t q = 0; q < test.quads; ++q)
        {
            const qxVector3 corners[4] = {{static_cast<float>(q), 0, 0}, {}, {}, {}};
            s.AddQuad(corners);
        }
        qxRenderPayload payload;
        payload.pass = 5;
        payload.passMask = 1 << 5;
        s.Draw(payload);
        ASSERT_EQ(fresh.draws.size(), test.draws.size());
        for (size_t r = 0; r < test.draws.size(); ++r)
        {
            const int32_t n = test.draws[r];
            EXPECT_NE(fresh.draws[r].find(" 0/" + std::to_string(6 * n) + " 0/" + std::to_string(4 * n) + " base " +
                                          std::to_string(256 * static_cast<int32_t>(r))),
                      std::string::npos)
                << fresh.draws[r];
        }
        EXPECT_EQ(s.GetDroppedQuads(), test.dropped);
        // Every written quad sits where its reservation's draw reads it.
        const int32_t last = std::min(test.quads, 11 * 64) - 1;
        const int32_t at = (last / 64) * 256 + (last % 64) * 4;
        EXPECT_EQ(ReadVertices<qxShadowVertex>(*s.GetVertices()->vertices, at, 1)[0].position.x,
                  static_cast<float>(last));
    }
}
