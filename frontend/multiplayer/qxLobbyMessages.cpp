// Field-by-field coding of the lobby's wire records.
#include "frontend/multiplayer/qxLobbyMessages.h"

#include "core/qxMessageIds.h"
#include "net/qxNetAllowList.h"
#include "net/qxNetMessages.h"
#include "net/qxWireBytes.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{

// Narrow text into a zero-filled field, cut so that its zero always fits.
void PutNarrow(uint8_t* out, int32_t fieldBytes, const qxString& text)
{
    const std::string narrow = NarrowString(text);
    // A 16-byte field takes at most 15 characters: a 20-character text loses its last 5, and byte
    // 15 stays zero.
    const size_t length = std::min(narrow.size(), static_cast<size_t>(fieldBytes - 1));
    std::memset(out, 0, static_cast<size_t>(fieldBytes));
    std::memcpy(out, narrow.data(), length);
}

// Narrow text up to its zero, never past the field.
qxString GetNarrow(const uint8_t* in, int32_t fieldBytes)
{
    const void* const zero = std::memchr(in, 0, static_cast<size_t>(fieldBytes));
    // A field with no zero in it is all text, so a foreign 16-byte mode text may yield 16
    // characters, one more than PutNarrow ever writes.
    const auto length = zero != nullptr ? static_cast<const uint8_t*>(zero) - in : fieldBytes;
    return WidenString(reinterpret_cast<const char*>(in), static_cast<int32_t>(length));
}

// Low byte first by shifts, whatever the machine's own byte order: 0x0416 is stored as 16 04.
void PutUnit(uint8_t* out, char16_t unit)
{
    out[0] = static_cast<uint8_t>(unit);
    out[1] = static_cast<uint8_t>(unit >> 8);
}

char16_t GetUnit(const uint8_t* in)
{
    return static_cast<char16_t>(in[0] | (in[1] << 8));
}

} // namespace

// The text takes bytes 0..15 and the nine numbers bytes 16..51; bytes 52..63 stay zero from the
// memset.
void EncodeGameDescription(const qxGameDescription& d, uint8_t (&bytes)[kGameDescriptionSize])
{
    std::memset(bytes, 0, sizeof(bytes));
    PutNarrow(bytes, kModeTextBytes, d.modeText);
    // The position in this list is the wire offset: slideState, at index 5, lies at 16 + 4 * 5 =
    // 36. DecodeGameDescription must list the same fields in the same order, or the values land in
    // the wrong members.
    const int32_t fields[] = {d.money,      d.respect,    d.contactLevel, d.missionCounter, d.contactIndex,
                              d.slideState, d.missionRow, d.playerCount,  d.maxPlayers};
    for (size_t i = 0; i < std::size(fields); ++i)
        PutInt32(bytes + kModeTextBytes + 4 * i, fields[i]);
}

qxGameDescription DecodeGameDescription(const uint8_t (&bytes)[kGameDescriptionSize])
{
    qxGameDescription d;
    d.modeText = GetNarrow(bytes, kModeTextBytes);
    int32_t* const fields[] = {&d.money,      &d.respect,    &d.contactLevel, &d.missionCounter, &d.contactIndex,
                               &d.slideState, &d.missionRow, &d.playerCount,  &d.maxPlayers};
    for (size_t i = 0; i < std::size(fields); ++i)
        *fields[i] = GetInt32(bytes + kModeTextBytes + 4 * i);
    return d;
}

void EncodeHostInfo(const qxHostInfo& info, uint8_t (&bytes)[kHostInfoSize])
{
    std::memset(bytes, 0, sizeof(bytes));
    PutNarrow(bytes, kServerNameBytes, info.serverName);
    uint8_t description[kGameDescriptionSize];
    EncodeGameDescription(info.description, description);
    // Only 116 - 64 = 52 bytes of the description fit, which are exactly its text and nine
    // numbers; the 12 zero bytes at its end are not sent. A tenth number in the description would
    // be cut off here without notice.
    std::memcpy(bytes + kServerNameBytes, description, kHostInfoSize - kServerNameBytes);
}

