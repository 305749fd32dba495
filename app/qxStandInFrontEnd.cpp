// Stand-in front end: an empty main menu, the game world root and the profile's start-up.
#include "qxStandInFrontEnd.h"

#include "audio/qxVolumeGroup.h"
#include "frontend/qxProfileStorage.h"
#include "qxEngine.h"
#include "qxFont.h"
#include "qxGDIFont.h"
#include "qxLog.h"
#include "qxTestMode.h"
#include "qxVideoDevice.h"
#include "qxWindow.h"

#include <cmath>
#include "vehicles/qxCarTypeTable.h"
#include "vehicles/qxEntityCamera.h"
#include "world/qxEnvironment.h"
#include "core/qxEntityManager.h"
#include "qxTestMode.h"
#include "world/qxGameWorld.h"
#include "world/qxScriptGame.h"
#include "world/qxVisibilityGrid.h"

// Sets up the profile, the game world and the car types around a black menu layer, and can load
// and start one scripted game. Attach has to come before Build, which does nothing without the
// video device that Attach stores, and StartTestGame needs the world that Build makes. The world,
// the car types and the profile are also published through global setters, so teardown withdraws
// each of those pointers before the object behind it dies. ReleaseGameWorld undoes Build and ends
// a running game on the way.
qxStandInMainMenu::qxStandInMainMenu(qxEngine& engine) : m_engine(engine)
{
    SetName(u"Main menu");
    SetAlpha(1.0f);
}

