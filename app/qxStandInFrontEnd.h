// Stand-in for the front end until its menus are built: an empty main menu layer, the game world root, the
// car-type table, the start-up steps of the player's profile (read, controllers matched and chosen, the
// profile's console commands), and the test start, which runs the world's loading steps at once where the load
// screen will show their progress. The start-up calls them exactly where it will call the front end.
#pragma once

#include "frontend/qxProfile.h"
#include "frontend/qxProfileCommands.h"
#include "frontend/qxProfileDriverControls.h"
#include "qxMLP.h"
#include "script/qxScriptServices.h"
#include "world/qxGameFrontEnd.h"

#include <cstdint>
#include <memory>

class qxCarTypeTable;
class qxEngine;
class qxEntityCamera;
class qxEnvironment;
class qxGameWorld;
class qxVideoDevice;
class qxWindow;

// An empty screen: it clears the whole picture each frame, so neither the last movie picture nor the console's
// old text shows through.
class qxStandInMainMenu : public qxMLP
{
  public:
    explicit qxStandInMainMenu(qxEngine& engine);
    void Render() override;

  private:
    qxEngine& m_engine;
};

class qxStandInFrontEnd : public qxGameFrontEnd
{
  public:
    explicit qxStandInFrontEnd(qxEngine& engine);
    ~qxStandInFrontEnd() override;

    // The engine's devices and the window for the profile's effects and the video modes; the profile becomes
    // the program's, in the player's profile folder.
    void Attach(qxEngine& engine, qxWindow* window);
    // Makes the game world root (once) on the engine's devices, with the game fonts from the font rasteriser,
    // loads every car type, then reads the profile and chooses the controller.
    void Build(qxEngine& engine);
    // The game world and the car types go before the engine's devices, and the profile lets go of them.
    void ReleaseGameWorld();
    // The test start without its players: loads the sample city (the world file "Maps\World.QXW" under the
    // sky "Skies\Sample"), begins and starts a scripted game of the sample mission ("Scripts\Sample.qxScript")
    // and makes the game world the current layer, seen from above the centre of the city. False, with the
    // main menu current, when the city could not be loaded.
    bool StartTestGame(qxEngine& engine);
    qxMLP* GetMainMenu() override { return &m_mainMenu; }
    // No credits page yet: a mission's end leads to the empty menu screen.
    qxMLP* GetCreditsPage() override { return &m_mainMenu; }
    qxProfile& GetProfile() { return m_profile; }
    qxGameWorld* GetGameWorld() const { return m_gameWorld.get(); }

    // What the game world asks of the front end.
    void ShowMainMenuContinue(bool show) override;
    void ApplyMenuVideoMode() override { m_profile.ApplyMenuVideoMode(); }
    void ApplyGameVideoMode() override { m_profile.ApplyGameVideoMode(); }
    int32_t GetMotionBlurOption() const override { return m_profile.settings.motionBlur.current; }
    int32_t GetSkyReflectionMode() const override { return m_profile.settings.dynamicReflections.current; }

  private:
    // What the scripts tell the profile.
    class ScriptProfile : public qxScriptProfile
    {
      public:
        explicit ScriptProfile(qxProfile& profile) : m_profile(profile) {}
        void SavePlayedScript(const qxString& path) override { m_profile.SavePlayedScript(path); }

      private:
        qxProfile& m_profile;
    };

    // Ends the running game: the session ends itself on the scene reset, and its camera entity goes.
    void EndSession();

    qxStandInMainMenu m_mainMenu;
    qxProfile m_profile;
    // On the main menu until the section screen that offers them exists.
    qxProfileCommands m_profileCommands;
    qxVideoDevice* m_video = nullptr;
    std::unique_ptr<qxGameWorld> m_gameWorld;
    std::unique_ptr<qxCarTypeTable> m_carTypes;
    std::unique_ptr<qxEnvironment> m_environment;
    // The script objects' services, for as long as the game world lives.
    ScriptProfile m_scriptProfile{m_profile};
    // The human driver reads the profile's controls through this.
    qxProfileDriverControls m_driverControls{m_profile.controls};
    std::unique_ptr<qxGameWorldNetwork> m_scriptNetwork;
    qxScriptServices m_scriptServices;
};