bool DecodeHostInfo(const uint8_t* bytes, int32_t size, qxHostInfo* info)
{
    if (bytes == nullptr || size != kHostInfoSize)
        return false;
    // Zeroed because the wire fills just the first 52 of the 64 bytes that DecodeGameDescription
    // takes.
    uint8_t description[kGameDescriptionSize] = {};
    std::memcpy(description, bytes + kServerNameBytes, kHostInfoSize - kServerNameBytes);
    // Decoded into a local first, so a refused record leaves the caller's info as it was.
    qxHostInfo decoded;
    decoded.serverName = GetNarrow(bytes, kServerNameBytes);
    decoded.description = DecodeGameDescription(description);
    const qxGameDescription& d = decoded.description;
    if (d.contactLevel < 0 || d.contactLevel > kLobbyContactLimit || d.contactIndex < 0 ||
        d.contactIndex > kLobbyContactLimit || d.slideState < 0 || d.slideState > 2)
        return false;
    // Any negative row becomes the one value -1, so -7 and -1 read the same afterwards.
    if (decoded.description.missionRow < 0)
        decoded.description.missionRow = -1;
    *info = decoded;
    return true;
}

void EncodePlayerRecord(const qxPlayerRecord& record, uint8_t (&bytes)[kPlayerRecordSize])
{
    std::memset(bytes, 0, sizeof(bytes));
    PutInt32(bytes, record.clientId);
    // The name field has 64 units at bytes 4..131. At most 63 are written, so the last unit, at
    // byte 130, stays zero and the name never runs into the car hash at 132.
    const int32_t units = std::min(record.name.Length(), kPlayerNameUnits - 1);
    for (int32_t i = 0; i < units; ++i)
        PutUnit(bytes + 4 + 2 * i, record.name[i]);
    PutInt32(bytes + 132, record.carHash);
    PutInt32(bytes + 136, record.colour);
    bytes[140] = record.ready != 0 ? 1 : 0;
}

bool DecodePlayerRecord(const uint8_t* bytes, int32_t size, qxPlayerRecord* record)
{
    if (bytes == nullptr || size != kPlayerRecordSize)
        return false;
    char16_t name[kPlayerNameUnits] = {};
    int32_t units = 0;
    // The unit is stored before it is tested, and the zero ending the name is not counted. Without
    // a zero the loop stops at 63 units, leaving the field's last unit unread.
    while (units < kPlayerNameUnits - 1 && (name[units] = GetUnit(bytes + 4 + 2 * units)) != 0)
        ++units;
    record->clientId = GetInt32(bytes);
    record->name = qxString(name, units);
    record->carHash = GetInt32(bytes + 132);
    record->colour = GetInt32(bytes + 136);
    record->ready = bytes[140] != 0 ? 1 : 0;
    return true;
}

std::vector<uint8_t> EncodeChat(const qxString& text, int32_t maxUnits)
{
    // A negative maxUnits counts as 0, because std::clamp needs its upper bound not to lie below
    // its lower one. An empty text gives no bytes at all, which DecodeChat would refuse.
    const int32_t units = std::clamp(text.Length(), 0, std::max(maxUnits, 0));
    std::vector<uint8_t> bytes(static_cast<size_t>(units) * 2);
    for (int32_t i = 0; i < units; ++i)
        PutUnit(bytes.data() + 2 * i, text[i]);
    return bytes;
}

bool DecodeChat(const uint8_t* bytes, int32_t size, int32_t maxUnits, qxString* text)
{
    // With maxUnits 128, sizes 2, 4 and so on up to 256 pass; 3 would split a unit and 258 is too
    // long.
    if (bytes == nullptr || size < 2 || size % 2 != 0 || size / 2 > maxUnits)
        return false;
    std::u16string kept;
    for (int32_t i = 0; i < size / 2; ++i)
    {
        const char16_t unit = GetUnit(bytes + 2 * i);
        // Control characters would break the chat list's lines or hide text in them.
        if (unit >= 0x20 && !(unit >= 0x7F && unit < 0xA0))
            kept.push_back(unit);
    }
    *text = qxString(kept.c_str(), static_cast<int32_t>(kept.size()));
    // A line made only of control characters still succeeds, with an empty text, so callers must
    // expect one; OnClientChat drops it.
    return true;
}

