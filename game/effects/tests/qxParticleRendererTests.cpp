// The particle renderer on the recording device: vertex bytes, batches and draw ranges.
#include "core/qxIndexBuffer.h"
#include "core/qxMessages.h"
#include "core/qxNullVideoDevice.h"
#include "core/qxVertexBuffer.h"
#include "core/qxVertexDeclaration.h"
#include "effects/qxParticle.h"
#include "effects/qxParticleRenderer.h"
#include "effects/tests/qxEffectsDrawRecorder.h"
#include "render/qxCamera.h"
#include "render/qxShader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace
{

// Particle materials take part in the passes the test sets per render mode.
class qxParticleDevice : public qxDrawRecordingDevice
{
  public:
    uint32_t modMask = 1u << 4;
    uint32_t addMask = 1u << 4;

  protected:
    uint32_t MaskOf(const std::string& file) const override { return file == "qxParticle_Add.QXS" ? addMask : modMask; }
};

struct qxVertex
{
    qxVector3 position;
    float colour[4];
    float uv[2];
};

// A textured particle with one sprite of the given rectangle.
qxParticle Sprite(qxTexture* texture, int16_t mode, const qxVector3& at)
{
    qxParticle particle;
    particle.Reset();
    particle.texture = texture;
    particle.renderMode = mode;
    particle.position = at;
    particle.sprites.push_back({0.0f, 0.0f, 1.0f, 1.0f, -1.0f, -2.0f, 2.0f, 4.0f});
    return particle;
}

std::string Tex(const void* texture)
{
    return std::to_string(reinterpret_cast<uintptr_t>(texture));
}

class qxParticleRendererTest : public ::testing::Test
{
  protected:
    void SetUp() override { device.SetCaps(qxCapsHardwareVertexShaders); }

    std::vector<qxVertex> Vertices(int32_t count)
    {
        return ReadVertices<qxVertex>(*renderer->GetVertices()->vertices, renderer->GetBaseVertex(), count);
    }

    qxRenderPayload Pass(int32_t pass)
    {
        qxRenderPayload payload;
        payload.camera = &camera;
        payload.pass = pass;
        payload.passMask = 1 << pass;
        return payload;
    }

    qxParticleDevice device;
    std::unique_ptr<qxParticleRenderer> renderer;
    qxCamera camera;
    // Stand-ins for two textures: the renderer only compares and hands on the pointers.
    qxTexture* const a = reinterpret_cast<qxTexture*>(0x1000);
    qxTexture* const b = reinterpret_cast<qxTexture*>(0x2000);
};

} // namespace

TEST_F(qxParticleRendererTest, BuffersAndDeclarationFollowTheDevice)
{
    for (const bool hardware : {true, false})
    {
        SCOPED_TRACE(hardware);
        device.SetCaps(hardware ? static_cast<uint32_t>(qxCapsHardwareVertexShaders) : 0u);
        qxParticleRenderer r(device);
        EXPECT_EQ(r.GetVertexStride(), hardware ? 36 : 24);
        EXPECT_EQ(r.GetVertices()->vertices->GetCount(), 65536);
        qxIndexBuffer& indices = *r.GetIndices();
        ASSERT_EQ(indices.GetCount(), 98304);
        EXPECT_TRUE(indices.Is16Bit());
        indices.Lock({0, indices.GetCount()}, qxLockRead);
        // Sprite k: (4k, 4k+1, 4k+2), (4k+1, 4k+3, 4k+2); the last one tops out at 65535.
        for (const int32_t k : {0, 1, 16383})
        {
            const uint32_t base = static_cast<uint32_t>(4 * k);
            const uint32_t want[6] = {base, base + 1, base + 2, base + 1, base + 3, base + 2};
            for (int32_t i = 0; i < 6; ++i)
                EXPECT_EQ(*indices.GetElement(6 * k + i), want[i]);
        }
        indices.Unlock();
        EXPECT_NE(r.GetShader(0), nullptr);
        EXPECT_EQ(r.GetShader(0)->GetParent(), &r);
    }
}

