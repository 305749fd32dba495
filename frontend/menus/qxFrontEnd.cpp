// qxFrontEnd: building the front end, the option pages, the main menu's music and missions, and the order in
// which it all goes.
#include "frontend/menus/qxFrontEnd.h"

#include "audio/qxSoundInstance.h"
#include "audio/qxVolumeGroup.h"
#include "base/qxFormat.h"
#include "base/qxHash.h"
#include "base/qxLog.h"
#include "core/qxAudioDevice.h"
#include "core/qxEngine.h"
#include "core/qxEntityManager.h"
#include "core/qxFont.h"
#include "core/qxInputDevice.h"
#include "core/qxVideoDevice.h"
#include "core/qxWindow.h"
#include "frontend/menus/qxCreditsPage.h"
#include "frontend/menus/qxLoadScreen.h"
#include "frontend/menus/qxMainMenu.h"
#include "frontend/menus/qxOptionsMenu.h"
#include "frontend/multiplayer/qxMPScreen.h"
#include "frontend/multiplayer/qxNewCarMPSection.h"
#include "frontend/profile/qxProfileCommands.h"
#include "frontend/profile/qxProfileStorage.h"
#include "frontend/select/qxFrontEndScreen.h"
#include "net/qxClientRouter.h"
#include "net/qxNetClient.h"
#include "net/qxNetServer.h"
#include "net/qxServerRouter.h"
#include "script/actions/qxCountTrigger.h"
#include "script/machinery/qxTrigger.h"
#include "script/rush/qxRushCreatePlayerParameter.h"
#include "session/qxGameCommands.h"
#include "session/qxGameFonts.h"
#include "session/qxGameWorld.h"
#include "session/qxRushCommand.h"
#include "session/qxScriptGame.h"
#include "ui/qxBackButton.h"
#include "ui/qxFontLoader.h"
#include "ui/qxGDIFont.h"
#include "ui/qxKeyBindingWidget.h"
#include "ui/qxLabelWidget.h"
#include "ui/qxMenuScreen.h"
#include "ui/qxOptionWidget.h"
#include "ui/qxSliderWidget.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarTypeTable.h"
#include "vehicles/qxEntityCamera.h"
#include "world/qxEnvironment.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
// Language keys of the pages' captions and lists.
constexpr int32_t kOffOnTexts = 520;
constexpr int32_t kThreeLevelTexts = 66400;
constexpr int32_t kReflectionTexts = 640;
constexpr int32_t kCarLightShadowTexts = 650;
constexpr int32_t kMenuFontText = 555662;
// The Controls page's captions of actions 0..11: the ninth row shows 150 and the tenth 149.
constexpr int32_t kActionCaptions[qxControlActionCount] = {141, 142, 143, 144, 145, 146, 147, 148, 150, 149, 151, 152};
constexpr int32_t kKeyBackspace = 14;
// The menu captions' size in pixels.
constexpr int32_t kMenuFontSize = 32;

// The game world's fonts: glyphs white, glow black.
qxFontRequest GameFontRequest(const qxGameFontSpec& spec, const qxString& face)
{
    return FontRequest(
        spec.characters,
        {face, spec.size, spec.bold, spec.blur, spec.glow, {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}});
}

// The menu captions' font: every character set, bold, no blur and no glow.
qxFontRequest MenuFontRequest(const qxString& face)
{
    return FontRequest(qxFontLower | qxFontUpper | qxFontDigits | qxFontPunctuation | qxFontExtended,
                       {face, kMenuFontSize, true, 0.0f, 0.0f, {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}});
}

std::vector<qxString> Texts(qxEngine& engine, int32_t first, int32_t count)
{
    std::vector<qxString> texts;
    for (int32_t i = 0; i < count; ++i)
        texts.push_back(engine.GetLanguages().GetText(first + i));
    return texts;
}
// The volume groups of the engine's audio device; null without one.
qxVolumeGroups* EngineVolumes(const qxEngine& engine)
{
    qxAudioDevice* const audio = engine.GetAudioDevice();
    return audio != nullptr ? &audio->Volumes() : nullptr;
}

} // namespace

std::vector<qxString> PercentOptions()
{
    std::vector<qxString> texts;
    for (int32_t i = 0; i <= 100; ++i)
        texts.push_back(FormatString("%d%%", i));
    return texts;
}

