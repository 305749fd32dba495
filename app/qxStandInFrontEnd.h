// Stand-ins for the front end until it is built: an empty main menu layer, a profile whose Save writes
// nothing, the game world root, which the front end makes when it is built, and the test start, which runs
// the world's loading steps at once where the load screen will show their progress. The start-up calls them
// exactly where it will call the front end.
#pragma once

#include "qxMLP.h"
#include "world/qxGameFrontEnd.h"

#include <cstdint>
#include <memory>

class qxEngine;
class qxEnvironment;
class qxGameWorld;
class qxVideoDevice;
class qxWindow;

class qxStandInProfile
{
  public:
    // Set to 0.1 s by the option pages whenever a setting changes.
    float autosaveCountdown = 0.0f;

    // Writes nothing: there are no settings yet. Counted, so the main loop's saves can be seen.
    void Save() { ++m_saves; }
    int32_t GetSaveCount() const { return m_saves; }

    // The menus run in the window's client size: the video device is set to it.
    void ApplyMenuVideoMode(qxVideoDevice* video, qxWindow* window);

  private:
    int32_t m_saves = 0;
};

class qxStandInFrontEnd : public qxGameFrontEnd
{
  public:
    qxStandInFrontEnd();
    ~qxStandInFrontEnd() override;

    // Makes the game world root (once) on the engine's devices, with the game fonts from the font rasteriser.
    void Build(qxEngine& engine, qxWindow* window);
    // The game world goes before the engine's devices.
    void ReleaseGameWorld();
    // The test start without its players: loads the sample city (the world file "Maps\World.QXW" under the
    // sky "Skies\Sample") and makes the game world the current layer. False, with the main menu current,
    // when the city could not be loaded.
    bool StartTestGame(qxEngine& engine);
    qxMLP* GetMainMenu() override { return &m_mainMenu; }
    qxStandInProfile& GetProfile() { return m_profile; }
    qxGameWorld* GetGameWorld() const { return m_gameWorld.get(); }

    // What the game world asks of the front end. Without video options the game mode is the menu mode, and
    // motion blur and the sky reflection are off.
    void ShowMainMenuContinue(bool show) override;
    void ApplyMenuVideoMode() override;
    void ApplyGameVideoMode() override { ApplyMenuVideoMode(); }
    int32_t GetMotionBlurOption() const override { return 0; }
    int32_t GetSkyReflectionMode() const override { return 0; }

  private:
    qxMLP m_mainMenu;
    qxStandInProfile m_profile;
    qxVideoDevice* m_video = nullptr;
    qxWindow* m_window = nullptr;
    std::unique_ptr<qxGameWorld> m_gameWorld;
    std::unique_ptr<qxEnvironment> m_environment;
};
