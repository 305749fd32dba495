// The start-up order, the main loop and the shutdown.
#include "app/qxStartup.h"

#include "app/qxApplication.h"
#include "app/qxAutosave.h"
#include "app/qxCommandLine.h"
#include "app/qxEditorModule.h"
#include "app/qxInGameEditor.h"
#include "app/qxMoviePlayer.h"
#include "audio/DS8Audio.h"
#include "audio/qxSoundFileLoaders.h"
#include "audio/qxSoundInstance.h"
#include "audio/qxVolumeGroup.h"
#include "base/qxFileSystem.h"
#include "base/qxFormat.h"
#include "base/qxLog.h"
#include "core/qxEngine.h"
#include "core/qxEngineWindowHandlers.h"
#include "core/qxMLP.h"
#include "core/qxSystemInput.h"
#include "core/qxVideoDevice.h"
#include "core/qxWindow.h"
#include "frontend/menus/qxFrontEnd.h"
#include "frontend/multiplayer/qxMPScreen.h"
#include "physics/qxPhysicsLibrary.h"
#include "platform/qxPlatformWindow.h"
#include "render/qxDefaultProgramFactory.h"
#include "render/qxGLVideo.h"
#include "render/qxQXTLoader.h"
#include "render/qxShaderHelperProcess.h"
#include "render/qxShaderLibrary.h"
#include "render/qxShaderTranslator.h"
#include "render/qxVideoBackend.h"
#include "render/qxVideoSpriteBatch.h"
#include "session/qxGameWorld.h"
#include "ui/qxFontLoader.h"
#include "ui/qxGDIFont.h"
#include "vehicles/qxCarTypeTable.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{

// The multiplayer browser's network settings: MORVANE_MASTER_SERVER "host[:port]" names the master server
// (none is built in), MORVANE_LAN_ANNOUNCE the dotted address LAN announcements go to (the broadcast address
// by default; tests keep them on loopback) and MORVANE_LAN_PORT the game port. A malformed value is refused
// with a line and the default stays.
qxMPNetConfig NetConfigFromEnvironment()
{
    qxMPNetConfig config;
    const char* reason = "";
    if (const char* const master = std::getenv("MORVANE_MASTER_SERVER"))
    {
        qxConnectTarget target;
        if (ParseHostAndPort(qxString(master), 80, &target, &reason))
        {
            config.masterHost = qxString(target.host.c_str());
            config.masterPort = static_cast<uint16_t>(target.port);
        }
        else
        {
            LogWarning("MORVANE_MASTER_SERVER \"%s\" is not used: %s", master, reason);
        }
    }
    if (const char* const announce = std::getenv("MORVANE_LAN_ANNOUNCE"))
    {
        uint32_t ip = 0;
        if (ParseIpv4(announce, &ip))
            config.announceTo.ip = ip;
        else
            LogWarning("MORVANE_LAN_ANNOUNCE \"%s\" is not a dotted address", announce);
    }
    // A network game's load that stands still for this many seconds once its scene is ready: a slow machine, for
    // the tests.
    if (const char* const pause = std::getenv("MORVANE_TEST_LOAD_PAUSE"))
    {
        char* end = nullptr;
        const float seconds = std::strtof(pause, &end);
        if (end != pause && *end == '\0' && seconds >= 0.0f && seconds <= 600.0f)
            config.loadPause = seconds;
        else
            LogWarning("MORVANE_TEST_LOAD_PAUSE \"%s\" is not a number of seconds up to 600", pause);
    }
    if (const char* const port = std::getenv("MORVANE_LAN_PORT"))
    {
        qxConnectTarget target;
        if (ParseHostAndPort(qxString("localhost:") + qxString(port), kLobbyGamePort, &target, &reason))
            config.gamePort = target.port;
        else
            LogWarning("MORVANE_LAN_PORT \"%s\" is not used: %s", port, reason);
    }
    return config;
}

constexpr int32_t kWindowWidth = 800;
constexpr int32_t kWindowHeight = 600;
// The window title's wording is the program's own.
constexpr const char16_t* kWindowTitle = u"Morvane";

// A program that has no answer from the shader helper in this time (ms) fails; a legitimate one takes a few.
constexpr int32_t kShaderTimeoutMs = 10000;

// The shader helper is built and installed beside the game, wherever that is.
std::string BesideThisProgram(const char* name)
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof(path) - 1);
    std::string folder = length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
    const size_t slash = folder.rfind('/');
    folder = slash != std::string::npos ? folder.substr(0, slash + 1) : std::string("./");
    return folder + name;
}

// The HUD font: the game's own face by the language's name for it.
qxFontRequest HUDFontRequest(qxEngine& engine)
{
    return FontRequest(31, {engine.GetLanguages().GetText(555662),
                            12,
                            true,
                            0.25f,
                            2.0f,
                            {1.0f, 1.0f, 1.0f, 1.0f},
                            {0.0f, 0.0f, 0.0f, 1.0f}});
}