std::vector<qxFontRequest> FrontEndFontRequests(qxEngine& engine)
{
    // The menu's captions first: the first frame draws them; the game's fonts wait for a mission's load.
    std::vector<qxFontRequest> requests{MenuFontRequest(engine.GetLanguages().GetText(kMenuFontText))};
    for (const qxGameFontSpec& spec : kGameFonts)
    {
        if (!spec.rasterisedWhenMade)
            requests.push_back(GameFontRequest(spec, engine.GetLanguages().GetText(spec.faceKey)));
    }
    return requests;
}

void LayOutOptionPage(qxMenuScreen& page)
{
    const int32_t count = page.GetWidgetCount();
    for (int32_t k = 0; k < count; ++k)
    {
        const int32_t y = static_cast<int32_t>(std::lround(277.0 - 9.0 * count + 18.0 * k));
        page.GetWidget(k)->SetPosition({135, y}, false);
    }
    page.AddHotKey(qxKeyEscape, count - 1);
    page.AddHotKey(kKeyBackspace, count - 1);
}

void qxFrontEnd::LoadScriptCommand::Execute(const qxString& argument)
{
    const qxString path = ScriptFileOfName(argument.Trim());
    if (path.IsEmpty())
    {
        LogPrint("LOADSCRIPT: \"%s\" is not a script name of the scripts folder", argument);
        return;
    }
    m_frontEnd.StartConsoleMission(path);
}

void qxFrontEnd::ControllerRow::OnChange(int32_t* index)
{
    const std::vector<qxControllerEntry>& list = m_controls.GetControllerList();
    if (*index < 0 || *index >= static_cast<int32_t>(list.size()))
    {
        *index = current;
        return;
    }
    if (forwarding)
        m_controls.controllerChoice.Change(list[static_cast<size_t>(*index)].slot);
}

void qxFrontEnd::ControllerRow::Show()
{
    const std::vector<qxControllerEntry>& list = m_controls.GetControllerList();
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i].slot == m_controls.controllerChoice.current)
            current = static_cast<int32_t>(i);
    }
}

qxFrontEnd::qxFrontEnd(qxEngine& engine)
    : m_engine(engine), m_profileCommands(m_profile, [this] {
          std::vector<qxString> names;
          for (int32_t i = 0; m_carTypes != nullptr && i < m_carTypes->GetCount(); ++i)
              names.push_back(m_carTypes->GetType(i)->name);
          return names;
      })
{
}

qxFrontEnd::~qxFrontEnd()
{
    Release();
}

void qxFrontEnd::Attach(qxWindow* window)
{
    m_video = m_engine.GetVideoDevice();
    qxProfileServices services;
    services.video = m_video;
    services.input = m_engine.GetInputDevice();
    services.window = window;
    if (qxVolumeGroups* const volumes = EngineVolumes(m_engine))
    {
        services.gameEffects = &volumes->effects;
        services.menuSounds = &volumes->menu;
        services.engineSounds = &volumes->engine;
        services.music = &volumes->music;
    }
    services.text = [this](int32_t key) { return m_engine.GetLanguages().GetText(key); };
    services.resetTimer = [this] { m_engine.ResetTimer(); };
    services.notify = [this](const qxString& text) { m_engine.ShowNotice(text); };
    m_profile.SetServices(services);
    m_profile.SetFolder(DefaultProfileFolder(m_engine.GetStartDirectory()));
}

void qxFrontEnd::ScriptProfile::AddRespect(int32_t amount)
{
    m_profile.respect = AddSaturated(m_profile.respect, amount);
    m_profile.Save();
}

void qxFrontEnd::ScriptProfile::AddMoney(int32_t amount)
{
    m_profile.money = AddSaturated(m_profile.money, amount);
    m_profile.Save();
}

std::unique_ptr<qxFont> qxFrontEnd::MakeGameFont(const qxGameFontSpec& spec, const qxString& face)
{
    return MakeFont(GameFontRequest(spec, face), m_video, m_fontLoader);
}

