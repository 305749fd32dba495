// The lobby's wire records byte by byte: zero-filled, little-endian, texts bounded to their fields, and the
// allow-lists that keep in-process records off the network.
#include "frontend/multiplayer/qxLobbyMessages.h"

#include "net/qxNetAllowList.h"
#include "net/qxNetMessages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

std::vector<uint8_t> Bytes(const uint8_t* data, size_t size)
{
    return std::vector<uint8_t>(data, data + size);
}

// Reads four bytes, low byte first. The caller must leave at least four bytes from offset on, as
// nothing is checked here.
int32_t Int32At(const std::vector<uint8_t>& bytes, size_t offset)
{
    // The top byte is widened to uint32_t before its shift, because a byte of 0x80 or more shifted
    // by 24 does not fit a signed int. The bytes FB FF FF FF come back as -5.
    return static_cast<int32_t>(bytes[offset] | (bytes[offset + 1] << 8) | (bytes[offset + 2] << 16) |
                                (static_cast<uint32_t>(bytes[offset + 3]) << 24));
}

// Checks the half-open range [from, to), so to is the offset of the next field. An empty range
// counts as zero.
bool ZeroFrom(const std::vector<uint8_t>& bytes, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i)
    {
        if (bytes[i] != 0)
            return false;
    }
    return true;
}

} // namespace

TEST(LobbyMessages, TheGameDescriptionIsWrittenFieldByFieldAndZeroFilled)
{
    qxGameDescription description;
    description.modeText = u"Free ride for everybody";
    description.money = 1000;
    description.respect = -5;
    description.contactLevel = 3;
    description.missionCounter = 7;
    description.contactIndex = 2;
    description.slideState = 1;
    description.missionRow = 4;
    description.playerCount = 2;
    description.maxPlayers = 4;
    uint8_t raw[kGameDescriptionSize];
    // The fill shows up whatever the encoder skips: an untouched byte stays 0xCD and fails the
    // zero checks below.
    std::memset(raw, 0xCD, sizeof(raw));
    EncodeGameDescription(description, raw);
    const std::vector<uint8_t> bytes = Bytes(raw, sizeof(raw));

    // The mode text is cut to 15 characters and keeps its zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw), 15), "Free ride for e");
    EXPECT_EQ(bytes[15], 0);
    // The order is that of the wire, not of the assignments above by chance: field i sits at 16 +
    // 4 * i, so money is at 16, contactIndex at 32 and maxPlayers at 48.
    const int32_t expected[] = {1000, -5, 3, 7, 2, 1, 4, 2, 4};
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(Int32At(bytes, 16 + 4 * i), expected[i]) << "field at " << 16 + 4 * i;
    // Nine fields of four bytes from 16 end at 52. The rest of the record up to 64 is padding and
    // has to be zero too.
    EXPECT_TRUE(ZeroFrom(bytes, 52, 64));

    // The round trip does not give back the original text, only the 15 characters that went onto
    // the wire.
    const qxGameDescription decoded = DecodeGameDescription(raw);
    EXPECT_EQ(decoded.modeText, qxString(u"Free ride for e"));
    EXPECT_EQ(decoded.playerCount, 2);
    EXPECT_EQ(decoded.maxPlayers, 4);
}

// Every byte of the record is a letter, so a decoder that looked for the zero alone would run
// through the numbers and off the end of the array.
TEST(LobbyMessages, AModeTextWithoutAZeroStopsAtItsField)
{
    uint8_t raw[kGameDescriptionSize];
    std::memset(raw, 'A', sizeof(raw));
    EXPECT_EQ(DecodeGameDescription(raw).modeText.Length(), kModeTextBytes);
}

