// Decals: the ring's ids (valid, gone, reused slots) and the renderer's pass-1 draw on the recording device:
// vertex bytes per layout, one reservation per frame with a draw per batch, and what stays queued.
#include "core/qxIndexBuffer.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "core/qxVertexBuffer.h"
#include "effects/qxDecalRenderer.h"
#include "effects/qxGameMessages.h"
#include "effects/tests/qxEffectsDrawRecorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

struct qxFloatVertex
{
    qxVector3 position;
    float colour[4];
    float uv[2];
};

struct qxPackedVertex
{
    qxVector3 position;
    uint32_t colour;
    float uv[2];
};

std::string Tex(const void* texture)
{
    return std::to_string(reinterpret_cast<uintptr_t>(texture));
}

class qxDecalTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        device.SetCaps(qxCapsHardwareVertexShaders);
        renderer = std::make_unique<qxDecalRenderer>(&device);
    }
    // The batches' textures are stand-in pointers: nothing may delete them.
    void TearDown() override
    {
        for (const std::unique_ptr<qxDecalBatch>& batch : renderer->GetBatches())
            (void)batch->texture.release();
    }

    // A registered batch with its own texture and the named decal material.
    qxDecalBatch* Batch(uintptr_t texture, const char16_t* shader = u"qxDecal_Mod.QXS")
    {
        auto batch = std::make_unique<qxDecalBatch>();
        batch->texture.reset(reinterpret_cast<qxTexture*>(texture));
        batch->shader = renderer->LoadShader(shader);
        return renderer->AddBatch(std::move(batch));
    }

    // A decal whose corners carry the tag in x so the test can tell quads apart.
    static qxDecal Decal(qxDecalBatch* batch, float tag)
    {
        qxDecal decal;
        decal.batch = batch;
        for (int32_t k = 0; k < 4; ++k)
        {
            decal.corners[k] = {tag, static_cast<float>(k), 0.0f};
            decal.uv[k][0] = static_cast<float>(k & 2) / 2.0f;
            decal.uv[k][1] = static_cast<float>(k & 1);
        }
        decal.colour = {0.25f, 0.5f, 0.75f, 1.0f};
        return decal;
    }

    void Render(int32_t pass)
    {
        qxRenderPayload payload;
        payload.pass = pass;
        payload.passMask = 1 << pass;
        renderer->Handle(qxRender, &payload, sizeof(payload), 0);
    }

    template <typename Vertex> std::vector<Vertex> Vertices(int32_t count)
    {
        return ReadVertices<Vertex>(*renderer->GetVertices()->vertices, renderer->GetBaseVertex(), count);
    }

    qxDrawRecordingDevice device;
    std::unique_ptr<qxDecalRenderer> renderer;
};

} // namespace

TEST_F(qxDecalTest, RingIdsStayValidForOneLapOfTheRing)
{
    // Early on, negative ids must not reach a slot (a plain modulo would read before the ring).
    qxDecalRenderer early;
    early.AllocDecal(nullptr);
    EXPECT_NE(early.GetDecal(0), nullptr);
    EXPECT_EQ(early.GetDecal(-1), nullptr);
    EXPECT_EQ(early.GetDecal(-4096), nullptr);
    EXPECT_EQ(early.GetDecal(1), nullptr) << "not issued yet";

    qxDecalRenderer ring;
    for (int32_t i = 0; i < 5000; ++i)
        ring.AllocDecal(nullptr);
    const int32_t c = ring.GetCounter();
    ASSERT_EQ(c, 5000);
    const struct
    {
        int32_t id;
        bool valid;
    } cases[] = {{c - 1, true}, {c - 4096, true}, {c - 4097, false}, {c, false}, {-1, false}, {0, false}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.id);
        EXPECT_EQ(ring.GetDecal(test.id) != nullptr, test.valid);
        EXPECT_EQ(ring.SubmitDecal(test.id), test.valid);
    }
    // Ids c - 4096 and c share a slot: the next allocation takes it, keeps its corners and sets its batch.
    qxDecalBatch batch;
    qxDecal* const oldest = ring.GetDecal(c - 4096);
    oldest->corners[2] = {7, 8, 9};
    qxDecal* const next = ring.AllocDecal(&batch);
    EXPECT_EQ(next, oldest);
    EXPECT_EQ(next->batch, &batch);
    EXPECT_EQ(next->corners[2].y, 8.0f);
    EXPECT_EQ(ring.GetDecal(c - 4096), nullptr);
    EXPECT_EQ(ring.GetDecal(c), next);

    // A game reset and a world load each make every earlier id gone; the ring picks up at counter mod 4096.
    for (const bool reset : {true, false})
    {
        SCOPED_TRACE(reset);
        const int32_t before = ring.GetCounter();
        qxDecal* const slot = ring.GetDecal(before - 4096);
        if (reset)
        {
            qxGameReset payload(0);
            ring.Handle(qxGameReset::kMessageId, &payload, sizeof(payload), 0);
        }
        else
            ring.InvalidateDecals();
        EXPECT_EQ(ring.GetCounter(), before + 4096);
        EXPECT_EQ(ring.GetDecal(before - 1), nullptr);
        EXPECT_EQ(ring.AllocDecal(nullptr), slot);
        EXPECT_EQ(ring.GetDecal(before + 4096), slot);
    }
}