qxIntRect WindowRect(bool fullScreen)
{
    if (fullScreen)
        return {0, 0, kWindowWidth, kWindowHeight};
    int32_t desktopWidth = kWindowWidth;
    int32_t desktopHeight = kWindowHeight;
    qxPlatformWindow::GetDesktopSize(desktopWidth, desktopHeight);
    const int32_t x = (desktopWidth - kWindowWidth) / 2;
    const int32_t y = (desktopHeight - kWindowHeight) / 2;
    return {x, y, x + kWindowWidth, y + kWindowHeight};
}

// MORVANE_REPORT_FRAMES=1 names the layer of the first frame each layer presents on standard output
// ("presented Main"), so that a program outside (the start-up benchmark) sees when the menu is on screen.
// Nothing a player sees changes.
void ReportPresentedLayers(qxEngine& engine)
{
    const char* const report = std::getenv("MORVANE_REPORT_FRAMES");
    if (report == nullptr || std::string(report) != "1")
        return;
    engine.SetPresentListener([last = static_cast<const qxMLP*>(nullptr)](const qxMLP* layer) mutable {
        if (layer == nullptr || layer == last)
            return;
        last = layer;
        std::printf("presented %s\n", ToUtf8(layer->GetName()).c_str());
        std::fflush(stdout);
    });
}

} // namespace

int32_t PlayIntroMovies(qxEngine& engine, qxWindow* window)
{
    for (int32_t n = 1;; ++n)
    {
        const qxString name = FormatString("Intro%d.AVI", n);
        if (!FileExists(name))
            return n - 1;
        qxMoviePlayer player(qxMoviePlayerSetup::FromEngine(engine));
        if (player.Open(name))
            player.Play(window);
        player.Close();
        // A window closed during a movie ends the program: no further movie starts.
        if (player.WasStoppedByClose())
            return n;
    }
}

void ShutdownEngine(qxEngine& engine)
{
    engine.Shutdown();
    // The loaders start-up installed go with the devices that used them.
    engine.GetResources().textures.ClearDecoders();
    engine.GetResources().sounds.ClearDecoders();
}

