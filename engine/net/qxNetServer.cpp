// LAN host: announcing, accepting, receiving and flushing the client connections.
#include "net/qxNetServer.h"

#include "base/qxLog.h"
#include "base/qxRandom.h"
#include "net/qxNetMessages.h"
#include "net/qxNetSocketUtil.h"

#include <algorithm>

namespace
{

// Receive rounds per connection and update: each round can fill the 64 KB buffer once.
constexpr int32_t kReceiveRounds = 16;

} // namespace

qxNetServer::qxNetServer(qxSocketSystem& sockets, qxSocketAddress announceTo)
    : m_sockets(sockets), m_announceTo(announceTo)
{
}

qxNetServer::~qxNetServer()
{
    Stop();
}

bool qxNetServer::Start(const qxString& localAddress, int32_t port, bool announce)
{
    Stop();
    uint32_t product = 1;
    for (int i = 0; i < 4; ++i)
        product *= static_cast<uint32_t>(RandomInt15());
    m_serverId = static_cast<int32_t>(product);
    m_announceTimer = 0.0f;
    m_receivedBytes = 0;
    m_secondTimer = 0.0f;
    m_acceptedCount = 0;
    m_refusedUpdates = 0;
    m_displacedUpdates = 0;
    m_dropLines = 0;
    // Nothing is announced until both sockets are up: a failed start must not advertise a port nobody
    // listens on, nor the one of an earlier game.
    m_announce = false;
    m_port = 0;

    // An empty address means every local address, as the hosting paths ask for; the strict parser alone
    // would refuse it and no game could be hosted.
    uint32_t ip = 0;
    if ((!localAddress.IsEmpty() && !ParseIpv4(NarrowString(localAddress), &ip)) || port < 0 || port > 65535)
    {
        LogWarning("qxNet: cannot host on \"%s\" port %d", localAddress, port);
        return false;
    }
    m_announcer = m_sockets.Open(qxSocketKind::Datagram);
    m_sockets.SetBroadcast(m_announcer, true);

    m_listener = m_sockets.Open(qxSocketKind::Stream);
    // Without it a host restarted within the TIME_WAIT of its last game could not bind its port again.
    m_sockets.SetReuseAddress(m_listener, true);
    qxSocketAddress bound;
    if (m_announcer == kNoSocket || !m_sockets.Bind(m_listener, {ip, static_cast<uint16_t>(port)}) ||
        !m_sockets.Listen(m_listener) || !m_sockets.GetLocalAddress(m_listener, &bound))
    {
        LogWarning("qxNet: cannot listen on \"%s\" port %d", localAddress, port);
        CloseAll();
        return false;
    }
    m_sockets.SetNoDelay(m_listener, true);
    m_port = bound.port;
    m_announce = announce;
    return true;
}

void qxNetServer::Stop()
{
    // One last flush; clients it cannot reach are closed below with the rest, without messages, as the
    // owner may be tearing down its handlers already.
    for (auto& connection : m_connections)
    {
        if (connection->active)
            connection->queue.Flush(m_sockets, connection->socket);
    }
    CloseAll();
}

void qxNetServer::CloseAll()
{
    for (auto& connection : m_connections)
        CloseSocketGracefully(m_sockets, connection->socket);
    m_connections.clear();
    CloseSocketGracefully(m_sockets, m_listener);
    m_sockets.Close(m_announcer);
}

void qxNetServer::Update(float step)
{
    if (m_announce)
        Announce(step);
    Accept();

    std::vector<int32_t> active;
    for (const auto& connection : m_connections)
    {
        if (connection->active)
            active.push_back(connection->clientId);
    }
    // By id, not by record: a handler may drop clients or stop the server while frames are delivered.
    for (const int32_t clientId : active)
        ReceiveFrom(clientId);

    m_secondTimer += step;
    if (m_secondTimer > 1.0f)
    {
        m_receivedBytes = 0;
        m_secondTimer = 0.0f;
        for (const auto& connection : m_connections)
            connection->recentFrames = 0;
    }
    Flush(step);
    DropSilent(step);
}

