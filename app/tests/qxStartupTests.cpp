// Start-up and shutdown pieces: the intro movies are looked for in order up to the first gap; an engine shut
// down starts again on other devices with nothing of its first run left.
#include "app/qxStartup.h"
#include "audio/qxSoundFileLoaders.h"
#include "base/tests/qxLogCapture.h"
#include "base/tests/qxTestFolder.h"
#include "core/ResourceFactory.h"
#include "core/qxEngine.h"
#include "core/qxEngineWindowHandlers.h"
#include "core/qxWindow.h"
#include "core/tests/qxEngineFixture.h"
#include "physics/qxPhysicsLibrary.h"
#include "physics/qxPhysicsSphere.h"
#include "physics/qxPhysicsWorld.h"
#include "platform/qxGLContext.h"
#include "platform/qxHeadlessWindow.h"
#include "platform/tests/qxTestMovie.h"
#include "render/qxGLVideo.h"
#include "render/qxMaterialShader.h"
#include "render/qxQXTLoader.h"
#include "render/qxShaderLibrary.h"
#include "render/qxVideoBackend.h"
#include "render/qxVideoSpriteBatch.h"
#include "ui/qxGDIFont.h"
#include "ui/qxMenuScreen.h"
#include "ui/qxMenuShared.h"
#include "ui/qxUI.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{

TEST(IntroMovies, StopAtTheFirstMissingNumber)
{
    struct Case
    {
        std::vector<std::string> files;
        int32_t found;
    };
    const Case cases[] = {
        {{}, 0},
        {{"Intro2.AVI", "Intro3.AVI"}, 0}, // no first movie: none is shown, whatever follows
        {{"intro1.avi", "INTRO2.AVI", "Intro4.AVI"}, 2},
    };
    for (const Case& c : cases)
    {
        qxTestFolder folder;
        for (const std::string& file : c.files)
            folder.Write(file, "not a movie");
        MountGameFolder();
        qxEngine engine;
        qxLogCapture log;
        EXPECT_EQ(PlayIntroMovies(engine, nullptr), c.found);
        // Each movie found is offered to the player, which cannot play it and says so.
        EXPECT_EQ(log.Count("qxMoviePlayer:"), c.found);
    }
}

TEST(IntroMovies, NoFurtherMovieStartsOnceTheProgramIsEnding)
{
    // The window was closed (the engine no longer runs): the first movie stops at once and the second never
    // starts.
    qxTestFolder folder;
    const std::vector<uint8_t> movie = EncodeTestMovie(32, 16, 5, 0, 0);
    folder.Write("Intro1.AVI", movie);
    folder.Write("Intro2.AVI", movie);
    MountGameFolder();
    qxEngine engine;
    engine.Stop();
    qxLogCapture log;
    EXPECT_EQ(PlayIntroMovies(engine, nullptr), 1);
    EXPECT_EQ(log.Count("qxMoviePlayer:"), 0);
}

