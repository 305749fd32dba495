// LAN client: browsing for hosts, connecting, sending and receiving frames.
#include "net/qxNetClient.h"

#include "base/qxLog.h"
#include "net/qxNetMessages.h"
#include "net/qxNetSocketUtil.h"

#include <algorithm>

namespace
{

// Bounds one update: each round fills the 64 KB buffer at most once, so 16 rounds take in no more
// than 1 MB.
constexpr int32_t kReceiveRounds = 16;

} // namespace

qxNetClient::qxNetClient(qxSocketSystem& sockets, uint32_t browseIp) : m_sockets(sockets), m_browseIp(browseIp)
{
}

qxNetClient::~qxNetClient()
{
    Close();
}

int32_t qxNetClient::ListenForServers(int32_t port)
{
    // Runs before the port check, so a bad port also ends the previous connection or browsing.
    Close();
    if (port < 0 || port > 65535)
        return kListenFailed;
    m_socket = m_sockets.Open(qxSocketKind::Datagram);
    // Two games on one machine both browse the same port; the system then hands each broadcast to both.
    m_sockets.SetReuseAddress(m_socket, true);
    if (!m_sockets.Bind(m_socket, {m_browseIp, static_cast<uint16_t>(port)}))
    {
        LogWarning("qxNet: cannot listen for servers on port %d", port);
        m_sockets.Close(m_socket);
        return kListenFailed;
    }
    // Set only once the bind has worked. Update and Close tell the datagram socket from a stream
    // by this flag.
    m_browsing = true;
    return 0;
}

// Port 0 given to ListenForServers lets the system choose one, and this reports the choice. The
// result is 0 when not browsing.
uint16_t qxNetClient::GetBrowsePort() const
{
    qxSocketAddress address;
    return m_browsing && m_sockets.GetLocalAddress(m_socket, &address) ? address.port : 0;
}

bool qxNetClient::Connect(const qxString& host, int32_t port, int32_t waitMs)
{
    Close();
    // The range is checked before the cast, which would turn 65537 into port 1. A port out of
    // range counts as NotFound without any contact.
    const qxConnectOutcome outcome =
        port >= 1 && port <= 65535 ? ConnectWithin(m_sockets, host, static_cast<uint16_t>(port), waitMs, &m_socket)
                                   : qxConnectOutcome::NotFound;
    if (outcome == qxConnectOutcome::NotFound)
    {
        LogWarning("qxNet: cannot find the host \"%s\" port %d", host, port);
        return false;
    }
    m_receivedBytes = 0;
    m_secondTimer = 0.0f;
    if (outcome != qxConnectOutcome::Connected)
    {
        LogWarning("qxNet: cannot connect to \"%s\" port %d", host, port);
        return false;
    }
    m_sockets.SetNoDelay(m_socket, true);
    return true;
}

// Starts a connection without waiting. The caller then repeats PollConnect until it no longer
// returns InProgress; until then Update neither sends nor receives. True means only that the
// attempt began.
bool qxNetClient::BeginConnect(qxSocketAddress address)
{
    Close();
    m_receivedBytes = 0;
    m_secondTimer = 0.0f;
    if (address.port == 0)
        return false;
    m_socket = m_sockets.Open(qxSocketKind::Stream);
    const qxConnectState state = m_sockets.Connect(m_socket, address);
    if (state == qxConnectState::Failed)
    {
        LogWarning("qxNet: cannot connect to %s port %d", FormatIpv4(address.ip).c_str(), address.port);
        m_sockets.Close(m_socket);
        return false;
    }
    // Must be set before PollConnect, which finishes a connection only while this flag is up. A
    // connect that succeeds at once takes that same path.
    m_connecting = true;
    if (state == qxConnectState::Connected)
        PollConnect();
    return true;
}

qxConnectState qxNetClient::PollConnect()
{
    // With no attempt under way the answer comes from the present connection, so polling again
    // after the end is allowed.
    if (!m_connecting)
        return IsConnected() ? qxConnectState::Connected : qxConnectState::Failed;
    const qxConnectState state = m_sockets.PollConnect(m_socket, 0);
    if (state == qxConnectState::InProgress)
        return state;
    m_connecting = false;
    if (state == qxConnectState::Failed)
    {
        m_sockets.Close(m_socket);
        return state;
    }
    m_sockets.SetNoDelay(m_socket, true);
    return state;
}

void qxNetClient::Close()
{
    if (m_browsing)
        m_sockets.Close(m_socket);
    else
        CloseSocketGracefully(m_sockets, m_socket);
    m_browsing = false;
    m_connecting = false;
    // Lets ReceiveFrames notice that a handler closed or replaced the connection during Dispatch.
    ++m_session;
    // Bytes of an old connection must never be read as the start of the next one.
    m_received.Reset();
    // Unsent frames were meant for the old peer and would otherwise go out on the next connection.
    m_queue.Clear();
}

void qxNetClient::Disconnect(const char* reason)
{
    LogWarning("qxNet: connection to the host closed: %s", reason);
    Close();
}

