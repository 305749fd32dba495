// Coding of the LAN announcement datagram.
#include "net/qxServerAnnouncement.h"

#include "net/qxWireBytes.h"

#include <algorithm>
#include <cstring>
#include <string>

// Converts between a host's announcement and its fixed-layout datagram. A host sets the name, then
// encodes; a browsing client decodes, then reads the name. Both directions force a zero into the
// last name byte, so a name filled in by other means still ends inside its field.
void SetAnnouncementName(qxServerAnnouncement& announcement, const qxString& name)
{
    const std::string narrow = NarrowString(name);
    const size_t length = std::min(narrow.size(), static_cast<size_t>(kAnnouncementNameBytes - 1));
    // Encoding copies the whole field, so clearing it keeps the tail of a longer earlier name off
    // the wire.
    std::memset(announcement.name, 0, sizeof(announcement.name));
    std::memcpy(announcement.name, narrow.data(), length);
}

qxString GetAnnouncementName(const qxServerAnnouncement& announcement)
{
    const void* const zero = std::memchr(announcement.name, 0, sizeof(announcement.name));
    // Without a zero, the first 63 bytes count as the name.
    const auto length = zero != nullptr ? static_cast<const char*>(zero) - announcement.name
                                        : static_cast<std::ptrdiff_t>(kAnnouncementNameBytes - 1);
    return WidenString(announcement.name, static_cast<int32_t>(length));
}

void EncodeAnnouncement(const qxServerAnnouncement& announcement, uint8_t* out)
{
    PutInt32(out, announcement.gameId);
    PutInt32(out + 4, announcement.serverId);
    PutInt32(out + 8, announcement.port);
    std::memcpy(out + 12, announcement.name, kAnnouncementNameBytes);
    out[12 + kAnnouncementNameBytes - 1] = 0;
    // The name field takes bytes 12 to 75, so the game data fills 76 to 139.
    std::memcpy(out + 76, announcement.gameData, kAnnouncementDataBytes);
}

bool DecodeAnnouncement(const uint8_t* bytes, int32_t size, qxServerAnnouncement* announcement)
{
    if (size != kAnnouncementSize)
        return false;
    // Checked before the first write, so a refused datagram leaves the caller's announcement
    // unchanged.
    const int32_t port = GetInt32(bytes + 8);
    if (port < 1 || port > 65535)
        return false;
    announcement->gameId = GetInt32(bytes);
    announcement->serverId = GetInt32(bytes + 4);
    announcement->port = port;
    std::memcpy(announcement->name, bytes + 12, kAnnouncementNameBytes);
    announcement->name[kAnnouncementNameBytes - 1] = 0;
    std::memcpy(announcement->gameData, bytes + 76, kAnnouncementDataBytes);
    return true;
}
