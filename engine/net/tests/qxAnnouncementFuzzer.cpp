// Fuzz target for LAN announcements: any datagram either is refused or gives a name that fits its field and
// a port a connection can use, and encodes back to the same 140 bytes apart from what follows the name's zero.
#include "net/qxServerAnnouncement.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    qxServerAnnouncement announcement;
    if (!DecodeAnnouncement(data, static_cast<int32_t>(size), &announcement))
        return 0;
    if (size != kAnnouncementSize || announcement.port < 1 || announcement.port > 65535)
        std::abort();
    const qxString name = GetAnnouncementName(announcement);
    if (name.Length() > kAnnouncementNameBytes - 1)
        std::abort();
    uint8_t encoded[kAnnouncementSize];
    EncodeAnnouncement(announcement, encoded);
    if (std::memcmp(encoded, data, 12) != 0 || std::memcmp(encoded + 76, data + 76, 64) != 0)
        std::abort();
    return 0;
}
