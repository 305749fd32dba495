// The sample city drawn on the GL device (headless EGL on llvmpipe): read-back frames show the ground, the
// roads, a building and the streamed barrel lit by the sky's lights, and "VISCOMPILE" writes a visibility file
// that loads back with the lists it computed. The lit frame is kept as a PNG when MORVANE_TEST_OUTPUT names a
// folder.
#include "SampleBuilder.h"
#include "SampleModels.h"
#include "SampleWorld.h"
#include "qxLogCapture.h"
#include "qxTestFolder.h"

#include "ResourceFactory.h"
#include "base/qxLog.h"
#include "core/qxEngine.h"
#include "core/qxEntityManager.h"
#include "platform/qxGLContext.h"
#include "render/qxCamera.h"
#include "render/qxGLVideo.h"
#include "render/qxLinkedPrograms.h"
#include "render/qxMaterialShader.h"
#include "render/qxQXTLoader.h"
#include "vehicles/qxEntityCamera.h"
#include "world/qxDynamicObject.h"
#include "world/qxEnvironment.h"
#include "world/qxGameInput.h"
#include "world/qxGameWorld.h"
#include "world/qxVisibilityGrid.h"
#include "world/qxWorldRender.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace
{

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;

// A PNG of the frame (8-bit RGB, rows from the top), for a look at what the test saw.
void WritePng(const std::filesystem::path& path, const std::vector<uint32_t>& pixels, int32_t width, int32_t height)
{
    std::vector<uint8_t> raw;
    for (int32_t y = 0; y < height; ++y)
    {
        raw.push_back(0);
        for (int32_t x = 0; x < width; ++x)
        {
            const uint32_t p = pixels[static_cast<size_t>(y * width + x)];
            raw.insert(raw.end(),
                       {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p)});
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    ASSERT_EQ(compress(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size())), Z_OK);
    packed.resize(packedSize);
    std::ofstream out(path, std::ios::binary);
    const auto chunk = [&out](const char* type, const std::vector<uint8_t>& data) {
        const auto be32 = [&out](uint32_t v) {
            const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                               static_cast<char>(v)};
            out.write(b, 4);
        };
        be32(static_cast<uint32_t>(data.size()));
        out.write(type, 4);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
        crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
        be32(static_cast<uint32_t>(crc));
    };
    out.write("\x89PNG\r\n\x1a\n", 8);
    const std::vector<uint8_t> header = {0,
                                         0,
                                         static_cast<uint8_t>(width >> 8),
                                         static_cast<uint8_t>(width),
                                         0,
                                         0,
                                         static_cast<uint8_t>(height >> 8),
                                         static_cast<uint8_t>(height),
                                         8,
                                         2,
                                         0,
                                         0,
                                         0};
    chunk("IHDR", header);
    chunk("IDAT", packed);
    chunk("IEND", {});
}

int32_t Brightness(uint32_t pixel)
{
    return static_cast<int32_t>(((pixel >> 16) & 255) + ((pixel >> 8) & 255) + (pixel & 255));
}

