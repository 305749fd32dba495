// Stand-ins for the front end until it is built: an empty main menu layer and a profile whose Save writes
// nothing. The start-up calls them exactly where it will call the front end.
#pragma once

#include "qxMLP.h"

#include <cstdint>

class qxEngine;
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

class qxStandInFrontEnd
{
  public:
    explicit qxStandInFrontEnd(qxEngine& engine);

    void Build() {}
    qxMLP* GetMainMenu() { return &m_mainMenu; }
    qxStandInProfile& GetProfile() { return m_profile; }

  private:
    qxStandInMainMenu m_mainMenu;
    qxStandInProfile m_profile;
};
