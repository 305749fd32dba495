// An explosion drawn on the GL device (headless EGL on llvmpipe) with the sample folder's flip-books,
// materials and models: the flash adds its hot colour where it goes off, the shock wave's rings add light in a
// circle around the explosion point with nothing at its centre, and the smoke veils the scene. The whole
// explosion's frame is kept as a PNG when MORVANE_TEST_OUTPUT names a folder.
#include "effects/tests/qxEffectsPixelFixture.h"

#include "tools/SampleModels.h"

#include "effects/qxExplosion.h"
#include "effects/qxExplosionMaker.h"
#include "effects/qxGameMessages.h"
#include "effects/qxParticleMakers.h"
#include "effects/qxParticleRenderer.h"
#include "effects/qxRockDebris.h"
#include "effects/tests/qxEffectsTestSupport.h"
#include "render/qxMeshInstance.h"

#include <cmath>

namespace
{

class qxExplosionPixels : public qxEffectsPixels
{
  protected:
    void SetUp() override
    {
        qxEffectsPixels::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(WriteSampleModels());
        m_renderer = std::make_unique<qxParticleRenderer>(*m_device);
        m_renderer->SetParent(&m_scene);
        m_flashes = std::make_unique<qxExplosionMaker>(m_renderer.get());
        m_flashes->LoadKinds(*m_device);
        m_smoke = std::make_unique<SmokeMaker>(*m_device, m_renderer.get(), u"Smoke.QXT");
        m_debris = std::make_unique<qxRockDebrisPool>(m_entities, nullptr,
                                                      qxRockDebrisPool::LoadModels(m_device.get(), &m_scene), nullptr);
        qxExplosionServices services;
        services.flashes = m_flashes.get();
        services.smoke = m_smoke.get();
        services.debris = m_debris.get();
        services.shockwave = std::make_unique<qxMeshInstance>(m_device.get(), u"Models\\Shockwave.QXM", u"");
        services.shockwave->SetParent(&m_scene);
        m_explosions = std::make_unique<qxExplosionPool>(m_entities, std::move(services));
    }

    void ReleaseRenderers() override
    {
        m_explosions.reset();
        m_debris.reset();
        m_smoke.reset();
        m_flashes.reset();
        m_renderer.reset();
    }

    qxTestScene m_entities;
    std::unique_ptr<qxParticleRenderer> m_renderer;
    std::unique_ptr<qxExplosionMaker> m_flashes;
    std::unique_ptr<SmokeMaker> m_smoke;
    std::unique_ptr<qxRockDebrisPool> m_debris;
    std::unique_ptr<qxExplosionPool> m_explosions;
};

} // namespace

TEST_F(qxExplosionPixels, TheFlashTheSmokeAndTheShockWaveRingsDraw)
{
    ASSERT_EQ(m_flashes->FindKind(0)->animations.size(), 2u);
    // In front of the camera, on a wall facing it: the rings lie in the wall's plane.
    const qxVector3 at(0.0f, 0.0f, -300.0f);
    const int32_t handle = m_explosions->Spawn(0, at, {0.0f, 0.0f, 1.0f}, qxExplosionGeneral, 0);
    qxExplosion* const explosion = m_explosions->Find(handle);
    ASSERT_NE(explosion, nullptr);

    // The flash alone: its hot core added to the grey.
    const std::vector<uint32_t> flash = DrawFrame(kGamePasses, {m_flashes.get()});
    const uint32_t core = At(flash, at + qxVector3(10.0f, -20.0f, 15.0f));
    EXPECT_GT(Channel(core, 16), 0x3F + 150);
    EXPECT_GT(Channel(core, 16), Channel(core, 0));
    EXPECT_EQ(At(flash, {0.0f, 120.0f, -300.0f}), kBackground);

    // Everything, as the game draws it, kept for a look.
    const std::vector<uint32_t> whole =
        DrawFrame(kGamePasses, {m_flashes.get(), m_smoke.get(), m_debris->GetPool().GetAll().front().get(), explosion});
    Keep("Explosion.png", whole);
    EXPECT_NE(At(whole, at + qxVector3(10.0f, -20.0f, 15.0f)), kBackground);

    // A fifth of a second on: the rings alone, a bright circle around an empty centre.
    for (int32_t i = 0; i < 15; ++i)
    {
        qxStepPayload step{1.0f / 75.0f};
        explosion->Handle(qxUpdate, &step, static_cast<int32_t>(sizeof step), 0);
    }
    ASSERT_NE(m_explosions->Find(handle), nullptr);
    const float visual = explosion->GetVisualRadius();
    EXPECT_NEAR(visual, 90.7f, 1.0f);
    const std::vector<uint32_t> rings = DrawFrame(kGamePasses, {explosion});
    Keep("ExplosionRings.png", rings);
    // The innermost (and brightest) ring: 5 x 0.66 x 0.2 x sqrt(2 R^2 / 40) out.
    const float inner = 5.0f * 0.66f * 0.2f * std::sqrt(2.0f * visual * visual / 40.0f);
    const uint32_t ring = At(rings, at + qxVector3(inner, 0.0f, 0.0f));
    EXPECT_GT(Channel(ring, 16), 0x3F + 60);
    EXPECT_EQ(At(rings, at), kBackground);
    EXPECT_EQ(At(rings, at + qxVector3(-110.0f, 60.0f, 0.0f)), kBackground);

    // Outside the pass its material draws in, nothing.
    const std::vector<uint32_t> other = DrawFrame(~(1u << 4), {explosion});
    EXPECT_EQ(At(other, at + qxVector3(inner, 0.0f, 0.0f)), kBackground);
}