TEST(LobbyMessages, ServerNamesAreCutToSixtyThreeCharactersAndAZero)
{
    struct Case
    {
        size_t length;
        size_t kept;
    };
    // 63 is the longest name kept whole and 64 the first one cut. 20 leaves a long tail to be
    // zeroed, while 63 leaves just the terminator at byte 63.
    for (const Case c : {Case{20, 20}, Case{63, 63}, Case{64, 63}, Case{70, 63}})
    {
        qxHostInfo info;
        info.serverName = qxString(std::string(c.length, 'n').c_str());
        info.description.modeText = u"Mode";
        info.description.playerCount = 3;
        uint8_t raw[kHostInfoSize];
        std::memset(raw, 0xCD, sizeof(raw));
        EncodeHostInfo(info, raw);
        const std::vector<uint8_t> bytes = Bytes(raw, sizeof(raw));
        for (size_t i = 0; i < c.kept; ++i)
            ASSERT_EQ(bytes[i], 'n') << c.length;
        // Everything after the name is zero: nothing of the encoder's memory leaves the machine.
        EXPECT_TRUE(ZeroFrom(bytes, c.kept, 64)) << c.length;
        // The description's first 52 bytes follow.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(raw + 64)), "Mode");
        // 64 bytes of server name, then playerCount at 16 + 4 * 7 = 44 inside the description,
        // which makes byte 108 of the record.
        EXPECT_EQ(Int32At(bytes, 64 + 44), 3);

        qxHostInfo decoded;
        ASSERT_TRUE(DecodeHostInfo(raw, kHostInfoSize, &decoded));
        EXPECT_EQ(decoded.serverName.Length(), static_cast<int32_t>(c.kept));
        EXPECT_EQ(decoded.description.playerCount, 3);
    }
}

TEST(LobbyMessages, HostInfoFromTheNetworkIsBoundedAndChecked)
{
    qxHostInfo info;
    // These three sit on their upper limits, so the first decode proves the limits themselves are
    // accepted. The table below steps one past each.
    info.description.contactLevel = 4;
    info.description.contactIndex = 4;
    info.description.slideState = 2;
    uint8_t raw[kHostInfoSize];
    EncodeHostInfo(info, raw);
    qxHostInfo decoded;
    EXPECT_TRUE(DecodeHostInfo(raw, kHostInfoSize, &decoded));
    EXPECT_FALSE(DecodeHostInfo(raw, kHostInfoSize - 1, &decoded));
    EXPECT_FALSE(DecodeHostInfo(nullptr, kHostInfoSize, &decoded));

    // A name of 64 bytes with no zero stops at its field.
    std::memset(raw, 'x', 64);
    ASSERT_TRUE(DecodeHostInfo(raw, kHostInfoSize, &decoded));
    // One more than the encoder ever writes: the decoder takes a full field as it stands and does
    // not demand the zero.
    EXPECT_EQ(decoded.serverName.Length(), 64);

    struct Field
    {
        // Counted from the start of the whole record, hence the 64 + in the table: 24 is
        // contactLevel, 32 contactIndex, 36 slideState and 40 missionRow.
        size_t offset;
        int32_t value;
        bool accepted;
    };
    // The -7 case has to stay last. The check after the loop reads what the final accepted decode
    // left in decoded, where -7 has become -1.
    for (const Field f : {Field{64 + 24, 5, false}, Field{64 + 24, -1, false}, Field{64 + 32, 5, false},
                          Field{64 + 36, 3, false}, Field{64 + 36, 0, true}, Field{64 + 40, -7, true}})
    {
        // Encoding afresh undoes the previous patch and the name without a zero, so each case
        // differs from a valid record in one field only.
        EncodeHostInfo(info, raw);
        // The bytes are taken from the unsigned value, low byte first: -7 is 0xFFFFFFF9 and is
        // written as F9 FF FF FF.
        const auto value = static_cast<uint32_t>(f.value);
        for (int b = 0; b < 4; ++b)
            raw[f.offset + b] = static_cast<uint8_t>(value >> (8 * b));
        EXPECT_EQ(DecodeHostInfo(raw, kHostInfoSize, &decoded), f.accepted) << f.offset << " " << f.value;
    }
    // A negative mission row means none.
    EXPECT_EQ(decoded.description.missionRow, -1);
}

