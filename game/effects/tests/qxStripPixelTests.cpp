// Every effect of the frame drawn on the GL device (headless EGL on llvmpipe) with the sample folder's
// materials, textures and unit box: a blood splat and a car shadow, three skid marks at three ages (the
// older, the fainter), a speed-trail tube, and the sun's lens flare, which fades away once a box in front of
// the sun makes its occlusion query come back empty. The frames are kept as PNGs when MORVANE_TEST_OUTPUT
// names a folder.
#include "effects/tests/qxEffectsPixelFixture.h"

#include "base/qxFileWriter.h"
#include "effects/qxCarShadow.h"
#include "effects/qxDecalRenderer.h"
#include "effects/qxLensFlare.h"
#include "effects/qxSkidMarks.h"
#include "effects/qxSpeedTrail.h"
#include "effects/tests/qxEffectsTestSupport.h"
#include "render/qxMeshInstance.h"
#include "render/qxVideoSpriteBatch.h"
#include "tools/SampleModels.h"

#include <algorithm>
#include <filesystem>

namespace
{

class qxEffectsFramePixels : public qxEffectsPixels
{
  protected:
    void SetUp() override
    {
        qxEffectsPixels::SetUp();
        if (HasFatalFailure())
            return;
        // The sun's proxy lies 10000 out: the camera sees as far as the follow camera does.
        m_camera.SetFar(12000.0f);
        m_camera.Update();
        m_view = m_camera.GetView().Transposed();
        m_projection = m_camera.GetProjection().Transposed();

        std::filesystem::create_directories("Models");
        for (const auto& [name, mesh] :
             {std::pair{u"Models\\UnitBox.QXM", SampleUnitBoxMesh()}, std::pair{u"Models\\Box.QXM", SampleBoxMesh()}})
        {
            qxFileWriter out(name);
            const std::vector<uint8_t> bytes = SampleMeshBytes(mesh, 4);
            out.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
        }
        m_unitBox = std::make_unique<qxMeshInstance>(m_device.get(), u"Models\\UnitBox.QXM", u"");
        m_unitBox->SetParent(&m_scene);
        m_box = std::make_unique<qxMeshInstance>(m_device.get(), u"Models\\Box.QXM", u"");
        m_box->SetParent(&m_scene);
        m_sprites = std::make_unique<qxVideoSpriteBatch>(m_device.get());

        m_decals = std::make_unique<qxDecalRenderer>(m_device.get());
        m_decals->SetParent(&m_scene);
        m_shadow = std::make_unique<qxCarShadow>(*m_device);
        m_shadow->SetParent(&m_scene);
        m_skids = std::make_unique<qxSkidMarks>(*m_device);
        m_skids->SetParent(&m_scene);
        m_trail = std::make_unique<qxSpeedTrail>(*m_device);
        m_trail->SetParent(&m_scene);

        qxLensFlareServices services;
        services.video = m_device.get();
        services.sprites = m_sprites.get();
        services.unitBox = m_unitBox.get();
        services.sunDirection = [this](qxVector3& direction) {
            direction = m_sun;
            return true;
        };
        m_flare = std::make_unique<qxLensFlare>(std::move(services));

        // The blocker: a black box (the scene has no lights) in front of the sun, drawn in its material's pass
        // when it is up.
        m_blocker.On(qxRender, [this](void* payload, int32_t) {
            const auto& render = *static_cast<qxRenderPayload*>(payload);
            if (!m_blocking || render.pass != kScenePass)
                return;
            qxMatrix placement;
            placement.Scale({60.0f, 60.0f, 10.0f});
            placement.Translate(m_sun * 200.0f);
            m_box->Render(placement, kScenePass, 0);
        });
    }

    void ReleaseRenderers() override
    {
        m_flare.reset();
        m_trail.reset();
        m_skids.reset();
        m_shadow.reset();
        m_decals.reset();
        m_sprites.reset();
        m_box.reset();
        m_unitBox.reset();
    }

