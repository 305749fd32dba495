// Flames and smoke drawn on the GL device (headless EGL on llvmpipe) with the sample folder's materials and
// textures: they show in the particles' render pass and nowhere else. The frame is kept as a PNG when
// MORVANE_TEST_OUTPUT names a folder.
#include "SampleBuilder.h"
#include "qxTestFolder.h"
#include "qxTestFrames.h"

#include "ResourceFactory.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxParticleMakers.h"
#include "effects/qxParticleRenderer.h"
#include "platform/qxGLContext.h"
#include "render/qxCamera.h"
#include "render/qxGLVideo.h"
#include "render/qxLinkedPrograms.h"
#include "render/qxMaterialShader.h"
#include "render/qxQXTLoader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace
{

constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;
// The clear colour 0.25 x 255, truncated.
constexpr uint32_t kBackground = 0xFF3F3F3F;

int32_t Channel(uint32_t pixel, int32_t shift)
{
    return static_cast<int32_t>((pixel >> shift) & 255);
}

class qxParticlePixels : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        for (const char* folder : {"Textures", "Menu"})
            std::filesystem::create_directories(folder);
        ASSERT_TRUE(WriteSampleShaders());
        ASSERT_TRUE(WriteSampleTextures());
        MountGameFolder();
        ShaderFactory.AddSearchFolder(u"Shaders");
        static const bool textures = (TextureFactory.AddSearchFolder(u"Textures"), RegisterTextureLoaders(), true);
        (void)textures;
        qxGLContext* const context = qxGLContext::CreateHeadless(kWidth, kHeight);
        ASSERT_NE(context, nullptr) << "no EGL surfaceless context on this machine";
        m_device = std::make_unique<qxGLVideo>(context);
        m_device->SetShaderLoader(qxMaterialShader::Load);
        std::vector<qxTexture*> none;
        ASSERT_TRUE(m_device->Init(nullptr, {kWidth, kHeight}, none));

        m_camera.SetViewportRect(0, 0, kWidth, kHeight);
        m_camera.Update();
        m_view = m_camera.GetView().Transposed();
        m_projection = m_camera.GetProjection().Transposed();
        m_scene.SetMatrix(m_scene.AddParam(u"View", 3, false), &m_view);
        m_scene.SetMatrix(m_scene.AddParam(u"Proj", 3, false), &m_projection);
        m_renderer = std::make_unique<qxParticleRenderer>(*m_device);
        m_renderer->SetParent(&m_scene);
        m_fire = std::make_unique<FireMaker>(*m_device, m_renderer.get());
        m_smoke = std::make_unique<SmokeMaker>(*m_device, m_renderer.get(), u"Smoke.QXT");
    }

    void TearDown() override
    {
        m_fire.reset();
        m_smoke.reset();
        m_renderer.reset();
        if (m_device != nullptr)
            ForgetLinkedPrograms(m_device.get());
        m_device.reset();
        ShaderFactory = ResourceFactory(u"ShaderFactory", u"Shader");
    }

    // A frame in which the makers get the render passes of the mask, read back.
    std::vector<uint32_t> DrawFrame(uint32_t passes)
    {
        m_device->BeginScene();
        m_device->Clear(qxClearTarget | qxClearDepth, qxColor(0.25f, 0.25f, 0.25f, 1.0f), 1.0f, 0);
        for (int32_t pass = 0; pass < 32; ++pass)
        {
            if ((passes & (1u << pass)) == 0)
                continue;
            qxRenderPayload render;
            render.camera = &m_camera;
            render.pass = pass;
            render.passMask = static_cast<int32_t>(1u << pass);
            m_fire->Handle(qxRender, &render, static_cast<int32_t>(sizeof render), 0);
            m_smoke->Handle(qxRender, &render, static_cast<int32_t>(sizeof render), 0);
        }
        m_device->EndScene();
        m_device->Present();
        std::vector<uint32_t> pixels;
        EXPECT_TRUE(m_device->ReadFrontBuffer(pixels));
        EXPECT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight));
        return pixels;
    }

    uint32_t At(const std::vector<uint32_t>& frame, const qxVector3& point) const
    {
        return PixelAt(frame, m_camera, point, kWidth, kHeight);
    }

    qxTestFolder m_folder;
    std::unique_ptr<qxGLVideo> m_device;
    qxCamera m_camera;
    qxMatrix m_view;
    qxMatrix m_projection;
    qxShaderParams m_scene;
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

    const std::vector<uint32_t> frame = DrawFrame(0xFFFFFFFFu);
    if (const char* output = std::getenv("MORVANE_TEST_OUTPUT"))
    {
        std::filesystem::create_directories(output);
        WritePng(std::filesystem::path(output) / "FireAndSmoke.png", frame, kWidth, kHeight);
    }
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