// The record is the id at 0, 64 two-byte name units from 4 to 132, the car hash at 132, the colour
// at 136, ready at 140 and three bytes of padding up to 144.
TEST(LobbyMessages, ThePlayerRecordIsUtf16WithItsZeroAndPadding)
{
    struct Case
    {
        int32_t length;
        int32_t kept;
    };
    for (const Case c : {Case{3, 3}, Case{63, 63}, Case{64, 63}})
    {
        qxPlayerRecord record;
        record.clientId = 7;
        // U+0159 needs both bytes of its unit, so an encoder that narrowed the name would fail the
        // 0x59, 0x01 check at bytes 4 and 5.
        std::u16string name(static_cast<size_t>(c.length), u'\u0159'); // a letter beyond Latin-1
        record.name = qxString(name.c_str());
        // A hash with its top bit set is negative as int32_t and has to survive both directions
        // unchanged.
        record.carHash = static_cast<int32_t>(0x89ABCDEF);
        record.colour = 2;
        // Any nonzero ready goes out as 1, which byte 140 shows below.
        record.ready = 5;
        uint8_t raw[kPlayerRecordSize];
        std::memset(raw, 0xCD, sizeof(raw));
        EncodePlayerRecord(record, raw);
        const std::vector<uint8_t> bytes = Bytes(raw, sizeof(raw));
        EXPECT_EQ(Int32At(bytes, 0), 7);
        EXPECT_EQ(bytes[4], 0x59);
        EXPECT_EQ(bytes[5], 0x01);
        // Three letters end at 4 + 6 = 10. With 63 kept the range is 130 to 132, exactly the
        // terminating unit.
        EXPECT_TRUE(ZeroFrom(bytes, 4 + 2 * static_cast<size_t>(c.kept), 132)) << c.length;
        EXPECT_EQ(Int32At(bytes, 132), static_cast<int32_t>(0x89ABCDEF));
        EXPECT_EQ(Int32At(bytes, 136), 2);
        EXPECT_EQ(bytes[140], 1);
        EXPECT_TRUE(ZeroFrom(bytes, 141, 144));

        qxPlayerRecord decoded;
        ASSERT_TRUE(DecodePlayerRecord(raw, kPlayerRecordSize, &decoded));
        EXPECT_EQ(decoded.name.Length(), c.kept);
        EXPECT_EQ(decoded.carHash, static_cast<int32_t>(0x89ABCDEF)); // an unknown car is still a record
        EXPECT_EQ(decoded.ready, 1);
    }
}

TEST(LobbyMessages, APlayerNameWithoutAZeroIsCutAtUnitSixtyThree)
{
    uint8_t raw[kPlayerRecordSize];
    std::memset(raw, 'a', sizeof(raw));
    qxPlayerRecord decoded;
    ASSERT_TRUE(DecodePlayerRecord(raw, kPlayerRecordSize, &decoded));
    // Unlike the server name, which may fill its field, the player name always gives up its last
    // unit. The ready byte, 'a' here, is read as 1.
    EXPECT_EQ(decoded.name.Length(), kPlayerNameUnits - 1);
    EXPECT_EQ(decoded.ready, 1);
    // The size passed claims one byte more than raw holds, so the record has to be refused by its
    // size. Longer is as wrong as shorter.
    EXPECT_FALSE(DecodePlayerRecord(raw, kPlayerRecordSize + 1, &decoded));
}

TEST(LobbyMessages, ChatLinesAreUnitsWithoutTerminatorAndLoseControlCharacters)
{
    // A two-character line from a three-character name: 4 bytes in, 14 bytes out.
    const std::vector<uint8_t> typed = EncodeChat(u"hi", kChatLineUnits);
    EXPECT_EQ(typed, (std::vector<uint8_t>{'h', 0, 'i', 0}));
    qxString line;
    ASSERT_TRUE(DecodeChat(typed.data(), static_cast<int32_t>(typed.size()), kChatLineUnits, &line));
    // "Bob: " is five units and the line two, so seven units of two bytes make the 14. The relay
    // limit is larger than the line limit to leave room for this prefix.
    const std::vector<uint8_t> relayed = EncodeChat(qxString(u"Bob: ") + line, kChatRelayUnits);
    EXPECT_EQ(relayed.size(), 14u);

    // Units are 0x000A, 0x001B and 0x0085 between the two letters. The last lies above ASCII, so a
    // test for values below 0x20 alone would let it through.
    const uint8_t controls[] = {'a', 0, '\n', 0, 0x1B, 0, 0x85, 0, 'b', 0};
    ASSERT_TRUE(DecodeChat(controls, sizeof(controls), kChatLineUnits, &line));
    EXPECT_EQ(line, qxString(u"ab"));

    const uint8_t odd[] = {'a', 0, 'b'};
    EXPECT_FALSE(DecodeChat(odd, sizeof(odd), kChatLineUnits, &line));
    // An empty line is refused as well, even with a valid pointer.
    EXPECT_FALSE(DecodeChat(odd, 0, kChatLineUnits, &line));
    const std::vector<uint8_t> tooLong(2 * (kChatLineUnits + 1), 'x');
    EXPECT_FALSE(DecodeChat(tooLong.data(), static_cast<int32_t>(tooLong.size()), kChatLineUnits, &line));
    // The two directions differ: the sender cuts a long line to the limit, the receiver refuses
    // one that is a single unit over.
    EXPECT_EQ(EncodeChat(qxString(std::string(300, 'x').c_str()), kChatLineUnits).size(), 2u * kChatLineUnits);
}