void qxFrontEnd::SetGameWorld(qxGameWorld* world, qxScriptServices* scriptServices)
{
    m_gameWorld = world;
    m_scriptServices = scriptServices;
    if (world == nullptr)
        return;
    m_careerBook.returnToFrontEnd = [this](bool networkGame) { ReturnFromMission(networkGame); };
    m_careerBook.carTypes = [this] { return CarNumbersOf(m_carTypes); };
}

void qxFrontEnd::SetCarTypeTable(qxCarTypeTable* carTypes)
{
    m_carTypes = carTypes;
}

void qxFrontEnd::ReturnFromMission(bool networkGame)
{
    if (m_missionReturned)
    {
        LogPrint("qxFrontEnd: the mission has returned to the front end already; its second end is ignored");
        return;
    }
    m_missionReturned = true;
    if (networkGame)
        LogNetworkGameEnd();
    if (!networkGame && singlePlayerChoice != 0)
    {
        OpenSelectScreen(true);
        return;
    }
    if (networkGame && m_gameWorld != nullptr && m_gameWorld->GetClient() != nullptr)
    {
        // The players stay together: the lobby takes the session back and shows who is still there.
        OpenLobbyScreen(TakeNetworkSession());
        return;
    }
    if (m_browser != nullptr)
        m_engine.PushMLP(m_browser.get(), true);
}

void qxFrontEnd::LogNetworkGameEnd() const
{
    if (m_gameWorld == nullptr)
        return;
    // What the host mirrors under its handles (the players' records, the mission's script objects and the cars)
    // and the counters among them: every machine of the game logs the same at the same end. Drivers, players
    // and lights are each machine's own.
    constexpr int32_t kHandlesLooked = 65536;
    qxEntityManager& scene = m_gameWorld->GetEntityManager();
    std::vector<int32_t> handles = m_gameWorld->GetPlayerRecords();
    const int32_t first = m_gameWorld->GetFirstFreeHandle();
    for (int32_t handle = first; first > 0 && handle < first + kHandlesLooked; ++handle)
    {
        qxMessageReceiver* const object = scene.FindObjectByHandle(handle);
        if (dynamic_cast<qxTrigger*>(object) != nullptr || dynamic_cast<qxCar*>(object) != nullptr)
            handles.push_back(handle);
    }
    std::sort(handles.begin(), handles.end());
    std::string listed;
    std::string counters;
    for (const int32_t handle : handles)
    {
        qxMessageReceiver* const object = scene.FindObjectByHandle(handle);
        qxString name = u"?";
        if (auto* const typed = dynamic_cast<qxTypedObject*>(object))
            typed->GetClassName(name);
        // Appended piece by piece: g++ 12 warns of an overlap (-Wrestrict) in a literal + temporary string.
        listed.append(std::to_string(handle)).append(":").append(NarrowString(name)).append(" ");
        if (const auto* const counter = dynamic_cast<const qxCountTrigger*>(object))
            counters.append(" ").append(std::to_string(counter->count));
    }
    LogPrint("qxFrontEnd: the network game ends with %d mirrored objects (digest %08x), counters:%s",
             static_cast<int32_t>(handles.size()), HashBytes(0, listed.data(), listed.size()), counters.c_str());
    LogInfo("qxFrontEnd: the objects: %s", listed.c_str());
}

qxLobbySession qxFrontEnd::TakeNetworkSession()
{
    qxLobbySession session;
    if (m_gameWorld == nullptr || m_gameWorld->GetClient() == nullptr)
        return session;
    session.internet = m_gameWorld->IsInternetSession();
    session.server = m_gameWorld->TakeServer();
    session.client = m_gameWorld->TakeClient();
    session.serverRouter = std::move(m_netServerRouter);
    session.clientRouter = std::move(m_netClientRouter);
    m_gameWorld->SetInternetSession(false);
    session.host = session.server != nullptr;
    if (session.server != nullptr)
    {
        // The game is open to the local network again. (An Internet game is posted to the master server
        // again by the lobby that takes this session.)
        session.server->SetAnnounce(!session.internet);
        session.address = u"127.0.0.1";
        session.port = session.server->GetPort();
    }
    return session;
}

