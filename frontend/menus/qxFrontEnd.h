// qxFrontEnd: everything the player sees before and between missions, and what it owns for the run: the
// profile, the classic menus and the option pages with their shared option lists, the credits page, the load
// screen of the mission being started and the menu music. The program builds it once (BuildFrontEnd) after the
// engine and its devices exist, hands it the game world root, the car types and the script services it builds
// on the front end's profile, and lets go of it before the devices go.
#pragma once

#include "core/qxConsoleCommand.h"
#include "frontend/menus/qxClassicMenu.h"
#include "frontend/multiplayer/qxMPHostList.h"
#include "frontend/profile/qxProfile.h"
#include "frontend/profile/qxProfileCareerBook.h"
#include "frontend/profile/qxProfileCommands.h"
#include "frontend/profile/qxProfileDriverControls.h"
#include "frontend/profile/qxProfileRaceBook.h"
#include "script/machinery/qxScriptServices.h"
#include "session/qxGameFrontEnd.h"
#include "ui/qxMenuShared.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class qxCarTypeTable;
class qxClientRouter;
class qxServerRouter;
struct qxLoadingPlayer;
struct qxGameFontSpec;
class qxCreditsPage;
class qxEngine;
class qxFont;
class qxFontLoader;
class qxFrontEndScreen;
class qxGameWorld;
class qxLoadScreen;
class qxMainMenu;
class qxMPScreen;
class qxNewCarMPSection;
class qxMenuScreen;
class qxOptionsMenu;
class qxSoundInstance;
class qxVideoDevice;
class qxWindow;
struct qxFontRequest;

// The option texts the pages share, built once from the language texts and the devices.
struct qxOptionLists
{
    std::vector<qxString> offOn;
    std::vector<qxString> percent;
    std::vector<qxString> threeLevels;
    std::vector<qxString> reflections;
    std::vector<qxString> carLightShadows;
    std::vector<qxString> adapter;
    std::vector<qxString> videoModes;
    std::vector<qxString> controllers;
};

// "%d%%" for 0..100.
std::vector<qxString> PercentOptions();

class qxFrontEnd : public qxGameFrontEnd
{
  public:
    // The mission the main menu starts until the prologue has been played.
    static constexpr const char16_t* kPrologueScript = u"Scripts\\Prologue.qxScript";
    static constexpr const char16_t* kWorldFile = u"Maps\\World.QXW";

    explicit qxFrontEnd(qxEngine& engine);
    ~qxFrontEnd() override;
    qxFrontEnd(const qxFrontEnd&) = delete;
    qxFrontEnd& operator=(const qxFrontEnd&) = delete;

    // The engine's devices and the window for the profile's effects and the video modes; the profile becomes
    // the program's, in the player's profile folder.
    void Attach(qxWindow* window);
    // Once, before the first frame (after the game world root is handed in): the option lists, the menus and
    // pages, the profile read and the controllers given their sets, the start-up controller chosen. With the
    // test switch the main menu takes "LOADSCRIPT".
    void BuildFrontEnd(bool testSwitch);
    // The game world root and the script services the missions run with, handed in before BuildFrontEnd; null
    // once the program lets go of them. They must outlive the front end's use of them: the session ends in
    // Release, before they go.
    void SetGameWorld(qxGameWorld* world, qxScriptServices* scriptServices);
    // The car-type table, handed in once it is loaded (after BuildFrontEnd); null once the program lets go of it.
    void SetCarTypeTable(qxCarTypeTable* carTypes);
    // What the game world root and the script services take of the front end: the game's fonts (from the font
    // loader while one is set), the driving controls, the scripts' view of the profile, the race records and
    // the career's rewards. All live as long as the front end.
    std::unique_ptr<qxFont> MakeGameFont(const qxGameFontSpec& spec, const qxString& face);
    qxDriverControls& GetDriverControls() { return m_driverControls; }
    qxScriptProfile& GetScriptProfile() { return m_scriptProfile; }
    qxRaceBook& GetRaceBook() { return m_raceBook; }
    qxCareerBook& GetCareerBook() { return m_careerBook; }
    // The main menu as the current layer, with the menu music looping.
    void ShowMainMenu();
    // A load screen for the script on the sample city's map, pushed as the current layer; a load screen
    // still shown is replaced only once the engine has let go of it. makePlayers, when given, sets up the players
    // once the previous game has ended (the select screen sets up its own before).
    bool StartMission(const qxString& scriptPath, const std::function<void(qxGameWorld&)>& makePlayers = {});
    // The test start's and the main menu's "LOADSCRIPT": the mission with the test start's four players.
    bool StartConsoleMission(const qxString& scriptPath);
    // A new single-player select screen as the current layer: pushed (after a game) or in place of the
    // current layer (from the main menu). Null without a game world.
    qxFrontEndScreen* OpenSelectScreen(bool push);
    // The select screen opened last; null before the first.
    qxFrontEndScreen* GetSelectScreen() const;
    // The multiplayer select screen (the lobby) on a hosted or joined session, in place of the current layer.
    // Null without a game world (the session then closes).
    qxFrontEndScreen* OpenLobbyScreen(qxLobbySession session);
    // The lobby's car section of the lobby screen opened last; null before the first.
    qxNewCarMPSection* GetLobby() const;
    // A network game from the lobby: the previous game ends, the session goes to the game world (the front
    // end keeps its routers while the game lasts), makePlayers adds the player parameters, and a load screen
    // that loads together with the other machines is pushed. handle: the load screen's on every machine.
    bool StartNetworkMission(const qxString& scriptPath, qxLobbySession session, std::vector<qxLoadingPlayer> players,
                             int32_t handle, const std::function<void(qxGameWorld&)>& makePlayers);
    // The menus' pooled targets, the music's voice and the load screen go before the engine's devices, and the
    // profile lets go of them; then the running game ends (the game world root itself goes after, with the
    // program's game context).
    void Release();
    // Ends the running game: the session ends itself on the scene reset, and its camera entity goes.
    void EndSession();

