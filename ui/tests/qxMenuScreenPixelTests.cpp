// An options page drawn by the engine's frame on the GL device (headless EGL) with the sample folder's
// textures and sprite materials and box glyphs (MORVANE_FONTS=boxes), read back from the front buffer: the
// page's target fills the screen, the focused item stands out where the layout puts it, the slider's bar
// shows its value, the pointer is drawn at the pointer, and the page blends over the frame by its fade.
#include "base/qxFileSystem.h"
#include "base/tests/qxTestFolder.h"
#include "core/ResourceFactory.h"
#include "core/tests/qxEngineFixture.h"
#include "render/qxGLVideo.h"
#include "render/qxQXTLoader.h"
#include "render/tests/qxHeadlessGLEngine.h"
#include "render/tests/qxSpritePixelHelpers.h"
#include "ui/qxBackButton.h"
#include "ui/qxGDIFont.h"
#include "ui/qxMenuScreen.h"
#include "ui/qxMenuShared.h"
#include "ui/qxOptionWidget.h"
#include "ui/qxSliderWidget.h"
#include "ui/qxTextWidget.h"
#include "ui/qxUI.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace
{

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr int32_t kLeft = 80;
constexpr int32_t kTop = 60;
constexpr int32_t kRowStep = 40;

bool IsWhite(uint32_t pixel)
{
    return NearPixel(pixel | 0xFF000000u, 0xFFFFFFFFu);
}

// Near-white text, pulsing a little below opaque, over the page's top-left part where the background has
// little green and blue.
bool IsInk(uint32_t pixel)
{
    return std::min(pixel >> 8 & 0xFF, pixel & 0xFF) >= 200;
}

class MenuScreenPixelTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(qxSampleFolder::IsSet()) << "run through CTest, which builds the sample folder first";
        m_folder.emplace();
        InstallTextureLoaders(engine.GetResources().textures);

        video = InitEngineOnHeadlessGL(engine, clock, input, std::make_unique<qxJournalAudioDevice>(journal), kWidth,
                                       kHeight);
        ASSERT_NE(video, nullptr) << "no EGL surfaceless context on this machine";
        // Box glyphs at 20 points: cells 13 wide and 26 high, ink inset one pixel.
        engine.SetHUDFont(std::unique_ptr<qxFont>(CreateFont(
            31, u"Arial", 20, false, 0.0f, 0.0f, {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, video)));
        engine.Start();
    }

    void TearDown() override
    {
        engine.SetMLP(nullptr, false);
        screen.reset();
        shared.Clear();
        engine.Shutdown();
        m_folder.reset();
    }

    // Two captions, a slider at half, an option selector and a back item, a row apart; the second caption
    // focused. The sample's logo is the page's background.
    void BuildPage()
    {
        volume.current = 0.5f;
        detail.current = 1;
        screen = std::make_unique<qxMenuScreen>(engine, shared, u"Options", u"Logo.QXT");
        const std::initializer_list<qxWidget*> widgets = {
            new qxTextWidget(u"Video", nullptr), new qxTextWidget(u"Audio", nullptr),
            new qxSliderWidget(u"Volume", &volume), new qxOptionWidget(u"Detail", {u"Low", u"High"}, &detail, nullptr),
            new qxBackButton(u"Back", &back)};
        int32_t y = kTop;
        for (qxWidget* const widget : widgets)
        {
            widget->SetPosition({kLeft, y}, false);
            screen->AddWidget(widget);
            y += kRowStep;
        }
        screen->SetInitialFocus(1);
        screen->SetAlpha(1.0f);
    }

    std::vector<uint32_t> FrontBuffer()
    {
        std::vector<uint32_t> pixels;
        EXPECT_TRUE(video->ReadFrontBuffer(pixels));
        EXPECT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight));
        pixels.resize(static_cast<size_t>(kWidth * kHeight));
        return pixels;
    }

    // The top-left corner of the white ink in a row's caption band.
    static qxIntPoint InkCorner(const std::vector<uint32_t>& pixels, int32_t rowTop)
    {
        qxIntPoint corner{kWidth, kHeight};
        for (int32_t y = rowTop - 8; y < rowTop + 32; ++y)
        {
            for (int32_t x = kLeft - 8; x < kLeft + 200; ++x)
            {
                if (IsInk(pixels[static_cast<size_t>(y * kWidth + x)]))
                {
                    corner.x = std::min(corner.x, x);
                    corner.y = std::min(corner.y, y);
                }
            }
        }
        return corner;
    }

    std::optional<qxSampleFolder> m_folder;
    qxManualClock clock;
    std::vector<std::string> journal;
    qxScriptedInputDevice input;
    qxGLVideo* video = nullptr; // the engine's
    qxEngine engine;
    qxMenuShared shared;
    qxWidgetValue<float> volume;
    qxWidgetValue<int32_t> detail;
    qxWidgetValue<uint8_t> back;
    std::unique_ptr<qxMenuScreen> screen;
};

