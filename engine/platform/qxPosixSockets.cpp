// The operating system's IPv4 sockets behind qxSocketSystem. The only file of the engine that includes the
// socket headers. Writes use MSG_NOSIGNAL so a peer that has gone away gives an error instead of SIGPIPE.
#include "platform/qxSocketLookup.h"
#include "platform/qxSockets.h"

#include <arpa/inet.h>
#include <cerrno>
#include <climits>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace
{

// Runs non-blocking IPv4 sockets and name lookups on the POSIX calls. Addresses are in host byte
// order on the caller's side and are swapped at the system call; the outcome of a read or write
// becomes a status and a byte count, with "try again later" kept apart from failure. A connection
// begun by Connect is followed with PollConnect until it leaves InProgress. Numeric names are
// answered at once, while others go to a detached thread whose result Poll or Wait collects.
sockaddr_in ToSockaddr(qxSocketAddress address)
{
    sockaddr_in out{};
    out.sin_family = AF_INET;
    out.sin_port = htons(address.port);
    out.sin_addr.s_addr = htonl(address.ip);
    return out;
}

qxSocketAddress FromSockaddr(const sockaddr_in& in)
{
    return {ntohl(in.sin_addr.s_addr), ntohs(in.sin_port)};
}

// A negative handle gives false without a system call, so the setters built on this need no check
// of their own.
bool SetFlag(qxSocketHandle socket, int level, int option, bool on)
{
    const int value = on ? 1 : 0;
    return socket >= 0 && setsockopt(socket, level, option, &value, sizeof(value)) == 0;
}

// EINTR counts too: a signal broke the call off before any data moved, so the caller tries again
// later instead of dropping the connection.
bool WouldBlock(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

// Has to run straight after the system call, because it reads errno. A count of -1 with EAGAIN
// becomes WouldBlock, -1 with ECONNRESET becomes Failed. Zero means the peer's orderly end only
// for a stream read, hence the flag.
qxIoResult FromCount(ssize_t count, bool zeroIsClose)
{
    if (count > 0)
        return {qxIoStatus::Done, static_cast<int32_t>(count)};
    if (count == 0)
        return {zeroIsClose ? qxIoStatus::Closed : qxIoStatus::WouldBlock, 0};
    return {WouldBlock(errno) ? qxIoStatus::WouldBlock : qxIoStatus::Failed, 0};
}

// Text made only of digits and dots that is not a proper dotted address is malformed, not a host name: the
// resolver would read "1.2.3" the old way as 1.2.0.3 and send "256.1.1.1" to DNS.
bool IsMalformedAddress(const std::string& name)
{
    return name.find_first_not_of("0123456789.") == std::string::npos;
}

// The first IPv4 address the system's resolver gives for the name. May wait on the network.
bool LookUp(const std::string& name, uint32_t* ip)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps the resolver from listing the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(name.c_str(), nullptr, &hints, &list) != 0 || list == nullptr)
        return false;
    bool found = false;
    for (const addrinfo* entry = list; entry != nullptr && !found; entry = entry->ai_next)
    {
        if (entry->ai_family == AF_INET && entry->ai_addrlen >= sizeof(sockaddr_in))
        {
            *ip = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr);
            found = true;
        }
    }
    freeaddrinfo(list);
    return found;
}

// A lookup on a thread of its own, so the frame never waits on DNS. The thread shares the result with the
// lookup object; whichever of the two ends last frees it, so an abandoned lookup finishes harmlessly.
class qxBackgroundLookup final : public qxNameLookup
{
  public:
    explicit qxBackgroundLookup(const std::string& name) : m_result(std::make_shared<Result>())
    {
        // The thread captures the shared result and a copy of the name, not this object, which may
        // be destroyed while the resolver is still waiting.
        std::thread([result = m_result, name] {
            uint32_t ip = 0;
            const bool found = LookUp(name, &ip);
            // Locked only after the lookup is over; holding the lock during it would make Poll
            // wait on the network. Address and state change under one lock, so a reader that sees
            // Found also sees the address.
            const std::lock_guard guard(result->lock);
            result->ip = ip;
            result->state = found ? State::Found : State::Failed;
            result->finished.notify_all();
        }).detach();
    }

