// qxSockets: the engine's view of the network stack. Engine code talks to IPv4 stream and datagram sockets
// only through this interface; the implementation behind it (the operating system's sockets, or an
// in-process network for headless runs) is chosen at run time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

using qxSocketHandle = int32_t;
constexpr qxSocketHandle kNoSocket = -1;

// An IPv4 address in host order (127.0.0.1 is 0x7F000001) with a port.
struct qxSocketAddress
{
    uint32_t ip = 0;
    uint16_t port = 0;
};

constexpr uint32_t kLoopbackIp = 0x7F000001u;
constexpr uint32_t kBroadcastIp = 0xFFFFFFFFu;

enum class qxSocketKind : uint8_t
{
    Stream,
    Datagram,
};

// Done with count bytes moved (more than 0, except for an empty datagram); WouldBlock when nothing can move now; Closed
// when the peer ended the stream (a receive of 0); Failed for every other error, after which the socket is useless.
enum class qxIoStatus : uint8_t
{
    Done,
    WouldBlock,
    Closed,
    Failed,
};

struct qxIoResult
{
    qxIoStatus status;
    int32_t count; // bytes moved, 0 unless Done
};

enum class qxConnectState : uint8_t
{
    Connected,
    InProgress,
    Failed,
};

enum class qxShutdownDirection : uint8_t
{
    Send,
    Receive,
};

// A name lookup under way. Poll until it is no longer Pending, or Wait for it a bounded time; dropping the
// object abandons the lookup.
class qxNameLookup
{
  public:
    enum class State : uint8_t
    {
        Pending,
        Found,
        Failed,
    };
    virtual ~qxNameLookup() = default;
    // ip is set when Found.
    virtual State Poll(uint32_t* ip) = 0;
    // As Poll, after waiting at most timeoutMs for the answer; Pending when the time ran out.
    virtual State Wait(uint32_t* ip, int32_t timeoutMs) = 0;
};

class qxSocketSystem
{
  public:
    virtual ~qxSocketSystem() = default;

    // Every socket is non-blocking from birth, accepted ones included. kNoSocket on failure.
    virtual qxSocketHandle Open(qxSocketKind kind) = 0;
    // Closes and sets the caller's handle to kNoSocket: descriptor numbers are reused at once, so a stale
    // number must never reach a second close or send. False for kNoSocket or a failed close.
    virtual bool Close(qxSocketHandle& socket) = 0;

    virtual bool SetNoDelay(qxSocketHandle socket, bool on) = 0;
    virtual bool SetBroadcast(qxSocketHandle socket, bool on) = 0;
    virtual bool SetReuseAddress(qxSocketHandle socket, bool on) = 0;
    // The kernel's send buffer in bytes; tests shrink it to reach partial sends quickly.
    virtual bool SetSendBufferSize(qxSocketHandle socket, int32_t bytes) = 0;

    virtual bool Bind(qxSocketHandle socket, qxSocketAddress address) = 0;
    virtual bool Listen(qxSocketHandle socket) = 0;
    // The address the socket is bound to (the port the system chose for a bind to port 0).
    virtual bool GetLocalAddress(qxSocketHandle socket, qxSocketAddress* address) = 0;
    // One pending connection or kNoSocket when there is none; peer may be null.
    virtual qxSocketHandle Accept(qxSocketHandle socket, qxSocketAddress* peer) = 0;

    // Starts a connection without waiting. InProgress is finished by PollConnect.
    virtual qxConnectState Connect(qxSocketHandle socket, qxSocketAddress address) = 0;
    // Waits at most timeoutMs (0: just looks) for a started connection to finish.
    virtual qxConnectState PollConnect(qxSocketHandle socket, int32_t timeoutMs) = 0;

    virtual qxIoResult Send(qxSocketHandle socket, const void* data, int32_t length) = 0;
    virtual qxIoResult Receive(qxSocketHandle socket, void* data, int32_t capacity) = 0;
    virtual qxIoResult SendTo(qxSocketHandle socket, const void* data, int32_t length, qxSocketAddress to) = 0;
    // from may be null. A datagram longer than capacity is cut to it.
    virtual qxIoResult ReceiveFrom(qxSocketHandle socket, void* data, int32_t capacity, qxSocketAddress* from) = 0;

    virtual bool Shutdown(qxSocketHandle socket, qxShutdownDirection direction) = 0;

    // A dotted IPv4 address is answered at once ("255.255.255.255" included); any other name is looked up in
    // the background, so no caller ever waits on the resolver longer than it chooses to. The lookup fails when
    // neither gives an IPv4 address. There is deliberately no blocking form.
    virtual std::unique_ptr<qxNameLookup> StartResolve(const std::string& name) = 0;
};

// The operating system's sockets.
std::unique_ptr<qxSocketSystem> CreatePosixSocketSystem();
// A network that lives inside the process: streams and datagrams between its own sockets on any address,
// nothing leaves the program. Names other than dotted addresses do not resolve.
std::unique_ptr<qxSocketSystem> CreateMemorySocketSystem();

// The process's socket system, created on first use: the in-process network when the environment variable
// MORVANE_NETWORK is "memory", the operating system's sockets otherwise.
qxSocketSystem& GetSocketSystem();

// Strict dotted text "a.b.c.d" (each part 0..255 in decimal) to an address in host order; nothing else is
// accepted, and no resolver is asked.
bool ParseIpv4(const std::string& text, uint32_t* ip);
// "a.b.c.d" for an address in host order.
std::string FormatIpv4(uint32_t ip);
