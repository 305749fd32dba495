// The main menu drawn by the engine's frame on the GL device (headless EGL) over the sample folder, with box
// glyphs (MORVANE_FONTS=boxes), read back from the front buffer once its captions have slid in: the menu's
// picture fills the screen, the current item's picture stands at its place, the captions stand in their
// column with the hidden continue item left out, and the pointer is drawn at the pointer.
#include "app/qxGameContext.h"
#include "audio/qxSoundFileLoaders.h"
#include "base/qxFileSystem.h"
#include "base/tests/qxTestFolder.h"
#include "core/ResourceFactory.h"
#include "core/tests/qxEngineFixture.h"
#include "frontend/menus/qxFrontEnd.h"
#include "frontend/menus/qxMainMenu.h"
#include "render/qxGLVideo.h"
#include "render/qxQXTLoader.h"
#include "render/tests/qxHeadlessGLEngine.h"
#include "render/tests/qxSpritePixelHelpers.h"
#include "ui/qxGDIFont.h"
#include "ui/qxMenuScreen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

namespace
{

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;

uint32_t Channel(uint32_t pixel, int32_t shift)
{
    return pixel >> shift & 0xFFu;
}

bool IsInk(uint32_t pixel)
{
    return Channel(pixel, 16) >= 200 && Channel(pixel, 8) >= 200 && Channel(pixel, 0) >= 200;
}

class MainMenuPixelTest : public ::testing::Test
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
        engine.SetHUDFont(std::unique_ptr<qxFont>(CreateFont(
            31, u"Arial", 20, false, 0.0f, 0.0f, {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, video)));
        engine.Start();
        // The profile is written beside the test, never into the shared sample folder.
        m_profileFolder = std::filesystem::temp_directory_path() /
                          ("morvane-main-menu-pixels-" + std::to_string(static_cast<long>(getpid())));
        frontEnd = std::make_unique<qxFrontEnd>(engine);
        frontEnd->Attach(nullptr);
        frontEnd->GetProfile().SetFolder(m_profileFolder.string());
    }

    void TearDown() override
    {
        engine.SetMLP(nullptr, false);
        engine.SetMLP(nullptr, false);
        frontEnd->Release();
        game.reset();
        frontEnd.reset();
        engine.Shutdown();
        engine.GetResources().textures.ClearDecoders();
        m_folder.reset();
        std::error_code error;
        std::filesystem::remove_all(m_profileFolder, error);
    }

    std::vector<uint32_t> FrontBuffer()
    {
        std::vector<uint32_t> pixels;
        EXPECT_TRUE(video->ReadFrontBuffer(pixels));
        pixels.resize(static_cast<size_t>(kWidth * kHeight));
        return pixels;
    }

    std::optional<qxSampleFolder> m_folder;
    std::filesystem::path m_profileFolder;
    qxManualClock clock;
    std::vector<std::string> journal;
    qxScriptedInputDevice input;
    qxGLVideo* video = nullptr; // the engine's
    qxEngine engine;
    std::unique_ptr<qxFrontEnd> frontEnd;
    std::unique_ptr<qxGameContext> game = std::make_unique<qxGameContext>();
};

TEST_F(MainMenuPixelTest, PictureCaptionsItemPictureAndPointer)
{
    game->Build(engine, *frontEnd, false);
    frontEnd->ShowMainMenu();
    input.SetCursorPosition(700, 500);
    // Long frames: the captions slide in, the current item's picture fades in, the menu is opaque.
    for (int32_t i = 0; i < 12; ++i)
    {
        clock.now += 250;
        engine.RunFrame();
    }
    const std::vector<uint32_t> pixels = FrontBuffer();
    const auto at = [&](int32_t x, int32_t y) { return pixels[static_cast<size_t>(y * kWidth + x)]; };

    // "Menu.QXT": dark blue at the top fading toward black further down, across the whole screen.
    for (const int32_t x : {2, 400, 797})
    {
        EXPECT_GT(Channel(at(x, 2), 0), 50u) << x << std::hex << " " << at(x, 2);
        EXPECT_GT(Channel(at(x, 2), 0), Channel(at(x, 2), 16) + 30u) << x;
        EXPECT_GT(Channel(at(x, 2), 0), Channel(at(x, 450), 0) + 30u) << x;
    }
    // The current item (single player) shows its picture, a disc tinted by the item, centred at 486 + 64,
    // 175 + 64.
    const uint32_t disc = at(550, 239);
    EXPECT_GT(Channel(disc, 0), 150u) << std::hex << disc;
    EXPECT_GT(Channel(disc, 16), 100u) << std::hex << disc;

    // Captions: ink in the rectangle of every shown item, none where the hidden continue item would be.
    const qxMainMenu& main = *frontEnd->GetMainMenuLayer();
    const auto inkIn = [&](const qxIntRect& rect) {
        int32_t ink = 0;
        for (int32_t y = std::max(rect.top, 0); y < std::min(rect.bottom, kHeight); ++y)
        {
            for (int32_t x = std::max(rect.left, 0); x < std::min(rect.right, kWidth); ++x)
                ink += IsInk(at(x, y)) ? 1 : 0;
        }
        return ink;
    };
    for (int32_t item = qxMainMenu::kSinglePlayer; item <= qxMainMenu::kQuit; ++item)
    {
        const qxIntRect rect = main.GetItemRect(item);
        EXPECT_EQ(rect.left, 60 + 10 * item);
        EXPECT_EQ(rect.top, 158 + 45 * item);
        EXPECT_GT(inkIn(rect), 20) << "item " << item;
    }
    EXPECT_EQ(inkIn({60, 158, 300, 158 + 30}), 0);

    // The pointer's arrow has its tip at the pointer.
    EXPECT_TRUE(IsInk(at(703, 514))) << std::hex << at(703, 514);
}

} // namespace
