// The sample body posed by an animation on the GL device (headless EGL): skinned by the vertex program
// through its bone matrices and skinned by the processor, the two frames show the same pixels.
#include "render/qxAnimation.h"
#include "render/qxMaterialShader.h"
#include "render/qxMeshInstance.h"
#include "render/qxQXTLoader.h"
#include "render/qxSkeleton.h"
#include "render/qxSoftSkinInstance.h"

#include "base/tests/qxLogCapture.h"
#include "base/tests/qxTestFolder.h"
#include "core/ResourceFactory.h"
#include "platform/qxGLContext.h"
#include "render/qxGLVideo.h"
#include "render/qxLinkedPrograms.h"
#include "render/tests/qxSpritePixelHelpers.h"
#include "tools/SampleBuilder.h"
#include "tools/SampleModels.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace
{

constexpr int32_t kSize = 64;

class qxSkinningPixels : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(WriteSampleShaders());
        ASSERT_TRUE(WriteSampleModels());
        for (const char* folder : {"Textures", "Menu"})
            std::filesystem::create_directories(folder);
        ASSERT_TRUE(WriteSampleTextures());
        MountGameFolder();
        qxGLContext* const context = qxGLContext::CreateHeadless(kSize, kSize);
        ASSERT_NE(context, nullptr) << "no EGL surfaceless context on this machine";
        m_device = std::make_unique<qxGLVideo>(context);
        m_device->GetResources().shaders.AddSearchFolder(u"Shaders");
        m_device->GetResources().textures.AddSearchFolder(u"Textures");
        InstallTextureLoaders(m_device->GetResources().textures);
        m_device->SetShaderLoader(qxMaterialShader::Load);
        std::vector<qxTexture*> none;
        ASSERT_TRUE(m_device->Init(nullptr, {kSize, kSize}, none));

        // The body stands 2 units tall at the origin: the camera puts it in the lower half of the frame,
        // facing the viewer. Programs read the matrices transposed, as the instances hand over "World".
        m_proj.m[0][0] = m_proj.m[1][1] = 0.4f;
        m_proj.m[2][2] = 0.1f;
        m_proj.m[3][1] = -0.8f;
        m_proj.m[3][2] = 0.5f;
        m_proj = m_proj.Transposed();
        m_params.SetMatrix(m_params.AddParam(u"View", 3, false), &m_view);
        m_params.SetMatrix(m_params.AddParam(u"Proj", 3, false), &m_proj);
        m_params.SetParam(m_params.AddParam(u"LightDir", 3, false), m_lightDir, 16);
        m_params.SetParam(m_params.AddParam(u"LightDiffuse", 3, false), m_lightDiffuse, 16);
        m_params.SetParam(m_params.AddParam(u"LightAmbient", 3, false), m_lightAmbient, 16);
    }

    void TearDown() override
    {
        if (m_device != nullptr)
            ForgetLinkedPrograms(m_device.get());
        m_device.reset();
    }

    // Poses the body half-way into its wave and draws it through a skeleton of its own.
    std::vector<uint32_t> DrawWaving(qxModelInstance& instance, const qxAnimation& wave)
    {
        instance.SetParent(&m_params);
        qxSkeleton skeleton(u"Pedestrians\\Sample\\Body.QXSK", &instance);
        skeleton.AddAnimation(&wave);
        skeleton.PlayAnimation(&wave, 0.0f, -1, 0.0f, 1.0f);
        skeleton.Update(0.75f);
        qxMatrix world;
        world.Translate({0.5f, 0, 0});
        m_device->BeginScene();
        m_device->Clear(qxClearTarget | qxClearDepth, {0.25f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
        // The body materials draw in the game's scene pass.
        skeleton.Render(world, 1, 0);
        return PresentedFrame(*m_device);
    }

    qxTestFolder m_folder;
    std::unique_ptr<qxGLVideo> m_device;
    qxShaderParams m_params;
    qxMatrix m_view;
    qxMatrix m_proj;
    float m_lightDir[4] = {0.0f, 0.0f, -1.0f, 0.0f};
    float m_lightDiffuse[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    float m_lightAmbient[4] = {0.5f, 0.5f, 0.5f, 1.0f};
};

} // namespace

TEST_F(qxSkinningPixels, VertexProgramAndProcessorDrawTheSamePose)
{
    qxLogCapture log(1);
    const qxAnimation wave(u"Pedestrians\\Sample\\Wave.QXA", true);
    ASSERT_GT(wave.GetKeyCount(), 0);
    // Both bodies live to the end: the device still remembers the first one's declaration as bound.
    qxMeshInstance shaderSkinned(m_device.get(), u"Pedestrians\\Sample\\Body.QXM", u"");
    qxSoftSkinInstance processorSkinned(m_device.get(), u"Pedestrians\\Sample\\Body.QXM");
    ASSERT_NE(shaderSkinned.GetPassMask(0) & 2, 0) << "the scene's pass, 1";
    const std::vector<uint32_t> frames[2] = {DrawWaving(shaderSkinned, wave), DrawWaving(processorSkinned, wave)};
    for (const auto& line : log.Lines())
        ADD_FAILURE() << line.text;
    ASSERT_EQ(frames[0].size(), static_cast<size_t>(kSize * kSize));
    ASSERT_EQ(frames[1].size(), frames[0].size());

    // Rasterising may differ on a few edge pixels between the two paths.
    const uint32_t background = frames[0][0];
    int32_t covered = 0;
    int32_t differing = 0;
    for (size_t p = 0; p < frames[0].size(); ++p)
    {
        covered += NearPixel(frames[0][p], background) ? 0 : 1;
        differing += NearPixel(frames[0][p], frames[1][p]) ? 0 : 1;
    }
    EXPECT_GT(covered, 60);
    EXPECT_LE(differing, covered / 20);
}
