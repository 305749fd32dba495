// An in-process network behind qxSocketSystem for headless runs: streams and datagrams move between the
// program's own sockets through byte queues, so a game can host and join itself with no network at all.
// Each stream direction holds at most the sender's send-buffer size, which gives the partial sends and
// would-block results of a real stack in a repeatable way.
#include "platform/qxSocketLookup.h"
#include "platform/qxSockets.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

namespace
{

// Keeps every socket as an entry in one map and moves bytes directly from the sender's call into
// the receiver's queue, so no thread or timer is involved and each call finishes at once. A stream
// goes through Bind, Listen and Connect; Connect makes the server-side socket itself and queues it
// on the listener until Accept hands it out. The two ends know each other by handle, not pointer,
// and closing one clears the other's link. One mutex guards the whole map, because a single call
// often changes two sockets.
constexpr int32_t kDefaultBuffer = 65536;
// Start of the range NextPort hands out to sockets that did not choose a port; it runs to 65535.
constexpr uint16_t kFirstEphemeralPort = 49152;

struct Datagram
{
    qxSocketAddress from;
    std::vector<uint8_t> bytes;
};

// One struct serves both kinds: the stream fields stay unused for a datagram socket, and the
// datagram queue for a stream.
struct MemorySocket
{
    qxSocketKind kind = qxSocketKind::Stream;
    bool bound = false;
    qxSocketAddress local;
    bool listening = false;
    bool broadcast = false;
    // The other end of a connection. It returns to kNoSocket when that end goes away while
    // connected stays true, so received bytes can still be read.
    qxSocketHandle peer = kNoSocket;
    bool connected = false;
    bool peerFinished = false; // the peer closed or shut down its sending side
    bool failed = false;       // the peer vanished with the connection
    bool readClosed = false;
    int32_t sendBuffer = kDefaultBuffer;
    // Bytes already sent by the peer and not yet read; its size is what the peer's send buffer is
    // measured against.
    std::deque<uint8_t> incoming;
    // Server-side sockets made by Connect and waiting for Accept, oldest first.
    std::deque<qxSocketHandle> pendingAccepts;
    std::deque<Datagram> datagrams;
};

class qxMemorySockets final : public qxSocketSystem
{
  public:
    qxSocketHandle Open(qxSocketKind kind) override
    {
        const std::lock_guard guard(m_lock);
        const qxSocketHandle handle = m_nextHandle++;
        m_sockets[handle].kind = kind;
        return handle;
    }

    bool Close(qxSocketHandle& socket) override
    {
        const std::lock_guard guard(m_lock);
        // The handle is copied before the caller's variable is cleared, which happens even if it
        // names no socket.
        const qxSocketHandle handle = socket;
        socket = kNoSocket;
        MemorySocket* const entry = Find(handle);
        if (entry == nullptr)
            return false;
        if (MemorySocket* const peer = Find(entry->peer))
        {
            // The peer is told of an orderly end, not a failure: it can read what is already
            // queued and then gets Closed. Its own sends fail from now on, as its link is gone.
            peer->peerFinished = true;
            peer->peer = kNoSocket;
        }
        // Connections still waiting on a closing listener were never handed to anyone, so nobody
        // else could close them.
        for (const qxSocketHandle pending : entry->pendingAccepts)
            Drop(pending);
        m_sockets.erase(handle);
        return true;
    }

    // Bytes arrive within the Send call, so there is no delay to switch off; the result only tells
    // whether the socket exists.
    bool SetNoDelay(qxSocketHandle socket, bool) override { return Exists(socket); }
    bool SetReuseAddress(qxSocketHandle socket, bool) override { return Exists(socket); }

    bool SetBroadcast(qxSocketHandle socket, bool on) override
    {
        const std::lock_guard guard(m_lock);
        MemorySocket* const entry = Find(socket);
        if (entry != nullptr)
            entry->broadcast = on;
        return entry != nullptr;
    }

    // Takes effect at the next Send. Bytes already queued stay, even if they exceed the new size.
    bool SetSendBufferSize(qxSocketHandle socket, int32_t bytes) override
    {
        const std::lock_guard guard(m_lock);
        MemorySocket* const entry = Find(socket);
        if (entry == nullptr || bytes <= 0)
            return false;
        entry->sendBuffer = bytes;
        return true;
    }