bool DecodeStartLoad(const uint8_t* bytes, int32_t size, qxStartLoad* start)
{
    if (bytes == nullptr || size != kStartLoadSize)
        return false;
    const int32_t first = GetInt32(bytes);
    // Negative handles are refused along with 0..2. The seed may be any value, as PlanLobbyStart
    // uses it unsigned.
    if (first < 3)
        return false;
    start->firstHandle = first;
    start->seed = GetInt32(bytes + 4);
    return true;
}

// No clearing is needed first: the two numbers fill all 8 bytes.
void EncodeStartLoad(const qxStartLoad& start, uint8_t (&bytes)[kStartLoadSize])
{
    PutInt32(bytes, start.firstHandle);
    PutInt32(bytes + 4, start.seed);
}

void EncodeConnectWire(int32_t clientId, uint8_t (&bytes)[kConnectWireSize])
{
    std::memset(bytes, 0, sizeof(bytes));
    PutInt32(bytes, clientId);
}

bool DecodeConnectWire(const uint8_t* bytes, int32_t size, int32_t* clientId)
{
    // Only the size is checked: the 16 bytes after the id are ignored, and FromHost itself refuses
    // an id of 0 or less.
    if (bytes == nullptr || size != kConnectWireSize)
        return false;
    *clientId = GetInt32(bytes);
    return true;
}

// Each text must equal the one hashed for its id in qxLobbyMessage; if only one of them is
// renamed, the log names a message that no longer has that id.
void RegisterLobbyMessageNames()
{
    RegisterMessageName(qxLobbyMessage::kKicked, u"qxKickedMessage");
    RegisterMessageName(qxLobbyMessage::kLogin, u"qxLogin");
    RegisterMessageName(qxLobbyMessage::kPlayer, u"qxPlayerMessage");
    RegisterMessageName(qxLobbyMessage::kHost, u"qxHostMessage");
    RegisterMessageName(qxLobbyMessage::kPing, u"qxLobbyPingMessage");
    RegisterMessageName(qxLobbyMessage::kChat, u"qxChatMessage");
    RegisterMessageName(qxLobbyMessage::kStartLoad, u"qxStartLoadMessage");
}

// Login, kick, host settings and start are not allowed here, and qxLobbyModel::FromClient refuses
// them as well.
void AllowLobbyMessagesFromClients(qxNetAllowList& hostList)
{
    RegisterLobbyMessageNames();
    // In-process records holding string objects: a frame with these ids must never reach a handler.
    hostList.Forbid(qxServerMessage::kMessageId);
    hostList.Forbid(qxConnectMessage::kMessageId);
    hostList.Allow(qxDisconnectMessage::kMessageId, static_cast<int32_t>(sizeof(qxDisconnectMessage)));
    hostList.Allow(qxLobbyMessage::kPlayer, kPlayerRecordSize);
    hostList.Allow(qxLobbyMessage::kPing, 1);
    // 2 to 256 bytes; the list sets the range, while DecodeChat also rejects odd sizes.
    hostList.Allow(qxLobbyMessage::kChat, 2, 2 * kChatLineUnits);
}

void AllowLobbyMessagesFromHost(qxNetAllowList& clientList)
{
    RegisterLobbyMessageNames();
    clientList.Forbid(qxServerMessage::kMessageId);
    // The host's copy of a connection is the 20-byte wire form, never the in-process record.
    clientList.Allow(qxConnectMessage::kMessageId, kConnectWireSize);
    clientList.Allow(qxDisconnectMessage::kMessageId, static_cast<int32_t>(sizeof(qxDisconnectMessage)));
    clientList.Allow(qxLobbyMessage::kKicked, 1);
    clientList.Allow(qxLobbyMessage::kLogin, 4);
    clientList.Allow(qxLobbyMessage::kPlayer, kPlayerRecordSize);
    clientList.Allow(qxLobbyMessage::kHost, kHostInfoSize);
    clientList.Allow(qxLobbyMessage::kPing, 1);
    // Longer than a client's own line, since the host puts the name in front: 63 + 2 + 128 = 193
    // units, or 386 bytes.
    clientList.Allow(qxLobbyMessage::kChat, 2, 2 * kChatRelayUnits);
    clientList.Allow(qxLobbyMessage::kStartLoad, kStartLoadSize);
}
