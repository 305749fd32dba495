// The sample city drawn on the GL device (headless EGL on llvmpipe): read-back frames show the ground, the
// roads, a building and the streamed barrel lit by the sky's lights, alike at every shader detail the profile
// offers (the HLSL and the fixed-function technique of the city's material); "VISCOMPILE" writes a visibility file
// that loads back with the lists it computed; motion blur shows the average of the frames it accumulated, and
// the sky reflection's faces show the sky as the camera sees it, darkened by half, and wireframe mode draws
// the triangles' edges over blue; a car's headlight lights the road ahead of it through its shadow map. The
// frames are kept as PNGs when MORVANE_TEST_OUTPUT names a folder.
#include "world/tests/qxCityPixelFixture.h"

#include "base/tests/qxLogCapture.h"
#include "base/tests/qxTestFolder.h"
#include "tools/SampleBuilder.h"
#include "tools/SampleCars.h"
#include "tools/SampleModels.h"
#include "tools/SampleWorld.h"
#include "world/tests/qxTestFrames.h"

#include "base/qxLog.h"
#include "core/ResourceFactory.h"
#include "core/qxEngine.h"
#include "core/qxEntityManager.h"
#include "platform/qxGLContext.h"
#include "render/qxCamera.h"
#include "render/qxGLVideo.h"
#include "render/qxLinkedPrograms.h"
#include "render/qxMaterialShader.h"
#include "render/qxQXTLoader.h"
#include "render/qxVideoSpriteBatch.h"
#include "session/qxGameFrontEnd.h"
#include "session/qxGameInput.h"
#include "session/qxGameWorld.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarLight.h"
#include "vehicles/qxCarType.h"
#include "vehicles/qxEntityCamera.h"
#include "world/qxDynamicObject.h"
#include "world/qxEnvironment.h"
#include "world/qxVisibilityGrid.h"
#include "world/qxWorldRender.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <string>

namespace
{

void KeepPng(const char* name, const std::vector<uint32_t>& pixels, int32_t width, int32_t height)
{
    if (const char* output = std::getenv("MORVANE_TEST_OUTPUT"))
    {
        std::filesystem::create_directories(output);
        WritePng(std::filesystem::path(output) / name, pixels, width, height);
    }
}

// The largest difference of one colour channel between two pixels.
int32_t ChannelDistance(uint32_t a, uint32_t b)
{
    int32_t largest = 0;
    for (const int shift : {0, 8, 16})
        largest = std::max(
            largest, std::abs(static_cast<int32_t>((a >> shift) & 255) - static_cast<int32_t>((b >> shift) & 255)));
    return largest;
}

// Each colour channel times the factor, rounded.
uint32_t Scaled(uint32_t pixel, float factor)
{
    uint32_t result = 0;
    for (const int shift : {0, 8, 16})
        result |= static_cast<uint32_t>(std::lround(static_cast<float>((pixel >> shift) & 255) * factor)) << shift;
    return result;
}

uint32_t Average(uint32_t a, uint32_t b)
{
    uint32_t result = 0;
    for (const int shift : {0, 8, 16})
        result |= ((((a >> shift) & 255) + ((b >> shift) & 255) + 1) / 2) << shift;
    return result;
}

int32_t Brightness(uint32_t pixel)
{
    return static_cast<int32_t>(((pixel >> 16) & 255) + ((pixel >> 8) & 255) + (pixel & 255));
}

class qxCityRender : public qxCityPixelTest
{
  protected:
    qxCityRender() { m_frontEnd.motionBlur = 1; }

    void SetUp() override
    {
        qxCityPixelTest::SetUp();
        if (HasFatalFailure())
            return;
        // Standing on the road south of the centre, looking north and down past the barrel.
        m_camera.frustum.position = {0.0f, 60.0f, 250.0f};
        m_camera.orientation.RotateAxisPost({1.0f, 0.0f, 0.0f}, std::atan2(54.0f, 130.0f));
        m_camera.Update();
    }
};

} // namespace