    bool Bind(qxSocketHandle socket, qxSocketAddress address) override
    {
        const std::lock_guard guard(m_lock);
        MemorySocket* const entry = Find(socket);
        if (entry == nullptr || entry->bound)
            return false;
        // The port is chosen before the clash check, so it is tested like one the caller named.
        if (address.port == 0)
            address.port = NextPort();
        for (const auto& [handle, other] : m_sockets)
        {
            // Address 0 stands for every address and so clashes with any other on the same port. A
            // stream and a datagram socket may share a port, since the kinds are compared too. The
            // socket itself is also visited but is not bound yet, so it cannot clash with itself.
            const bool sameIp = other.local.ip == address.ip || other.local.ip == 0 || address.ip == 0;
            if (other.bound && other.kind == entry->kind && other.local.port == address.port && sameIp)
                return false;
        }
        entry->bound = true;
        entry->local = address;
        return true;
    }

    bool Listen(qxSocketHandle socket) override
    {
        const std::lock_guard guard(m_lock);
        MemorySocket* const entry = Find(socket);
        if (entry == nullptr || entry->kind != qxSocketKind::Stream || !entry->bound)
            return false;
        entry->listening = true;
        return true;
    }

    bool GetLocalAddress(qxSocketHandle socket, qxSocketAddress* address) override
    {
        const std::lock_guard guard(m_lock);
        const MemorySocket* const entry = Find(socket);
        if (entry == nullptr)
            return false;
        *address = entry->local;
        return true;
    }

    // Never waits: kNoSocket means either that nothing is pending or that the socket is not
    // listening.
    qxSocketHandle Accept(qxSocketHandle socket, qxSocketAddress* peer) override
    {
        const std::lock_guard guard(m_lock);
        MemorySocket* const entry = Find(socket);
        if (entry == nullptr || !entry->listening || entry->pendingAccepts.empty())
            return kNoSocket;
        const qxSocketHandle accepted = entry->pendingAccepts.front();
        entry->pendingAccepts.pop_front();
        if (peer != nullptr)
        {
            // The client may have closed while it waited in the queue. The connection is still
            // handed out, with a default address, and its reader gets any bytes sent before the
            // close.
            const MemorySocket* const client = Find(m_sockets[accepted].peer);
            *peer = client != nullptr ? client->local : qxSocketAddress{};
        }
        return accepted;
    }

    // Completes or fails within the call, since the listener is in the same map. The client is
    // connected before the server calls Accept and may already send; those bytes wait in the new
    // socket.
    qxConnectState Connect(qxSocketHandle socket, qxSocketAddress address) override
    {
        const std::lock_guard guard(m_lock);
        MemorySocket* const entry = Find(socket);
        if (entry == nullptr || entry->kind != qxSocketKind::Stream || entry->connected)
            return qxConnectState::Failed;
        const qxSocketHandle listener = FindBound(qxSocketKind::Stream, address, true);
        if (listener == kNoSocket)
            return qxConnectState::Failed;
        // An unbound client gets an address now, so that Accept can report it. The first one
        // connecting to address 0 becomes kLoopbackIp with port 49152 if no port was handed out
        // before.
        if (!entry->bound)
            entry->local = {address.ip == 0 ? kLoopbackIp : address.ip, NextPort()};
        entry->bound = true;
        const qxSocketHandle server = m_nextHandle++;
        MemorySocket& accepted = m_sockets[server];
        accepted.bound = true;
        // Both ends share the client's address, as on one machine, but this end keeps the
        // listener's port.
        accepted.local = {entry->local.ip, address.port};
        accepted.connected = true;
        accepted.peer = socket;
        entry->connected = true; // std::map keeps entry valid across the insertion above
        entry->peer = server;
        m_sockets[listener].pendingAccepts.push_back(server);
        return qxConnectState::Connected;
    }

    // Connect has already settled the outcome, so the timeout is not used and there is no pending
    // state to report.
    qxConnectState PollConnect(qxSocketHandle socket, int32_t) override
    {
        const std::lock_guard guard(m_lock);
        const MemorySocket* const entry = Find(socket);
        return entry != nullptr && entry->connected ? qxConnectState::Connected : qxConnectState::Failed;
    }

