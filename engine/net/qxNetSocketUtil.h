// Socket helpers shared by the LAN client and server and the HTTP client: host resolution and the graceful
// close that lets the peer see an orderly end of stream.
#pragma once

#include "qxSockets.h"
#include "qxString.h"

#include <cstdint>

// The wide host name as 8-bit text (Windows-1252): a dotted address directly, otherwise the first IPv4 address
// the resolver gives. False when neither works. A name lookup may wait on the resolver; dotted addresses never do.
bool ResolveHost(qxSocketSystem& sockets, const qxString& host, uint32_t* ip);

// Shuts the sending side (or, when that fails, the receiving side), drops what the peer still sends, and
// closes; the handle becomes kNoSocket. The drain is bounded to kCloseDrainLimit bytes so a peer that keeps
// sending cannot hold the frame here. True when the close succeeded.
constexpr int32_t kCloseDrainLimit = 256 * 1024;
bool CloseSocketGracefully(qxSocketSystem& sockets, qxSocketHandle& socket);