void qxFrontEnd::BuildOptionLists()
{
    m_lists.offOn = Texts(m_engine, kOffOnTexts, 2);
    m_lists.percent = PercentOptions();
    m_lists.threeLevels = Texts(m_engine, kThreeLevelTexts, 3);
    m_lists.reflections = Texts(m_engine, kReflectionTexts, 2);
    m_lists.carLightShadows = Texts(m_engine, kCarLightShadowTexts, 4);
    m_lists.adapter = {m_video != nullptr ? m_video->GetDescription() : qxString()};
    m_profile.settings.BuildVideoModeList(m_video);
    m_lists.videoModes = m_profile.settings.GetVideoModes();
}

void qxFrontEnd::BuildVideoPage()
{
    qxSettings& settings = m_profile.settings;
    const auto text = [this](int32_t key) { return m_engine.GetLanguages().GetText(key); };
    m_videoPage = std::make_unique<qxMenuScreen>(m_engine, m_menuShared, u"Video", u"Options.QXT");
    qxMenuScreen& page = *m_videoPage;
    auto* const adapter = new qxOptionWidget(text(66405), m_lists.adapter, &settings.videoAdapter, nullptr);
    adapter->Enable(false);
    page.AddWidget(adapter);
    page.AddWidget(new qxLabelWidget(u"", false, nullptr));
    page.AddWidget(new qxOptionWidget(text(66406), m_lists.videoModes, &settings.videoMode, nullptr));
    page.AddWidget(new qxOptionWidget(text(66407), m_lists.threeLevels, &settings.textureDetail, nullptr));
    page.AddWidget(new qxOptionWidget(text(66408), m_lists.threeLevels, &settings.shaderDetail, nullptr));
    page.AddWidget(new qxOptionWidget(text(66414), m_lists.offOn, &settings.motionBlur, nullptr));
    page.AddWidget(new qxOptionWidget(text(66409), m_lists.reflections, &settings.dynamicReflections, nullptr));
    page.AddWidget(new qxOptionWidget(text(66413), m_lists.carLightShadows, &settings.carLightShadows, nullptr));
    page.AddWidget(new qxLabelWidget(u"", false, nullptr));
    auto* const brightness = new qxOptionWidget(text(66410), m_lists.percent, &settings.brightness, nullptr);
    brightness->SetWrap(false);
    page.AddWidget(brightness);
    auto* const contrast = new qxOptionWidget(text(66411), m_lists.percent, &settings.contrast, nullptr);
    contrast->SetWrap(false);
    page.AddWidget(contrast);
    page.AddWidget(new qxLabelWidget(u"", false, nullptr));
    page.AddWidget(new qxBackButton(text(66412), &m_videoBack));
    // The adapter row is shown but never focused: the page opens on the video mode.
    page.SetInitialFocus(2);
    LayOutOptionPage(page);
}

void qxFrontEnd::BuildAudioPage()
{
    qxSettings& settings = m_profile.settings;
    const auto text = [this](int32_t key) { return m_engine.GetLanguages().GetText(key); };
    m_audioPage = std::make_unique<qxMenuScreen>(m_engine, m_menuShared, u"Audio", u"Options.QXT");
    qxMenuScreen& page = *m_audioPage;
    page.AddWidget(new qxSliderWidget(text(130), &settings.effectsVolume));
    page.AddWidget(new qxSliderWidget(text(131), &settings.musicVolume));
    page.AddWidget(new qxLabelWidget(u"", false, nullptr));
    page.AddWidget(new qxBackButton(text(132), &m_plainBack));
    LayOutOptionPage(page);
}

void qxFrontEnd::BuildControlsPage()
{
    qxControls& controls = m_profile.controls;
    const auto text = [this](int32_t key) { return m_engine.GetLanguages().GetText(key); };
    m_lists.controllers.clear();
    for (const qxControllerEntry& entry : controls.GetControllerList())
        m_lists.controllers.push_back(entry.name);
    m_controlsPage = std::make_unique<qxMenuScreen>(m_engine, m_menuShared, u"Controls", u"Options.QXT");
    qxMenuScreen& page = *m_controlsPage;
    page.AddWidget(new qxOptionWidget(text(140), m_lists.controllers, &m_controllerRow, nullptr));
    page.AddWidget(new qxLabelWidget(u"", false, nullptr));
    for (int32_t k = 0; k < qxControlActionCount; ++k)
        page.AddWidget(new qxKeyBindingWidget(text(kActionCaptions[k]), &controls.actions[static_cast<size_t>(k)]));
    page.AddWidget(new qxLabelWidget(u"", false, nullptr));
    page.AddWidget(new qxOptionWidget(text(153), m_lists.offOn, &controls.directSteering, nullptr));
    page.AddWidget(new qxSliderWidget(text(154), &controls.forceFeedbackStrength));
    page.AddWidget(new qxLabelWidget(u"", false, nullptr));
    page.AddWidget(new qxBackButton(text(160), &m_plainBack));
    LayOutOptionPage(page);
}

