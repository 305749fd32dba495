// The effects' pixel tests: a GL device on a headless EGL context with the sample folder's materials and
// textures, a camera at the origin looking down -z (world -x on its right) whose View and Proj sit in a scene
// block the renderers take as parent, and frames whose chosen render passes go to the test's entities (the game's
// own passes, unless a test asks what a single pass draws).
#pragma once

#include "base/tests/qxTestFolder.h"
#include "tools/SampleBuilder.h"
#include "world/tests/qxTestFrames.h"

#include "core/ResourceFactory.h"
#include "core/qxMessageIds.h"
#include "core/qxMessageReceiver.h"
#include "core/qxMessages.h"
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
#include <vector>

class qxEffectsPixels : public ::testing::Test
{
  protected:
    static constexpr int32_t kWidth = 160;
    static constexpr int32_t kHeight = 120;
    // The clear colour 0.25 x 255, truncated.
    static constexpr uint32_t kBackground = 0xFF3F3F3F;
    // The passes the game world draws its scene in: 1 to 31 (pass 0 is the sky's).
    static constexpr uint32_t kGamePasses = 0xFFFFFFFEu;

    static int32_t Channel(uint32_t pixel, int32_t shift) { return static_cast<int32_t>((pixel >> shift) & 255); }

    void SetUp() override
    {
        for (const char* folder : {"Textures", "Menu"})
            std::filesystem::create_directories(folder);
        ASSERT_TRUE(WriteSampleShaders());
        ASSERT_TRUE(WriteSampleTextures());
        MountGameFolder();
        qxGLContext* const context = qxGLContext::CreateHeadless(kWidth, kHeight);
        ASSERT_NE(context, nullptr) << "no EGL surfaceless context on this machine";
        m_device = std::make_unique<qxGLVideo>(context);
        m_device->GetResources().shaders.AddSearchFolder(u"Shaders");
        m_device->GetResources().textures.AddSearchFolder(u"Textures");
        InstallTextureLoaders(m_device->GetResources().textures);
        m_device->SetShaderLoader(qxMaterialShader::Load);
        std::vector<qxTexture*> none;
        ASSERT_TRUE(m_device->Init(nullptr, {kWidth, kHeight}, none));

        m_camera.SetViewportRect(0, 0, kWidth, kHeight);
        m_camera.Update();
        m_view = m_camera.GetView().Transposed();
        m_projection = m_camera.GetProjection().Transposed();
        m_scene.SetMatrix(m_scene.AddParam(u"View", 3, false), &m_view);
        m_scene.SetMatrix(m_scene.AddParam(u"Proj", 3, false), &m_projection);
    }

    void TearDown() override
    {
        ReleaseRenderers();
        if (m_device != nullptr)
            ForgetLinkedPrograms(m_device.get());
        m_device.reset();
    }

    // The test's renderers go before the device.
    virtual void ReleaseRenderers() = 0;

    // A frame in which the entities get the render passes of the mask, in order, read back.
    std::vector<uint32_t> DrawFrame(uint32_t passes, const std::vector<qxMessageReceiver*>& entities)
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
            for (qxMessageReceiver* const entity : entities)
                entity->Handle(qxRender, &render, static_cast<int32_t>(sizeof render), 0);
        }
        m_device->EndScene();
        m_device->Present();
        std::vector<uint32_t> pixels;
        EXPECT_TRUE(m_device->ReadFrontBuffer(pixels));
        EXPECT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight));
        return pixels;
    }

    // Kept as a PNG of that name when MORVANE_TEST_OUTPUT names a folder.
    static void Keep(const char* name, const std::vector<uint32_t>& frame)
    {
        if (const char* output = std::getenv("MORVANE_TEST_OUTPUT"))
        {
            std::filesystem::create_directories(output);
            WritePng(std::filesystem::path(output) / name, frame, kWidth, kHeight);
        }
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
};
