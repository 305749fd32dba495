// Fuzz target for what the lobby reads from the network: the first byte picks the reader (host-info record,
// player record, chat line, start-load, connect copy, or a master-server list item), the rest is its input.
// Whatever is accepted must be bounded to its field and encode back within the record's size.
#include "frontend/multiplayer/qxLobbyMessages.h"
#include "frontend/multiplayer/qxMPScreen_Live.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536)
        return 0;
    const uint8_t* const bytes = data + 1;
    const auto length = static_cast<int32_t>(size - 1);
    switch (data[0] % 6)
    {
    case 0: {
        qxHostInfo info;
        if (!DecodeHostInfo(bytes, length, &info))
            return 0;
        if (info.serverName.Length() > kServerNameBytes || info.description.modeText.Length() > kModeTextBytes)
            std::abort();
        uint8_t encoded[kHostInfoSize];
        EncodeHostInfo(info, encoded);
        break;
    }
    case 1: {
        qxPlayerRecord record;
        if (!DecodePlayerRecord(bytes, length, &record))
            return 0;
        if (record.name.Length() > kPlayerNameUnits - 1 || record.ready > 1)
            std::abort();
        uint8_t encoded[kPlayerRecordSize];
        EncodePlayerRecord(record, encoded);
        break;
    }
    case 2: {
        qxString line;
        if (DecodeChat(bytes, length, kChatRelayUnits, &line) && line.Length() > kChatRelayUnits)
            std::abort();
        break;
    }
    case 3: {
        qxStartLoad start;
        if (DecodeStartLoad(bytes, length, &start) && start.firstHandle < 3)
            std::abort();
        break;
    }
    case 4: {
        int32_t id = 0;
        DecodeConnectWire(bytes, length, &id);
        break;
    }
    default: {
        qxMPHostEntry entry;
        if (ParseHostListItem(bytes, length, &entry) && entry.name.Length() > 64)
            std::abort();
        break;
    }
    }
    return 0;
}