    qxEngine& GetEngine() const { return m_engine; }
    // The menu screens' target pool, pointer, slider preview and key-binding column.
    qxMenuShared& GetMenuShared() { return m_menuShared; }
    qxProfile& GetProfile() { return m_profile; }
    // The profile's console commands, offered by the menus that exist.
    qxProfileCommands& GetProfileCommands() { return m_profileCommands; }
    // What was handed in: null before it is, and after the program lets go of it. The script services exist
    // whenever the game world root does.
    qxGameWorld* GetGameWorld() const { return m_gameWorld; }
    qxCarTypeTable* GetCarTypeTable() const { return m_carTypes; }
    qxScriptServices& GetScriptServices() { return *m_scriptServices; }
    // Null until the program hands the services in with the game world.
    qxScriptServices* GetScriptServicesOrNull() const { return m_scriptServices; }
    qxMainMenu* GetMainMenuLayer() const { return m_mainMenu.get(); }
    qxOptionsMenu* GetOptionsMenu() const { return m_optionsMenu.get(); }
    qxMenuScreen* GetVideoPage() const { return m_videoPage.get(); }
    qxMenuScreen* GetAudioPage() const { return m_audioPage.get(); }
    qxMenuScreen* GetControlsPage() const { return m_controlsPage.get(); }
    qxCreditsPage* GetCreditsLayer() const { return m_creditsPage.get(); }
    qxLoadScreen* GetLoadScreen() const { return m_loadScreen.get(); }
    // The multiplayer browser: one for the run, opened by the main menu's multiplayer item.
    qxMPScreen* GetMultiplayerBrowser() const { return m_browser.get(); }
    // Where the browser's network goes (the master server, the LAN announcements); set before BuildFrontEnd.
    void SetNetConfig(const qxMPNetConfig& config) { m_netConfig = config; }
    // Where the fonts of FrontEndFontRequests are taken from (BuildFrontEnd's, and the game world's as it makes
    // them); without one they are made in place. The loader must outlive the front end and the game world.
    void SetFontLoader(qxFontLoader* loader) { m_fontLoader = loader; }
    const qxOptionLists& GetOptionLists() const { return m_lists; }
    // The menu music playing now; null when none plays.
    qxSoundInstance* GetMenuMusic() const { return m_music; }
    // Stops the menu music and lets its voice go.
    void StopMenuMusic();
    // The game world's environment made from the sky folder (the previous one goes).
    void LoadEnvironment(const qxString& sky);
    // The single-player choice of the main menu (1 single player, 0 multiplayer), read by the Rush end.
    uint8_t singlePlayerChoice = 0;

    // What the game world asks of the front end.
    void ShowMainMenuContinue(bool show) override;
    qxMLP* GetMainMenu() override;
    qxMLP* GetCreditsPage() override;
    void ApplyMenuVideoMode() override { m_profile.ApplyMenuVideoMode(); }
    void ApplyGameVideoMode() override { m_profile.ApplyGameVideoMode(); }
    int32_t GetMotionBlurOption() const override { return m_profile.settings.motionBlur.current; }
    int32_t GetSkyReflectionMode() const override { return m_profile.settings.dynamicReflections.current; }
    int32_t GetCarLightOption() const override { return m_profile.settings.carLightShadows.current; }
    int32_t GetPedestrianOption() const override { return m_profile.settings.shaderDetail.current; }

  private:
    // What the scripts tell the profile.
    class ScriptProfile : public qxScriptProfile
    {
      public:
        explicit ScriptProfile(qxProfile& profile) : m_profile(profile) {}
        void SavePlayedScript(const qxString& path) override { m_profile.SavePlayedScript(path); }
        float GetEffectsVolume() const override { return m_profile.settings.effectsVolume.current; }
        void AddRespect(int32_t amount) override;
        void AddMoney(int32_t amount) override;

      private:
        qxProfile& m_profile;
    };

    // "LOADSCRIPT name": the mission "Scripts\<name>.qxScript" behind a load screen; names that could leave
    // the scripts folder are refused.
    class LoadScriptCommand : public qxConsoleCommand
    {
      public:
        explicit LoadScriptCommand(qxFrontEnd& frontEnd) : qxConsoleCommand(u"LOADSCRIPT"), m_frontEnd(frontEnd) {}
        void Execute(const qxString& argument) override;

