// qxNewCarMPSection: the select menu's car section in a network game, the lobby. Its car page is the
// single-player section's (car, paint, name, car flag, progress) with the server's name; its lobby page holds
// the player table, the chat and, on the host, the kick button. It owns the network session the browser
// hosted or joined and runs the lobby model on it; the start/ready button starts the game on the host and
// toggles the player's ready state on a client. The start hands the session to the game world and opens the
// network load screen.
#pragma once

#include "frontend/multiplayer/qxLobbyModel.h"
#include "frontend/multiplayer/qxLobbyRouterLink.h"
#include "frontend/multiplayer/qxMPHostList.h"
#include "frontend/select/qxNewCarSPSection.h"

#include "ui/qxNewListBox.h"
#include "ui/qxNewTable.h"
#include "ui/qxNewTextBox.h"

#include <cstdint>
#include <memory>
#include <optional>

class qxCarTypeTable;
class qxFrontEnd;
class qxGameWorld;
class qxNewSelectMenu;
struct qxItemPayload;
struct qxItemStatePayload;
struct qxServerMessage;

class qxNewCarMPSection : public qxNewCarSPSection, public qxLobbyListener
{
    QX_DECLARE_CLASS(qxNewCarMPSection)
    QX_DECLARE_MESSAGE_MAP(qxNewCarMPSection, qxNewCarSPSection)

  public:
    static constexpr float kHeight = 600.0f;
    // The handles every machine gives the load screen's handshake (this one) and the player parameters (the
    // next four): far above anything a mission makes, so the mission's own handles never meet them.
    static constexpr int32_t kStartHandle = 0x70000000;
    // Language texts.
    static constexpr int32_t kColumnTitles = 50150;
    static constexpr int32_t kKickText = 50043;
    static constexpr int32_t kServerNameText = 50301;
    static constexpr int32_t kUnknownCarText = 50302;
    static constexpr int32_t kReadyText = 50303;
    static constexpr int32_t kNotReadyText = 50304;
    // Why the host's Start cannot start now: the mission is locked, or a player is not ready.
    static constexpr int32_t kMissionLockedText = 50207;
    static constexpr int32_t kNotAllReadyText = 50208;
    // The browsers' second column while the host has no mission chosen (else the mission's name).
    static constexpr int32_t kModeText = 1100317;

    qxNewCarMPSection(const qxCarSectionServices& services, qxFrontEnd& frontEnd, qxNewSelectMenu& menu,
                      qxLobbySession session);
    // Closes what is left of the session (Destruction: the clients are told when the host goes).
    ~qxNewCarMPSection() override;

    void Activate() override;
    void SelectCar(int32_t car, int32_t paint) override;
    void ApplyMissionCars(const qxMissionCars* mission) override;
    void Input(qxFocusStack& stack) override;
    void Update(float dt) override;
    using qxNewCarSPSection::Update;
    void Draw() override;

    // Car page <-> lobby page.
    void TogglePage();
    bool IsLobbyPage() const { return m_lobbyPage != 0; }
    // The own player as the widgets show it, to the host.
    void SendOwnPlayer();
    // Host: the kick button: the selected row's player (nothing for none or the host's own row).
    void KickSelected();
    void Kick(int32_t clientId) { m_model->Kick(clientId); }
    // Client: tells the host that this player goes.
    void Leave() { m_model->Leave(); }
    // The chat box's line to the host; the box empties.
    void SendChat();
    // The start/ready button: the host's start (true when it went out), a client's ready toggle.
    bool ReadyOrStart();
    // On a client: the host's controls hidden, the button reads "ready", the server name cannot be edited.
    void ShowClientWaiting();
    // Leaving the lobby ends the session (unless the game took it): its sockets close, so the port is free.
    void CloseSession();

    bool IsHost() const { return m_session.host; }
    bool IsInternet() const { return m_session.internet; }
    const qxLobbySession& GetSession() const { return m_session; }
    const qxLobbyModel& GetModel() const { return *m_model; }
    const std::vector<qxLobbyPlayer>& GetPlayers() const { return m_model->GetPlayers(); }
    // What the start made (empty before it).
    const qxLobbyStartPlan& GetStartPlan() const { return m_plan; }
    qxNewTable& GetPlayerTable() { return m_table; }
    qxNewListBox& GetChatList() { return *m_chatList; }
    qxNewTextBox& GetChatBox() { return m_chatBox; }
    qxNewButton& GetKickButton() { return m_kick; }
    qxNewButton& GetPageButton() { return m_page; }
    qxNewEditField& GetServerNameField() { return m_serverName; }
    // Host: why Start does not start now, as shown above it; empty when it would.
    const qxString& GetStartBlocked() const { return m_startBlocked; }

  protected:
    // This machine's place in the lobby (slot 0 when it has none yet).
    int32_t MissionSlot() const override;

  private:
    void OnItemClicked(const qxItemPayload& item, const qxMessageContext& context);
    void OnItemStateChanged(const qxItemStatePayload& state, const qxMessageContext& context);
    void OnServerMessage(qxServerMessage& message, const qxMessageContext& context);
    // The in-process accept call, or a connection's wire record.
    void OnConnectMessage(qxMessageBytes bytes, const qxMessageContext& context);
    // Wire records of their own lengths, which the model checks.
    template <int32_t Id> void OnLobbyMessage(qxMessageBytes bytes, const qxMessageContext& context)
    {
        m_model->Receive(Id, bytes.data, bytes.size, context.extra);
    }

    void LobbyReturnToBrowser(const char* why) override;
    void LobbyHostInfo(const qxHostInfo& info) override;
    void LobbyStart(const qxStartLoad& start) override;

    // Host: the settings the clients mirror, as the widgets show them now.
    qxHostInfo CurrentHostInfo() const;
    void ShowPage();
    void ShowPlayers();
    void ShowChat();
    void ColourStartButton();
    // Host: Start is enabled only when it would start; otherwise the reason shows above it.
    void ShowStartState();
    void Start(const qxStartLoad& start);
    void MakePlayers(qxGameWorld& world, const qxCarTypeTable& types) const;
    void ReturnToBrowser();

    qxFrontEnd& m_frontEnd;
    qxNewSelectMenu& m_menu;
    qxLobbySession m_session;
    qxLobbyRouterLink m_link;
    std::unique_ptr<qxLobbyModel> m_model;
    uint8_t m_lobbyPage = 0;
    // Host: why Start cannot start now; empty when it can.
    qxString m_startBlocked;
    // What the host was last told, so that only a change is sent.
    qxString m_sentName;
    int32_t m_sentCar = 0;
    int32_t m_sentColour = -1;
    // Kept from the network handlers to the frame's end, where the layers may change.
    std::optional<qxStartLoad> m_pendingStart;
    bool m_pendingReturn = false;
    bool m_started = false;
    qxLobbyStartPlan m_plan;
    int64_t m_chatShown = 0;

    qxNewButton m_page;
    qxNewText m_chatPrompt;
    qxNewTextBox m_chatBox;
    std::unique_ptr<qxNewListBox> m_chatList;
    qxNewPanel m_playerArea;
    qxNewTable m_table{3};
    qxNewButton m_kick;
    qxNewText m_serverNameLabel;
    qxNewEditField m_serverName;
};