void qxFrontEnd::BuildFrontEnd(bool testSwitch)
{
    if (m_mainMenu != nullptr || m_video == nullptr)
        return;
    if (qxVolumeGroups* const volumes = EngineVolumes(m_engine))
        volumes->menu.AddChild(&volumes->menuWidgets);
    m_menuFont = MakeFont(MenuFontRequest(m_engine.GetLanguages().GetText(kMenuFontText)), m_video, m_fontLoader);
    m_mainMenu = std::make_unique<qxMainMenu>(*this, m_menuEffect, m_menuFont.get());
    m_optionsMenu = std::make_unique<qxOptionsMenu>(*this, m_menuEffect, m_menuFont.get());
    m_profileCommands.AddTo(*m_mainMenu);
    if (testSwitch)
    {
        m_loadScript = std::make_unique<LoadScriptCommand>(*this);
        m_mainMenu->AddCommand(m_loadScript.get());
        // The computer players' Rush is loaded into a running game (it empties the game's players and starts the
        // script's Rush at once), which the main menu has none of to offer.
        m_computerRush = std::make_unique<qxFunctionCommand>(u"PCPATH", [](const qxString&) {
            LogPrint("PCPATH runs in a game: start one first (LOADSCRIPT NAME), then type PCPATH NAME on its console");
        });
        m_mainMenu->AddCommand(m_computerRush.get());
    }
    BuildOptionLists();
    BuildVideoPage();
    BuildAudioPage();
    m_profile.LoadOrDefaults();
    const int32_t slot = m_profile.controls.AssignControllerSets();
    BuildControlsPage();
    m_creditsPage = std::make_unique<qxCreditsPage>(*this);
    m_browser = std::make_unique<qxMPScreen>(*this, m_netConfig);
    // The choice of the last run stands; the file is written at once only when the pass changed it (the
    // autosave armed by the load writes it shortly anyway).
    m_profile.controls.ChooseStartupController(slot);
    m_controllerRow.Show();
    m_controllerRow.forwarding = true;
    ShowMainMenuContinue(false);
    m_profile.settings.UpdateVideoOptionAvailability();
}

qxMLP* qxFrontEnd::GetMainMenu()
{
    return m_mainMenu.get();
}

qxMLP* qxFrontEnd::GetCreditsPage()
{
    return m_creditsPage.get();
}

void qxFrontEnd::ShowMainMenu()
{
    if (m_mainMenu == nullptr)
        return;
    m_engine.SetMLP(m_mainMenu.get(), true);
    if (m_music != nullptr)
        return;
    qxAudioDevice* const audio = m_engine.GetAudioDevice();
    if (audio == nullptr)
        return;
    m_music = audio->CreateSound(u"Intro.OGG", false, true, false);
    if (m_music == nullptr)
        return;
    audio->Volumes().music.AddChild(m_music);
    m_music->Play(true);
}

void qxFrontEnd::StopMenuMusic()
{
    if (m_music == nullptr)
        return;
    m_music->Stop();
    if (qxAudioDevice* const audio = m_engine.GetAudioDevice())
    {
        audio->Volumes().music.RemoveChild(m_music);
        audio->ReleaseVoice(m_music);
    }
    m_music = nullptr;
}

void qxFrontEnd::LoadEnvironment(const qxString& sky)
{
    if (m_gameWorld != nullptr)
        m_gameWorld->LoadSky(sky);
}