    // Sends as much as fits and reports that count; the caller must send the rest itself.
    qxIoResult Send(qxSocketHandle socket, const void* data, int32_t length) override
    {
        const std::lock_guard guard(m_lock);
        MemorySocket* const entry = Find(socket);
        if (entry == nullptr || length <= 0 || !entry->connected)
            return {qxIoStatus::Failed, 0};
        MemorySocket* const peer = Find(entry->peer);
        if (peer == nullptr || entry->failed)
            return {qxIoStatus::Failed, 0};
        // With a buffer of 65536 and 65000 bytes unread at the peer, a send of 1000 has room for
        // 536 and reports 536. Room goes negative if the buffer was made smaller than what is
        // queued, so it is clamped to 0 and gives WouldBlock.
        const int32_t room = entry->sendBuffer - static_cast<int32_t>(peer->incoming.size());
        const int32_t count = std::min(length, std::max(room, 0));
        if (count == 0)
            return {qxIoStatus::WouldBlock, 0};
        // A peer that shut down receiving drops the bytes, yet they count as sent; its queue stays
        // empty, so the sender never blocks on it.
        if (!peer->readClosed)
        {
            const auto* const bytes = static_cast<const uint8_t*>(data);
            peer->incoming.insert(peer->incoming.end(), bytes, bytes + count);
        }
        return {qxIoStatus::Done, count};
    }

    qxIoResult Receive(qxSocketHandle socket, void* data, int32_t capacity) override
    {
        const std::lock_guard guard(m_lock);
        MemorySocket* const entry = Find(socket);
        if (entry == nullptr || capacity <= 0 || !entry->connected || entry->failed)
            return {qxIoStatus::Failed, 0};
        // The queue is looked at before peerFinished, so the end of the stream is reported only
        // after the last byte has been read.
        if (entry->incoming.empty())
            return {entry->peerFinished ? qxIoStatus::Closed : qxIoStatus::WouldBlock, 0};
        const int32_t count = std::min(capacity, static_cast<int32_t>(entry->incoming.size()));
        std::copy_n(entry->incoming.begin(), count, static_cast<uint8_t*>(data));
        entry->incoming.erase(entry->incoming.begin(), entry->incoming.begin() + count);
        return {qxIoStatus::Done, count};
    }

    // Each matching receiver gets its own copy of the bytes. No buffer limit applies here, so a
    // datagram send never gives WouldBlock.
    qxIoResult SendTo(qxSocketHandle socket, const void* data, int32_t length, qxSocketAddress to) override
    {
        const std::lock_guard guard(m_lock);
        MemorySocket* const entry = Find(socket);
        if (entry == nullptr || entry->kind != qxSocketKind::Datagram || length <= 0)
            return {qxIoStatus::Failed, 0};
        // As on real sockets, broadcasting must be switched on first through SetBroadcast.
        if (to.ip == kBroadcastIp && !entry->broadcast)
            return {qxIoStatus::Failed, 0};
        // Gives the sender an address on its first send, so receivers have somewhere to reply.
        if (!entry->bound)
            entry->local = {kLoopbackIp, NextPort()};
        entry->bound = true;
        const auto* const bytes = static_cast<const uint8_t*>(data);
        // Goes through all sockets without stopping at the first match, because a broadcast may
        // reach several. The sender itself receives it too when it is bound to the target port.
        for (auto& [handle, other] : m_sockets)
        {
            const bool ipMatches = to.ip == kBroadcastIp || other.local.ip == 0 || other.local.ip == to.ip;
            if (other.kind == qxSocketKind::Datagram && other.bound && other.local.port == to.port && ipMatches)
                other.datagrams.push_back({entry->local, std::vector<uint8_t>(bytes, bytes + length)});
        }
        return {qxIoStatus::Done, length}; // datagrams nobody listens for are lost, as on a network
    }

