// qxMPScreen_Local: LAN announcements into the browser's table, and joining or hosting a LAN game.
#include "frontend/multiplayer/qxMPScreen_Local.h"

#include "base/qxFormat.h"
#include "base/qxLog.h"
#include "frontend/multiplayer/qxMPScreen.h"
#include "net/qxClientRouter.h"
#include "net/qxHttpClient.h"
#include "net/qxNetClient.h"
#include "net/qxNetMessages.h"

#include <algorithm>

// The client and router are wired here before Listen opens the socket: the router knows the
// client, and this object is the router's default handler, so announcements arrive in
// OnServerMessage through the message map.
qxMPScreen_Local::qxMPScreen_Local(qxMPScreen& screen, const qxMPNetConfig& config)
    : qxMPHostList(screen, config), m_client(std::make_unique<qxNetClient>(config.Sockets(), config.browseIp)),
      m_router(std::make_unique<qxClientRouter>())
{
    QX_REGISTER_MESSAGE(qxServerMessage::kMessageId, OnServerMessage);
    m_router->SetClient(m_client.get());
    m_router->SetDefaultHandler(this);
    Listen();
}

qxMPScreen_Local::~qxMPScreen_Local()
{
    // Both pointers are empty once PollJoin has moved them into a lobby session. A router still
    // held must forget this object before it is destroyed.
    if (m_router != nullptr)
        m_router->SetDefaultHandler(nullptr);
    if (m_client != nullptr)
        m_client->Close();
}

void qxMPScreen_Local::Listen()
{
    // A nonzero result is a failure. It is only reported, and the screen stays usable without a
    // browse socket.
    if (m_client != nullptr && m_client->ListenForServers(m_config.gamePort) != 0)
        m_screen.ShowMessage(FormatString("Cannot listen for games on port %d", m_config.gamePort));
}

void qxMPScreen_Local::Update(float step)
{
    // After a join or host the client belongs to the lobby and there is nothing left to read.
    if (m_client == nullptr)
        return;
    // During a join the browse list is frozen: no announcements are read, so the entries must not
    // age either.
    if (m_joining)
    {
        PollJoin(step);
        return;
    }
    m_client->Update(step, true);
    // No increment in the loop head: after an erase the next entry has moved into slot i and must
    // be looked at too.
    for (size_t i = 0; i < m_entries.size();)
    {
        m_entries[i].lifetime -= step;
        if (m_entries[i].lifetime < 0.0f)
        {
            // The row first, while its index still names it: the table and the entries stay in step.
            m_screen.RemoveHostRow(static_cast<int32_t>(i));
            m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
}

void qxMPScreen_Local::Refresh()
{
    m_joining = false;
    m_entries.clear();
    Listen();
}

void qxMPScreen_Local::OnServerMessage(const qxServerMessage& message, const qxMessageContext&)
{
    // Only the client's own browsing builds this record.
    if (message.gameId != kLobbyGameId)
        return;
    // All four fields must match. A server that returns under a new id gets its own entry, and the
    // old one runs out.
    const auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const qxMPHostEntry& entry) {
        return entry.gameId == message.gameId && entry.serverId == message.serverId &&
               entry.address == message.address && entry.port == message.port;
    });
    const bool added = found == m_entries.end();
    // A full list turns away new servers only; known ones still get their lifetime renewed below.
    if (added && static_cast<int32_t>(m_entries.size()) >= kMaxEntries)
        return;
    qxMPHostEntry& entry = added ? m_entries.emplace_back() : *found;
    entry.gameId = message.gameId;
    entry.serverId = message.serverId;
    entry.address = message.address;
    entry.port = message.port;
    entry.name = message.name;
    std::copy(std::begin(message.gameData), std::end(message.gameData), entry.gameData);
    entry.lifetime = kEntryLifetime;
    // The entries are contiguous, so the pointer difference is the row index: 2 for the third
    // entry.
    const auto index = static_cast<int32_t>(&entry - m_entries.data());
    // A changed player count shows at once, so a game that filled up does not look joinable.
    if (added)
    {
        LogInfo("qxMPScreen_Local: listed the game at %s port %d", entry.address, entry.port);
        m_screen.AddHostRow(index);
    }
    else
        m_screen.UpdateHostRow(index);
}

void qxMPScreen_Local::Join(const qxString& address, int32_t port)
{
    if (m_client == nullptr || m_joining)
        return;
    uint32_t ip = 0;
    // The range is checked before the cast to 16 bits, which would turn port 65537 into 1.
    if (!ParseIpv4(NarrowString(address), &ip) || port < 1 || port > 65535)
    {
        m_screen.ShowMessage(FormatString("Cannot join %s port %d", address, port));
        return;
    }
    if (!m_client->BeginConnect({ip, static_cast<uint16_t>(port)}))
    {
        m_screen.ShowMessage(FormatString("Cannot join %s port %d", address, port));
        Listen();
        return;
    }
    m_joining = true;
    m_joinAddress = address;
    m_joinPort = port;
    m_joinWait = kJoinWait;
    // A connect that is already decided is handled at once; the zero step uses up none of the
    // wait.
    PollJoin(0.0f);
}

void qxMPScreen_Local::PollJoin(float step)
{
    const qxConnectState state = m_client->PollConnect();
    if (state == qxConnectState::InProgress)
    {
        // With frames of 0.5 seconds, the sixth brings the wait from 3.0 to 0 and gives up. The
        // state is still InProgress, so the code falls into the failure branch below.
        m_joinWait -= step;
        if (m_joinWait > 0.0f)
            return;
        m_client->Close();
    }
    m_joining = false;
    if (state != qxConnectState::Connected)
    {
        m_screen.ShowMessage(FormatString("Cannot join %s port %d", m_joinAddress, m_joinPort));
        // The connect closed the browse socket: browsing starts again at once.
        Listen();
        return;
    }
    GreetHost(*m_client);
    qxLobbySession session;
    // This move empties m_client, which makes later Update, Join and Host calls return early.
    session.client = std::move(m_client);
    session.clientRouter = std::move(m_router);
    session.address = m_joinAddress;
    session.port = m_joinPort;
    m_screen.OpenLobby(std::move(session));
}

void qxMPScreen_Local::JoinEntry(int32_t index)
{
    if (index < 0 || index >= GetEntryCount())
        return;
    // A copy, so the address passed by reference to Join does not depend on the list.
    const qxMPHostEntry entry = m_entries[static_cast<size_t>(index)];
    Join(entry.address, entry.port);
}

void qxMPScreen_Local::Host()
{
    // A join under way is using the client, so hosting has to wait until it ends.
    if (m_client == nullptr || m_joining)
        return;
    // A self-connection that failed has closed the browse socket.
    if (!HostWith(m_client, m_router, nullptr) && m_client != nullptr && !m_client->IsBrowsing())
        Listen();
}