// A result above zero means the frame was queued and a flush tried, not that the host has it. What
// the socket did not take stays in the queue for a later Send or Update.
int32_t qxNetClient::Send(int32_t target, int32_t messageId, const void* payload, int32_t size)
{
    if (!IsConnected())
        return -1;
    if (!m_queue.Append(target, messageId, payload, size))
    {
        LogWarning("qxNet: message %d of %d bytes does not fit a frame", messageId, size);
        return -1;
    }
    if (!FlushQueue())
        return -1;
    return size + kFrameHeaderSize;
}

bool qxNetClient::FlushQueue()
{
    if (m_queue.Flush(m_sockets, m_socket) == qxIoStatus::Failed)
    {
        Disconnect("sending failed");
        return false;
    }
    // Measured after the flush, so only bytes the socket would not take count against the limit.
    if (m_queue.Backlog() > kMaxBacklog)
    {
        Disconnect("the host does not read what it is sent");
        return false;
    }
    return true;
}

void qxNetClient::Update(float step, bool receive)
{
    // Without receive the whole update is skipped, the flush of queued frames and the timer
    // included.
    if (!receive)
        return;
    if (m_browsing)
    {
        Browse();
        return;
    }
    if (m_socket == kNoSocket || m_connecting)
        return;
    if (!FlushQueue())
        return;
    ReceiveFrames();
    m_secondTimer += step;
    // The byte count starts again once the summed steps pass 1.0, so it is a running count since
    // the last restart and not a finished rate.
    if (m_secondTimer > 1.0f)
    {
        m_receivedBytes = 0;
        m_secondTimer = 0.0f;
    }
}

void qxNetClient::Browse()
{
    // Every datagram waiting is read, so junk from anyone on the network cannot hide the announcements behind
    // it; the bound keeps one update short under a flood. One byte more than an announcement is enough to tell
    // a longer datagram (the system cuts it to the buffer) from an announcement.
    uint8_t datagram[kAnnouncementSize + 1];
    // m_browsing is tested on each pass because a handler may call Close or Connect, after which
    // m_socket is no longer the browsing socket.
    for (int32_t i = 0; i < kMaxDatagramsPerUpdate && m_browsing; ++i)
    {
        qxSocketAddress from;
        const qxIoResult result = m_sockets.ReceiveFrom(m_socket, datagram, sizeof(datagram), &from);
        if (result.status != qxIoStatus::Done)
            return;
        qxServerAnnouncement announcement;
        if (!DecodeAnnouncement(datagram, result.count, &announcement))
            continue; // anyone on the network can send anything here; what is not an announcement is ignored
        qxServerMessage message;
        message.gameId = announcement.gameId;
        message.serverId = announcement.serverId;
        // The address is the one the datagram came from; the port is the one the announcement
        // names.
        message.address = qxString(FormatIpv4(from.ip).c_str());
        message.port = announcement.port;
        message.name = GetAnnouncementName(announcement);
        std::copy(std::begin(announcement.gameData), std::end(announcement.gameData), message.gameData);
        if (m_router != nullptr)
            m_router->Dispatch(kClientDefaultTarget, qxServerMessage::kMessageId, &message, sizeof(message), 0);
    }
}

void qxNetClient::ReceiveFrames()
{
    if (m_router == nullptr)
        return;
    const uint32_t session = m_session;
    m_readEnded = false;
    for (int32_t round = 0; round < kReceiveRounds; ++round)
    {
        // The status is acted on only after the buffered frames are handled, so frames that
        // arrived just before the host closed still reach their handlers.
        const qxIoStatus status = m_received.ReceiveFrom(m_sockets, m_socket);
        qxNetFrame frame;
        for (;;)
        {
            const qxFrameBuffer::Result result = m_received.TakeFrame(m_router->GetAllowList(), &frame);
            if (result == qxFrameBuffer::Result::NeedMore)
                break;
            // BadLength and Refused end the same way: the stream is out of step, so no later frame
            // can be found in it. TakeFrame has still set the header for the log.
            if (result != qxFrameBuffer::Result::Frame)
            {
                LogWarning("qxNet: the host sent a frame that is not allowed (message %d, %d bytes)",
                           frame.header.messageId, frame.header.length);
                Close();
                return;
            }
            m_receivedBytes += frame.header.length;
            m_router->Dispatch(frame.header.target, frame.header.messageId, frame.payload.data(),
                               static_cast<int32_t>(frame.payload.size()), 0);
            // After such a change m_received and m_socket belong to another connection or to none,
            // so neither may be touched with the old status in hand.
            if (m_session != session || m_router == nullptr)
                return; // a handler closed or replaced the connection
            // When the flag is raised during Dispatch, reading stops after this frame and the rest
            // stays buffered for the next update.
            if (m_readEnded)
            {
                m_readEnded = false;
                return;
            }
        }
        if (status == qxIoStatus::Closed || status == qxIoStatus::Failed)
        {
            // A closed connection says nothing of why: a host that ends the game says so first (the game hears it).
            Disconnect(status == qxIoStatus::Closed ? "the host closed it" : "receiving failed");
            return;
        }
        // Any status left here means the read stopped at a full buffer, so another round fetches
        // what still waits in the socket.
        if (status == qxIoStatus::WouldBlock)
            return;
    }
}