void qxNetServer::Announce(float step)
{
    m_announceTimer -= step;
    if (m_announceTimer >= 0.0f || m_announcer == kNoSocket)
        return;
    m_announceTimer = kAnnounceInterval;

    qxServerMessage message;
    Deliver(kServerDefaultTarget, qxServerMessage::kMessageId, &message, sizeof(message), 0);
    qxServerAnnouncement announcement;
    announcement.gameId = message.gameId;
    announcement.serverId = m_serverId;
    announcement.port = m_port;
    SetAnnouncementName(announcement, message.name);
    std::copy(std::begin(message.gameData), std::end(message.gameData), announcement.gameData);
    uint8_t datagram[kAnnouncementSize];
    EncodeAnnouncement(announcement, datagram);
    const qxSocketAddress to = {m_announceTo.ip,
                                m_announceTo.port != 0 ? m_announceTo.port : static_cast<uint16_t>(m_port)};
    m_sockets.SendTo(m_announcer, datagram, kAnnouncementSize, to);
}

void qxNetServer::Accept()
{
    int32_t refused = 0;
    int32_t displaced = 0;
    for (int32_t i = 0; i < kMaxAcceptsPerUpdate && m_listener != kNoSocket; ++i)
    {
        qxSocketAddress peer;
        qxSocketHandle socket = m_sockets.Accept(m_listener, &peer);
        if (socket == kNoSocket)
            break;
        const bool full = m_connections.size() >= static_cast<size_t>(kMaxConnections);
        if (m_router == nullptr || (full && !DisplaceSilent()))
        {
            CloseSocketGracefully(m_sockets, socket);
            ++refused;
            continue;
        }
        displaced += full ? 1 : 0;
        // What it sent before it was admitted is read at once: a client that has spoken is never taken for a
        // silent socket by the next newcomer.
        const int32_t clientId = Admit({socket, qxString(FormatIpv4(peer.ip).c_str())});
        if (clientId != 0)
            ReceiveFrom(clientId);
    }
    // One line per update, not per connection, and only the first ones and then every thousandth: a stream
    // of connects must not flood the log as well.
    if (refused > 0 && (++m_refusedUpdates <= kLoggedRefusals || m_refusedUpdates % kLogEvery == 0))
        LogWarning("qxNet: refused %d connection(s): the server is full (%d times so far)", refused, m_refusedUpdates);
    if (displaced > 0 && (++m_displacedUpdates <= kLoggedRefusals || m_displacedUpdates % kLogEvery == 0))
        LogWarning("qxNet: %d connection(s) that had sent no whole frame gave way to new ones (%d times so far)",
                   displaced, m_displacedUpdates);
}

bool qxNetServer::DisplaceSilent()
{
    // The connections are kept in accept order: the first that has not spoken has waited longest. A byte or a
    // part of a frame is not speaking: a socket that drips one byte now and then would otherwise hold its place
    // until the frame time-out, and a few of them re-opened as they are closed would keep players out.
    for (const auto& connection : m_connections)
    {
        if (connection->active && !connection->heard)
        {
            Disconnect(connection->clientId);
            return true;
        }
    }
    return false;
}