TEST_F(qxCityRender, TheCityIsDrawnThroughTheMaterialListsLitByTheSky)
{
    qxLogCapture log(1);
    const std::vector<uint32_t> lit = DrawFrame();
    KeepPng("SampleCity.png", lit, kWidth, kHeight);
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

// The profile's three shader details give the levels 4, 3 and 2: the first two draw the city's material
// through its HLSL technique, the last through its fixed-function one, and all of them light the city alike.
TEST_F(qxCityRender, EveryShaderDetailOfTheProfileLightsTheCity)
{
    struct Detail
    {
        int32_t level;
        int32_t techniqueDetailId;
        const char* png;
    };
    const Detail details[] = {
        {4, 3, "SampleCityDetail4.png"}, {3, 3, "SampleCityDetail3.png"}, {2, 2, "SampleCityDetail2.png"}};
    const qxVector3 points[] = {
        {-80.0f, 0.0f, 140.0f}, {0.0f, 0.5f, 150.0f}, {150.0f, 40.0f, -100.0f}, {30.0f, 6.0f, 124.0f}};
    qxLogCapture log(1);
    std::vector<uint32_t> first;
    for (const Detail& detail : details)
    {
        SCOPED_TRACE(detail.level);
        m_device->SetDetailLevel(detail.level);
        const std::vector<uint32_t> lit = DrawFrame();
        KeepPng(detail.png, lit, kWidth, kHeight);
        int32_t cityLists = 0;
        for (const qxDrawList& list : m_root->GetWorld().GetWorldRender().GetDrawLists())
        {
            auto* const material = dynamic_cast<qxMaterialShader*>(list.shader);
            if (material == nullptr || list.entries.empty() || !ToUtf8(material->GetName()).ends_with("QXWORLD.QXS"))
                continue;
            // The normal style, the first; the visibility's occlusion renders leave the second one current.
            const qxShaderInstance& instance = material->GetInstance();
            const int32_t technique = instance.GetTechnique(0);
            ASSERT_GE(technique, 0);
            EXPECT_EQ(instance.GetDefinition()->styles[0].techniques[static_cast<size_t>(technique)].detailId,
                      detail.techniqueDetailId);
            ++cityLists;
        }
        EXPECT_GT(cityLists, 0);
        for (const qxVector3& point : points)
        {
            // Lit: no longer near black, and as the first level drew it.
            EXPECT_GT(Brightness(At(lit, point)), 60) << point.x << " " << point.z;
            if (!first.empty())
            {
                EXPECT_LE(ChannelDistance(At(lit, point), At(first, point)), 2) << point.x << " " << point.z;
            }
        }
        if (first.empty())
            first = lit;
    }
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

TEST_F(qxCityRender, MotionBlurShowsTheAverageOfTheFramesItAccumulated)
{
    ASSERT_NE(m_root->GetBlurHistory(), nullptr);
    const std::vector<uint32_t> first = DrawFrame();
    m_camera.frustum.position.x += 40.0f;
    const std::vector<uint32_t> second = DrawFrame();
    int32_t moved = 0;
    for (size_t i = 0; i < first.size(); ++i)
        moved += ChannelDistance(first[i], second[i]) > 40 ? 1 : 0;
    ASSERT_GT(moved, kWidth * kHeight / 20) << "the two views hardly differ";

    // Blur switched on at the first place seeds the history with it; the frame at the second place is
    // blended in at half weight, and the render pass shows the history.
    m_camera.frustum.position.x -= 40.0f;
    Collect();
    m_root->SetMotionBlur(0.5f);
    m_camera.frustum.position.x += 40.0f;
    Collect();
    m_root->AccumulateMotionBlur();
    const std::vector<uint32_t> blurred = Show();
    KeepPng("MotionBlur.png", blurred, kWidth, kHeight);
    std::vector<uint32_t> history;
    ASSERT_TRUE(m_device->ReadRenderTarget(m_root->GetBlurHistory(), history));
    ASSERT_EQ(history.size(), blurred.size());
    int32_t worstShown = 0;
    int32_t worstHistory = 0;
    for (size_t i = 0; i < first.size(); ++i)
    {
        const uint32_t expected = Average(first[i], second[i]);
        worstShown = std::max(worstShown, ChannelDistance(blurred[i], expected));
        worstHistory = std::max(worstHistory, ChannelDistance(history[i], expected));
    }
    EXPECT_LE(worstShown, 3);
    EXPECT_LE(worstHistory, 3);
}

TEST_F(qxCityRender, SkyCubeFacesShowTheSkyAsTheCameraSeesItDarkenedByHalf)
{
    // A square screen half a face wide, and the camera as wide as a face: the face that looks where the
    // camera looks (5) shows the camera's own view of the sky at twice the size.
    constexpr int32_t kScreen = 256;
    std::vector<qxTexture*> none;
    ASSERT_TRUE(m_device->Init(nullptr, {kScreen, kScreen}, none));
    m_camera.SetFov(std::numbers::pi_v<float> / 2.0f);
    m_camera.SetViewportRect(0, 0, kScreen, kScreen);
    m_camera.orientation.RotateAxisPost({0.0f, 1.0f, 0.0f}, 0.7f);
    m_device->BeginScene();
    m_root->PrepareScene();
    m_device->EndScene();
    m_device->Present();
    std::vector<uint32_t> sky;
    ASSERT_TRUE(m_device->ReadFrontBuffer(sky));
    ASSERT_EQ(sky.size(), static_cast<size_t>(kScreen * kScreen));
    KeepPng("SkyView.png", sky, kScreen, kScreen);

    m_root->RenderSkyCubeMap(m_camera);
    qxTexture* const face = m_root->GetWorld().GetCubeTarget()->GetCubeFace(5);
    ASSERT_NE(face, nullptr);
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(m_device->ReadRenderTarget(face, pixels));
    constexpr int32_t kEdge = qxWorld::kCubeEdge;
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kEdge * kEdge));
    KeepPng("SkyCubeFace5.png", pixels, kEdge, kEdge);
    // Along the box's edges the two sizes sample different sides of the seam: a few points may differ.
    int32_t samples = 0;
    int32_t off = 0;
    int32_t lit = 0;
    for (int32_t y = 4; y < kScreen - 4; y += 8)
    {
        for (int32_t x = 4; x < kScreen - 4; x += 8)
        {
            const uint32_t seen = sky[static_cast<size_t>(y * kScreen + x)];
            // The four face pixels around the point the screen pixel's centre falls on.
            const auto at = [&pixels](int32_t fx, int32_t fy) { return pixels[static_cast<size_t>(fy * kEdge + fx)]; };
            const uint32_t reflected = Average(Average(at(2 * x, 2 * y), at(2 * x + 1, 2 * y)),
                                               Average(at(2 * x, 2 * y + 1), at(2 * x + 1, 2 * y + 1)));
            ++samples;
            off += ChannelDistance(reflected, Scaled(seen, 0.5f)) > 6 ? 1 : 0;
            lit += Brightness(seen) > 60 ? 1 : 0;
        }
    }
    EXPECT_GT(lit, samples / 2) << "the sky is hardly there";
    EXPECT_LE(off, samples / 50) << "of " << samples;
}