TEST_F(qxParticleRendererTest, CornersFaceTheCameraAndTurnWithTheParticle)
{
    renderer = std::make_unique<qxParticleRenderer>(device);
    // A camera turned a quarter about y: its view-plane x axis is world -z... whatever the rotation, a corner
    // offset is (cx, cy, 0) x M with M the rotation of the conjugate of (q followed by the half turn).
    qxQuaternion q;
    q.RotateAxisPost({0, 1, 0}, std::numbers::pi_v<float> / 2.0f);
    camera.orientation = q;
    qxQuaternion view = q;
    view.RotateAxisPost({0, 1, 0}, std::numbers::pi_v<float>);
    const qxMatrix m = view.Conjugate().ToMatrix();
    const auto world = [&](float x, float y) { return qxVector3(x, y, 0).TransformPoint(m); };

    qxParticle plain = Sprite(a, 0, {10, 20, 30});
    plain.colour = {0.25f, 0.5f, 0.75f, 1.0f};
    qxParticle turned = Sprite(a, 0, {10, 20, 30});
    turned.angle = std::numbers::pi_v<float> / 2.0f;
    std::vector<qxParticle*> list{&plain, &turned};
    renderer->Gather(camera, list);
    const std::vector<qxVertex> v = Vertices(8);

    // Rectangle x -1..1 (w 2), y -2..2 (h 4) in half units: corners X -2 / 2, Y -4 / 4.
    struct Corner
    {
        float x, y, u, v;
    };
    const Corner unturned[4] = {{-2, -4, 0, 1}, {-2, 4, 0, 0}, {2, -4, 1, 1}, {2, 4, 1, 0}};
    for (int32_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const Corner& c = unturned[i];
        const qxVector3 want = qxVector3(10, 20, 30) + world(c.x, c.y);
        EXPECT_NEAR(v[i].position.x, want.x, 1e-4f);
        EXPECT_NEAR(v[i].position.y, want.y, 1e-4f);
        EXPECT_NEAR(v[i].position.z, want.z, 1e-4f);
        EXPECT_EQ(v[i].uv[0], c.u);
        EXPECT_EQ(v[i].uv[1], c.v);
        EXPECT_EQ(v[i].colour[1], 0.5f);
        // A quarter turn: (X, Y) -> (X cos a + Y sin a, -X sin a + Y cos a) = (Y, -X).
        const qxVector3 wantTurned = qxVector3(10, 20, 30) + world(c.y, -c.x);
        EXPECT_NEAR(v[4 + i].position.x, wantTurned.x, 1e-4f);
        EXPECT_NEAR(v[4 + i].position.y, wantTurned.y, 1e-4f);
        EXPECT_NEAR(v[4 + i].position.z, wantTurned.z, 1e-4f);
        EXPECT_EQ(v[4 + i].uv[0], c.u);
    }
    // With this camera the view plane's x runs along world z: the quad is upright and faces down x.
    EXPECT_NEAR(v[0].position.x, 10.0f, 1e-4f);
    EXPECT_NEAR(v[1].position.y - v[0].position.y, 8.0f, 1e-4f);
}

TEST_F(qxParticleRendererTest, PackedColoursWithoutHardwareVertexPrograms)
{
    device.SetCaps(0);
    qxParticleRenderer r(device);
    qxParticle p = Sprite(a, 0, {0, 0, 0});
    p.colour = {1.0f, 0.5f, 0.0f, 0.25f};
    std::vector<qxParticle*> list{&p};
    r.Gather(camera, list);
    qxVertexBuffer& buffer = *r.GetVertices()->vertices;
    const auto* bytes = static_cast<const uint8_t*>(buffer.Lock({r.GetBaseVertex(), 1}, qxLockRead));
    uint32_t colour = 0;
    std::memcpy(&colour, bytes + 12, 4);
    float uv[2] = {};
    std::memcpy(uv, bytes + 16, 8);
    buffer.Unlock();
    EXPECT_EQ(colour, PackColor(p.colour));
    EXPECT_EQ(colour >> 24, 63u);
    EXPECT_EQ(uv[1], 1.0f);
}