    qxIoResult ReceiveFrom(qxSocketHandle socket, void* data, int32_t capacity, qxSocketAddress* from) override
    {
        const std::lock_guard guard(m_lock);
        MemorySocket* const entry = Find(socket);
        if (entry == nullptr || entry->kind != qxSocketKind::Datagram || capacity <= 0)
            return {qxIoStatus::Failed, 0};
        if (entry->datagrams.empty())
            return {qxIoStatus::WouldBlock, 0};
        const Datagram datagram = std::move(entry->datagrams.front());
        entry->datagrams.pop_front();
        // One call takes one whole datagram: with a capacity of 100, a datagram of 150 bytes gives
        // 100 and the other 50 are lost, not kept for the next call.
        const int32_t count = std::min(capacity, static_cast<int32_t>(datagram.bytes.size()));
        std::memcpy(data, datagram.bytes.data(), static_cast<size_t>(count));
        if (from != nullptr)
            *from = datagram.from;
        return {qxIoStatus::Done, count};
    }

    // Closes one direction and leaves the socket open, so Close is still needed.
    bool Shutdown(qxSocketHandle socket, qxShutdownDirection direction) override
    {
        const std::lock_guard guard(m_lock);
        MemorySocket* const entry = Find(socket);
        if (entry == nullptr || !entry->connected)
            return false;
        if (direction == qxShutdownDirection::Receive)
        {
            entry->readClosed = true;
            entry->incoming.clear();
        }
        else if (MemorySocket* const peer = Find(entry->peer))
        {
            // Only marks the peer; bytes it has queued are read first, then its Receive gives
            // Closed.
            peer->peerFinished = true;
        }
        return true;
    }

    // Nothing is looked up over a network: a name resolves only if ParseIpv4 takes it, and the
    // lookup is finished when it is returned.
    std::unique_ptr<qxNameLookup> StartResolve(const std::string& name) override
    {
        uint32_t ip = 0;
        const bool found = ParseIpv4(name, &ip);
        return std::make_unique<qxFinishedLookup>(found, ip);
    }

  private:
    // The caller must hold m_lock. The pointer stays good while other entries are added or
    // removed, until this one is erased.
    MemorySocket* Find(qxSocketHandle socket)
    {
        const auto found = m_sockets.find(socket);
        return found != m_sockets.end() ? &found->second : nullptr;
    }

    // Takes the lock itself, so it must not be called from a method that already holds it:
    // std::mutex is not recursive.
    bool Exists(qxSocketHandle socket)
    {
        const std::lock_guard guard(m_lock);
        return Find(socket) != nullptr;
    }

    // A connection accepted by nobody: the client sees it fail.
    void Drop(qxSocketHandle socket)
    {
        if (MemorySocket* const entry = Find(socket))
        {
            if (MemorySocket* const peer = Find(entry->peer))
            {
                peer->failed = true;
                peer->peer = kNoSocket;
            }
            m_sockets.erase(socket);
        }
    }

    // An address of 0 in the search matches only sockets bound to 0, while a socket bound to 0
    // matches any address. The caller must hold m_lock.
    qxSocketHandle FindBound(qxSocketKind kind, qxSocketAddress address, bool listening) const
    {
        for (const auto& [handle, other] : m_sockets)
        {
            const bool ipMatches = other.local.ip == 0 || other.local.ip == address.ip;
            if (other.kind == kind && other.bound && other.listening == listening && other.local.port == address.port &&
                ipMatches)
                return handle;
        }
        return kNoSocket;
    }

    // Hands out ports in turn and starts again at 49152 after 65535. It does not look at which
    // ports are taken. The caller must hold m_lock.
    uint16_t NextPort()
    {
        const uint16_t port = m_nextPort;
        m_nextPort = m_nextPort == 65535 ? kFirstEphemeralPort : static_cast<uint16_t>(m_nextPort + 1);
        return port;
    }

    std::mutex m_lock;
    std::map<qxSocketHandle, MemorySocket> m_sockets;
    // Counts up for client and server-side sockets alike and does not reuse the number of a closed
    // one, so an old handle does not come to name a new socket.
    qxSocketHandle m_nextHandle = 3;
    uint16_t m_nextPort = kFirstEphemeralPort;
};

} // namespace

// Each system has its own map and ports, so sockets reach one another only when they come from the
// same one.
std::unique_ptr<qxSocketSystem> CreateMemorySocketSystem()
{
    return std::make_unique<qxMemorySockets>();
}