int32_t qxNetServer::Admit(WaitingSocket waiting)
{
    int32_t clientId = m_router->AllocateHandle();
    while (clientId == 0 || Find(clientId) != nullptr)
        clientId = m_router->AllocateHandle();

    auto connection = std::make_unique<qxNetConnection>();
    connection->socket = waiting.socket;
    connection->clientId = clientId;
    connection->address = waiting.address;
    m_sockets.SetNoDelay(waiting.socket, true);
    m_connections.push_back(std::move(connection));
    ++m_acceptedCount;

    qxConnectMessage message;
    message.clientId = clientId;
    message.address = waiting.address;
    message.accept = 1;
    m_connections.back()->admitting = true;
    Deliver(kServerDefaultTarget, qxConnectMessage::kMessageId, &message, sizeof(message), clientId);
    qxNetConnection* const accepted = Find(clientId);
    if (accepted == nullptr)
        return 0; // the handler dropped it already
    accepted->admitting = false;
    if (message.accept == 0)
    {
        // A refused client is closed at once rather than kept deaf and mute: an open socket nobody reads
        // would hold a descriptor and a buffer for as long as the peer likes.
        CloseSocketGracefully(m_sockets, accepted->socket);
        RemoveConnection(clientId);
        return 0;
    }
    accepted->active = true;
    return clientId;
}

void qxNetServer::ReceiveFrom(int32_t clientId)
{
    for (int32_t round = 0; round < kReceiveRounds; ++round)
    {
        qxNetConnection* connection = Find(clientId);
        if (connection == nullptr || !connection->active || m_router == nullptr)
            return;
        const qxIoStatus status = connection->received.ReceiveFrom(m_sockets, connection->socket);
        qxNetFrame frame;
        for (;;)
        {
            const qxFrameBuffer::Result result = connection->received.TakeFrame(m_router->GetAllowList(), &frame);
            if (result == qxFrameBuffer::Result::NeedMore)
                break;
            if (result != qxFrameBuffer::Result::Frame)
            {
                if (CountDropLine())
                    LogWarning("qxNet: client %d (%s) sent a frame that is not allowed (message %d, %d bytes); "
                               "disconnecting it (%d clients dropped)",
                               clientId, connection->address, frame.header.messageId, frame.header.length, m_dropLines);
                Disconnect(clientId);
                return;
            }
            m_receivedBytes += frame.header.length;
            connection->heard = true;
            connection->frameWait = 0.0f;
            if (++connection->recentFrames > kMaxFramesPerSecond)
            {
                if (CountDropLine())
                    LogWarning("qxNet: client %d (%s) sent more than %d frames in a second; disconnecting it (%d "
                               "clients dropped)",
                               clientId, connection->address, kMaxFramesPerSecond, m_dropLines);
                Disconnect(clientId);
                return;
            }
            // The sender is the connection the bytes came from; handlers must believe it and not a client id
            // written in the payload.
            Deliver(frame.header.target, frame.header.messageId, frame.payload.data(),
                    static_cast<int32_t>(frame.payload.size()), clientId);
            connection = Find(clientId);
            if (connection == nullptr || !connection->active || m_router == nullptr)
                return;
        }
        if (status == qxIoStatus::Closed || status == qxIoStatus::Failed)
        {
            Disconnect(clientId);
            return;
        }
        if (status == qxIoStatus::WouldBlock)
            return;
    }
}

void qxNetServer::Flush(float step)
{
    std::vector<int32_t> dropped;
    for (const auto& connection : m_connections)
    {
        if (!connection->active)
            continue;
        qxSendQueue& queue = connection->queue;
        const qxIoStatus status = queue.Flush(m_sockets, connection->socket);
        connection->sendRefused = queue.Refused() ? connection->sendRefused + step : 0.0f;
        if (status == qxIoStatus::Failed)
        {
            dropped.push_back(connection->clientId);
        }
        else if (queue.Backlog() > kMaxBacklog || connection->sendRefused > kSendTimeout)
        {
            if (CountDropLine())
                LogWarning("qxNet: client %d (%s) does not read what it is sent; disconnecting it (%d clients "
                           "dropped)",
                           connection->clientId, connection->address, m_dropLines);
            dropped.push_back(connection->clientId);
        }
    }
    for (const int32_t clientId : dropped)
        Disconnect(clientId);
}

