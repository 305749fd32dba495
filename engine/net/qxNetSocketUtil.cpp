// Host resolution and graceful close over the platform's socket interface.
#include "qxNetSocketUtil.h"

#include <array>

bool ResolveHost(qxSocketSystem& sockets, const qxString& host, uint32_t* ip)
{
    return sockets.Resolve(NarrowString(host), ip);
}

bool CloseSocketGracefully(qxSocketSystem& sockets, qxSocketHandle& socket)
{
    if (socket == kNoSocket)
        return false;
    if (!sockets.Shutdown(socket, qxShutdownDirection::Send))
        sockets.Shutdown(socket, qxShutdownDirection::Receive);
    std::array<uint8_t, 65536> scratch;
    for (int32_t drained = 0; drained < kCloseDrainLimit;)
    {
        const qxIoResult result = sockets.Receive(socket, scratch.data(), static_cast<int32_t>(scratch.size()));
        if (result.status != qxIoStatus::Done)
            break;
        drained += result.count;
    }
    return sockets.Close(socket);
}