TEST_F(qxDecalTest, BuffersAndDeclarationFollowTheDevice)
{
    for (const bool hardware : {true, false})
    {
        SCOPED_TRACE(hardware);
        device.SetCaps(hardware ? static_cast<uint32_t>(qxCapsHardwareVertexShaders) : 0u);
        qxDecalRenderer r(&device);
        EXPECT_EQ(r.GetVertexStride(), hardware ? 36 : 24);
        EXPECT_EQ(r.GetVertices()->vertices->GetCount(), 65536);
        qxIndexBuffer& indices = *r.GetIndices();
        ASSERT_EQ(indices.GetCount(), 98304);
        EXPECT_TRUE(indices.Is16Bit());
        indices.Lock({0, indices.GetCount()}, qxLockRead);
        for (const int32_t q : {0, 16383})
        {
            const auto base = static_cast<uint32_t>(4 * q);
            const uint32_t want[6] = {base, base + 1, base + 2, base + 1, base + 3, base + 2};
            for (int32_t i = 0; i < 6; ++i)
                EXPECT_EQ(*indices.GetElement(6 * q + i), want[i]);
        }
        indices.Unlock();
    }
}

TEST_F(qxDecalTest, QuadsAreGroupedPerBatchAndDrawnInRegistrationOrder)
{
    qxDecalBatch* const a = Batch(0x1000);
    Batch(0x2000); // no quads this frame
    qxDecalBatch* const b = Batch(0x3000, u"qxDecal_Add.QXS");
    // Submitted B, A, B, A: A's quads come first (its registration), each batch keeps submission order; the
    // same decal submitted twice is drawn twice.
    const qxDecal b1 = Decal(b, 1);
    const qxDecal a2 = Decal(a, 2);
    const qxDecal a3 = Decal(a, 3);
    b1.Submit();
    a2.Submit();
    b1.Submit();
    a3.Submit();

    // Another pass leaves them queued.
    Render(4);
    EXPECT_TRUE(device.draws.empty());
    EXPECT_EQ(a->quads.size(), 2u);

    Render(1);
    const std::vector<std::string> want = {
        "qxDecal_Mod.QXS pass 3 tex " + Tex(a->texture.get()) + " 0/12 0/8 base 0",
        "qxDecal_Add.QXS pass 3 tex " + Tex(b->texture.get()) + " 12/12 8/8 base 0",
    };
    EXPECT_EQ(device.draws, want);
    const std::vector<qxFloatVertex> v = Vertices<qxFloatVertex>(16);
    const float tags[4] = {2, 3, 1, 1};
    for (int32_t i = 0; i < 16; ++i)
    {
        SCOPED_TRACE(i);
        const int32_t k = i % 4;
        EXPECT_EQ(v[i].position.x, tags[i / 4]);
        EXPECT_EQ(v[i].position.y, static_cast<float>(k));
        EXPECT_EQ(v[i].uv[0], static_cast<float>(k & 2) / 2.0f);
        EXPECT_EQ(v[i].uv[1], static_cast<float>(k & 1));
        EXPECT_EQ(v[i].colour[2], 0.75f);
    }
    // Corner 0 (0, 0), corner 3 (1, 1).
    EXPECT_EQ(v[3].uv[0], 1.0f);
    EXPECT_EQ(v[3].uv[1], 1.0f);
    EXPECT_EQ(v[0].uv[0], 0.0f);

    // Drawn quads are gone; an empty frame neither draws nor reserves.
    EXPECT_TRUE(a->quads.empty());
    EXPECT_TRUE(b->quads.empty());
    const int32_t written = renderer->GetVertices()->writePosition;
    EXPECT_EQ(written, 16);
    device.draws.clear();
    Render(1);
    EXPECT_TRUE(device.draws.empty());
    EXPECT_EQ(renderer->GetVertices()->writePosition, written);

    // The next frame's reservation follows the last one.
    a2.Submit();
    Render(1);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0], "qxDecal_Mod.QXS pass 3 tex " + Tex(a->texture.get()) + " 0/6 0/4 base 16");
}

