// The cut-scene bars and their subtitle drawn on the GL device (headless EGL on llvmpipe) with the game's
// FreeType fonts, on a screen half the size of the 800 x 600 layout: black bars at the top and the bottom, the
// scene untouched between them, and a message too long for one line wrapped onto two white lines in the lower
// bar. And the race results of a won race with the sample prize turning in the middle of the screen over a
// frame whose depth would hide it. The frames are kept as PNGs when MORVANE_TEST_OUTPUT names a folder.
#include "base/tests/qxTestFolder.h"
#include "tools/SampleBuilder.h"
#include "tools/SampleCars.h"
#include "world/tests/qxTestFrames.h"

#include "base/qxMemoryWriter.h"
#include "characters/qxPlayer.h"
#include "core/ResourceFactory.h"
#include "core/qxEngine.h"
#include "core/qxEntityManager.h"
#include "core/qxLanguage.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "platform/qxGLContext.h"
#include "render/qxGLVideo.h"
#include "render/qxLinkedPrograms.h"
#include "render/qxMaterialShader.h"
#include "render/qxQXTLoader.h"
#include "render/qxVideoSpriteBatch.h"
#include "script/actions/qxCutSceneBars.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "script/race/qxFinish.h"
#include "session/qxGame.h"
#include "session/qxGameFrontEnd.h"
#include "session/qxGameWorld.h"
#include "ui/qxGDIFont.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarType.h"
#include "vehicles/qxEntityCamera.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

namespace
{

constexpr int32_t kWidth = 400;
constexpr int32_t kHeight = 300;
// The clear colour 0.25 x 255, truncated.
constexpr uint32_t kBackground = 0x3F3F3F;

int32_t Brightness(uint32_t pixel)
{
    return static_cast<int32_t>(((pixel >> 16) & 255) + ((pixel >> 8) & 255) + (pixel & 255));
}

class qxCutScenePixels : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        for (const char* folder : {"Textures", "Menu", "Misc"})
            std::filesystem::create_directories(folder);
        ASSERT_TRUE(WriteSampleShaders());
        ASSERT_TRUE(WriteSampleTextures());
        // The game's HUD face, as the sample language names it.
        const std::map<int32_t, qxString> texts = {{555661, u"DejaVu Sans"}, {555662, u"DejaVu Sans"}};
        qxMemoryWriter language;
        qxLanguage::Save(language, texts, qxLanguage::kNarrowTexts);
        std::ofstream(std::filesystem::path("Misc") / "English.QXL", std::ios::binary)
            .write(reinterpret_cast<const char*>(language.Bytes().data()),
                   static_cast<std::streamsize>(language.Bytes().size()));
        MountGameFolder();
        // The engine hands its factories to the device it is given.
        m_engine.GetResources().shaders.AddSearchFolder(u"Shaders");
        m_engine.GetResources().textures.AddSearchFolder(u"Textures");
        InstallTextureLoaders(m_engine.GetResources().textures);
        qxGLContext* const context = qxGLContext::CreateHeadless(kWidth, kHeight);
        ASSERT_NE(context, nullptr) << "no EGL surfaceless context on this machine";
        auto device = std::make_unique<qxGLVideo>(context);
        m_device = device.get();
        m_device->SetShaderLoader(qxMaterialShader::Load);
        std::vector<qxTexture*> none;
        ASSERT_TRUE(m_device->Init(nullptr, {kWidth, kHeight}, none));
        m_engine.SetConsoleFileName(u"");
        m_engine.SetSpriteBatchFactory(&qxVideoSpriteBatch::Create);
        m_engine.Init(std::move(device), nullptr, nullptr, u"English");
        m_engine.Start();

        qxGameWorldServices services;
        services.engine = &m_engine;
        services.video = m_device;
        services.frontEnd = &m_frontEnd;
        services.fonts = [video = m_device](const qxGameFontSpec& spec, const qxString& face) {
            return std::unique_ptr<qxFont>(CreateFont(spec.characters, face, spec.size, spec.bold, spec.blur, spec.glow,
                                                      {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, video));
        };
        m_root = std::make_unique<qxGameWorld>(services);
        m_scripts.stage = m_root->GetScriptStage();
        m_game = new qxGame(*m_root);
        m_root->GetEntityManager().AddObject(m_game);
        m_root->SetGame(m_game);
        m_bars = new qxCutSceneBars(&m_scripts);
        m_root->GetEntityManager().AddObject(m_bars);
    }

