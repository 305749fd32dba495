// qxLobbyStandIn: stands in for the multiplayer lobby screen until the lobby is built. It takes the network
// session the browser joined or hosted, keeps it running (the host announces its game on the local network
// and admits up to four players), shows the connection, and returns to the browser when the player presses
// Escape or the connection to the host ends. The lobby proper replaces it.
#pragma once

#include "frontend/qxMPHostList.h"
#include "qxMenuScreen.h"
#include "qxMessageMap.h"
#include "qxMessageReceiver.h"
#include "qxNewText.h"
#include "qxTypedObject.h"

#include <cstdint>
#include <vector>

class qxMPScreen;

class qxLobbyStandIn : public qxMenuScreen, public qxTypedObject, public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxLobbyStandIn)
    QX_DECLARE_MESSAGE_MAP(qxLobbyStandIn, qxMessageReceiver)

  public:
    qxLobbyStandIn(qxMPScreen& browser, qxLobbySession session);
    ~qxLobbyStandIn() override;

    void Input() override;
    void Update() override;
    // Leaving the lobby ends the session: its sockets close, so the port is free for the next game.
    void Deactivate() override;

    bool IsHost() const { return m_session.host; }
    bool IsInternet() const { return m_session.internet; }
    const qxLobbySession& GetSession() const { return m_session; }
    // The clients the host admitted (its own included).
    const std::vector<int32_t>& GetPlayers() const { return m_players; }
    const qxString& GetStatus() const { return m_status.text; }

  protected:
    void DrawContents() override;

  private:
    void OnServerMessage(void* payload, int32_t size, int32_t sender);
    void OnConnectMessage(void* payload, int32_t size, int32_t sender);
    void OnDisconnectMessage(void* payload, int32_t size, int32_t sender);
    void CloseSession();
    void ReturnToBrowser();
    void ShowStatus();

    qxMPScreen& m_browser;
    qxLobbySession m_session;
    std::vector<int32_t> m_players;
    qxNewText m_status;
    qxNewText m_hint;
};