int32_t RunMorvane(int argc, char** argv)
{
    const qxStartupArguments arguments{argc, argv, JoinArguments(argc, argv)};
    const qxStartOptions options = ParseCommandLine(arguments.commandLine);
    // The editor alone runs before any file source, window or engine exists.
    if (options.editorOnly)
    {
        std::string error;
        const qxEditorEntryPoints* const editor = LoadMissionEditor(error);
        if (editor == nullptr)
        {
            std::fprintf(stderr, "morvane: %s\n", error.c_str());
            return 1;
        }
        return editor->runAlone(argc, argv);
    }

    // The shader helper starts first, so that it readies its compiler while the window and devices are made.
    qxShaderTranslator shaderTranslator(
        std::make_unique<qxShaderHelperProcess>(BesideThisProgram("morvane-shader-helper"), kShaderTimeoutMs));
    qxDefaultProgramFactory programFactory(&shaderTranslator);

    // Loose files first, then the pack.
    MountGameFolder();

    // The input device and the window outlive the engine, whose devices read and draw into them: the window goes
    // before the input device, which lets go of the controllers opened through it.
    std::unique_ptr<qxSystemInput> input;
    std::unique_ptr<qxWindow> window;
    qxApplication application;
    qxEngine& engine = application.engineServices.engine;
    engine.Startup(options.messageLevel);
    // The engine's start-up names the sound folder; the decoders live in the audio library, which the engine
    // core cannot depend on, so the program hands them over: WAV first, then OGG.
    InstallSoundLoaders(engine.GetResources().sounds);
    engine.SetEngineVolume([&engine] {
        qxAudioDevice* const audio = engine.GetAudioDevice();
        return audio != nullptr ? audio->Volumes().engine.GetVolume() : 1.0f;
    });
    // The fonts of the first frame (the HUD font and the menu captions) are rasterised on loader threads while
    // the window, the devices and the front end are built, and the game world's after them, in the background,
    // while the menu shows; their textures are made on this thread as each is taken. Before any font, a loader
    // thread makes the game's own font file known to the rasteriser (fontconfig's start is most of that).
    std::vector<qxFontRequest> fontRequests = FrontEndFontRequests(engine);
    fontRequests.insert(fontRequests.begin(), HUDFontRequest(engine));
    constexpr size_t kFirstFrameFonts = 2;
    application.fontLoader = std::make_unique<qxFontLoader>(
        std::move(fontRequests), [] { RegisterGameFontFile(u"Fonts\\HUD Font.TTF"); }, kFirstFrameFonts);
    qxFontLoader& fontLoader = *application.fontLoader;
    qxEngineWindowHandlers handlers({[&engine] { return engine.GetInputDevice(); },
                                     [&engine] { return engine.GetVideoDevice(); }, [&engine] { engine.Stop(); }});

    // The video device draws into the window with OpenGL; a system that cannot give the window OpenGL still
    // gets one, and the device then draws off screen.
    window.reset(
        qxWindow::Create(kWindowTitle, WindowRect(options.fullScreen), options.fullScreen, VideoWantsOpenGLWindow()));
    if (window->GetPlatformWindow() == nullptr && VideoWantsOpenGLWindow())
        window.reset(qxWindow::Create(kWindowTitle, WindowRect(options.fullScreen), options.fullScreen));
    if (window->GetPlatformWindow() == nullptr)
    {
        // Without a window there is no input either, so nothing could ever end the main loop.
        std::fprintf(stderr, "morvane: no window could be opened: is there a display? (SDL_VIDEODRIVER=offscreen runs "
                             "the game without one)\n");
        return 1;
    }
    // The engine's handlers come first in the window's list, before any movie's key handler.
    handlers.Register(*window);
    engine.SetWindow(window.get());
    window->Show();
    engine.SetForegroundQuery([&window] { return window->HasFocus(); });

    // The device factories run in this order: input, audio, video.
    input.reset(static_cast<qxSystemInput*>(CreateInputDevice()));
    input->SetTextSource([&engine](int32_t key) { return engine.GetLanguages().GetText(key); });
    qxAudioDevice* const audio = DS8Audio::Create(1);
    // Texture files decode through their loaders from the first request on; the 2-D drawer draws through
    // the video device.
    InstallTextureLoaders(engine.GetResources().textures);
    engine.SetSpriteBatchFactory(&qxVideoSpriteBatch::Create);
    qxVideoDevice* const video = CreateVideoDevice(window.get());
    // The device's materials build their programs through the helper; the factory outlives the device.
    if (qxVideoBackend* const backend = video->GetBackend())
        backend->GetShaderLibrary().GetPrograms().SetFactory(&programFactory);
    // What the font file's registration logs (a damaged file) reaches the console and Console.RTF alike only
    // when it is said before the engine adds them.
    fontLoader.Prepare();
    engine.Init(std::unique_ptr<qxVideoDevice>(video), std::unique_ptr<qxAudioDevice>(audio), input.get(), u"English");

    // ODE is started before the game world root makes its geometries, and stopped after it.
    application.physics = std::make_unique<qxPhysicsLibrary>();
    application.frontEnd = std::make_unique<qxFrontEnd>(engine);
    qxFrontEnd& frontEnd = *application.frontEnd;
    frontEnd.Attach(window.get());
    frontEnd.SetNetConfig(NetConfigFromEnvironment());
    qxProfile& profile = frontEnd.GetProfile();
    profile.ApplyMenuVideoMode();

    // The HUD font's texture needs the device the video mode has just made.
    engine.SetHUDFont(MakeFont(HUDFontRequest(engine), video, &fontLoader));
    audio->Init(nullptr, window.get());
    input->Init(window.get(), options.fullScreen);
    // The game world root, then the front end's menus, then the car types.
    frontEnd.SetFontLoader(&fontLoader);
    application.game.Build(engine, frontEnd, options.testMode);
    profile.ApplyMenuVideoMode();
    // "MISSIONEDITOR" is one of the game world's developer commands, which exist only in test mode.
    qxGameWorld* const world = application.game.GetGameWorld();
    // A run from the editor where no game plays starts one as the console's LOADSCRIPT does, with no mission.
    application.missionEditor = std::make_unique<qxInGameEditor>(
        engine, *window, audio, world, application.game.GetCarTypes(),
        [&frontEnd] { return frontEnd.StartConsoleMission(qxString()); }, arguments.argc, arguments.argv);
    application.carTrace = qxCarTrace::FromEnvironment();
    if (application.carTrace != nullptr && world != nullptr)
        world->SetFrameListener([trace = application.carTrace.get()](qxGameWorld& game) { trace->Write(game); });
    if (options.testMode && world != nullptr)
    {
        world->AddCommand(&application.missionEditor->GetCommand());
        // The game view draws the edited script's helpers while the command's display flag is set.
        world->SetEditorView(application.missionEditor.get());
    }

    // The movies play before the menu and its music; the test start loads its mission from the menu at once, with
    // its four players.
    if (options.introMovies && !options.testStart)
        PlayIntroMovies(engine, window.get());
    frontEnd.ShowMainMenu();
    if (options.testStart)
        frontEnd.StartConsoleMission(u"Scripts\\Sample.qxScript");

    input->Update(0.1f);
    engine.Start();
    ReportPresentedLayers(engine);

    while (engine.IsRunning())
    {
        engine.RunFrame();
        window->PumpMessages();
        if (AdvanceAutosave(profile.autosaveCountdown, engine.GetFrameStep()))
            profile.Save();
    }

    LogPrint("Shutting down...");
    // The engine forgets the current layer and the previous one before they go with the front end.
    engine.SetMLP(nullptr, false);
    engine.SetMLP(nullptr, false);
    // The menus' targets and the music's voice go first; a game still running ends while the world and the car
    // types are reachable. The profile is saved once nothing changes it any more.
    frontEnd.EndSession();
    frontEnd.Release();
    profile.Save();
    // The engine's handlers leave the window as they go; then the application goes in reverse member order (the
    // game world root with its textures, fonts and geometries, the car types, the front end, the physics
    // library, the engine's devices), and the window and the input device after it.
    return 0;
}