    // With no time to wait, the state is tested once and returned.
    State Poll(uint32_t* ip) override { return Wait(ip, 0); }

    State Wait(uint32_t* ip, int32_t timeoutMs) override
    {
        std::unique_lock guard(m_result->lock);
        // The condition is tested before sleeping and after each wake-up, so a lookup that
        // finished earlier returns at once and a spurious wake-up does not end the wait. A
        // negative timeout counts as 0.
        m_result->finished.wait_for(guard, std::chrono::milliseconds(std::max(timeoutMs, 0)),
                                    [this] { return m_result->state != State::Pending; });
        // The caller's address stays untouched while the lookup is pending or when it failed.
        if (m_result->state == State::Found)
            *ip = m_result->ip;
        return m_result->state;
    }

  private:
    struct Result
    {
        std::mutex lock;
        std::condition_variable finished;
        State state = State::Pending;
        uint32_t ip = 0;
    };
    std::shared_ptr<Result> m_result;
};

class qxPosixSockets final : public qxSocketSystem
{
  public:
    qxSocketHandle Open(qxSocketKind kind) override
    {
        const int type = kind == qxSocketKind::Stream ? SOCK_STREAM : SOCK_DGRAM;
        // Non-blocking from birth, and closed on exec so that a program started by this process
        // does not inherit it.
        const int fd = socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        return fd >= 0 ? fd : kNoSocket;
    }

    bool Close(qxSocketHandle& socket) override
    {
        if (socket < 0)
            return false;
        const int fd = socket;
        // The caller's handle is cleared even if close fails. A second Close then returns false
        // instead of closing a descriptor number the system may have given to something else.
        socket = kNoSocket;
        return close(fd) == 0;
    }

    bool SetNoDelay(qxSocketHandle socket, bool on) override { return SetFlag(socket, IPPROTO_TCP, TCP_NODELAY, on); }
    bool SetBroadcast(qxSocketHandle socket, bool on) override { return SetFlag(socket, SOL_SOCKET, SO_BROADCAST, on); }
    bool SetReuseAddress(qxSocketHandle socket, bool on) override
    {
        return SetFlag(socket, SOL_SOCKET, SO_REUSEADDR, on);
    }