    // Pass 1 (the blocker, a model of the scene, and the decals), pass 2 (skid marks), the shadow's, pass 5
    // (trails) and pass 28 (the flare).
    static constexpr int32_t kScenePass = 1;
    std::vector<uint32_t> DrawFrame()
    {
        const uint32_t passes = (1u << kScenePass) | (1u << 2) | m_shadow->GetShader()->GetPassMask(0) | (1u << 5) |
                                (1u << qxLensFlare::kRenderPass);
        return qxEffectsPixels::DrawFrame(
            passes, {&m_blocker, m_decals.get(), m_shadow.get(), m_skids.get(), m_trail.get(), m_flare.get()});
    }

    // A square of half size 15 facing the camera.
    static void Square(const qxVector3& at, qxVector3 corners[4])
    {
        corners[0] = at + qxVector3(15, -15, 0);
        corners[1] = at + qxVector3(15, 15, 0);
        corners[2] = at + qxVector3(-15, -15, 0);
        corners[3] = at + qxVector3(-15, 15, 0);
    }

    // A skid strip upright in a plane facing the camera, 100 out: from (x, -33) up to (x, -7).
    void SkidStrip(float x)
    {
        const qxVector3 up(0.0f, 0.0f, 1.0f);
        const qxVector3 along(0.0f, 1.0f, 0.0f);
        for (const float y : {-33.0f, -20.0f, -7.0f})
            m_skids->AddSegment({x, y, -100.0f}, along, up, 0.0f);
        m_skids->BreakStrip();
    }

    std::unique_ptr<qxMeshInstance> m_unitBox;
    std::unique_ptr<qxMeshInstance> m_box;
    std::unique_ptr<qxVideoSpriteBatch> m_sprites;
    std::unique_ptr<qxDecalRenderer> m_decals;
    std::unique_ptr<qxCarShadow> m_shadow;
    std::unique_ptr<qxSkidMarks> m_skids;
    std::unique_ptr<qxSpeedTrail> m_trail;
    std::unique_ptr<qxLensFlare> m_flare;
    qxTestEntity m_blocker;
    bool m_blocking = false;
    // Up and to the left of the view axis (world -x lies on the camera's right): the sprites run from the top
    // left to the bottom right, between the other effects.
    qxVector3 m_sun = [] {
        qxVector3 direction(0.55f, 0.3f, -1.0f);
        direction.Normalize();
        return direction;
    }();
};

} // namespace

