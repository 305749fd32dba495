// Bullets and shells drawn on the GL device (headless EGL on llvmpipe) with the sample folder's models and
// materials: a tracer's streak leaves the muzzle along the gun's line and swings onto the bullet's own line
// within a twentieth of a second; a shell shows its brass turned by its orientation, and a shell long out of
// view is let go instead of drawn. The frames are kept as PNGs when MORVANE_TEST_OUTPUT names a folder.
#include "effects/tests/qxEffectsPixelFixture.h"

#include "tools/SampleModels.h"

#include "effects/qxBullet.h"
#include "effects/qxShell.h"
#include "effects/tests/qxEffectsTestSupport.h"

#include <cmath>

namespace
{

class qxProjectilePixels : public qxEffectsPixels
{
  protected:
    void SetUp() override
    {
        qxEffectsPixels::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(WriteSampleModels());
        qxBulletServices bullets;
        bullets.video = m_device.get();
        bullets.parent = &m_scene;
        m_bullets = std::make_unique<qxBulletPool>(m_entities, bullets);
        qxShellServices shells;
        shells.video = m_device.get();
        shells.parent = &m_scene;
        m_shells = std::make_unique<qxShellPool>(m_entities, shells);
        m_shells->LoadAssets();
    }

    void ReleaseRenderers() override
    {
        m_shells.reset();
        m_bullets.reset();
    }

    bool IsTracer(uint32_t pixel) const { return Channel(pixel, 16) > 0x3F + 150 && Channel(pixel, 8) > 0x3F + 120; }

    qxTestScene m_entities;
    std::unique_ptr<qxBulletPool> m_bullets;
    std::unique_ptr<qxShellPool> m_shells;
};

} // namespace

TEST_F(qxProjectilePixels, ATracerStreakSwingsFromTheMuzzleOntoTheBulletsLine)
{
    // The gun's muzzle 8 units below the line the bullet really flies, both across the view.
    const qxVector3 line(-20.0f, 4.0f, -40.0f);
    const qxVector3 muzzle(-20.0f, -4.0f, -40.0f);
    const int32_t handle =
        m_bullets->SpawnWithTrail(0, line, {1.0f, 0.0f, 0.0f}, muzzle, {1.0f, 0.0f, 0.0f}, true, 1.0f);
    qxBullet* const bullet = m_bullets->Find(handle);
    ASSERT_NE(bullet, nullptr);
    ASSERT_NE(m_bullets->GetTrail(), nullptr);
    bullet->phase = 0.0f;

    // Just fired: the streak lies on the muzzle's line.
    const std::vector<uint32_t> fired = DrawFrame(kGamePasses, {bullet});
    Keep("TracerFired.png", fired);
    EXPECT_TRUE(IsTracer(At(fired, {-10.0f, -4.0f, -40.0f})));
    EXPECT_EQ(At(fired, {-10.0f, 4.0f, -40.0f}), kBackground);

    // A twentieth of a second on: on the bullet's line, 50 units along it.
    bullet->flightTime = 0.05f;
    const std::vector<uint32_t> swung = DrawFrame(kGamePasses, {bullet});
    Keep("TracerSwung.png", swung);
    EXPECT_TRUE(IsTracer(At(swung, {0.0f, 4.0f, -40.0f})));
    EXPECT_EQ(At(swung, {0.0f, -4.0f, -40.0f}), kBackground);
    // Its tail is past: the rod is 120 long around its centre at x = 30.
    EXPECT_EQ(At(swung, {-35.0f, 4.0f, -40.0f}), kBackground);

    // A fast bullet draws nothing.
    bullet->tracer = 0;
    const std::vector<uint32_t> fast = DrawFrame(kGamePasses, {bullet});
    EXPECT_EQ(At(fast, {0.0f, 4.0f, -40.0f}), kBackground);
}

TEST_F(qxProjectilePixels, AShellShowsItsBrassTurnedByItsOrientationAndLongOutOfViewIsLetGo)
{
    // A quarter turn about y lays the shell's long axis (its z) along x.
    const qxQuaternion across(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f));
    const qxVector3 at(0.0f, 0.0f, -15.0f);
    const int32_t upright = m_shells->Spawn(at, qxQuaternion(), {}, {}, nullptr);
    const int32_t turned = m_shells->Spawn(at + qxVector3(0.0f, 3.0f, 0.0f), across, {}, {}, nullptr);
    // Behind the camera, and older than five seconds.
    const int32_t behind = m_shells->Spawn({0.0f, 0.0f, 15.0f}, qxQuaternion(), {}, {}, nullptr);
    m_shells->Find(behind)->life = 20.0f;

    const std::vector<uint32_t> frame =
        DrawFrame(kGamePasses, {m_shells->Find(upright), m_shells->Find(turned), m_shells->Find(behind)});
    Keep("Shells.png", frame);
    const uint32_t brass = At(frame, at);
    EXPECT_NEAR(Channel(brass, 16), 200, 8);
    EXPECT_NEAR(Channel(brass, 8), 160, 8);
    EXPECT_NEAR(Channel(brass, 0), 60, 8);
    // The upright one is narrow across the view; the turned one is long across it.
    EXPECT_EQ(At(frame, at + qxVector3(1.2f, 0.0f, 0.0f)), kBackground);
    EXPECT_NE(At(frame, at + qxVector3(1.2f, 3.0f, 0.0f)), kBackground);
    EXPECT_EQ(m_shells->Find(behind), nullptr);
    EXPECT_NE(m_shells->Find(upright), nullptr);
}