void qxFrontEnd::DeleteLoadScreen()
{
    // The engine must no longer know it: neither as a layer on the stack nor as the current or previous one.
    std::erase_if(m_failedLoadScreens,
                  [this](const std::unique_ptr<qxLoadScreen>& screen) { return !IsLayerInUse(screen.get()); });
    if (m_loadScreen == nullptr)
        return;
    if (!IsLayerInUse(m_loadScreen.get()))
        m_loadScreen.reset();
    else if (m_loadScreen->HasFailed())
    {
        // A load that failed went back to the menu and loads nothing more; the engine may still name it as its
        // previous layer, so it is kept aside until it lets go of it.
        m_failedLoadScreens.push_back(std::move(m_loadScreen));
    }
}

bool qxFrontEnd::IsLayerInUse(const qxMLP* layer) const
{
    const std::vector<qxMLP*>& stack = m_engine.GetMLPStack();
    return std::find(stack.begin(), stack.end(), layer) != stack.end() || m_engine.GetCurrentMLP() == layer ||
           m_engine.GetPreviousMLP() == layer;
}

void qxFrontEnd::DeleteUnusedSelectScreens()
{
    // Screens of earlier visits go once the engine no longer names them.
    std::erase_if(m_selectScreens, [this](const std::unique_ptr<qxFrontEndScreen>& screen) {
        if (IsLayerInUse(screen.get()))
            return false;
        if (screen.get() == m_lobbyScreen)
            m_lobbyScreen = nullptr;
        return true;
    });
}

qxFrontEndScreen* qxFrontEnd::OpenSelectScreen(bool push)
{
    if (m_gameWorld == nullptr)
        return nullptr;
    DeleteUnusedSelectScreens();
    m_selectScreens.push_back(std::make_unique<qxFrontEndScreen>(*this, false));
    qxFrontEndScreen* const screen = m_selectScreens.back().get();
    if (push)
        m_engine.PushMLP(screen, true);
    else
        m_engine.SetMLP(screen, true);
    return screen;
}

qxFrontEndScreen* qxFrontEnd::GetSelectScreen() const
{
    return m_selectScreens.empty() ? nullptr : m_selectScreens.back().get();
}

qxFrontEndScreen* qxFrontEnd::OpenLobbyScreen(qxLobbySession session)
{
    if (m_gameWorld == nullptr)
        return nullptr;
    DeleteUnusedSelectScreens();
    m_selectScreens.push_back(std::make_unique<qxFrontEndScreen>(*this, true));
    qxFrontEndScreen* const screen = m_selectScreens.back().get();
    qxNewSelectMenu& menu = screen->GetSelectMenu();
    menu.SetSinglePlayer(false);
    qxNewCarMPSection* const section = menu.CreateNetworkCarSection(std::move(session));
    section->ShowClientWaiting();
    m_lobbyScreen = screen;
    m_engine.SetMLP(screen, true);
    return screen;
}

qxNewCarMPSection* qxFrontEnd::GetLobby() const
{
    return m_lobbyScreen != nullptr ? m_lobbyScreen->GetSelectMenu().GetNetworkSection() : nullptr;
}

bool qxFrontEnd::StartConsoleMission(const qxString& scriptPath)
{
    return StartMission(scriptPath, [](qxGameWorld& world) { MakeConsolePlayers(world, qxConsolePlayers::TestStart); });
}

bool qxFrontEnd::StartMission(const qxString& scriptPath, const std::function<void(qxGameWorld&)>& makePlayers)
{
    if (m_gameWorld == nullptr)
        return false;
    DeleteLoadScreen();
    if (m_loadScreen != nullptr)
    {
        LogPrint("qxFrontEnd: a mission is still loading; %s waits", scriptPath);
        return false;
    }
    // A game left running under the menu ends before the next one loads, and its players with it when the next
    // one brings its own.
    EndSession();
    if (makePlayers)
        makePlayers(*m_gameWorld);
    m_loadScreen = std::make_unique<qxLoadScreen>(*this);
    m_loadScreen->SetScriptPath(scriptPath);
    m_missionReturned = false;
    m_engine.PushMLP(m_loadScreen.get(), true);
    return true;
}