class qxCityRender : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        for (const char* folder : {"Textures", "Menu", "Misc", "Audio"})
            std::filesystem::create_directories(folder);
        ASSERT_TRUE(WriteSampleShaders());
        ASSERT_TRUE(WriteSampleTextures());
        ASSERT_TRUE(WriteSampleModels());
        ASSERT_TRUE(WriteSampleWorld());
        MountGameFolder();
        ShaderFactory.AddSearchFolder(u"Shaders");
        // The texture factory keeps its folders for the whole program: added once.
        static const bool textures = (TextureFactory.AddSearchFolder(u"Textures"), RegisterTextureLoaders(), true);
        (void)textures;
        qxGLVideo::SetShaderLoader(qxMaterialShader::Load);
        qxGLContext* const context = qxGLContext::CreateHeadless(kWidth, kHeight);
        ASSERT_NE(context, nullptr) << "no EGL surfaceless context on this machine";
        m_device = std::make_unique<qxGLVideo>(context);
        std::vector<qxTexture*> none;
        ASSERT_TRUE(m_device->Init(nullptr, {kWidth, kHeight}, none));

        qxGameWorldServices services;
        services.engine = &m_engine;
        services.video = m_device.get();
        m_root = std::make_unique<qxGameWorld>(services);
        qxWorld& world = m_root->GetWorld();
        world.SetFileName(u"Maps\\World.QXW");
        m_environment = std::make_unique<qxEnvironment>();
        m_environment->CreateFromSky(u"Skies\\Sample", m_device.get(), &world);
        world.SetEnvironment(m_environment.get());
        while (!m_root->IsLoaded())
            m_root->RunLoadStep();
        ASSERT_FALSE(world.HasLoadFailed());

        // Standing on the road south of the centre, looking north and down past the barrel.
        m_camera.frustum.position = {0.0f, 60.0f, 250.0f};
        m_camera.orientation.RotateAxisPost({1.0f, 0.0f, 0.0f}, std::atan2(54.0f, 130.0f));
        m_camera.SetViewportRect(0, 0, kWidth, kHeight);
        m_camera.Update();
        m_root->SetCamera(&m_camera);
        world.SetCurrentCamera(&m_camera);
    }

    void TearDown() override
    {
        qxGLVideo::SetShaderLoader(nullptr);
        if (m_root != nullptr)
        {
            m_root->GetWorld().SetEnvironment(nullptr);
            m_environment.reset();
            m_root.reset();
        }
        if (m_device != nullptr)
            ForgetLinkedPrograms(m_device.get());
        m_device.reset();
        ShaderFactory = ResourceFactory(u"ShaderFactory", u"Shader");
    }

    // One frame as the game frame collects and the render pass draws it, read back.
    std::vector<uint32_t> DrawFrame()
    {
        qxWorld& world = m_root->GetWorld();
        m_camera.Update();
        world.GetWorldRender().ClearFrameLists();
        world.GetVisibilityGrid().CollectVisible(&m_camera, 1, 31);
        world.GetWorldRender().StreamDynamicGeometry();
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
        const qxPoint p = m_camera.ProjectPoint(point);
        const int32_t x = static_cast<int32_t>(p.x);
        const int32_t y = static_cast<int32_t>(p.y);
        EXPECT_TRUE(x >= 0 && x < kWidth && y >= 0 && y < kHeight) << x << "," << y;
        if (x < 0 || x >= kWidth || y < 0 || y >= kHeight || frame.size() != static_cast<size_t>(kWidth * kHeight))
            return 0;
        return frame[static_cast<size_t>(y * kWidth + x)];
    }

    qxTestFolder m_folder;
    qxEngine m_engine;
    std::unique_ptr<qxGLVideo> m_device;
    std::unique_ptr<qxEnvironment> m_environment;
    std::unique_ptr<qxGameWorld> m_root;
    qxEntityCamera m_camera;
};

} // namespace

TEST_F(qxCityRender, TheCityIsDrawnThroughTheMaterialListsLitByTheSky)
{
    qxLogCapture log(1);
    const std::vector<uint32_t> lit = DrawFrame();
    if (const char* output = std::getenv("MORVANE_TEST_OUTPUT"))
    {
        std::filesystem::create_directories(output);
        WritePng(std::filesystem::path(output) / "SampleCity.png", lit, kWidth, kHeight);
    }
    qxWorldRender& render = m_root->GetWorld().GetWorldRender();
    // Streamed: the barrel's pool mesh; the rest from the buffer sets.
    EXPECT_GT(render.GetTransformedCount(), 0);
    int32_t streamed = 0;
    for (const qxDrawList& list : render.GetDrawLists())
        streamed += list.indexCount;
    EXPECT_EQ(streamed, 36 * render.GetTransformedCount());

    const qxVector3 ground{-80.0f, 0.0f, 140.0f};
    const qxVector3 road{0.0f, 0.5f, 150.0f};
    const qxVector3 building{150.0f, 40.0f, -100.0f};
    const qxVector3 barrel{30.0f, 6.0f, 124.0f};
    const uint32_t sky = PackColor(m_environment->fog.colour) & 0xFFFFFF;
    for (const qxVector3& point : {ground, road, building, barrel})
        EXPECT_NE(At(lit, point) & 0xFFFFFF, sky) << point.x << " " << point.z;
    EXPECT_NE(At(lit, ground), At(lit, road));
    EXPECT_NE(At(lit, barrel), At(lit, road));

    // Without the sky's lights the same pixels go dark.
    for (qxEnvLight& light : m_environment->dynamicLights)
        light.intensity = 0.0f;
    const std::vector<uint32_t> dark = DrawFrame();
    for (const qxVector3& point : {ground, road, building, barrel})
        EXPECT_GT(Brightness(At(lit, point)), Brightness(At(dark, point)) + 60) << point.x << " " << point.z;
    for (const auto& line : log.Lines())
        ADD_FAILURE() << line.text;
}