void qxStandInMainMenu::Render()
{
    if (qxVideoDevice* const video = m_engine.GetVideoDevice())
        video->Clear(qxClearTarget | qxClearDepth | qxClearStencil, qxColor(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
}

qxStandInFrontEnd::qxStandInFrontEnd(qxEngine& engine)
    : m_mainMenu(engine), m_profileCommands(m_profile, [this] {
          std::vector<qxString> names;
          // The table is looked up at each call, not when the commands are made: before Build and
          // after ReleaseGameWorld the list is simply empty.
          for (int32_t i = 0; m_carTypes != nullptr && i < m_carTypes->GetCount(); ++i)
              names.push_back(m_carTypes->GetType(i)->name);
          return names;
      })
{
    m_profileCommands.AddTo(m_mainMenu);
}

qxStandInFrontEnd::~qxStandInFrontEnd()
{
    // Runs while all members are still alive, since ending the session needs the world, its
    // entities and the environment together.
    ReleaseGameWorld();
    m_profileCommands.RemoveFrom(m_mainMenu);
    // Another profile may have been made the program's since Attach; that one is left in place.
    if (::GetProfile() == &m_profile)
        SetProfile(nullptr);
}

void qxStandInFrontEnd::Attach(qxEngine& engine, qxWindow* window)
{
    m_video = engine.GetVideoDevice();
    qxProfileServices services;
    services.video = m_video;
    services.input = engine.GetInputDevice();
    services.window = window;
    services.gameEffects = &EffectsVolume;
    services.menuSounds = &MenuVolume;
    services.engineSounds = &EngineVolume;
    services.music = &MusicVolume;
    // This function and the next keep a reference to the engine, so the engine must live until
    // ReleaseGameWorld replaces the services with empty ones.
    services.text = [&engine](int32_t key) { return engine.GetLanguages().GetText(key); };
    services.resetTimer = [&engine] { engine.ResetTimer(); };
    m_profile.SetServices(services);
    m_profile.SetFolder(DefaultProfileFolder(engine.GetStartDirectory()));
    SetProfile(&m_profile);
}

void qxStandInFrontEnd::Build(qxEngine& engine)
{
    // A second call returns here, so an existing world and its loaded car types are never
    // replaced.
    if (m_gameWorld != nullptr || m_video == nullptr)
        return;
    qxGameWorldServices services;
    services.engine = &engine;
    services.video = m_video;
    services.frontEnd = this;
    services.testSwitch = TestMode != 0;
    services.driverControls = &m_driverControls;
    // Captures the device pointer itself, not this object, so the fonts are made on the device
    // that was current at Build.
    services.fonts = [video = m_video](const qxGameFontSpec& spec, const qxString& face) {
        return std::unique_ptr<qxFont>(CreateFont(spec.characters, face, spec.size, spec.bold, spec.blur, spec.glow,
                                                  {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, video));
    };
    m_gameWorld = std::make_unique<qxGameWorld>(services);
    SetGameWorld(m_gameWorld.get());
    m_scriptNetwork = std::make_unique<qxGameWorldNetwork>(m_gameWorld.get());
    m_scriptServices.network = m_scriptNetwork.get();
    m_scriptServices.profile = &m_scriptProfile;
    m_carTypes = std::make_unique<qxCarTypeTable>(qxCarTypeServices{m_video, engine.GetAudioDevice()});
    SetCarTypes(m_carTypes.get());
    m_carTypes->LoadCarTypes(false);

    m_profile.LoadOrDefaults();
    // Works on the controls just loaded: the sets are matched first, and the result of that
    // decides which controller is chosen.
    m_profile.controls.ChooseStartupController(m_profile.controls.AssignControllerSets());
    m_profile.settings.UpdateVideoOptionAvailability();
}

void qxStandInFrontEnd::ReleaseGameWorld()
{
    // The devices go next: nothing may reach them through the profile any more. Saving needs none of them.
    m_profile.SetServices({});
    if (m_carTypes != nullptr)
    {
        // The global pointer is cleared before the table is deleted, so a lookup in between finds
        // null and not a dead table.
        SetCarTypes(nullptr);
        m_carTypes.reset();
    }
    // The destructor calls this method too; after an earlier release it stops here.
    if (m_gameWorld == nullptr)
        return;
    EndSession();
    SetGameWorld(nullptr);
    // The sky's model has the world as its parameter parent: it goes first.
    m_gameWorld->GetWorld().SetEnvironment(nullptr);
    m_environment.reset();
    m_gameWorld.reset();
    // The network object was built on the world's address, so the script services drop their
    // pointer to it before it is deleted.
    m_scriptServices.network = nullptr;
    m_scriptNetwork.reset();
}

void qxStandInFrontEnd::EndSession()
{
    // Needs a world, which the caller has checked. The scene is reset first, while the camera is
    // still in place.
    m_gameWorld->ResetScene();
    if (qxEntityCamera* const camera = m_gameWorld->GetCamera())
    {
        // Both the game world and its inner world drop the camera before Destroy, so neither keeps
        // a pointer to an entity that is going away.
        m_gameWorld->SetCamera(nullptr);
        m_gameWorld->GetWorld().SetCurrentCamera(nullptr);
        camera->Destroy();
    }
    m_gameWorld->GetEntityManager().DeletePending();
}

bool qxStandInFrontEnd::StartTestGame(qxEngine& engine)
{
    if (m_gameWorld == nullptr)
        return false;
    qxWorld& world = m_gameWorld->GetWorld();
    world.SetFileName(u"Maps\\World.QXW");
    m_environment = std::make_unique<qxEnvironment>();
    m_environment->CreateFromSky(u"Skies\\Sample", m_video, &world);
    world.SetEnvironment(m_environment.get());
    m_gameWorld->ResetScene();
    m_gameWorld->ClearLoaded();
    // Blocks until loading is over, and only then is the outcome asked for: a failed load puts the
    // menu on screen and no session is made.
    while (!m_gameWorld->IsLoaded())
        m_gameWorld->RunLoadStep();
    if (world.HasLoadFailed())
    {
        engine.SetMLP(&m_mainMenu, true);
        return false;
    }
    LogInfo("qxStandInFrontEnd: %s loaded: %d static and %d named objects", world.GetFileName(),
            static_cast<int32_t>(world.GetStaticObjects().size()),
            static_cast<int32_t>(world.GetNamedObjects().size()));
    // The load screen's part: the session of the sample mission, begun and started.
    auto session = std::make_unique<qxScriptGame>(*m_gameWorld, m_scriptServices, u"Scripts\\Sample.qxScript");
    // The plain pointer is taken before release() empties the unique_ptr, because the session is
    // still needed after the entity manager receives it.
    qxScriptGame* const game = session.get();
    m_gameWorld->GetEntityManager().AddObject(session.release());
    m_gameWorld->SetGame(game);
    game->Begin();
    game->Start();
    LogInfo("qxStandInFrontEnd: %s started with %d root objects", game->GetScriptPath(),
            static_cast<int32_t>(game->GetRoots().size()));
    engine.SetMLP(m_gameWorld.get(), true);
    return true;
}

void qxStandInFrontEnd::ShowMainMenuContinue(bool show)
{
    // Shown during a network game, the game world stays on the stack under the menu and keeps running.
    if (m_gameWorld == nullptr)
        return;
    const uint32_t running = qxMLPUpdateStacked | qxMLPKeepCovered;
    const uint32_t flags = m_gameWorld->GetFlags();
    // Both bits are set only when the menu is shown and the world has a network client. In the
    // other three cases both are cleared, and the remaining flags stay as they were.
    m_gameWorld->SetFlags(show && m_gameWorld->GetClient() != nullptr ? flags | running : flags & ~running);
}
