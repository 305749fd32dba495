// qxLoadScreen: the layer between the menus and a running game. It shows a picture and a progress bar while the
// game session loads the chosen mission (qxMissionLoad, one stage a frame), decides when the mission starts (a
// network game waits for the host through the handshake), then fades the menu music out and makes the game world
// the current layer. A mission that fails to load leaves no game behind: the main menu comes back, with the
// reason on the console.
#pragma once

#include "frontend/multiplayer/qxLoadHandshake.h"
#include "ui/qxMenuScreen.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxClientRouter;
class qxFrontEnd;
class qxGameWorld;
class qxLobbyRouterLink;
class qxMessageReceiver;
class qxMissionLoad;
class qxServerRouter;
class qxTexture;

class qxLoadScreen : public qxMenuScreen
{
  public:
    explicit qxLoadScreen(qxFrontEnd& frontEnd);
    ~qxLoadScreen() override;

    void Input() override {}
    void Update() override;
    void Release() override;

    void SetScriptPath(const qxString& path) { m_scriptPath = path; }
    // A network game's load stands still this long (seconds of frames) once its scene is ready.
    void SetLoadPause(float seconds) { m_loadPause = seconds; }
    const qxString& GetScriptPath() const { return m_scriptPath; }
    void SetMapPath(const qxString& path) { m_mapPath = path; }
    // A network game: the game world holds the session already. The screen loads together with the other
    // machines through the handshake, which every machine registers under the same handle on its client
    // router; players are the lobby's, in lobby order (the host keeps their rows).
    void SetNetwork(std::vector<qxLoadingPlayer> players, int32_t handle);
    qxLoadHandshake* GetHandshake() const { return m_handshake.get(); }
    // Network: the entity manager's next handle when the script started (the same on every machine).
    int32_t GetScriptFirstHandle() const { return m_scriptFirstHandle; }
    const qxString& GetBackgroundName() const { return m_backgroundName; }

    // Loads the current game's script, starts it and makes the screen go on to the game (once).
    void StartGame();

    float GetProgress() const { return m_progress; }
    float GetMusicFade() const { return m_musicFade; }
    bool IsScriptStarted() const { return m_scriptStarted != 0; }
    bool IsGo() const { return m_go != 0; }
    bool HasFailed() const { return m_failed; }
    // Let go of by the engine: the front end may delete it.
    bool IsReleased() const { return m_released; }

  protected:
    void DrawContents() override;

  private:
    qxLoadScreen(qxFrontEnd& frontEnd, const qxString& backgroundName);
    void Fail(const char* reason);
    // The network's part of a frame: the session's updates and the handshake's reports and release.
    void UpdateNetwork(float step);
    // Network: the script starts when the host releases it, the game when the host lets everybody in.
    void UpdateRelease();
    void DetachNetwork();

    qxFrontEnd& m_frontEnd;
    qxGameWorld* m_world;
    qxString m_backgroundName;
    std::unique_ptr<qxTexture> m_bar;
    // Made at the first frame, once the script and city names are set.
    std::unique_ptr<qxMissionLoad> m_load;
    float m_musicFade = 0.0f;
    float m_progress = 0.0f;
    float m_loadPause = 0.0f;
    bool m_pauseLogged = false;
    uint8_t m_scriptStarted = 0;
    uint8_t m_go = 0;
    qxString m_scriptPath;
    qxString m_mapPath;
    bool m_failed = false;
    bool m_entered = false;
    bool m_released = false;
    qxServerRouter* m_serverRouter = nullptr;
    qxClientRouter* m_clientRouter = nullptr;
    // The routers' default handlers before the handshake took them (the game world's gate), given back after.
    qxMessageReceiver* m_serverHandler = nullptr;
    qxMessageReceiver* m_clientHandler = nullptr;
    std::unique_ptr<qxLobbyRouterLink> m_link;
    std::unique_ptr<qxLoadHandshake> m_handshake;
    int32_t m_scriptFirstHandle = 0;
};

// The load screen's picture: a random one of the files "Menu\Loading?.QXT" (the first random value picks),
// "Loading.QXT" when there is none.
qxString ChooseLoadingBackground();