bool qxFrontEnd::StartNetworkMission(const qxString& scriptPath, qxLobbySession session,
                                     std::vector<qxLoadingPlayer> players, int32_t handle,
                                     const std::function<void(qxGameWorld&)>& makePlayers)
{
    if (m_gameWorld == nullptr || session.client == nullptr || session.clientRouter == nullptr)
        return false;
    DeleteLoadScreen();
    if (m_loadScreen != nullptr)
    {
        LogPrint("qxFrontEnd: a mission is still loading; the network game cannot start");
        return false;
    }
    EndSession();
    // A previous network game lets go of its session and routers first (the load screen ends any session the
    // world still holds), then the world takes this one.
    m_gameWorld->EndGame();
    m_loadScreen = std::make_unique<qxLoadScreen>(*this);
    m_loadScreen->SetScriptPath(scriptPath);
    m_loadScreen->SetLoadPause(m_netConfig.loadPause);
    m_netServerRouter = std::move(session.serverRouter);
    m_netClientRouter = std::move(session.clientRouter);
    if (session.server != nullptr)
        m_gameWorld->SetServer(std::move(session.server), m_netServerRouter.get());
    m_gameWorld->SetClient(std::move(session.client), m_netClientRouter.get());
    m_gameWorld->SetInternetSession(session.internet);
    makePlayers(*m_gameWorld);
    m_loadScreen->SetNetwork(std::move(players), handle);
    m_missionReturned = false;
    m_engine.PushMLP(m_loadScreen.get(), true);
    return true;
}

void qxFrontEnd::ShowMainMenuContinue(bool show)
{
    if (m_mainMenu != nullptr)
    {
        m_mainMenu->SetItemEnabled(qxMainMenu::kContinue, show);
        // The game waits behind Continue: Enter takes the player back to it, as Esc does. The item that was current
        // while it was hidden (Single player) would start another mission instead.
        if (show)
            m_mainMenu->SetCurrentItem(qxMainMenu::kContinue);
    }
    // Shown during a network game, the game world stays on the stack under the menu and keeps running.
    if (m_gameWorld == nullptr)
        return;
    const uint32_t running = qxMLPUpdateStacked | qxMLPKeepCovered;
    const uint32_t flags = m_gameWorld->GetFlags();
    m_gameWorld->SetFlags(show && m_gameWorld->GetClient() != nullptr ? flags | running : flags & ~running);
}

void qxFrontEnd::EndSession()
{
    if (m_gameWorld == nullptr)
        return;
    // A game left under the menu ends here: the menu no longer offers to continue it. A network game's
    // session ends with it (its peers are told), before the next game sets up its players.
    ShowMainMenuContinue(false);
    m_gameWorld->ResetScene();
    m_gameWorld->EndNetworkSession();
    if (qxEntityCamera* const camera = m_gameWorld->GetCamera())
    {
        m_gameWorld->SetCamera(nullptr);
        m_gameWorld->GetWorld().SetCurrentCamera(nullptr);
        camera->Destroy();
    }
    m_gameWorld->GetEntityManager().DeletePending();
}

void qxFrontEnd::Release()
{
    const bool built = m_mainMenu != nullptr;
    StopMenuMusic();
    // The pages and menus hand their targets back, then the pool goes, all before the video device.
    m_loadScreen.reset();
    m_failedLoadScreens.clear();
    m_selectScreens.clear();
    m_lobbyScreen = nullptr;
    m_browser.reset();
    m_creditsPage.reset();
    m_controlsPage.reset();
    m_audioPage.reset();
    m_videoPage.reset();
    if (m_mainMenu != nullptr)
    {
        m_profileCommands.RemoveFrom(*m_mainMenu);
        if (m_loadScript != nullptr)
            m_mainMenu->RemoveCommand(m_loadScript.get());
        if (m_computerRush != nullptr)
            m_mainMenu->RemoveCommand(m_computerRush.get());
    }
    m_optionsMenu.reset();
    m_mainMenu.reset();
    m_menuFont.reset();
    m_menuShared.Clear();
    // The devices go next: nothing may reach them through the profile any more. Saving needs none of them.
    m_profile.SetServices({});
    // A game still running ends while its cars can reach their types; its session and the players chosen for it
    // go too. The rest of the game ends as the program's game context goes.
    EndSession();
    if (built)
    {
        if (qxVolumeGroups* const volumes = EngineVolumes(m_engine))
            volumes->menu.RemoveChild(&volumes->menuWidgets);
    }
}