    bool SetSendBufferSize(qxSocketHandle socket, int32_t bytes) override
    {
        return socket >= 0 && setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof(bytes)) == 0;
    }

    bool Bind(qxSocketHandle socket, qxSocketAddress address) override
    {
        const sockaddr_in in = ToSockaddr(address);
        return socket >= 0 && bind(socket, reinterpret_cast<const sockaddr*>(&in), sizeof(in)) == 0;
    }

    bool Listen(qxSocketHandle socket) override { return socket >= 0 && listen(socket, SOMAXCONN) == 0; }

    // After a Bind to port 0 this tells which port the system picked.
    bool GetLocalAddress(qxSocketHandle socket, qxSocketAddress* address) override
    {
        sockaddr_in in{};
        socklen_t length = sizeof(in);
        if (socket < 0 || getsockname(socket, reinterpret_cast<sockaddr*>(&in), &length) != 0)
            return false;
        *address = FromSockaddr(in);
        return true;
    }

    // Gives kNoSocket both when no connection is waiting and on an error; the two are not told
    // apart. The peer pointer may be null.
    qxSocketHandle Accept(qxSocketHandle socket, qxSocketAddress* peer) override
    {
        if (socket < 0)
            return kNoSocket;
        sockaddr_in in{};
        socklen_t length = sizeof(in);
        // accept4 sets O_NONBLOCK on the new socket: an accepted socket does not inherit it on Linux.
        const int fd = accept4(socket, reinterpret_cast<sockaddr*>(&in), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return kNoSocket;
        if (peer != nullptr)
            *peer = FromSockaddr(in);
        return fd;
    }

    qxConnectState Connect(qxSocketHandle socket, qxSocketAddress address) override
    {
        if (socket < 0)
            return qxConnectState::Failed;
        const sockaddr_in in = ToSockaddr(address);
        if (connect(socket, reinterpret_cast<const sockaddr*>(&in), sizeof(in)) == 0)
            return qxConnectState::Connected;
        // An interrupted connect goes on in the background just as EINPROGRESS does, so both are
        // followed with PollConnect.
        return errno == EINPROGRESS || errno == EINTR ? qxConnectState::InProgress : qxConnectState::Failed;
    }

    qxConnectState PollConnect(qxSocketHandle socket, int32_t timeoutMs) override
    {
        if (socket < 0)
            return qxConnectState::Failed;
        pollfd entry{socket, POLLOUT, 0};
        // A negative timeout would make poll wait without limit, so it becomes 0.
        const int ready = poll(&entry, 1, timeoutMs < 0 ? 0 : timeoutMs);
        if (ready < 0)
            return errno == EINTR ? qxConnectState::InProgress : qxConnectState::Failed;
        if (ready == 0)
            return qxConnectState::InProgress;
        // A socket also turns writable when its connection attempt fails; SO_ERROR tells the two
        // apart, and reading it clears the error.
        int error = 0;
        socklen_t length = sizeof(error);
        if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
            return qxConnectState::Failed;
        return qxConnectState::Connected;
    }

    qxIoResult Send(qxSocketHandle socket, const void* data, int32_t length) override
    {
        if (socket < 0 || length <= 0)
            return {qxIoStatus::Failed, 0};
        // The count may be less than the length: if the system takes 1000 of 4000 bytes the result
        // is Done with 1000, and the caller has to send the rest.
        return FromCount(send(socket, data, static_cast<size_t>(length), MSG_NOSIGNAL), false);
    }

    qxIoResult Receive(qxSocketHandle socket, void* data, int32_t capacity) override
    {
        // A capacity of 0 must not reach recv, whose return of 0 would then read as the peer
        // having closed.
        if (socket < 0 || capacity <= 0)
            return {qxIoStatus::Failed, 0};
        return FromCount(recv(socket, data, static_cast<size_t>(capacity), 0), true);
    }

    qxIoResult SendTo(qxSocketHandle socket, const void* data, int32_t length, qxSocketAddress to) override
    {
        if (socket < 0 || length <= 0)
            return {qxIoStatus::Failed, 0};
        const sockaddr_in in = ToSockaddr(to);
        return FromCount(sendto(socket, data, static_cast<size_t>(length), MSG_NOSIGNAL,
                                reinterpret_cast<const sockaddr*>(&in), sizeof(in)),
                         false);
    }

    // One call takes one datagram. If it is longer than the capacity, the excess is lost and the
    // count covers only the bytes stored.
    qxIoResult ReceiveFrom(qxSocketHandle socket, void* data, int32_t capacity, qxSocketAddress* from) override
    {
        if (socket < 0 || capacity <= 0)
            return {qxIoStatus::Failed, 0};
        sockaddr_in in{};
        socklen_t length = sizeof(in);
        const ssize_t count =
            recvfrom(socket, data, static_cast<size_t>(capacity), 0, reinterpret_cast<sockaddr*>(&in), &length);
        // On an error no sender was filled in, so the caller's address is left as it was.
        if (count >= 0 && from != nullptr)
            *from = FromSockaddr(in);
        if (count == 0) // an empty datagram is still a datagram
            return {qxIoStatus::Done, 0};
        return FromCount(count, false);
    }

    // Ends one direction only; the handle stays open and still needs Close.
    bool Shutdown(qxSocketHandle socket, qxShutdownDirection direction) override
    {
        return socket >= 0 && shutdown(socket, direction == qxShutdownDirection::Send ? SHUT_WR : SHUT_RD) == 0;
    }

    std::unique_ptr<qxNameLookup> StartResolve(const std::string& name) override
    {
        uint32_t ip = 0;
        if (ParseIpv4(name, &ip))
            return std::make_unique<qxFinishedLookup>(true, ip);
        if (IsMalformedAddress(name))
            return std::make_unique<qxFinishedLookup>(false, 0);
        return std::make_unique<qxBackgroundLookup>(name);
    }
};

} // namespace

std::unique_ptr<qxSocketSystem> CreatePosixSocketSystem()
{
    return std::make_unique<qxPosixSockets>();
}
