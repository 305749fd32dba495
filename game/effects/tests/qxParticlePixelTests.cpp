// Flames and smoke drawn on the GL device (headless EGL on llvmpipe) with the sample folder's materials and
// textures: they show in the particles' render pass and nowhere else. The frame is kept as a PNG when
// MORVANE_TEST_OUTPUT names a folder.
#include "effects/tests/qxEffectsPixelFixture.h"

#include "effects/qxParticleMakers.h"
#include "effects/qxParticleRenderer.h"

namespace
{

class qxParticlePixels : public qxEffectsPixels
{
  protected:
    void SetUp() override
    {
        qxEffectsPixels::SetUp();
        if (HasFatalFailure())
            return;
        m_renderer = std::make_unique<qxParticleRenderer>(*m_device);
        m_renderer->SetParent(&m_scene);
        m_fire = std::make_unique<FireMaker>(*m_device, m_renderer.get());
        m_smoke = std::make_unique<SmokeMaker>(*m_device, m_renderer.get(), u"Smoke.QXT");
    }

    void ReleaseRenderers() override
    {
        m_fire.reset();
        m_smoke.reset();
        m_renderer.reset();
    }

    std::vector<uint32_t> DrawFrame(uint32_t passes)
    {
        return qxEffectsPixels::DrawFrame(passes, {m_fire.get(), m_smoke.get()});
    }

    std::unique_ptr<qxParticleRenderer> m_renderer;
    std::unique_ptr<FireMaker> m_fire;
    std::unique_ptr<SmokeMaker> m_smoke;
};

} // namespace

TEST_F(qxParticlePixels, FlamesAddLightAndSmokeVeilsTheSceneInTheParticlePass)
{
    // The camera looks down -z from the origin, so world -x is on its right: a flame there, a smoke puff on its
    // left.
    const qxVector3 flameAt(-30.0f, 0.0f, -150.0f);
    const qxVector3 puffAt(30.0f, 0.0f, -150.0f);
    const qxVector3 empty(0.0f, 40.0f, -150.0f);
    qxParticle& flame = *m_fire->NewParticle(qxParticleGroup::kRecycleOldest);
    flame.position = flameAt;
    flame.SetSpriteSize(20.0f);
    qxParticle& puff = *m_smoke->NewParticle(qxParticleGroup::kRecycleOldest);
    puff.position = puffAt;
    puff.SetSpriteSize(20.0f);
    // Turned particles still face the camera.
    puff.angle = 0.7f;

    const std::vector<uint32_t> frame = DrawFrame(kGamePasses);
    Keep("FireAndSmoke.png", frame);
    EXPECT_EQ(At(frame, empty), kBackground);
    // The flame: the orange disc added to the grey, so red climbs most and blue least.
    const uint32_t fire = At(frame, flameAt);
    EXPECT_GT(Channel(fire, 16), 0x40 + 150);
    EXPECT_GT(Channel(fire, 16), Channel(fire, 0) + 100);
    // The puff: its grey blended over the background's, a little lighter and still grey.
    const uint32_t smoke = At(frame, puffAt);
    EXPECT_GT(Channel(smoke, 8), 0x40 + 20);
    EXPECT_LT(Channel(smoke, 8), 0x40 + 60);
    EXPECT_NEAR(Channel(smoke, 16), Channel(smoke, 0), 2);

    // In any other pass they do not draw.
    const std::vector<uint32_t> others = DrawFrame(~(1u << 4));
    EXPECT_EQ(At(others, flameAt), kBackground);
    EXPECT_EQ(At(others, puffAt), kBackground);
}