TEST_F(qxDecalTest, PackedColourIsBlueGreenRedAlphaBytes)
{
    device.SetCaps(0);
    renderer = std::make_unique<qxDecalRenderer>(&device);
    qxDecalBatch* const a = Batch(0x1000);
    Decal(a, 5).Submit();
    Render(1);
    const std::vector<qxPackedVertex> v = Vertices<qxPackedVertex>(4);
    uint8_t bytes[4];
    std::memcpy(bytes, &v[0].colour, 4);
    // (0.25, 0.5, 0.75, 1) x 255 truncated.
    EXPECT_EQ(bytes[0], 191);
    EXPECT_EQ(bytes[1], 127);
    EXPECT_EQ(bytes[2], 63);
    EXPECT_EQ(bytes[3], 255);
    EXPECT_EQ(v[2].uv[0], 1.0f);
    EXPECT_EQ(v[2].position.x, 5.0f);
}

TEST_F(qxDecalTest, MoreQuadsThanTheBuffersHoldGoOutInFurtherReservations)
{
    qxDecalBatch* const a = Batch(0x1000);
    qxDecalBatch* const b = Batch(0x2000);
    const qxDecal da = Decal(a, 1);
    const qxDecal db = Decal(b, 2);
    // Put the write point mid-buffer first, so the first big reservation has to restart at 0.
    da.Submit();
    Render(1);
    device.draws.clear();
    for (int32_t i = 0; i < qxDecalRenderer::kMaxQuads - 1; ++i)
        da.Submit();
    for (int32_t i = 0; i < 3; ++i)
        db.Submit();
    Render(1);
    const std::string ta = Tex(a->texture.get());
    const std::string tb = Tex(b->texture.get());
    // 16386 quads: 16383 of A and 1 of B fill the first reservation, B's last 2 open the second.
    const std::vector<std::string> want = {
        "qxDecal_Mod.QXS pass 3 tex " + ta + " 0/98298 0/65532 base 0",
        "qxDecal_Mod.QXS pass 3 tex " + tb + " 98298/6 65532/4 base 0",
        "qxDecal_Mod.QXS pass 3 tex " + tb + " 0/12 0/8 base 0",
    };
    EXPECT_EQ(device.draws, want);
    EXPECT_EQ(Vertices<qxFloatVertex>(8)[7].position.x, 2.0f);
    EXPECT_EQ(renderer->GetVertices()->writePosition, 8);
    EXPECT_TRUE(b->quads.empty());
}

TEST_F(qxDecalTest, BatchWithoutMaterialKeepsItsPlace)
{
    qxDecalBatch* const a = Batch(0x1000);
    auto bare = std::make_unique<qxDecalBatch>();
    qxDecalBatch* const none = renderer->AddBatch(std::move(bare));
    qxDecalBatch* const b = Batch(0x3000);
    Decal(a, 1).Submit();
    Decal(none, 2).Submit();
    Decal(b, 3).Submit();
    Render(1);
    const std::vector<std::string> want = {
        "qxDecal_Mod.QXS pass 3 tex " + Tex(a->texture.get()) + " 0/6 0/4 base 0",
        "qxDecal_Mod.QXS pass 3 tex " + Tex(b->texture.get()) + " 12/6 8/4 base 0",
    };
    EXPECT_EQ(device.draws, want);
}
