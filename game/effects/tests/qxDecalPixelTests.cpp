// Decals and a car shadow drawn on the GL device (headless EGL on llvmpipe) with the sample folder's
// materials and textures: a blood splat darkens towards red, a light glow adds light, the shadow darkens the
// scene, and none of them draws outside its passes. The frame is kept as a PNG when MORVANE_TEST_OUTPUT names
// a folder.
#include "effects/tests/qxEffectsPixelFixture.h"

#include "effects/qxCarShadow.h"
#include "effects/qxDecalRenderer.h"

#include <algorithm>

namespace
{

class qxDecalPixels : public qxEffectsPixels
{
  protected:
    void SetUp() override
    {
        qxEffectsPixels::SetUp();
        if (HasFatalFailure())
            return;
        m_decals = std::make_unique<qxDecalRenderer>(m_device.get());
        m_decals->SetParent(&m_scene);
        m_shadow = std::make_unique<qxCarShadow>(*m_device);
        m_shadow->SetParent(&m_scene);
    }

    void ReleaseRenderers() override
    {
        m_shadow.reset();
        m_decals.reset();
    }

    qxDecalBatch* Batch(const char16_t* texture, const char16_t* shader)
    {
        auto batch = std::make_unique<qxDecalBatch>();
        batch->texture.reset(m_device->GetTexture(texture));
        batch->shader = m_decals->LoadShader(shader);
        return m_decals->AddBatch(std::move(batch));
    }

    // A square of half size 20 around the point, its corners in the order whose triangles face the camera
    // under the device's winding (world -x lies on the camera's right).
    static void Square(const qxVector3& at, qxVector3 corners[4])
    {
        corners[0] = at + qxVector3(20, -20, 0);
        corners[1] = at + qxVector3(20, 20, 0);
        corners[2] = at + qxVector3(-20, -20, 0);
        corners[3] = at + qxVector3(-20, 20, 0);
    }

    static qxDecal Decal(qxDecalBatch* batch, const qxVector3& at)
    {
        qxDecal decal;
        decal.batch = batch;
        Square(at, decal.corners);
        const float uv[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
        std::copy(&uv[0][0], &uv[0][0] + 8, &decal.uv[0][0]);
        return decal;
    }

    std::vector<uint32_t> DrawFrame(uint32_t passes)
    {
        return qxEffectsPixels::DrawFrame(passes, {m_decals.get(), m_shadow.get()});
    }

    std::unique_ptr<qxDecalRenderer> m_decals;
    std::unique_ptr<qxCarShadow> m_shadow;
};

} // namespace

TEST_F(qxDecalPixels, SplatGlowAndShadowShowInTheirPassesOnly)
{
    const qxVector3 splatAt(-50.0f, 0.0f, -150.0f);
    const qxVector3 glowAt(0.0f, 0.0f, -150.0f);
    const qxVector3 shadowAt(50.0f, 0.0f, -150.0f);
    const qxVector3 empty(0.0f, 45.0f, -150.0f);
    const qxDecal splat = Decal(Batch(u"BloodSplat.QXT", u"qxDecal_Mod.QXS"), splatAt);
    const qxDecal glow = Decal(Batch(u"Lightmap.QXT", u"qxDecal_Add.QXS"), glowAt);
    const auto queue = [&] {
        splat.Submit();
        glow.Submit();
        qxVector3 corners[4];
        Square(shadowAt, corners);
        m_shadow->Update();
        m_shadow->AddQuad(corners);
    };

    queue();
    const std::vector<uint32_t> frame = DrawFrame(kGamePasses);
    Keep("DecalsAndShadow.png", frame);
    EXPECT_EQ(At(frame, empty), kBackground);
    // The splat: its dark red blended over the grey, so red stays while green and blue drop.
    const uint32_t red = At(frame, splatAt);
    EXPECT_LT(Channel(red, 8), 0x3F - 20);
    EXPECT_GT(Channel(red, 16), Channel(red, 8) + 20);
    // The glow adds light.
    const uint32_t light = At(frame, glowAt);
    EXPECT_GT(Channel(light, 8), 0x3F + 40);
    // The shadow darkens every channel alike.
    const uint32_t dark = At(frame, shadowAt);
    EXPECT_LT(Channel(dark, 8), 0x3F - 20);
    EXPECT_NEAR(Channel(dark, 16), Channel(dark, 0), 2);

    // Without the decals' pass and the shadow material's passes nothing shows.
    queue();
    const uint32_t shadowPasses = m_shadow->GetShader()->GetPassMask(0);
    ASSERT_NE(shadowPasses, 0u);
    const std::vector<uint32_t> others = DrawFrame(~((1u << qxDecalRenderer::kRenderPass) | shadowPasses));
    for (const qxVector3& at : {splatAt, glowAt, shadowAt})
        EXPECT_EQ(At(others, at), kBackground);
}