    void TearDown() override
    {
        if (m_root != nullptr)
        {
            qxTriggerDestroy destroy;
            m_root->GetEntityManager().Broadcast(qxTriggerDestroy::kMessageId, &destroy,
                                                 static_cast<int32_t>(sizeof destroy), 0);
            m_root->ResetScene();
            if (qxEntityCamera* const camera = m_root->GetCamera())
            {
                m_root->SetCamera(nullptr);
                m_root->GetWorld().SetCurrentCamera(nullptr);
                camera->Destroy();
            }
            m_root->GetEntityManager().DeletePending();
            m_scripts.stage = {};
            m_root.reset();
        }
        if (m_device != nullptr)
            ForgetLinkedPrograms(m_device);
        m_engine.Shutdown();
        m_device = nullptr;
    }

    // The object's overlay pass over a cleared frame (depth cleared to the given value), read back.
    std::vector<uint32_t> DrawFrame(qxMessageReceiver* object = nullptr, int32_t pass = qxCutSceneBars::kRenderPass,
                                    float depth = 1.0f)
    {
        m_device->BeginScene();
        m_device->Clear(qxClearTarget | qxClearDepth, qxColor(0.25f, 0.25f, 0.25f, 1.0f), depth, 0);
        qxRenderPayload render;
        render.pass = pass;
        render.passMask = static_cast<int32_t>(1u << render.pass);
        (object != nullptr ? object : m_bars)->Handle(qxRender, &render, static_cast<int32_t>(sizeof render), 0);
        m_device->EndScene();
        m_device->Present();
        std::vector<uint32_t> pixels;
        EXPECT_TRUE(m_device->ReadFrontBuffer(pixels));
        EXPECT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight));
        return pixels;
    }

    static uint32_t At(const std::vector<uint32_t>& frame, int32_t x, int32_t y)
    {
        return frame[static_cast<size_t>(y * kWidth + x)] & 0xFFFFFF;
    }
    // Pixels of the rows (inclusive) that are bright: white text, antialiased and drawn at half size.
    static int32_t BrightIn(const std::vector<uint32_t>& frame, int32_t top, int32_t bottom)
    {
        int32_t count = 0;
        for (int32_t y = top; y <= bottom; ++y)
        {
            for (int32_t x = 0; x < kWidth; ++x)
                count += Brightness(At(frame, x, y)) > 400 ? 1 : 0;
        }
        return count;
    }

    qxTestFolder m_folder;
    qxEngine m_engine;
    qxGLVideo* m_device = nullptr;
    qxHeadlessFrontEnd m_frontEnd;
    qxScriptServices m_scripts;
    std::unique_ptr<qxGameWorld> m_root;
    qxGame* m_game = nullptr;
    qxCutSceneBars* m_bars = nullptr;
};

TEST_F(qxCutScenePixels, TheBarsFrameTheSceneAndTheSubtitleWrapsOntoTwoWhiteLines)
{
    ASSERT_NE(m_root->GetFont(qxGameFont::Digits22), nullptr);
    qxTriggerMessage message(0);
    m_bars->Handle(qxTriggerMessage::kMessageId, &message, static_cast<int32_t>(sizeof message), 0);
    m_game->ShowMessage(0, u"The city holds its breath. Follow the arrow above your car and watch the sky turn "
                           u"to evening.");
    const std::vector<uint32_t> frame = DrawFrame();
    if (const char* output = std::getenv("MORVANE_TEST_OUTPUT"))
    {
        std::filesystem::create_directories(output);
        WritePng(std::filesystem::path(output) / "CutSceneSubtitle.png", frame, kWidth, kHeight);
    }
    // Half the layout's scale: the bars are 50 pixels high at the top and the bottom.
    for (const int32_t x : {2, 200, 397})
    {
        EXPECT_EQ(At(frame, x, 2), 0u) << x;
        EXPECT_EQ(At(frame, x, 48), 0u) << x;
        EXPECT_EQ(At(frame, x, 252), 0u) << x;
        EXPECT_EQ(At(frame, x, 51), kBackground) << x;
        EXPECT_EQ(At(frame, x, 150), kBackground) << x;
        EXPECT_EQ(At(frame, x, 248), kBackground) << x;
    }
    // The first line from 533 (266 here), the second 32 lower (282); nothing bright above them or left of 15.
    const int32_t first = BrightIn(frame, 266, 281);
    const int32_t second = BrightIn(frame, 282, kHeight - 1);
    EXPECT_GT(first, 100);
    EXPECT_GT(second, 50);
    EXPECT_EQ(BrightIn(frame, 0, 260), 0);
    for (int32_t y = 250; y < kHeight; ++y)
        EXPECT_LT(Brightness(At(frame, 5, y)), 300) << y;

    // A reset takes the bars away.
    qxTriggerReset reset;
    m_bars->Handle(qxTriggerReset::kMessageId, &reset, static_cast<int32_t>(sizeof reset), 0);
    const std::vector<uint32_t> cleared = DrawFrame();
    EXPECT_EQ(At(cleared, 200, 2), kBackground);
    EXPECT_EQ(At(cleared, 200, 290), kBackground);
}