TEST_F(qxCityRender, InWireframeModeTheCityIsLinesOverBlue)
{
    const std::vector<uint32_t> solid = DrawFrame();
    m_device->SetCaps(m_device->GetCaps() | qxCapsWireframe);
    const std::vector<uint32_t> wires = DrawFrame();
    m_device->SetCaps(m_device->GetCaps() & ~qxCapsWireframe);
    KeepPng("Wireframe.png", wires, kWidth, kHeight);
    int32_t blue = 0;
    int32_t lines = 0;
    for (size_t i = 0; i < wires.size(); ++i)
    {
        blue += (wires[i] & 0xFFFFFF) == 0x0000FF ? 1 : 0;
        lines += (wires[i] & 0xFFFFFF) != 0x0000FF && (solid[i] & 0xFFFFFF) == (wires[i] & 0xFFFFFF) ? 1 : 0;
    }
    // Mostly background, with the edges of the city's triangles drawn as in the solid frame.
    EXPECT_GT(blue, kWidth * kHeight / 2);
    EXPECT_GT(lines, 200);
    EXPECT_NE(DrawFrame()[0] & 0xFFFFFF, 0x0000FFu) << "wireframe stayed on";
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
    // The map: the world's passes from 1 on, over blue; the city's ground draws in pass 1, so the middle of the
    // picture is the city, not the background.
    ASSERT_TRUE(GenerateWorldImage(*m_root, false));
    const qxIntPoint size = WorldMapImageSize(m_root->GetWorld().GetBounds());
    const std::vector<uint8_t> map = read("GeneratedMap.TGA");
    ASSERT_EQ(map.size(), 18u + static_cast<size_t>(size.x) * static_cast<size_t>(size.y) * 4u);
    EXPECT_EQ(std::vector<uint8_t>(map.begin(), map.begin() + 18), header(size.x, size.y));
    const size_t mapMiddle =
        18u + (static_cast<size_t>(size.y / 2) * static_cast<size_t>(size.x) + static_cast<size_t>(size.x / 2)) * 4u;
    const uint32_t mapCentre = map[mapMiddle] | (map[mapMiddle + 1] << 8) | (map[mapMiddle + 2] << 16);
    EXPECT_NE(mapCentre, 0x0000FFu); // blue, green, red: anything but the blue background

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

TEST_F(qxCityRender, AHeadlightLightsTheRoadAheadOfItsCarThroughItsShadowMap)
{
    qxLogCapture log(1);
    ASSERT_TRUE(WriteSampleCars());
    auto type = std::make_unique<qxCarType>();
    type->Load(u"Sample.QXC", false, {m_device, nullptr});
    ASSERT_TRUE(type->IsUsable());
    std::unique_ptr<qxCar> car = qxCar::Create(CarServices(*m_root, m_device, nullptr, nullptr), *type, 0);
    ASSERT_NE(car, nullptr);
    car->SetSpotlight(true);
    // Under the camera, heading north (-z) down the road it looks along.
    car->Spawn({0.0f, 0.0f, 210.0f}, {}, {}, 0);
    qxCarLight* const light = car->GetLight();
    ASSERT_NE(light, nullptr);
    light->Follow(car->GetBodyMatrix(true, true, true), true);
    // At night: the sky's lights would wash the road out to white already.
    for (qxEnvLight& sky : m_environment->dynamicLights)
        sky.intensity = 0.0f;

    m_frontEnd.carLights = 0;
    const std::vector<uint32_t> unlit = DrawFrame();
    // Every car, with its shadow.
    m_frontEnd.carLights = 3;
    const std::vector<uint32_t> lit = DrawFrame();
    KeepPng("CarLight.png", lit, kWidth, kHeight);
    KeepPng("CarLightOff.png", unlit, kWidth, kHeight);

    // The road ahead in the beam is brighter; the road just in front of the car, below the lamp's cone, and the
    // ground well off to the side are not.
    for (const qxVector3& ahead : {qxVector3{0.0f, 0.5f, 140.0f}, qxVector3{20.0f, 0.5f, 130.0f}})
        EXPECT_GT(Brightness(At(lit, ahead)), Brightness(At(unlit, ahead)) + 40) << ahead.z;
    for (const qxVector3& aside :
         {qxVector3{0.0f, 0.5f, 160.0f}, qxVector3{-80.0f, 0.0f, 140.0f}, qxVector3{150.0f, 40.0f, -100.0f}})
        EXPECT_LE(ChannelDistance(At(lit, aside), At(unlit, aside)), 2) << aside.x << " " << aside.z;

    // The lamp's view went into the top-left quarter of the shadow map: nearer than its far distance there
    // (the road below it), and the rest of the map as no light pass drew it.
    qxTexture* const map = m_root->GetWorld().GetWorldRender().GetShadowMap().colour.get();
    ASSERT_NE(map, nullptr);
    std::vector<uint32_t> texels;
    ASSERT_TRUE(m_device->ReadRenderTarget(map, texels));
    ASSERT_EQ(texels.size(), static_cast<size_t>(qxCarLight::kShadowMapSize * qxCarLight::kShadowMapSize));
    const auto texel = [&texels](int32_t x, int32_t y) {
        return texels[static_cast<size_t>(y * qxCarLight::kShadowMapSize + x)];
    };
    // Bottom middle of the lamp's view: the road just ahead, at a small fraction of the range (red channel).
    EXPECT_LT((texel(128, 250) >> 16) & 255, 64u);
    EXPECT_EQ(texel(128, 5) & 0xFFFFFF, 0xFFFFFFu) << "the sky above the road: nothing drawn, the cleared farthest";
    EXPECT_NE(texel(300, 300) & 0xFFFFFF, 0xFFFFFFu) << "outside the lamp's viewport: not even cleared";

    // Headlights off: the lamp draws nothing.
    light->Follow(car->GetBodyMatrix(true, true, true), false);
    const std::vector<uint32_t> off = DrawFrame();
    EXPECT_LE(ChannelDistance(At(off, {0.0f, 0.5f, 140.0f}), At(unlit, {0.0f, 0.5f, 140.0f})), 2);

    car->RemoveFromScene();
    car.reset();
    type.reset();
    for (const auto& line : log.Lines())
        ADD_FAILURE() << line.text;
}