      private:
        qxFrontEnd& m_frontEnd;
    };

    // The controller row's holder: the row shows list entries, the controls choose by device slot. A
    // joystick that could not be named has no entry, so an entry's index and its slot can differ.
    class ControllerRow : public qxWidgetValue<int32_t>
    {
      public:
        explicit ControllerRow(qxControls& controls) : m_controls(controls) {}
        void OnChange(int32_t* index) override;
        // The entry of the slot chosen now.
        void Show();
        bool forwarding = false;

      private:
        qxControls& m_controls;
    };

    // The Video page's back item arms the autosave; the Audio and Controls pages' do nothing with theirs.
    class SavingBack : public qxWidgetValue<uint8_t>
    {
      public:
        explicit SavingBack(qxProfile& profile) : m_profile(profile) {}
        void OnChange(uint8_t*) override { m_profile.ArmAutosave(); }

      private:
        qxProfile& m_profile;
    };

    void BuildOptionLists();
    void BuildVideoPage();
    void BuildAudioPage();
    void BuildControlsPage();
    void DeleteLoadScreen();
    void DeleteUnusedSelectScreens();
    // The engine names the layer: current, previous or stacked.
    bool IsLayerInUse(const qxMLP* layer) const;
    // Where a mission's normal end leads: single player to a new select screen, multiplayer to the browser, a
    // network game back to the lobby with its session. Once per mission: a second end of the same mission (a
    // late copy of the host's end) is ignored with a line, since its session already went back to the lobby.
    void ReturnFromMission(bool networkGame);
    // One line naming what the game world holds of the host's mirrored objects at a network game's end, which
    // every machine of the game logs alike.
    void LogNetworkGameEnd() const;
    // The running network game's session, taken back from the game world (empty without a client).
    qxLobbySession TakeNetworkSession();

    qxEngine& m_engine;
    qxProfile m_profile;
    qxProfileCommands m_profileCommands;
    qxVideoDevice* m_video = nullptr;
    // The network game's routers: the game world points at them, so they outlive it (the front end outlives the
    // game context that holds the root).
    std::unique_ptr<qxServerRouter> m_netServerRouter;
    std::unique_ptr<qxClientRouter> m_netClientRouter;
    qxGameWorld* m_gameWorld = nullptr;
    qxCarTypeTable* m_carTypes = nullptr;
    qxScriptServices* m_scriptServices = nullptr;
    ScriptProfile m_scriptProfile{m_profile};
    // The races' records and their high-score screen.
    qxProfileRaceBook m_raceBook{m_profile, &m_engine};
    // The rewards of a mission's end, and its way back here (ReturnFromMission).
    qxProfileCareerBook m_careerBook{m_profile};
    // The mission that runs now has come back to the front end (set by its end, cleared by the next start).
    bool m_missionReturned = false;
    qxProfileDriverControls m_driverControls{m_profile.controls};

    qxOptionLists m_lists;
    qxMenuShared m_menuShared;
    std::unique_ptr<qxFont> m_menuFont;
    qxFontLoader* m_fontLoader = nullptr;
    qxClassicMenuEffect m_menuEffect;
    std::unique_ptr<qxMainMenu> m_mainMenu;
    std::unique_ptr<qxOptionsMenu> m_optionsMenu;
    std::unique_ptr<qxMenuScreen> m_videoPage;
    std::unique_ptr<qxMenuScreen> m_audioPage;
    std::unique_ptr<qxMenuScreen> m_controlsPage;
    std::unique_ptr<qxCreditsPage> m_creditsPage;
    std::unique_ptr<qxLoadScreen> m_loadScreen;
    // Load screens that failed while the engine still names them; they go once it no longer does.
    std::vector<std::unique_ptr<qxLoadScreen>> m_failedLoadScreens;
    std::vector<std::unique_ptr<qxFrontEndScreen>> m_selectScreens;
    qxFrontEndScreen* m_lobbyScreen = nullptr;
    qxMPNetConfig m_netConfig;
    std::unique_ptr<qxMPScreen> m_browser;
    std::unique_ptr<LoadScriptCommand> m_loadScript;
    // "PCPATH" on the main menu says where it runs: in a game, on the game's console.
    std::unique_ptr<qxConsoleCommand> m_computerRush;
    SavingBack m_videoBack{m_profile};
    qxWidgetValue<uint8_t> m_plainBack;
    ControllerRow m_controllerRow{m_profile.controls};
    qxSoundInstance* m_music = nullptr;
};

// The fonts of a run asked for ahead: the menu captions' (BuildFrontEnd makes them), then the game world's
// but the one rasterised when made (a mission's first load makes them), with the faces the engine's language
// names now: what a loader can rasterise while the program starts and its menu shows.
std::vector<qxFontRequest> FrontEndFontRequests(qxEngine& engine);

// Places the N widgets of an option page in one column (x 135, rows 18 apart, centred about y 277) and makes
// Escape and Backspace the hot keys of its last widget, the back item.
void LayOutOptionPage(qxMenuScreen& page);