TEST_F(qxCityRender, CompiledVisibilityLoadsBackWithTheSameLists)
{
    qxWorld& world = m_root->GetWorld();
    qxVisibilityGrid& grid = world.GetVisibilityGrid();
    grid.AddCommands(*m_root);
    std::filesystem::create_directories("Maps");
    ASSERT_TRUE(m_root->ExecuteCommand(u"SPLITCOUNT", u" 4"));
    {
        qxLogCapture log(3);
        ASSERT_TRUE(m_root->ExecuteCommand(u"VISCOMPILE", u""));
        bool completed = false;
        for (const auto& line : log.Lines())
        {
            completed = completed || line.text.starts_with("Occlusion completed after");
            EXPECT_FALSE(line.text.starts_with("Occlusion test missed")) << line.text;
        }
        EXPECT_TRUE(completed);
    }
    ASSERT_EQ(grid.GetBlocks().size(), 16u);
    EXPECT_TRUE(std::filesystem::exists("Maps/UnmergedWorld.QXV"));

    // Every block stands on the city; the ones at the crossing see the buildings around them.
    size_t listed = 0;
    for (const qxVisBlock& block : grid.GetBlocks())
        listed += block.entities.size();
    EXPECT_GT(listed, 16u);
    const qxVisBlock& centre = grid.GetBlocks()[static_cast<size_t>(grid.FindBlock({10.0f, 0.0f, 10.0f}))];
    EXPECT_GE(centre.entities.size(), 4u);

    qxVisibilityGrid loaded;
    loaded.SetHandleBase(grid.GetHandleBase());
    loaded.SetRoadNodeCount(m_root->GetGlobals().roadGraphA.GetCount());
    m_root->GetEntityManager().AddListener(&loaded);
    ASSERT_TRUE(loaded.Load(u"Maps\\World.QXV"));
    ASSERT_EQ(loaded.GetBlocks().size(), grid.GetBlocks().size());
    for (size_t i = 0; i < grid.GetBlocks().size(); ++i)
    {
        EXPECT_EQ(loaded.GetBlocks()[i].entities, grid.GetBlocks()[i].entities) << i;
        EXPECT_EQ(loaded.GetBlocks()[i].nodes, grid.GetBlocks()[i].nodes) << i;
    }
    m_root->GetEntityManager().RemoveListener(&loaded);
}

TEST_F(qxCityRender, TheWorldImagesAreDrawnFromAboveIntoTheirFiles)
{
    qxLogCapture log(1);
    const auto read = [](const char* name) {
        std::ifstream in(name, std::ios::binary);
        return std::vector<uint8_t>{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    };
    // Type 2 (true colour) at the origin, then the size, 32 bits, descriptor 0.
    const auto header = [](int32_t width, int32_t height) {
        std::vector<uint8_t> bytes = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        for (const int32_t value : {width, height})
            bytes.insert(bytes.end(), {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)});
        bytes.insert(bytes.end(), {32, 0});
        return bytes;
    };
    // The map: the world's passes from 1 on, on blue; the sample city draws in pass 0, so the map stays blue.
    ASSERT_TRUE(GenerateWorldImage(*m_root, false));
    const qxIntPoint size = WorldMapImageSize(m_root->GetWorld().GetBounds());
    const std::vector<uint8_t> map = read("GeneratedMap.TGA");
    ASSERT_EQ(map.size(), 18u + static_cast<size_t>(size.x) * static_cast<size_t>(size.y) * 4u);
    EXPECT_EQ(std::vector<uint8_t>(map.begin(), map.begin() + 18), header(size.x, size.y));
    EXPECT_EQ(map[18], 0xFF); // blue, green, red
    EXPECT_EQ(map[19], 0x00);
    EXPECT_EQ(map[20], 0x00);

    // The shadow image: every pass on white; the middle of the picture is the city's centre crossing.
    ASSERT_TRUE(GenerateWorldImage(*m_root, true));
    const std::vector<uint8_t> shadow = read("GeneratedShadow.TGA");
    ASSERT_EQ(shadow.size(), 18u + 2048u * 2048u * 4u);
    EXPECT_EQ(std::vector<uint8_t>(shadow.begin(), shadow.begin() + 18), header(2048, 2048));
    const size_t middle = 18u + (1024u * 2048u + 1024u) * 4u;
    const uint32_t centre = shadow[middle] | (shadow[middle + 1] << 8) | (shadow[middle + 2] << 16);
    EXPECT_NE(centre, 0xFFFFFFu);
    // The targets are unbound again: the next frame draws on the back buffer.
    EXPECT_EQ(m_device->GetRenderTarget(), nullptr);
    EXPECT_EQ(m_device->GetDepthStencil(), nullptr);
    for (const auto& line : log.Lines())
        ADD_FAILURE() << line.text;
}
