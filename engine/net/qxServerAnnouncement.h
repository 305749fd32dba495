// The datagram a LAN host sends once a second so that browsing clients can list its game: 140 bytes, integers
// little-endian: game id, server id, TCP port, the server name (8-bit Windows-1252 text ending in a zero) and
// 64 bytes of game data the host's owner fills and clients pass on unchanged.
#pragma once

#include "base/qxString.h"

#include <cstdint>

constexpr int32_t kAnnouncementSize = 140;
constexpr int32_t kAnnouncementNameBytes = 64;
constexpr int32_t kAnnouncementDataBytes = 64;

struct qxServerAnnouncement
{
    int32_t gameId = 0;
    int32_t serverId = 0;
    int32_t port = 0;
    char name[kAnnouncementNameBytes] = {}; // always zero-terminated
    uint8_t gameData[kAnnouncementDataBytes] = {};
};
static_assert(sizeof(qxServerAnnouncement) == kAnnouncementSize);

// The name as 8-bit text, cut to 63 bytes so its zero always fits.
void SetAnnouncementName(qxServerAnnouncement& announcement, const qxString& name);
qxString GetAnnouncementName(const qxServerAnnouncement& announcement);

void EncodeAnnouncement(const qxServerAnnouncement& announcement, uint8_t* out);
// Accepts exactly 140 bytes with a port of 1..65535; the name is read up to its zero within its field and
// cut there when it has none.
bool DecodeAnnouncement(const uint8_t* bytes, int32_t size, qxServerAnnouncement* announcement);