TEST_F(qxEffectsFramePixels, DecalsShadowSkidMarksTrailsAndTheFlareShowInOneFrame)
{
    auto splat = std::make_unique<qxDecalBatch>();
    splat->texture.reset(m_device->GetTexture(u"BloodSplat.QXT"));
    splat->shader = m_decals->LoadShader(u"qxDecal_Mod.QXS");
    qxDecal decal;
    decal.batch = m_decals->AddBatch(std::move(splat));
    const qxVector3 splatAt(-30.0f, 30.0f, -150.0f);
    Square(splatAt, decal.corners);
    const float uv[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    std::copy(&uv[0][0], &uv[0][0] + 8, &decal.uv[0][0]);
    decal.Submit();
    const qxVector3 shadowAt(-60.0f, 30.0f, -150.0f);
    qxVector3 corners[4];
    Square(shadowAt, corners);
    m_shadow->AddQuad(corners);

    // Skid marks 38, 30 and 0 seconds old: alpha 0.1, 0.5 and 1.
    const float skidX[3] = {40.0f, 30.0f, 20.0f};
    SkidStrip(skidX[0]);
    m_skids->Update(8.0f);
    SkidStrip(skidX[1]);
    m_skids->Update(30.0f);
    SkidStrip(skidX[2]);
    ASSERT_EQ(m_skids->GetRanges().size(), 3u);

    // A trail streaming towards the camera's right, from x = 10 to x = -30 at y = -60.
    for (int32_t i = 0; i <= 4; ++i)
        m_trail->AddPoint({10.0f - 10.0f * static_cast<float>(i), -60.0f, -150.0f}, {-1.0f, 0.0f, 0.0f}, 6.0f, 1.0f);
    // A fifth of a second on, the rings have opened out into a tube.
    m_trail->Update(0.2f);

    m_flare->SetAlpha(1.0f);
    const std::vector<uint32_t> frame = DrawFrame();
    Keep("EffectsFrame.png", frame);

    EXPECT_EQ(At(frame, {0.0f, 50.0f, -150.0f}), kBackground);
    // The splat goes red, the shadow dark grey.
    const uint32_t red = At(frame, splatAt);
    EXPECT_GT(Channel(red, 16), Channel(red, 8) + 20);
    const uint32_t dark = At(frame, shadowAt);
    EXPECT_LT(Channel(dark, 8), 0x3F - 20);
    // The skid marks darken the more the younger they are.
    int32_t previous = 0x3F;
    for (const float x : skidX)
    {
        SCOPED_TRACE(x);
        const int32_t green = Channel(At(frame, {x, -20.0f, -100.0f}), 8);
        EXPECT_LT(green, previous);
        previous = green;
    }
    EXPECT_LT(previous, 0x3F - 25);
    // The trail adds pale blue light along its tube.
    for (const float x : {-5.0f, -20.0f})
    {
        const uint32_t light = At(frame, {x, -60.0f, -150.0f});
        EXPECT_GT(Channel(light, 0), 0x3F + 60);
        EXPECT_GE(Channel(light, 0), Channel(light, 16));
    }
    // The flare's first sprite at the sun, its third at the screen's centre.
    const qxPoint sun = m_camera.ProjectPoint(m_sun * 10000.0f);
    const uint32_t glow =
        frame[static_cast<size_t>(static_cast<int32_t>(sun.y) * kWidth + static_cast<int32_t>(sun.x))];
    EXPECT_GT(Channel(glow, 8), 0x3F + 60);
    const uint32_t centre = frame[static_cast<size_t>((kHeight / 2) * kWidth + kWidth / 2)];
    EXPECT_GT(Channel(centre, 0), 0x3F + 30);
}

TEST_F(qxEffectsFramePixels, TheFlareFadesOutOnceABoxHidesTheSun)
{
    const auto centre = [](const std::vector<uint32_t>& frame) {
        return frame[static_cast<size_t>((kHeight / 2) * kWidth + kWidth / 2)];
    };
    // In view: the query answers "seen" and the flare fades in over a tenth of a second.
    std::vector<uint32_t> frame;
    for (int32_t i = 0; i < 4; ++i)
    {
        frame = DrawFrame();
        m_flare->Update(0.05f);
    }
    EXPECT_FALSE(m_flare->IsOccluded());
    EXPECT_EQ(m_flare->GetAlpha(), 1.0f);
    const std::vector<uint32_t> seen = DrawFrame();
    Keep("LensFlareSeen.png", seen);
    EXPECT_GT(Channel(centre(seen), 0), 0x3F + 30);

    // A box between the camera and the sun: within the next queries the answer turns, and the flare fades
    // out over a fifth of a second.
    m_blocking = true;
    for (int32_t i = 0; i < 40 && !m_flare->IsOccluded(); ++i)
        DrawFrame();
    ASSERT_TRUE(m_flare->IsOccluded());
    m_flare->Update(0.1f);
    EXPECT_NEAR(m_flare->GetAlpha(), 0.5f, 1e-6f);
    const std::vector<uint32_t> half = DrawFrame();
    m_flare->Update(0.1f);
    EXPECT_EQ(m_flare->GetAlpha(), 0.0f);
    frame = DrawFrame();
    Keep("LensFlareHidden.png", frame);
    EXPECT_EQ(centre(frame), kBackground);
    EXPECT_GT(Channel(centre(half), 0), 0x3F);
    EXPECT_LT(Channel(centre(half), 0), Channel(centre(seen), 0));
}
