// Host resolution, bounded connects and graceful close over the platform's socket interface.
#include "net/qxNetSocketUtil.h"

#include <algorithm>
#include <array>
#include <chrono>

// Joins the platform's lookup, connect and shutdown calls into steps that hold the caller for a
// bounded time. ConnectWithin runs ResolveHost first, then opens a socket and waits only for what
// the lookup left of its time. CloseSocketGracefully ends a stream connection, reading off
// leftover input before the handle goes.
bool ResolveHost(qxSocketSystem& sockets, const qxString& host, int32_t timeoutMs, uint32_t* ip)
{
    return sockets.StartResolve(NarrowString(host))->Wait(ip, timeoutMs) == qxNameLookup::State::Found;
}

qxConnectOutcome ConnectWithin(qxSocketSystem& sockets, const qxString& host, uint16_t port, int32_t timeoutMs,
                               qxSocketHandle* socket)
{
    using Clock = std::chrono::steady_clock;
    // Fixed before the lookup so that both waits draw on it: with 5000 ms and a lookup of 1800,
    // about 3200 remain for the connect.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    *socket = kNoSocket;
    uint32_t ip = 0;
    if (!ResolveHost(sockets, host, timeoutMs, &ip))
        return qxConnectOutcome::NotFound;
    *socket = sockets.Open(qxSocketKind::Stream);
    qxConnectState state = sockets.Connect(*socket, {ip, port});
    if (state == qxConnectState::InProgress)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        // A lookup that used up the time leaves a negative remainder, which becomes 0.
        state = sockets.PollConnect(*socket, static_cast<int32_t>(std::max<int64_t>(left, 0)));
    }
    if (state == qxConnectState::Connected)
        return qxConnectOutcome::Connected;
    sockets.Close(*socket);
    return qxConnectOutcome::Failed;
}

bool CloseSocketGracefully(qxSocketSystem& sockets, qxSocketHandle& socket)
{
    if (socket == kNoSocket)
        return false;
    if (!sockets.Shutdown(socket, qxShutdownDirection::Send))
        sockets.Shutdown(socket, qxShutdownDirection::Receive);
    std::array<uint8_t, 65536> scratch;
    // Closing TCP with unread input can cause a reset that costs the peer our last bytes. The
    // limit is tested before each read, so four full reads of 65536 reach it.
    for (int32_t drained = 0; drained < kCloseDrainLimit;)
    {
        const qxIoResult result = sockets.Receive(socket, scratch.data(), static_cast<int32_t>(scratch.size()));
        if (result.status != qxIoStatus::Done)
            break;
        drained += result.count;
    }
    return sockets.Close(socket);
}