// A won race's results: the local player's car finished first.
class qxBonusPixels : public qxCutScenePixels
{
  protected:
    void SetUp() override
    {
        qxCutScenePixels::SetUp();
        if (HasFatalFailure())
            return;
        for (const char* folder : {"Models", "Scripts", "Vehicles", "Sounds"})
            std::filesystem::create_directories(folder);
        ASSERT_TRUE(WriteSampleCars());
        ASSERT_TRUE(WriteSampleRace());
        m_type.Load(u"Sample.QXC", false, {m_device, nullptr});
        ASSERT_TRUE(m_type.IsUsable());
        m_car = qxCar::Create(CarServices(*m_root, m_device, nullptr, nullptr), m_type, 0).release();
        ASSERT_NE(m_car, nullptr);
        m_car->Spawn({0.0f, 0.0f, 0.0f}, {}, {}, 0);
        m_game->GetLocalPlayer()->carHandle = m_car->GetHandle();
        m_finish = new qxFinish(&m_scripts);
        m_root->GetEntityManager().AddObject(m_finish);
        m_finish->bonusModel = u"Models\\Bonus.QXM";
        qxRaceEntry entry;
        entry.car = m_car->GetHandle();
        entry.laps = 1;
        entry.lapTimes = {61.5f};
        entry.position = 0;
        entry.finished = 1;
        entry.player = 1;
        m_finish->entries = {entry};
        m_finish->running = 1;
        m_finish->playerDone = 1;
    }

    void TearDown() override
    {
        if (m_game != nullptr)
            m_game->GetLocalPlayer()->carHandle = 0;
        qxCutScenePixels::TearDown();
    }

    // Pixels of the middle of the screen (where the prize turns) that are not the background.
    static int32_t DrawnInMiddle(const std::vector<uint32_t>& frame)
    {
        int32_t count = 0;
        for (int32_t y = kHeight / 2 - 20; y < kHeight / 2 + 20; ++y)
        {
            for (int32_t x = kWidth / 2 - 20; x < kWidth / 2 + 20; ++x)
                count += At(frame, x, y) != kBackground ? 1 : 0;
        }
        return count;
    }

    qxCarType m_type;
    qxCar* m_car = nullptr;
    qxFinish* m_finish = nullptr;
};

TEST_F(qxBonusPixels, AWonRaceShowsThePrizeOverTheFrameAndALostOneDoesNot)
{
    // A depth of 0 in the frame hides everything drawn after it unless the depth is cleared again.
    m_finish->result = 1;
    const std::vector<uint32_t> won = DrawFrame(m_finish, qxFinish::kOverlayPass, 0.0f);
    if (const char* output = std::getenv("MORVANE_TEST_OUTPUT"))
    {
        std::filesystem::create_directories(output);
        WritePng(std::filesystem::path(output) / "RaceBonus.png", won, kWidth, kHeight);
    }
    EXPECT_GT(DrawnInMiddle(won), 400) << "the prize fills much of the middle 40 x 40 pixels";

    m_finish->result = -1;
    const std::vector<uint32_t> lost = DrawFrame(m_finish, qxFinish::kOverlayPass, 0.0f);
    EXPECT_EQ(DrawnInMiddle(lost), 0);
}

} // namespace