TEST(LobbyMessages, StartLoadAndTheConnectCopyAreExact)
{
    qxStartLoad start{3, -12345};
    uint8_t raw[kStartLoadSize];
    EncodeStartLoad(start, raw);
    qxStartLoad decoded;
    ASSERT_TRUE(DecodeStartLoad(raw, kStartLoadSize, &decoded));
    EXPECT_EQ(decoded.firstHandle, 3);
    EXPECT_EQ(decoded.seed, -12345);
    // Handles below 3 are refused, negative ones included; the 3 above is the lowest that passes.
    for (const int32_t first : {0, 1, 2, -1})
    {
        EncodeStartLoad({first, 0}, raw);
        EXPECT_FALSE(DecodeStartLoad(raw, kStartLoadSize, &decoded)) << first;
    }
    EXPECT_FALSE(DecodeStartLoad(raw, kStartLoadSize - 1, &decoded));

    uint8_t connect[kConnectWireSize];
    std::memset(connect, 0xCD, sizeof(connect));
    EncodeConnectWire(9, connect);
    const std::vector<uint8_t> bytes = Bytes(connect, sizeof(connect));
    EXPECT_EQ(Int32At(bytes, 0), 9);
    // No address text, pointer or size of the in-process record reaches a client.
    EXPECT_TRUE(ZeroFrom(bytes, 4, 20));
    int32_t id = 0;
    ASSERT_TRUE(DecodeConnectWire(connect, kConnectWireSize, &id));
    EXPECT_EQ(id, 9);
}

TEST(LobbyMessages, TheAllowListsTakeExactSizesAndNeverTheInProcessRecords)
{
    qxNetAllowList host;
    qxNetAllowList client;
    // Each list is named for the machine that receives: host holds what clients may send, client
    // what the host may send.
    AllowLobbyMessagesFromClients(host);
    AllowLobbyMessagesFromHost(client);
    struct Case
    {
        int32_t id;
        int32_t size;
        bool atHost;
        bool atClient;
    };
    // Sizes are exact except for chat, which has a range. One unit over the line limit is refused
    // at the host but fine at a client, which receives lines with the name in front. kHost is 116
    // bytes: 64 of name and the description's first 52.
    const Case cases[] = {
        {qxServerMessage::kMessageId, static_cast<int32_t>(sizeof(qxServerMessage)), false, false},
        {qxServerMessage::kMessageId, 100, false, false},
        {qxConnectMessage::kMessageId, 20, false, true},
        {qxConnectMessage::kMessageId, static_cast<int32_t>(sizeof(qxConnectMessage)), false, false},
        {qxDisconnectMessage::kMessageId, 4, true, true},
        {qxDisconnectMessage::kMessageId, 5, false, false},
        {qxLobbyMessage::kKicked, 1, false, true},
        {qxLobbyMessage::kLogin, 4, false, true},
        {qxLobbyMessage::kPlayer, 144, true, true},
        {qxLobbyMessage::kPlayer, 143, false, false},
        {qxLobbyMessage::kHost, 116, false, true},
        {qxLobbyMessage::kPing, 1, true, true},
        {qxLobbyMessage::kPing, 2, false, false},
        {qxLobbyMessage::kChat, 0, false, false},
        {qxLobbyMessage::kChat, 2 * kChatLineUnits, true, true},
        {qxLobbyMessage::kChat, 2 * kChatLineUnits + 2, false, true},
        {qxLobbyMessage::kChat, 2 * kChatRelayUnits + 2, false, false},
        {qxLobbyMessage::kStartLoad, 8, false, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(host.Accepts(c.id, c.size), c.atHost) << c.id << " " << c.size;
        EXPECT_EQ(client.Accepts(c.id, c.size), c.atClient) << c.id << " " << c.size;
    }
}
