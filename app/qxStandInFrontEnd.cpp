// Stand-in front end: an empty main menu, the game world root and the profile's start-up.
#include "qxStandInFrontEnd.h"

#include "audio/qxVolumeGroup.h"
#include "frontend/qxProfileStorage.h"
#include "qxEngine.h"
#include "qxFont.h"
#include "qxGDIFont.h"
#include "qxVideoDevice.h"
#include "vehicles/qxCarTypeTable.h"
#include "world/qxGameWorld.h"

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
          for (int32_t i = 0; m_carTypes != nullptr && i < m_carTypes->GetCount(); ++i)
              names.push_back(m_carTypes->GetType(i)->name);
          return names;
      })
{
    m_profileCommands.AddTo(m_mainMenu);
}

qxStandInFrontEnd::~qxStandInFrontEnd()
{
    ReleaseGameWorld();
    m_profileCommands.RemoveFrom(m_mainMenu);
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
    services.text = [&engine](int32_t key) { return engine.GetLanguages().GetText(key); };
    services.resetTimer = [&engine] { engine.ResetTimer(); };
    m_profile.SetServices(services);
    m_profile.SetFolder(DefaultProfileFolder(engine.GetStartDirectory()));
    SetProfile(&m_profile);
}

void qxStandInFrontEnd::Build(qxEngine& engine)
{
    if (m_gameWorld != nullptr || m_video == nullptr)
        return;
    qxGameWorldServices services;
    services.engine = &engine;
    services.video = m_video;
    services.frontEnd = this;
    services.fonts = [video = m_video](const qxGameFontSpec& spec, const qxString& face) {
        return std::unique_ptr<qxFont>(CreateFont(spec.characters, face, spec.size, spec.bold, spec.blur, spec.glow,
                                                  {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, video));
    };
    m_gameWorld = std::make_unique<qxGameWorld>(services);
    SetGameWorld(m_gameWorld.get());
    m_carTypes = std::make_unique<qxCarTypeTable>(qxCarTypeServices{m_video, engine.GetAudioDevice()});
    SetCarTypes(m_carTypes.get());
    m_carTypes->LoadCarTypes(false);

    m_profile.LoadOrDefaults();
    m_profile.controls.ChooseStartupController(m_profile.controls.AssignControllerSets());
    m_profile.settings.UpdateVideoOptionAvailability();
}

void qxStandInFrontEnd::ReleaseGameWorld()
{
    // The devices go next: nothing may reach them through the profile any more. Saving needs none of them.
    m_profile.SetServices({});
    if (m_carTypes != nullptr)
    {
        SetCarTypes(nullptr);
        m_carTypes.reset();
    }
    if (m_gameWorld == nullptr)
        return;
    SetGameWorld(nullptr);
    m_gameWorld.reset();
}

void qxStandInFrontEnd::ShowMainMenuContinue(bool show)
{
    // Shown during a network game, the game world stays on the stack under the menu and keeps running.
    if (m_gameWorld == nullptr)
        return;
    const uint32_t running = qxMLPUpdateStacked | qxMLPKeepCovered;
    const uint32_t flags = m_gameWorld->GetFlags();
    m_gameWorld->SetFlags(show && m_gameWorld->GetClient() != nullptr ? flags | running : flags & ~running);
}
