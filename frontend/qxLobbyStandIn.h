// qxLobbyStandIn: stands in for the multiplayer car section's lobby page until its widgets are built. It takes
// the network session the browser joined or hosted and runs the lobby model on it: the players' names, cars
// and ready state, the chat, pings, leaving (Escape) and, on the host, the start (Enter) or, on a client, the
// ready toggle (Enter). The start hands the session to the game world and opens the network load screen.
// The car section's multiplayer page replaces it.
#pragma once

#include "frontend/qxLobbyModel.h"
#include "frontend/qxLobbyRouterLink.h"
#include "frontend/qxMPHostList.h"
#include "qxMenuScreen.h"
#include "qxMessageMap.h"
#include "qxMessageReceiver.h"
#include "qxNewText.h"
#include "qxTypedObject.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class qxCarTypeTable;
class qxGameWorld;
class qxMPScreen;

class qxLobbyStandIn : public qxMenuScreen, public qxTypedObject, public qxMessageReceiver, public qxLobbyListener
{
    QX_DECLARE_CLASS(qxLobbyStandIn)
    QX_DECLARE_MESSAGE_MAP(qxLobbyStandIn, qxMessageReceiver)

  public:
    // The handles every machine gives the load screen's handshake (this one) and the player parameters (the
    // next four): far above anything a mission makes, so the mission's own handles never meet them.
    static constexpr int32_t kStartHandle = 0x70000000;
    // The mission played until the contact panel chooses one: its scripts, one of which the start picks.
    static constexpr const char16_t* kMissionScripts[] = {u"Scripts\\Sample.qxScript"};

    qxLobbyStandIn(qxMPScreen& browser, qxLobbySession session);
    ~qxLobbyStandIn() override;

    void Input() override;
    void Update() override;
    // Leaving the lobby ends the session (unless the game took it): its sockets close, so the port is free.
    void Deactivate() override;

    // Enter: the host's start, a client's ready toggle.
    bool ReadyOrStart();
    // The host's kick of a player (the section's kick button names the selected row's client).
    void Kick(int32_t clientId) { m_model->Kick(clientId); }

    bool IsHost() const { return m_session.host; }
    bool IsInternet() const { return m_session.internet; }
    const qxLobbySession& GetSession() const { return m_session; }
    const std::vector<qxLobbyPlayer>& GetPlayers() const { return m_model->GetPlayers(); }
    const qxLobbyModel& GetModel() const { return *m_model; }
    const qxString& GetStatus() const { return m_status.text; }
    // What the start made (empty before it).
    const qxLobbyStartPlan& GetStartPlan() const { return m_plan; }

  protected:
    void DrawContents() override;

  private:
    void OnServerMessage(void* payload, int32_t size, int32_t sender);
    void OnConnectMessage(void* payload, int32_t size, int32_t sender);
    template <int32_t Id> void OnLobbyMessage(void* payload, int32_t size, int32_t sender)
    {
        m_model->Receive(Id, payload, size, sender);
    }

    void LobbyReturnToBrowser(const char* why) override;
    void LobbyHostInfo(const qxHostInfo& info) override;
    void LobbyStart(const qxStartLoad& start) override;

    void Start(const qxStartLoad& start);
    void MakePlayers(qxGameWorld& world, const qxCarTypeTable& types) const;
    void CloseSession();
    void ReturnToBrowser();
    void ShowStatus();

    qxMPScreen& m_browser;
    qxLobbySession m_session;
    qxLobbyRouterLink m_link;
    std::unique_ptr<qxLobbyModel> m_model;
    // Kept from the network handlers to the frame's end, where the layers may change.
    std::optional<qxStartLoad> m_pendingStart;
    bool m_pendingReturn = false;
    bool m_started = false;
    qxLobbyStartPlan m_plan;
    qxNewText m_status;
    qxNewText m_hint;
    std::vector<qxNewText> m_rows;
    std::vector<qxNewText> m_chat;
};
