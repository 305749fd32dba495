// The sample city on the GL device (headless EGL on llvmpipe): the sample folder's shaders, textures, models
// and world, the engine with its 2-D drawer on that device, a game world root that has loaded the city under
// the sample sky's lights, and the follow camera as the root's and the world's camera. Frames are collected
// as the game frame collects them, drawn by the root's render pass and read back.
#pragma once

#include "base/tests/qxTestFolder.h"
#include "tools/SampleBuilder.h"
#include "tools/SampleModels.h"
#include "tools/SampleWorld.h"
#include "world/tests/qxTestFrames.h"

#include "core/ResourceFactory.h"
#include "core/qxEngine.h"
#include "platform/qxGLContext.h"
#include "render/qxCamera.h"
#include "render/qxGLVideo.h"
#include "render/qxLinkedPrograms.h"
#include "render/qxMaterialShader.h"
#include "render/qxQXTLoader.h"
#include "render/qxVideoSpriteBatch.h"
#include "session/qxGameFrontEnd.h"
#include "session/qxGameWorld.h"
#include "vehicles/qxEntityCamera.h"
#include "world/qxEnvironment.h"
#include "world/qxVisibilityGrid.h"
#include "world/qxWorldRender.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

class qxCityPixelTest : public ::testing::Test
{
  protected:
    static constexpr int32_t kWidth = 320;
    static constexpr int32_t kHeight = 240;

    void SetUp() override
    {
        for (const char* folder : {"Textures", "Menu", "Misc", "Audio"})
            std::filesystem::create_directories(folder);
        ASSERT_TRUE(WriteSampleShaders());
        ASSERT_TRUE(WriteSampleTextures());
        ASSERT_TRUE(WriteSampleModels());
        ASSERT_TRUE(WriteSampleWorld());
        MountGameFolder();
        // The engine hands its factories to the device it is given.
        m_engine.GetResources().shaders.AddSearchFolder(u"Shaders");
        m_engine.GetResources().textures.AddSearchFolder(u"Textures");
        InstallTextureLoaders(m_engine.GetResources().textures);
        qxGLContext* const context = qxGLContext::CreateHeadless(kWidth, kHeight);
        ASSERT_NE(context, nullptr) << "no EGL surfaceless context on this machine";
        m_ownedDevice = std::make_unique<qxGLVideo>(context);
        m_device = m_ownedDevice.get();
        m_device->SetShaderLoader(qxMaterialShader::Load);
        std::vector<qxTexture*> none;
        ASSERT_TRUE(m_device->Init(nullptr, {kWidth, kHeight}, none));

        // The engine's 2-D drawer on this device.
        m_engine.SetConsoleFileName(u"");
        m_engine.SetSpriteBatchFactory(&qxVideoSpriteBatch::Create);
        m_engine.Init(std::move(m_ownedDevice), nullptr, nullptr, u"English");
        m_engine.Start();

        qxGameWorldServices services;
        services.engine = &m_engine;
        services.video = m_device;
        services.frontEnd = &m_frontEnd;
        m_root = std::make_unique<qxGameWorld>(services);
        qxWorld& world = m_root->GetWorld();
        world.SetFileName(u"Maps\\World.QXW");
        m_environment = std::make_unique<qxEnvironment>();
        m_environment->CreateFromSky(u"Skies\\Sample", m_device, &world);
        world.SetEnvironment(m_environment.get());
        while (!m_root->IsLoaded())
            m_root->RunLoadStep();
        ASSERT_FALSE(world.HasLoadFailed());

        m_camera.SetViewportRect(0, 0, kWidth, kHeight);
        m_camera.Update();
        m_root->SetCamera(&m_camera);
        world.SetCurrentCamera(&m_camera);
    }

    void TearDown() override
    {
        // The detail level belongs to every loaded material of the process.
        if (m_device != nullptr)
            m_device->SetDetailLevel(0);
        if (m_root != nullptr)
        {
            m_root->GetWorld().SetEnvironment(nullptr);
            m_environment.reset();
            m_root.reset();
        }
        if (m_device != nullptr)
            ForgetLinkedPrograms(m_device);
        // Once the engine has the device, it deletes its drawer and then the device.
        m_engine.Shutdown();
        m_ownedDevice.reset();
        m_device = nullptr;
    }

    // One frame as the game frame collects and the render pass draws it, read back.
    std::vector<uint32_t> DrawFrame()
    {
        Collect();
        return Show();
    }

    // A frame, kept as a PNG of that name when MORVANE_TEST_OUTPUT names a folder.
    std::vector<uint32_t> DrawFrame(const char* png)
    {
        std::vector<uint32_t> pixels = DrawFrame();
        if (const char* output = std::getenv("MORVANE_TEST_OUTPUT"))
        {
            std::filesystem::create_directories(output);
            WritePng(std::filesystem::path(output) / png, pixels, kWidth, kHeight);
        }
        return pixels;
    }

    // What the game frame prepares for the render pass.
    void Collect()
    {
        qxWorld& world = m_root->GetWorld();
        m_camera.Update();
        world.GetWorldRender().ClearFrameLists();
        world.GetVisibilityGrid().CollectVisible(&m_camera, 1, 31);
        world.GetWorldRender().StreamDynamicGeometry();
    }

    // The render pass, presented and read back.
    std::vector<uint32_t> Show()
    {
        m_device->BeginScene();
        m_root->Render();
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
    qxEngine m_engine;
    qxHeadlessFrontEnd m_frontEnd;
    // Ours until the engine takes it.
    std::unique_ptr<qxGLVideo> m_ownedDevice;
    qxGLVideo* m_device = nullptr;
    std::unique_ptr<qxEnvironment> m_environment;
    std::unique_ptr<qxGameWorld> m_root;
    qxEntityCamera m_camera;
};