// One run of the engine on the devices given: started with the program's loaders, a window with the engine's
// handlers, the physics library with a world, a menu screen shown through the widgets' engine, a material
// loaded at another detail level and two frames drawn, then shut down as the program does. The device's
// materials and the window's handlers start empty, and afterwards nothing of the run may remain.
void RunEngineOnce(qxEngine& engine, std::unique_ptr<qxVideoDevice> video, std::unique_ptr<qxFont> hudFont,
                   bool drawsThroughTheDevice)
{
    qxManualClock clock;
    std::vector<std::string> journal;
    qxScriptedInputDevice input;
    qxVideoDevice* const device = video.get();
    qxFont* const font = hudFont.get();
    engine.SetClock(clock);
    engine.SetSleeper([](float) {});
    engine.SetConsoleFileName(u"");
    engine.Startup(0);

    // The run's window has only the handlers this run gives it: a close before they are registered reaches
    // nobody, one after reaches this engine.
    auto platform = std::make_unique<qxHeadlessWindow>(qxPlatformWindowDesc{});
    qxHeadlessWindow* const headless = platform.get();
    qxWindow window(std::move(platform), false);
    qxPlatformEvent close;
    close.type = qxPlatformEventType::Close;
    headless->PushEvent(close);
    window.PumpMessages();
    EXPECT_TRUE(engine.IsRunning());
    qxEngineWindowHandlers handlers({[&engine] { return engine.GetInputDevice(); },
                                     [&engine] { return engine.GetVideoDevice(); }, [&engine] { engine.Stop(); }});
    handlers.Register(window);

    // ODE is started for the run and stopped with it; geometries collide in every run.
    auto physics = std::make_unique<qxPhysicsLibrary>();
    EXPECT_TRUE(physics->IsStarted());
    {
        qxPhysicsWorld world;
        qxPhysicsSphere a(1.0f);
        qxPhysicsSphere b(1.0f);
        b.SetPosition({0.5f, 0.0f, 0.0f});
        EXPECT_TRUE(qxPhysicsWorld::CollidePair(nullptr, a, b));
    }

    InstallSoundLoaders(engine.GetResources().sounds);
    InstallTextureLoaders(engine.GetResources().textures);
    qxShaderLibrary* const materials =
        device->GetBackend() != nullptr ? &device->GetBackend()->GetShaderLibrary() : nullptr;
    if (materials != nullptr)
    {
        EXPECT_EQ(materials->GetLoadedDefinitionCount(), 0);
        EXPECT_EQ(materials->GetDetailLevel(), 0);
        EXPECT_EQ(materials->GetPrograms().GetVertexProgramCount(), 0);
        EXPECT_EQ(materials->GetPrograms().GetPixelProgramCount(), 0);
        EXPECT_EQ(materials->GetLinkedPrograms().GetCount(), 0);
    }
    // A device resolves through folders of its own until the engine hands it the run's factories.
    EXPECT_TRUE(device->GetResources().shaders.GetSearchFolders().empty());
    engine.Init(std::move(video), std::make_unique<qxJournalAudioDevice>(journal), &input, u"English");
    EXPECT_EQ(&device->GetResources(), &engine.GetResources());
    engine.SetHUDFont(std::move(hudFont));
    engine.Start();
    std::unique_ptr<qxShader> material(device->LoadShader(u"Plain.QXS"));
    device->SetDetailLevel(3);
    if (materials != nullptr)
    {
        EXPECT_EQ(materials->GetLoadedDefinitionCount(), 1);
        EXPECT_EQ(materials->GetDetailLevel(), 3);
    }
    EXPECT_EQ(dynamic_cast<qxVideoSpriteBatch*>(engine.GetSpriteBatch()) != nullptr, drawsThroughTheDevice);
    qxMenuShared shared;
    {
        qxMenuScreen screen(engine, shared, u"Options", u"");
        EXPECT_EQ(screen.UI().Engine(), &engine);
        EXPECT_EQ(screen.UI().Video(), device);
        EXPECT_EQ(screen.UI().DefaultFont(), font);
        engine.SetMLP(&screen, true);
        for (int32_t frame = 0; frame < 2; ++frame)
        {
            clock.now += 20;
            engine.RunFrame();
        }
        engine.SetMLP(nullptr, false);
        engine.SetMLP(nullptr, false);
    }
    // Materials are their holders', who let them go before the device does.
    material.reset();
    shared.Clear();
    headless->PushEvent(close);
    window.PumpMessages();
    EXPECT_FALSE(engine.IsRunning());
    handlers.Unregister();
    physics.reset();
    ShutdownEngine(engine);

    EXPECT_EQ(engine.GetVideoDevice(), nullptr);
    EXPECT_EQ(engine.GetAudioDevice(), nullptr);
    EXPECT_EQ(engine.GetHUDFont(), nullptr);
    EXPECT_EQ(engine.GetSpriteBatch(), nullptr);
    EXPECT_EQ(engine.GetConsole(), nullptr);
    // Widgets reach the engine only through their screen, which reaches nothing of the run.
    const qxMenuScreen after(engine, shared, u"Options", u"");
    EXPECT_EQ(after.UI().Video(), nullptr);
    EXPECT_EQ(after.UI().DefaultFont(), nullptr);
    EXPECT_EQ(shared.GetPooledTargetCount(), 0);
    EXPECT_EQ(engine.GetResources().textures.GetDecoderCount(), 0);
    EXPECT_EQ(engine.GetResources().sounds.GetDecoderCount(), 0);
}

// A GL device through EGL, with the material loader the program gives it.
std::unique_ptr<qxGLVideo> CreateHeadlessGLDevice()
{
    qxGLContext* const context = qxGLContext::CreateHeadless(320, 240);
    if (context == nullptr)
        return nullptr;
    auto gl = std::make_unique<qxGLVideo>(context);
    gl->SetShaderLoader(qxMaterialShader::Load);
    std::vector<qxTexture*> none;
    return gl->Init(nullptr, {320, 240}, none) ? std::move(gl) : nullptr;
}

TEST(EngineRestart, StartsAgainOnOtherDevicesWithNothingOfTheFirstRun)
{
    qxTestFolder folder;
    folder.Write("Shaders/Plain.QXS", "<Root><Style Name='Normal'><Technique/></Style></Root>");
    MountGameFolder();
    qxEngine engine;

    // First on the in-memory device, with the engine's recording 2-D drawer.
    RunEngineOnce(engine, std::make_unique<qxNullVideoDevice>(640, 480), std::make_unique<qxFixedFont>(8.0f, 12),
                  false);

    // Then on GL through EGL, with the 2-D drawer of the video device and a HUD font whose texture lives there;
    // twice, so that the second GL device shows none of the first one's materials.
    for (int32_t run = 0; run < 2; ++run)
    {
        std::unique_ptr<qxGLVideo> gl = CreateHeadlessGLDevice();
        ASSERT_NE(gl, nullptr) << "no EGL surfaceless context on this machine";
        std::unique_ptr<qxFont> font(CreateFont(31, u"Arial", 12, true, 0.25f, 2.0f, {1.0f, 1.0f, 1.0f, 1.0f},
                                                {0.0f, 0.0f, 0.0f, 1.0f}, gl.get()));
        engine.SetSpriteBatchFactory(&qxVideoSpriteBatch::Create);
        RunEngineOnce(engine, std::move(gl), std::move(font), true);
    }

    // And back on the in-memory device with the recording drawer.
    engine.SetSpriteBatchFactory(nullptr);
    RunEngineOnce(engine, std::make_unique<qxNullVideoDevice>(320, 240), std::make_unique<qxFixedFont>(6.0f, 8), false);
}

} // namespace
