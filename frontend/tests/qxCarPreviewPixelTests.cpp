// The car preview on the GL device (headless EGL on llvmpipe), in the sample city's game world: its own target
// shows the world's sky, the sample car drawn in front of it covers a good part of it, a drag turns the car so
// that the picture changes, and seen from the side no part of it (the bonnet, a door) stands off its body. The frames
// are kept as PNGs when MORVANE_TEST_OUTPUT names a folder.
#include "world/tests/qxCityPixelFixture.h"

#include "core/qxSpriteBatch.h"
#include "frontend/profile/qxProfile.h"
#include "frontend/select/qxCarPreview.h"
#include "frontend/select/qxNewCarSPSection.h"
#include "tools/SampleCars.h"
#include "vehicles/qxCarTypeTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace
{

constexpr float kPreviewWidth = 420.0f;
constexpr float kPreviewHeight = 180.0f;

// Pixels anything was drawn on: the clear leaves every channel, alpha too, at 0.
int32_t Covered(const std::vector<uint32_t>& pixels)
{
    int32_t count = 0;
    for (const uint32_t pixel : pixels)
        count += pixel != 0u ? 1 : 0;
    return count;
}

int32_t Changed(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    int32_t count = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        count += a[i] != b[i] ? 1 : 0;
    return count;
}

// The widest stretch of adjacent columns of the frame in which what was drawn over the empty picture falls apart,
// sky showing between the pieces over more than a crack (three pixels or more). A part standing off the body leaves
// a stretch as wide as the part; the roof's slight overhang at either end of the cabin only a column or two.
int32_t WidestGap(const std::vector<uint32_t>& frame, const std::vector<uint32_t>& empty, int32_t width, int32_t height)
{
    constexpr int32_t kCrack = 3;
    int32_t widest = 0;
    int32_t stretch = 0;
    for (int32_t x = 0; x < width; ++x)
    {
        int32_t lastCovered = -1;
        bool split = false;
        for (int32_t y = 0; y < height; ++y)
        {
            const auto i = static_cast<size_t>(y * width + x);
            if (frame[i] == empty[i])
                continue;
            split = split || (lastCovered >= 0 && y - lastCovered > kCrack);
            lastCovered = y;
        }
        stretch = split ? stretch + 1 : 0;
        widest = std::max(widest, stretch);
    }
    return widest;
}

class qxCarPreviewPixels : public qxCityPixelTest
{
  protected:
    void SetUp() override
    {
        qxCityPixelTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(WriteSampleCars());
        m_types = std::make_unique<qxCarTypeTable>(qxCarTypeServices{m_device, nullptr});
        m_types->LoadCarTypes(false);
        ASSERT_GT(m_types->GetCount(), 0);
        m_preview =
            std::make_unique<qxCarPreview>(qxCarSectionServices{&m_engine, m_types.get(), m_root.get()},
                                           qxPoint{kPreviewWidth, kPreviewHeight}, std::vector<qxString>{u"Sample"});
        m_preview->SetScreenPosition(100.0f, 300.0f);
    }

    void TearDown() override
    {
        // The preview and the types hold the device's resources.
        m_preview.reset();
        m_types.reset();
        qxCityPixelTest::TearDown();
    }

    std::vector<uint32_t> RenderPreview(const char* png)
    {
        m_preview->Render();
        std::vector<uint32_t> pixels;
        EXPECT_TRUE(m_device->ReadRenderTarget(m_preview->GetTexture(), pixels));
        EXPECT_EQ(pixels.size(), static_cast<size_t>(kPreviewWidth * kPreviewHeight));
        if (const char* output = std::getenv("MORVANE_TEST_OUTPUT"))
        {
            std::filesystem::create_directories(output);
            WritePng(std::filesystem::path(output) / png, pixels, static_cast<int32_t>(kPreviewWidth),
                     static_cast<int32_t>(kPreviewHeight));
        }
        return pixels;
    }

    std::unique_ptr<qxCarTypeTable> m_types;
    std::unique_ptr<qxCarPreview> m_preview;
};

TEST_F(qxCarPreviewPixels, TheCarStandsInFrontOfTheWorldsSkyAndADragTurnsIt)
{
    ASSERT_NE(m_preview->GetTexture(), nullptr);
    const int32_t area = static_cast<int32_t>(kPreviewWidth * kPreviewHeight);
    const std::vector<uint32_t> empty = RenderPreview("car-preview-empty.png");
    EXPECT_EQ(Covered(empty), area) << "no car yet: the world's sky fills the target";
    EXPECT_TRUE(std::any_of(empty.begin(), empty.end(), [&empty](uint32_t pixel) { return pixel != empty.front(); }))
        << "the sky is a picture, not a plain clear";

    m_preview->SelectCar(0, 0);
    ASSERT_NE(m_preview->GetShownType(), nullptr);
    const std::vector<uint32_t> first = RenderPreview("car-preview-first.png");
    EXPECT_GT(Changed(empty, first), area / 50) << "the car is drawn";
    EXPECT_LT(Changed(empty, first), area) << "around it the sky stays";

    // Nothing else moves the angle here (the engine's frame step is 0 and it has no input device).
    const std::vector<uint32_t> again = RenderPreview("car-preview-again.png");
    EXPECT_EQ(Changed(first, again), 0);

    // A press below the top band, then a drag of 40 pixels: 1.6 radians.
    m_preview->Turn({true, true, {300.0f, 400.0f}, 0.0f}, 0.0f);
    m_preview->Turn({false, true, {340.0f, 400.0f}, 40.0f}, 0.0f);
    EXPECT_NEAR(m_preview->GetAngle(), -1.6f, 1e-4f);
    const std::vector<uint32_t> turned = RenderPreview("car-preview-turned.png");
    EXPECT_GT(Changed(empty, turned), area / 50);
    EXPECT_GT(Changed(first, turned), area / 100) << "the turned car looks different";
}

TEST_F(qxCarPreviewPixels, SeenFromEitherSideNoPartOfTheCarStandsOffItsBody)
{
    const std::vector<uint32_t> empty = RenderPreview("car-preview-sky.png");
    m_preview->SelectCar(0, 0);
    // A drag of about 40 pixels: a quarter turn, the car's left side square to the camera.
    m_preview->Turn({true, true, {300.0f, 400.0f}, 0.0f}, 0.0f);
    m_preview->Turn({false, true, {340.0f, 400.0f}, 39.6f}, 0.0f);
    EXPECT_NEAR(m_preview->GetAngle(), -1.568f, 1e-3f);
    const std::vector<uint32_t> left = RenderPreview("car-preview-side.png");
    const auto width = static_cast<int32_t>(kPreviewWidth);
    const auto height = static_cast<int32_t>(kPreviewHeight);
    EXPECT_GT(Changed(empty, left), width * height / 50) << "the car is drawn";
    EXPECT_LE(WidestGap(left, empty, width, height), 2) << "sky shows between the car's parts and its body";

    // Dragged back by a half turn: the right side.
    m_preview->Turn({true, true, {340.0f, 400.0f}, 0.0f}, 0.0f);
    m_preview->Turn({false, true, {284.0f, 400.0f}, -56.0f}, 0.0f);
    EXPECT_NEAR(m_preview->GetAngle(), 1.568f, 1e-3f);
    const std::vector<uint32_t> right = RenderPreview("car-preview-other-side.png");
    EXPECT_GT(Changed(empty, right), width * height / 50);
    EXPECT_LE(WidestGap(right, empty, width, height), 2) << "sky shows between the car's parts and its body";
}

TEST_F(qxCarPreviewPixels, TheSectionShowsThePreviewUprightInItsRectangle)
{
    qxProfile profile;
    qxNewCarSPSection section(qxCarSectionServices{&m_engine, m_types.get(), m_root.get()}, profile);
    section.SelectCarByName(u"Sample", 0);
    section.Activate();
    for (int32_t frame = 0; frame < 300; ++frame)
        section.Update(1.0f / 75.0f);
    ASSERT_FLOAT_EQ(section.GetPreviewRectSize().x, kPreviewWidth);

    m_device->BeginScene();
    m_device->Clear(qxClearTarget | qxClearDepth, qxColor(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    m_engine.GetSpriteBatch()->SetVirtualResolution(800.0f, 600.0f);
    section.Draw();
    m_device->EndScene();
    m_device->Present();
    std::vector<uint32_t> pixels;
    ASSERT_TRUE(m_device->ReadFrontBuffer(pixels));
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight));
    if (const char* output = std::getenv("MORVANE_TEST_OUTPUT"))
        WritePng(std::filesystem::path(output) / "car-section.png", pixels, kWidth, kHeight);

    // The rectangle in the device's pixels (the layout is 800 x 600).
    const float sx = static_cast<float>(kWidth) / 800.0f;
    const float sy = static_cast<float>(kHeight) / 600.0f;
    const qxPoint at = section.GetPreviewRectPosition();
    const int32_t left = static_cast<int32_t>(at.x * sx);
    const int32_t top = static_cast<int32_t>(at.y * sy);
    const int32_t right = static_cast<int32_t>((at.x + kPreviewWidth) * sx);
    const int32_t bottom = static_cast<int32_t>((at.y + kPreviewHeight) * sy);
    int32_t inside = 0;
    int32_t outside = 0;
    int64_t rowSum = 0;
    for (int32_t y = 0; y < kHeight; ++y)
    {
        for (int32_t x = 0; x < kWidth; ++x)
        {
            const uint32_t pixel = pixels[static_cast<size_t>(y * kWidth + x)];
            const int32_t red = static_cast<int32_t>((pixel >> 16) & 255);
            const int32_t green = static_cast<int32_t>((pixel >> 8) & 255);
            if (red < 100 || red < green + 60)
                continue;
            if (x >= left && x <= right && y >= top && y <= bottom)
            {
                ++inside;
                rowSum += y - top;
            }
            else if (y <= bottom)
                ++outside; // (below it the current car's paint swatches are red and blue)
        }
    }
    EXPECT_GT(inside, 100) << "the car's red paint shows in the rectangle";
    EXPECT_EQ(outside, 0);
    // The sample car's body stands above its wheels, in the upper half of the preview: a target drawn upside
    // down would put it in the lower half.
    ASSERT_GT(inside, 0);
    EXPECT_LT(static_cast<float>(rowSum) / static_cast<float>(inside), static_cast<float>(bottom - top) / 2.0f);
}

} // namespace