TEST_F(MenuScreenPixelTest, OptionsPageFillsTheScreenWithItsLayout)
{
    BuildPage();
    input.SetCursorPosition(560, 300);
    engine.SetMLP(screen.get(), true);
    clock.now += 20;
    engine.RunFrame();
    const std::vector<uint32_t> pixels = FrontBuffer();
    const auto at = [&](int32_t x, int32_t y) { return pixels[static_cast<size_t>(y * kWidth + x)]; };

    // The background (red throughout, green across, blue down) reaches every edge of the screen: the
    // screen-sized part of the target is what is shown, not the whole target shrunk.
    EXPECT_TRUE(NearPixel(at(1, 1), 0xFFFF0000u)) << std::hex << at(1, 1);
    EXPECT_TRUE(NearPixel(at(kWidth - 2, kHeight - 2), 0xFFFFFFFFu)) << std::hex << at(kWidth - 2, kHeight - 2);
    EXPECT_TRUE(NearPixel(at(kWidth - 2, 1), 0xFFFFFF00u)) << std::hex << at(kWidth - 2, 1);
    EXPECT_TRUE(NearPixel(at(1, kHeight - 2), 0xFFFF00FFu)) << std::hex << at(1, kHeight - 2);

    // The focused caption is drawn 2 left and 2 down of where an unfocused one is drawn in its row.
    const qxIntPoint still = InkCorner(pixels, kTop);
    const qxIntPoint focused = InkCorner(pixels, kTop + kRowStep);
    ASSERT_LT(still.x, kWidth) << "no caption ink";
    EXPECT_EQ(focused.x, still.x - 2);
    EXPECT_EQ(focused.y - (kTop + kRowStep), still.y - kTop + 2);
    EXPECT_GE(still.x, kLeft);
    EXPECT_LT(still.x, kLeft + 4);

    // The slider's bar: its left half (red, no blue), 16 rows from the row's top, 250 right of the item.
    const int32_t barLeft = kLeft + 250;
    const int32_t barTop = kTop + 2 * kRowStep;
    for (const int32_t x : {barLeft, barLeft + 64, barLeft + 127})
    {
        for (const int32_t y : {barTop, barTop + 15})
        {
            const uint32_t pixel = at(x, y);
            EXPECT_TRUE(NearPixel(pixel & 0xFFFF00FFu, 0xFFE00000u)) << x << "," << y << std::hex << " " << pixel;
        }
    }
    for (const auto& [x, y] : {std::pair{barLeft - 1, barTop + 8},
                               {barLeft + 129, barTop + 8},
                               {barLeft + 64, barTop - 1},
                               {barLeft + 64, barTop + 16}})
        EXPECT_EQ(at(x, y) >> 16 & 0xFF, 0xFFu) << x << "," << y << " shows the background";

    // The option's text stands 250 right of its item.
    bool optionInk = false;
    for (int32_t x = barLeft; x < barLeft + 60; ++x)
        optionInk = optionInk || IsWhite(at(x, kTop + 3 * kRowStep + 12));
    EXPECT_TRUE(optionInk);

    // The pointer's arrow has its tip at the pointer: white inside, untouched background beside it.
    EXPECT_TRUE(IsWhite(at(563, 314))) << std::hex << at(563, 314);
    EXPECT_FALSE(IsWhite(at(572, 302))) << std::hex << at(572, 302);
}

TEST_F(MenuScreenPixelTest, TargetBlendsOverTheFrameByTheFadeAlpha)
{
    BuildPage();
    screen->SetCursorVisible(false);
    engine.SetMLP(screen.get(), true);
    clock.now += 20;
    engine.RunFrame();

    video->BeginScene();
    video->Clear(qxClearTarget | qxClearDepth, {0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    screen->SetAlpha(0.5f);
    screen->Render();
    const std::vector<uint32_t> pixels = PresentedFrame(*video);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight));
    // The background's red corner at half strength over black.
    EXPECT_TRUE(NearPixel(pixels[kWidth + 1] & 0xFFFFFFu, 0x800000u)) << std::hex << pixels[kWidth + 1];
}

} // namespace
