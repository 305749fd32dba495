// The lobby's wire records and messages: the 64-byte game description the browsers list, the 116-byte
// host-info record, the 144-byte player record, the lobby's small messages, and the lists of what the host
// and the clients accept of them from the network. Every record is written field by field into zero-filled
// bytes (little-endian, UTF-16 as char16_t), so no padding, pointer or stale memory leaves the machine, and
// every reader takes exactly its size and bounds every text to its field.
#pragma once

#include "base/qxHash.h"
#include "base/qxString.h"

#include <cstdint>
#include <vector>

class qxNetAllowList;

// The game every announcement and master-server request names.
constexpr int32_t kLobbyGameId = 176139;
constexpr int32_t kLobbyGamePort = 24958;
constexpr int32_t kLobbyMaxPlayers = 4;
// Contacts of the select menu's contact panel; its level and index stay in 0..4.
constexpr int32_t kLobbyContactLimit = 4;

constexpr int32_t kGameDescriptionSize = 64;
constexpr int32_t kModeTextBytes = 16;
constexpr int32_t kHostInfoSize = 116;
constexpr int32_t kServerNameBytes = 64;
constexpr int32_t kPlayerRecordSize = 144;
constexpr int32_t kPlayerNameUnits = 64;
// Chat lines: what a client types, and what the host sends on (the sender's name, ": ", the line).
constexpr int32_t kChatLineUnits = 128;
constexpr int32_t kChatRelayUnits = (kPlayerNameUnits - 1) + 2 + kChatLineUnits;

struct qxGameDescription
{
    qxString modeText; // at most 15 characters on the wire
    int32_t money = 0;
    int32_t respect = 0;
    int32_t contactLevel = 0;
    int32_t missionCounter = 0;
    int32_t contactIndex = 0;
    int32_t slideState = 0; // 0 still, 1 moving to the next contact, 2 to the previous one
    int32_t missionRow = 0;
    int32_t playerCount = 0;
    int32_t maxPlayers = kLobbyMaxPlayers;
};

void EncodeGameDescription(const qxGameDescription& description, uint8_t (&bytes)[kGameDescriptionSize]);
// Any 64 bytes decode: the mode text is read up to its zero within its 16 bytes.
qxGameDescription DecodeGameDescription(const uint8_t (&bytes)[kGameDescriptionSize]);

struct qxHostInfo
{
    qxString serverName; // cut to 63 characters and a zero, as in the LAN announcement
    qxGameDescription description;
};

void EncodeHostInfo(const qxHostInfo& info, uint8_t (&bytes)[kHostInfoSize]);
// Exactly 116 bytes; the name is read up to its zero within 64 bytes. Refused: a contact level or contact
// index outside 0..4, a slide state outside 0..2. A negative mission row means none (-1).
bool DecodeHostInfo(const uint8_t* bytes, int32_t size, qxHostInfo* info);

struct qxPlayerRecord
{
    int32_t clientId = 0;
    qxString name; // at most 63 UTF-16 units
    int32_t carHash = 0;
    int32_t colour = 0;
    uint8_t ready = 0;
};

void EncodePlayerRecord(const qxPlayerRecord& record, uint8_t (&bytes)[kPlayerRecordSize]);
// Exactly 144 bytes; the name stops at its zero or at unit 63; ready becomes 0 or 1.
bool DecodePlayerRecord(const uint8_t* bytes, int32_t size, qxPlayerRecord* record);

// Chat: UTF-16 units without a terminator. Encoding cuts the text to maxUnits; decoding takes an even size of
// 2..2 x maxUnits bytes and drops control characters.
std::vector<uint8_t> EncodeChat(const qxString& text, int32_t maxUnits);
bool DecodeChat(const uint8_t* bytes, int32_t size, int32_t maxUnits, qxString* text);

struct qxStartLoad
{
    int32_t firstHandle = 0;
    int32_t seed = 0;
};
constexpr int32_t kStartLoadSize = 8;
// The first handle above the reserved ones (3..0x7FFFFFFF).
bool DecodeStartLoad(const uint8_t* bytes, int32_t size, qxStartLoad* start);
void EncodeStartLoad(const qxStartLoad& start, uint8_t (&bytes)[kStartLoadSize]);

// The host's copy of a connection for its clients: the client id and 16 zero bytes where the in-process
// record keeps its address text.
constexpr int32_t kConnectWireSize = 20;
void EncodeConnectWire(int32_t clientId, uint8_t (&bytes)[kConnectWireSize]);
bool DecodeConnectWire(const uint8_t* bytes, int32_t size, int32_t* clientId);

// Message ids of the lobby (the server, connect and disconnect messages are the network layer's).
struct qxLobbyMessage
{
    static constexpr int32_t kKicked = HashName("qxKickedMessage");
    static constexpr int32_t kLogin = HashName("qxLogin");
    static constexpr int32_t kPlayer = HashName("qxPlayerMessage");
    static constexpr int32_t kHost = HashName("qxHostMessage");
    static constexpr int32_t kPing = HashName("qxLobbyPingMessage");
    static constexpr int32_t kChat = HashName("qxChatMessage");
    static constexpr int32_t kStartLoad = HashName("qxStartLoadMessage");
};

// Registers the lobby's message names for diagnostics.
void RegisterLobbyMessageNames();
// What a client may send the host: disconnect (its own id), player, ping and chat lines; never the in-process
// server and connect records, nor anything only the host decides.
void AllowLobbyMessagesFromClients(qxNetAllowList& hostList);
// What the host may send a client.
void AllowLobbyMessagesFromHost(qxNetAllowList& clientList);
