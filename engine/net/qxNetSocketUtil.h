// Socket helpers shared by the LAN client and server and the HTTP client: host resolution, connecting within
// a time limit, and the graceful close that lets the peer see an orderly end of stream.
#pragma once

#include "base/qxString.h"
#include "platform/qxSockets.h"

#include <cstdint>

// The wide host name as 8-bit text (Windows-1252): a dotted address directly, otherwise the first IPv4 address
// the background resolver gives within timeoutMs. False when neither works in time; a lookup still running is
// abandoned and finishes on its own.
bool ResolveHost(qxSocketSystem& sockets, const qxString& host, int32_t timeoutMs, uint32_t* ip);

enum class qxConnectOutcome : uint8_t
{
    Connected,
    NotFound, // the name gave no address within the time
    Failed,   // no socket, refused, or no answer within the time
};

// Resolves the host and connects a stream socket to it on the port, the whole within timeoutMs (lookup and
// connect share it). On Connected, *socket is the connected socket, still without TCP_NODELAY; otherwise
// nothing is left open and *socket is kNoSocket.
qxConnectOutcome ConnectWithin(qxSocketSystem& sockets, const qxString& host, uint16_t port, int32_t timeoutMs,
                               qxSocketHandle* socket);

// Shuts the sending side (or, when that fails, the receiving side), drops what the peer still sends, and
// closes; the handle becomes kNoSocket. The drain is bounded to kCloseDrainLimit bytes so a peer that keeps
// sending cannot hold the frame here. True when the close succeeded.
constexpr int32_t kCloseDrainLimit = 256 * 1024;
bool CloseSocketGracefully(qxSocketSystem& sockets, qxSocketHandle& socket);
