// qxLobbyStandIn: the joined or hosted session kept alive behind a waiting screen.
#include "frontend/qxLobbyStandIn.h"

#include "frontend/qxFrontEnd.h"
#include "frontend/qxMPScreen.h"
#include "net/qxClientRouter.h"
#include "net/qxNetClient.h"
#include "net/qxNetMessages.h"
#include "net/qxNetServer.h"
#include "net/qxServerRouter.h"
#include "qxEngine.h"
#include "qxFormat.h"
#include "qxInputDevice.h"
#include "qxLog.h"
#include "qxSpriteBatch.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr int32_t kKeyEscape = 1;
// The game mode's name in the browsers' second column.
constexpr int32_t kModeText = 1100317;
} // namespace

qxLobbySession::qxLobbySession() = default;
qxLobbySession::~qxLobbySession()
{
    // The routers forget their endpoints before either goes.
    if (clientRouter != nullptr)
        clientRouter->SetClient(nullptr);
    if (serverRouter != nullptr)
        serverRouter->SetServer(nullptr);
}
qxLobbySession::qxLobbySession(qxLobbySession&&) noexcept = default;
qxLobbySession& qxLobbySession::operator=(qxLobbySession&&) noexcept = default;

qxLobbyStandIn::qxLobbyStandIn(qxMPScreen& browser, qxLobbySession session)
    : qxMenuScreen(browser.GetEngine(), browser.GetShared(), u"MPLobby", u"MPJoin.QXT"), m_browser(browser),
      m_session(std::move(session))
{
    QX_REGISTER_MESSAGE(qxServerMessage::kMessageId, OnServerMessage);
    QX_REGISTER_MESSAGE(qxConnectMessage::kMessageId, OnConnectMessage);
    QX_REGISTER_MESSAGE(qxDisconnectMessage::kMessageId, OnDisconnectMessage);
    if (m_session.serverRouter != nullptr)
    {
        AllowLobbyMessagesFromClients(m_session.serverRouter->GetAllowList());
        m_session.serverRouter->SetDefaultHandler(this);
    }
    if (m_session.clientRouter != nullptr)
    {
        AllowLobbyMessagesFromHost(m_session.clientRouter->GetAllowList());
        m_session.clientRouter->SetDefaultHandler(this);
    }
    m_hint.text = u"Escape returns to the browser";
    ShowStatus();
}

qxLobbyStandIn::~qxLobbyStandIn()
{
    CloseSession();
}

void qxLobbyStandIn::CloseSession()
{
    if (m_session.clientRouter != nullptr)
        m_session.clientRouter->SetDefaultHandler(nullptr);
    if (m_session.serverRouter != nullptr)
        m_session.serverRouter->SetDefaultHandler(nullptr);
    if (m_session.client != nullptr)
        m_session.client->Close();
    if (m_session.server != nullptr)
        m_session.server->Stop();
    m_players.clear();
}

void qxLobbyStandIn::ShowStatus()
{
    if (m_session.host)
        m_status.text = FormatString("Hosting a game on port %d: %d of %d players", m_session.port,
                                     static_cast<int32_t>(m_players.size()), kLobbyMaxPlayers);
    else
        m_status.text =
            FormatString("Connected to %s port %d, waiting for the host", m_session.address, m_session.port);
}

void qxLobbyStandIn::OnServerMessage(void* payload, int32_t size, int32_t)
{
    // Built by the own server before each announcement; never from a socket (no allow-list has it).
    if (payload == nullptr || size != static_cast<int32_t>(sizeof(qxServerMessage)) || !m_session.host)
        return;
    auto& message = *static_cast<qxServerMessage*>(payload);
    const qxProfile& profile = m_browser.GetFrontEnd().GetProfile();
    message.gameId = kLobbyGameId;
    message.name = !profile.serverName.IsEmpty() ? profile.serverName : profile.playerName;
    qxGameDescription description;
    description.modeText = GetEngine().GetLanguages().GetText(kModeText);
    description.contactIndex = std::clamp(profile.selectedContact, 0, kLobbyContactLimit);
    description.missionRow = profile.selectedMission;
    description.playerCount = static_cast<int32_t>(m_players.size());
    description.maxPlayers = kLobbyMaxPlayers;
    EncodeGameDescription(description, message.gameData);
}

void qxLobbyStandIn::OnConnectMessage(void* payload, int32_t size, int32_t sender)
{
    // The own server's accept call; the host admits at most four players.
    if (payload == nullptr || size != static_cast<int32_t>(sizeof(qxConnectMessage)) || !m_session.host)
        return;
    auto& message = *static_cast<qxConnectMessage*>(payload);
    if (static_cast<int32_t>(m_players.size()) >= kLobbyMaxPlayers)
    {
        message.accept = 0;
        return;
    }
    m_players.push_back(sender != 0 ? sender : message.clientId);
    ShowStatus();
}

void qxLobbyStandIn::OnDisconnectMessage(void* payload, int32_t size, int32_t sender)
{
    if (payload == nullptr || size != static_cast<int32_t>(sizeof(qxDisconnectMessage)))
        return;
    qxDisconnectMessage message;
    std::memcpy(&message.clientId, payload, sizeof(message.clientId));
    // A client may only say that it leaves itself.
    if (m_session.host && sender != 0 && message.clientId == sender)
    {
        std::erase(m_players, sender);
        ShowStatus();
    }
}

void qxLobbyStandIn::Input()
{
    qxMenuScreen::Input();
    qxInputDevice* const input = GetEngine().GetInputDevice();
    if (GetEngine().GetCurrentMLP() == this && input != nullptr && input->WasPressed(kKeyEscape))
        ReturnToBrowser();
}

void qxLobbyStandIn::Update()
{
    qxMenuScreen::Update();
    if (GetEngine().GetCurrentMLP() != this)
        return;
    const float step = UI().Step();
    if (m_session.server != nullptr)
        m_session.server->Update(step);
    if (m_session.client != nullptr)
        m_session.client->Update(step, true);
    if (m_session.client == nullptr || !m_session.client->IsConnected())
    {
        LogPrint("qxLobbyStandIn: the connection to the host ended");
        ReturnToBrowser();
    }
}

void qxLobbyStandIn::Deactivate()
{
    qxMenuScreen::Deactivate();
    CloseSession();
}

void qxLobbyStandIn::ReturnToBrowser()
{
    GetEngine().SetMLP(&m_browser, true);
}

void qxLobbyStandIn::DrawContents()
{
    qxMenuScreen::DrawContents();
    if (qxSpriteBatch* const batch = UI().Batch())
        batch->SetVirtualResolution(800.0f, 600.0f);
    m_status.Draw(UI(), {100.0f, 250.0f});
    m_hint.Draw(UI(), {100.0f, 290.0f});
}