TEST_F(qxParticleRendererTest, BatchesFollowRunsOfTextureAndModeAndSkippedBatchesKeepLaterOffsets)
{
    renderer = std::make_unique<qxParticleRenderer>(device);
    qxParticle p1 = Sprite(a, 0, {0, 0, 0});
    qxParticle p2 = Sprite(a, 0, {1, 0, 0});
    qxParticle p3 = Sprite(b, 0, {2, 0, 0});
    qxParticle p4 = Sprite(a, 1, {3, 0, 0});
    qxParticle p5 = Sprite(a, 0, {4, 0, 0});
    p5.sprites.push_back(p5.sprites[0]);
    qxParticle hidden = Sprite(a, 0, {9, 9, 9});
    hidden.flags &= static_cast<uint16_t>(~qxParticle::kVisible);
    std::vector<qxParticle*> list{&p1, &p2, &hidden, &p3, &p4, &p5};
    renderer->Gather(camera, list);
    const std::vector<qxParticleRenderer::Batch>& batches = renderer->GetBatches();
    ASSERT_EQ(batches.size(), 4u);
    const int32_t want[4][3] = {{0, 0, 2}, {0, 2, 1}, {1, 3, 1}, {0, 4, 2}}; // mode, first, count
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(batches[i].renderMode, want[i][0]);
        EXPECT_EQ(batches[i].first, want[i][1]);
        EXPECT_EQ(batches[i].count, want[i][2]);
    }
    EXPECT_EQ(batches[1].texture, b);

    // The additive material takes no part in pass 4: its batch is skipped, the next draws from its own place.
    device.addMask = 0;
    renderer = std::make_unique<qxParticleRenderer>(device);
    renderer->Gather(camera, list);
    const std::string base = " base " + std::to_string(renderer->GetBaseVertex());
    renderer->Draw(Pass(4));
    EXPECT_EQ(device.draws, (std::vector<std::string>{
                                "qxParticle_Mod.QXS pass 4 tex " + Tex(a) + " 0/12 0/8" + base,
                                "qxParticle_Mod.QXS pass 4 tex " + Tex(b) + " 12/6 8/4" + base,
                                "qxParticle_Mod.QXS pass 4 tex " + Tex(a) + " 24/12 16/8" + base,
                            }));
    // Another pass draws nothing.
    device.draws.clear();
    renderer->Draw(Pass(3));
    EXPECT_TRUE(device.draws.empty());
}

TEST_F(qxParticleRendererTest, OnceParticlesDrawInOneGatherAndReservationsFollowEachOther)
{
    renderer = std::make_unique<qxParticleRenderer>(device);
    qxParticle halo = Sprite(a, 1, {0, 0, 0});
    halo.flags = qxParticle::kOnce | qxParticle::kVisible;
    qxParticle steady = Sprite(a, 1, {0, 0, 0});
    std::vector<qxParticle*> list{&halo, &steady};
    renderer->Gather(camera, list);
    EXPECT_EQ(renderer->GetBatches().at(0).count, 2);
    const int32_t first = renderer->GetBaseVertex();
    renderer->Gather(camera, list);
    EXPECT_EQ(renderer->GetBatches().at(0).count, 1);
    EXPECT_EQ(renderer->GetBaseVertex(), first + 8);
    // Shown again by its owner, it draws again.
    halo.flags |= qxParticle::kVisible;
    renderer->Gather(camera, list);
    EXPECT_EQ(renderer->GetBatches().at(0).count, 2);
    // Nothing visible: no batches, nothing drawn.
    halo.flags = steady.flags = 0;
    renderer->Gather(camera, list);
    EXPECT_TRUE(renderer->GetBatches().empty());
    renderer->Draw(Pass(4));
    EXPECT_TRUE(device.draws.empty());
}

TEST_F(qxParticleRendererTest, AGatherBeyondTheBufferDropsTheExcessAndCountsIt)
{
    renderer = std::make_unique<qxParticleRenderer>(device);
    std::vector<qxParticle> particles(qxParticleRenderer::kMaxSprites + 10, Sprite(a, 0, {0, 0, 0}));
    particles.back().texture = b;
    std::vector<qxParticle*> list;
    for (qxParticle& p : particles)
        list.push_back(&p);
    renderer->Gather(camera, list);
    ASSERT_EQ(renderer->GetBatches().size(), 1u);
    EXPECT_EQ(renderer->GetBatches()[0].count, qxParticleRenderer::kMaxSprites);
    EXPECT_EQ(renderer->GetDroppedSprites(), 10);
    EXPECT_EQ(renderer->GetBaseVertex(), 0);
    renderer->Draw(Pass(4));
    EXPECT_EQ(device.draws.size(), 1u);
    // A render mode outside the two materials draws with the additive one.
    qxParticle odd = Sprite(a, 7, {0, 0, 0});
    std::vector<qxParticle*> one{&odd};
    renderer->Gather(camera, one);
    EXPECT_EQ(renderer->GetBatches().at(0).renderMode, 1);
}