void qxNetServer::DropSilent(float step)
{
    std::vector<int32_t> silent;
    for (const auto& connection : m_connections)
    {
        if (!connection->active)
            continue;
        // A client that has spoken and has nothing unfinished is not waited for: its next frame, however late,
        // is given the whole time-out from its first bytes.
        const bool waiting = !connection->heard || connection->received.Count() > 0;
        connection->frameWait = waiting ? connection->frameWait + step : 0.0f;
        if (connection->frameWait > kFrameTimeout)
            silent.push_back(connection->clientId);
    }
    for (const int32_t clientId : silent)
    {
        if (const qxNetConnection* const connection = Find(clientId))
        {
            if (CountDropLine())
                LogWarning("qxNet: client %d (%s) sent no complete frame for %.0f seconds; disconnecting it (%d "
                           "clients dropped)",
                           clientId, connection->address, static_cast<double>(kFrameTimeout), m_dropLines);
            Disconnect(clientId);
        }
    }
}

bool qxNetServer::CountDropLine()
{
    ++m_dropLines;
    return m_dropLines <= kLoggedRefusals || m_dropLines % kLogEvery == 0;
}

void qxNetServer::Disconnect(int32_t clientId)
{
    if (!DropClient(clientId))
        return;
    qxDisconnectMessage message(clientId);
    Deliver(kServerDefaultTarget, qxDisconnectMessage::kMessageId, &message, sizeof(message), clientId);
}

bool qxNetServer::DropClient(int32_t clientId)
{
    qxNetConnection* const connection = Find(clientId);
    if (connection == nullptr)
        return false;
    CloseSocketGracefully(m_sockets, connection->socket);
    return RemoveConnection(clientId);
}

void qxNetServer::Send(int32_t target, int32_t messageId, const void* payload, int32_t size, int32_t clientId)
{
    Queue(target, messageId, payload, size, clientId, false);
}

void qxNetServer::SendUnreliable(int32_t target, int32_t messageId, const void* payload, int32_t size, int32_t clientId)
{
    Queue(target, messageId, payload, size, clientId, true);
}

void qxNetServer::Queue(int32_t target, int32_t messageId, const void* payload, int32_t size, int32_t clientId,
                        bool unreliable)
{
    for (const auto& connection : m_connections)
    {
        // A broadcast reaches the admitted connections; a frame for one client also the one being admitted.
        const bool open = connection->active || (clientId != 0 && connection->admitting);
        if (!open || (clientId != 0 && connection->clientId != clientId))
            continue;
        qxSendQueue& queue = connection->queue;
        const bool queued = unreliable ? queue.AppendUnreliable(target, messageId, payload, size)
                                       : queue.Append(target, messageId, payload, size);
        if (!queued)
        {
            LogWarning("qxNet: message %d of %d bytes does not fit a frame", messageId, size);
            return;
        }
        if (clientId != 0)
            return;
    }
}

std::vector<int32_t> qxNetServer::GetClientIds() const
{
    std::vector<int32_t> ids;
    for (const auto& connection : m_connections)
        ids.push_back(connection->clientId);
    return ids;
}

const qxNetConnection* qxNetServer::FindConnection(int32_t clientId) const
{
    for (const auto& connection : m_connections)
    {
        if (connection->clientId == clientId)
            return connection.get();
    }
    return nullptr;
}

qxNetConnection* qxNetServer::Find(int32_t clientId)
{
    return const_cast<qxNetConnection*>(FindConnection(clientId));
}

bool qxNetServer::RemoveConnection(int32_t clientId)
{
    const auto found = std::find_if(m_connections.begin(), m_connections.end(),
                                    [clientId](const auto& connection) { return connection->clientId == clientId; });
    if (found == m_connections.end())
        return false;
    m_connections.erase(found);
    return true;
}

int32_t qxNetServer::Deliver(int32_t target, int32_t messageId, void* payload, int32_t size, int32_t sender)
{
    return m_router != nullptr ? m_router->Dispatch(target, messageId, payload, size, sender) : 0;
}
