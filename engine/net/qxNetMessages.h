// The messages of the LAN server and client. qxServerMessage and qxConnectMessage hold string objects: they
// live in the process only and are never accepted from a socket. qxDisconnectMessage is a plain 4-byte record.
// Each registers its message name when the first one is constructed.
#pragma once

#include "base/qxHash.h"
#include "base/qxString.h"
#include "net/qxServerAnnouncement.h"

#include <cstdint>

// An announcement received while browsing (client), or the announcement being built (host: the default
// handler fills game id, name and game data).
struct qxServerMessage
{
    static constexpr int32_t kMessageId = HashName("qxServerMessage");

    qxServerMessage();
    int32_t gameId = 0;
    int32_t serverId = 0;
    qxString address; // the sender's address as "a.b.c.d", never one the datagram declares
    int32_t port = 0;
    qxString name;
    uint8_t gameData[kAnnouncementDataBytes] = {};
};

// A client connected to the host; the default handler clears accept to refuse it.
struct qxConnectMessage
{
    static constexpr int32_t kMessageId = HashName("qxConnectMessage");

    qxConnectMessage();
    int32_t clientId = 0;
    qxString address;
    uint8_t accept = 1;
};

// A client left the host or was dropped.
struct qxDisconnectMessage
{
    static constexpr int32_t kMessageId = HashName("qxDisconnectMessage");

    qxDisconnectMessage();
    explicit qxDisconnectMessage(int32_t client);

    int32_t clientId = 0;
};
static_assert(sizeof(qxDisconnectMessage) == 4);
