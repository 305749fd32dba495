// Frames on the byte stream: cutting them out whatever the arrival pieces, refusing hostile headers, sending
// them without ever cutting one, and the announcement datagram.
#include "base/qxHash.h"
#include "net/qxFrameBuffer.h"
#include "net/qxSendQueue.h"
#include "net/qxServerAnnouncement.h"
#include "net/qxWireBytes.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// The ids are hashes of names worked out at compile time, and the allow list is keyed by them. The
// first four are registered in TestAllowList; kInProcess is left out on purpose, so a frame
// carrying it must be refused just like one with an unknown id.
constexpr int32_t kFramedPing = HashName("TestPing"); // 4-byte record
constexpr int32_t kEmpty = HashName("TestEmpty");     // no payload
constexpr int32_t kText = HashName("TestText");       // 0..256 bytes
constexpr int32_t kState = HashName("TestState");     // 64-byte unreliable record
constexpr int32_t kInProcess = HashName("qxConnectMessage");

// One number after the id fixes the payload size exactly, two give a range with both ends
// included. A payload of 256 bytes therefore passes for kText and one of 257 does not.
qxNetAllowList TestAllowList()
{
    qxNetAllowList allowed;
    allowed.Allow(kFramedPing, 4);
    allowed.Allow(kEmpty, 0);
    allowed.Allow(kText, 0, 256);
    allowed.Allow(kState, 64);
    return allowed;
}

// Builds a well-formed frame through the production encoder. It uses EXPECT_TRUE because the
// ASSERT macros return without a value and cannot stand in a function that returns one.
std::vector<uint8_t> Frame(int32_t target, int32_t id, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> out;
    EXPECT_TRUE(AppendFrame(out, target, id, payload.data(), static_cast<int32_t>(payload.size())));
    return out;
}

// Writes a header alone and takes the length as given, so a test can state lengths that
// AppendFrame would never produce. The length counts the whole frame: a 2-byte payload is
// announced as 12 + 2 = 14.
std::vector<uint8_t> RawHeader(int32_t target, int32_t id, int32_t length)
{
    std::vector<uint8_t> out(kFrameHeaderSize);
    EncodeFrameHeader({target, id, length}, out.data());
    return out;
}

// Feeds the stream in pieces of the given sizes (the last repeats), taking frames after each piece.
std::vector<qxNetFrame> Feed(const std::vector<uint8_t>& stream, std::vector<int32_t> pieces,
                             qxFrameBuffer::Result* last = nullptr)
{
    qxFrameBuffer buffer;
    const qxNetAllowList allowed = TestAllowList();
    std::vector<qxNetFrame> frames;
    size_t offset = 0;
    size_t piece = 0;
    qxFrameBuffer::Result result = qxFrameBuffer::Result::NeedMore;
    while (offset < stream.size())
    {
        // The index stops at the last entry, which is how the last size repeats, and the size is
        // capped by what is left of the stream. The list must not be empty, and its last size must
        // be above zero or the loop would not advance.
        const auto size =
            std::min<size_t>(static_cast<size_t>(pieces[std::min(piece++, pieces.size() - 1)]), stream.size() - offset);
        // Append reports how many bytes it took. The offset moves on by the full size, so a
        // partial take would lose bytes and has to show up here.
        EXPECT_EQ(buffer.Append(stream.data() + offset, static_cast<int32_t>(size)), static_cast<int32_t>(size));
        offset += size;
        qxNetFrame frame;
        // One piece can complete several frames, so frames are taken until the buffer has no whole
        // one left. This also frees room before the next piece is appended.
        while ((result = buffer.TakeFrame(allowed, &frame)) == qxFrameBuffer::Result::Frame)
            frames.push_back(frame);
        // Besides Frame and NeedMore, the results are verdicts on the stream. Feeding ends at the
        // first of them, so frames further back in the stream can never be returned.
        if (result != qxFrameBuffer::Result::NeedMore)
        {
            EXPECT_EQ(buffer.Count(), 0) << "a refused stream keeps nothing";
            break;
        }
    }
    // The drain loop runs until the result is something other than Frame, so a caller that presets
    // its variable to Frame can tell that it was really written. An empty stream gives NeedMore.
    if (last != nullptr)
        *last = result;
    return frames;
}

TEST(qxNetFrame, HeaderIsLittleEndianAndEmptyPayloadGivesTwelveBytes)
{
    // The target has four different bytes, so the order is visible: 0x01020304 goes out as 04 03
    // 02 01. The id follows at offset 4 and the total length at offset 8.
    const std::vector<uint8_t> frame = Frame(0x01020304, kEmpty, {});
    ASSERT_EQ(frame.size(), 12u);
    EXPECT_EQ(frame[0], 0x04);
    EXPECT_EQ(frame[3], 0x01);
    EXPECT_EQ(GetInt32(frame.data() + 4), kEmpty);
    EXPECT_EQ(GetInt32(frame.data() + 8), 12);

    std::vector<uint8_t> out;
    // One byte above the limit, so the same buffer serves the largest payload that is taken and
    // the first that is refused.
    const std::vector<uint8_t> big(kMaxFramePayload + 1);
    EXPECT_TRUE(AppendFrame(out, 2, kText, big.data(), kMaxFramePayload));
    EXPECT_EQ(out.size(), static_cast<size_t>(kMaxFrameSize));
    EXPECT_FALSE(AppendFrame(out, 2, kText, big.data(), kMaxFramePayload + 1));
    EXPECT_FALSE(AppendFrame(out, 2, kText, big.data(), -1));
    // The refused calls must leave the output as it was. A half-written header here would spoil
    // the frames already appended before it.
    EXPECT_EQ(out.size(), static_cast<size_t>(kMaxFrameSize));
}

TEST(qxFrameBuffer, FramesComeOutWhateverTheArrivalPieces)
{
    // The three frames take 16, 12 and 12 + 200 = 212 bytes, 240 in all. The split {16, 5} thus
    // ends its first piece exactly on a frame boundary, and its fourth piece finishes the second
    // frame and begins the third.
    std::vector<uint8_t> stream = Frame(7, kFramedPing, {1, 2, 3, 4});
    const std::vector<uint8_t> second = Frame(8, kEmpty, {});
    const std::vector<uint8_t> third = Frame(9, kText, std::vector<uint8_t>(200, 'x'));
    stream.insert(stream.end(), second.begin(), second.end());
    stream.insert(stream.end(), third.begin(), third.end());

    const std::vector<std::vector<int32_t>> splits = {
        {static_cast<int32_t>(stream.size())}, // all in one read
        {10, 100000},                          // header split
        {16, 5},                               // frame split over reads, frames joined in a read
        {1},                                   // one byte at a time
    };
    for (const auto& pieces : splits)
    {
        const std::vector<qxNetFrame> frames = Feed(stream, pieces);
        // An ASSERT, because the lines below index three frames and would read past the end if
        // fewer came out.
        ASSERT_EQ(frames.size(), 3u) << "first piece " << pieces[0];
        EXPECT_EQ(frames[0].header.target, 7);
        EXPECT_EQ(frames[0].payload, (std::vector<uint8_t>{1, 2, 3, 4}));
        EXPECT_EQ(frames[1].header.target, 8);
        EXPECT_TRUE(frames[1].payload.empty());
        EXPECT_EQ(frames[2].payload.size(), 200u);
    }
}

// Streams much longer than the buffer, read in pieces nearly as large as it (as much as always fits beside an
// unfinished frame) or in odd sizes, so pieces and frames straddle the place where the unread rest is moved
// back to the front.
TEST(qxFrameBuffer, LongStreamsRunThroughTheBuffer)
{
    std::vector<uint8_t> stream;
    std::vector<std::vector<uint8_t>> payloads;
    for (int32_t i = 0; i < 3000; ++i)
    {
        // 37 and 257 share no factor, so the sizes run through every value from 0 to 256, the full
        // range allowed for kText: i = 1 gives 37, i = 7 gives 259 % 257 = 2. The fill byte
        // changes with i, so mixed-up payloads are noticed.
        std::vector<uint8_t> payload(static_cast<size_t>(i * 37 % 257), static_cast<uint8_t>(i));
        const std::vector<uint8_t> frame = Frame(i, kText, payload);
        stream.insert(stream.end(), frame.begin(), frame.end());
        payloads.push_back(std::move(payload));
    }
    // The largest frame here is 12 + 256 = 268 bytes, so an unfinished one leaves at most 267
    // bytes waiting. That stays under the 300 held back from the first piece size, and Append can
    // take each piece in full.
    for (const int32_t piece : {kMaxFrameSize - 300, 65000, 4099, 13})
    {
        qxFrameBuffer::Result last = qxFrameBuffer::Result::Frame;
        const std::vector<qxNetFrame> frames = Feed(stream, {piece}, &last);
        // The stream ends on a frame boundary, so the final answer must be a plain wait for more
        // and not a refusal.
        EXPECT_EQ(last, qxFrameBuffer::Result::NeedMore) << piece;
        ASSERT_EQ(frames.size(), payloads.size()) << piece;
        for (size_t i = 0; i < frames.size(); ++i)
        {
            ASSERT_EQ(frames[i].header.target, static_cast<int32_t>(i)) << piece;
            ASSERT_EQ(frames[i].payload, payloads[i]) << piece;
        }
    }
}

TEST(qxFrameBuffer, HostileFramesAreRefusedWithoutReadingOn)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        qxFrameBuffer::Result expected;
    };
    // The length 14 is a possible frame length, so this case gets past the length check and fails
    // on the size registered for the id. BadLength is for lengths that no frame can have, whatever
    // the id; Refused is for a known length with a wrong id or payload size.
    std::vector<uint8_t> shortPing = RawHeader(5, kFramedPing, 14);
    shortPing.insert(shortPing.end(), {1, 2});
    const std::vector<Case> cases = {
        {"length 0", RawHeader(5, kFramedPing, 0), qxFrameBuffer::Result::BadLength},
        {"length 11", RawHeader(5, kFramedPing, 11), qxFrameBuffer::Result::BadLength},
        {"length -1", RawHeader(5, kFramedPing, -1), qxFrameBuffer::Result::BadLength},
        {"length INT_MIN", RawHeader(5, kFramedPing, INT_MIN), qxFrameBuffer::Result::BadLength},
        {"length 65537", RawHeader(5, kText, kMaxFrameSize + 1), qxFrameBuffer::Result::BadLength},
        {"payload shorter than the record", shortPing, qxFrameBuffer::Result::Refused},
        {"payload longer than the record", Frame(5, kFramedPing, {1, 2, 3, 4, 5}), qxFrameBuffer::Result::Refused},
        {"text over its cap", Frame(5, kText, std::vector<uint8_t>(257)), qxFrameBuffer::Result::Refused},
        {"unknown id", Frame(5, HashName("Nobody"), {}), qxFrameBuffer::Result::Refused},
        {"in-process id", Frame(0, kInProcess, std::vector<uint8_t>(24)), qxFrameBuffer::Result::Refused},
    };
    for (const Case& c : cases)
    {
        // A good frame first must still come out; nothing after the bad header may.
        std::vector<uint8_t> stream = Frame(3, kFramedPing, {9, 9, 9, 9});
        stream.insert(stream.end(), c.bytes.begin(), c.bytes.end());
        const std::vector<uint8_t> after = Frame(4, kFramedPing, {1, 1, 1, 1});
        stream.insert(stream.end(), after.begin(), after.end());
        qxFrameBuffer::Result last = qxFrameBuffer::Result::Frame;
        // Single bytes make the buffer decide at the earliest point it can. Feed also checks that
        // nothing stays buffered after the refusal.
        const std::vector<qxNetFrame> frames = Feed(stream, {1}, &last);
        ASSERT_EQ(frames.size(), 1u) << c.name;
        EXPECT_EQ(frames[0].header.target, 3) << c.name;
        EXPECT_EQ(last, c.expected) << c.name;
    }
}

// A new phase of the session (lobby, game) retires what the peers could send before: such a frame still under
// way is taken off the stream and dropped, the frames around it come out, and only what the new phase allows
// again reaches a handler. A retired record of the wrong size is still refused.
TEST(qxFrameBuffer, APastPhasesFramesAreDroppedAndTheStreamGoesOn)
{
    // Accepts and Delivers are separate questions. Accepts asks whether id and size are legal on
    // the stream, Delivers whether the frame may be handed out. Retiring an id changes only the
    // second, and allowing it again restores delivery.
    qxNetAllowList allowed = TestAllowList();
    allowed.RetireAll();
    allowed.Allow(kText, 0, 256);
    EXPECT_TRUE(allowed.Accepts(kFramedPing, 4));
    EXPECT_FALSE(allowed.Delivers(kFramedPing));
    EXPECT_TRUE(allowed.Delivers(kText));
    allowed.Allow(kState, 64);
    allowed.Retire(kState);
    EXPECT_FALSE(allowed.Delivers(kState));
    EXPECT_TRUE(allowed.Accepts(kState, 64));

    std::vector<uint8_t> stream;
    // Targets 4, 5 and 7 carry retired ids. One of them is last, so the final TakeFrame has to
    // step over it and answer NeedMore instead of handing it out.
    for (const std::vector<uint8_t>& frame :
         {Frame(3, kText, {1}), Frame(4, kFramedPing, {9, 9, 9, 9}), Frame(5, kEmpty, {}), Frame(6, kText, {2}),
          Frame(7, kFramedPing, {1, 1, 1, 1})})
        stream.insert(stream.end(), frame.begin(), frame.end());
    qxFrameBuffer buffer;
    ASSERT_EQ(buffer.Append(stream.data(), static_cast<int32_t>(stream.size())), static_cast<int32_t>(stream.size()));
    std::vector<int32_t> targets;
    qxNetFrame frame;
    qxFrameBuffer::Result result;
    while ((result = buffer.TakeFrame(allowed, &frame)) == qxFrameBuffer::Result::Frame)
        targets.push_back(frame.header.target);
    EXPECT_EQ(result, qxFrameBuffer::Result::NeedMore);
    EXPECT_EQ(targets, (std::vector<int32_t>{3, 6}));
    // Dropped frames must be consumed as well, or they would block whatever is appended next.
    EXPECT_EQ(buffer.Count(), 0);

    // A retired ping still has to be 4 bytes long. With 2 bytes it is refused rather than quietly
    // skipped.
    const std::vector<uint8_t> wrong = Frame(8, kFramedPing, {1, 2});
    ASSERT_EQ(buffer.Append(wrong.data(), static_cast<int32_t>(wrong.size())), static_cast<int32_t>(wrong.size()));
    EXPECT_EQ(buffer.TakeFrame(allowed, &frame), qxFrameBuffer::Result::Refused);
}

// A peer that reads nothing while frames keep coming: every frame that arrives is whole and in order,
// the unreliable ones included, even though the socket cut the sends at arbitrary bytes.
TEST(qxSendQueue, PartialSendsNeverCutAFrame)
{
    auto sockets = CreateMemorySocketSystem();
    qxSocketHandle listener = sockets->Open(qxSocketKind::Stream);
    // Port 0 leaves the choice of port to the socket system, so the address has to be read back
    // before the client can connect to it.
    ASSERT_TRUE(sockets->Bind(listener, {kLoopbackIp, 0}));
    ASSERT_TRUE(sockets->Listen(listener));
    qxSocketAddress address;
    sockets->GetLocalAddress(listener, &address);
    qxSocketHandle client = sockets->Open(qxSocketKind::Stream);
    ASSERT_EQ(sockets->Connect(client, address), qxConnectState::Connected);
    qxSocketHandle server = sockets->Accept(listener, nullptr);
    // A ping frame is 12 + 4 = 16 bytes and a state frame 12 + 64 = 76, so each update queues up
    // to 92 bytes. 97 is a multiple of none of these, which moves the cut to a different place in
    // the frames each time.
    ASSERT_TRUE(sockets->SetSendBufferSize(server, 97)); // cuts sends at odd places

    qxSendQueue queue;
    int32_t sentPings = 0;
    std::vector<uint8_t> received;
    std::vector<uint8_t> scratch(4096);
    for (int32_t update = 0; update < 200; ++update)
    {
        // The first payload byte numbers the pings. 200 of them fit in a byte without wrapping, so
        // a lost, doubled or swapped ping is found at the end.
        const std::vector<uint8_t> ping = {static_cast<uint8_t>(sentPings), 0, 0, 0};
        ASSERT_TRUE(queue.Append(2, kFramedPing, ping.data(), 4));
        ++sentPings;
        const std::vector<uint8_t> state(64, static_cast<uint8_t>(update));
        // True does not promise arrival: the call succeeds in every update, yet the count at the
        // end must come out below 200.
        ASSERT_TRUE(queue.AppendUnreliable(2, kState, state.data(), 64));
        ASSERT_NE(queue.Flush(*sockets, server), qxIoStatus::Failed);
        // The reader takes at most 67 times 61 = 4087 bytes during the loop, while the updates
        // offer 200 times 92 = 18400. The queue has to fall behind.
        if (update % 3 == 0) // the reader falls behind, then catches up partly
        {
            const qxIoResult result = sockets->Receive(client, scratch.data(), 61);
            if (result.status == qxIoStatus::Done)
                received.insert(received.end(), scratch.begin(), scratch.begin() + result.count);
        }
    }
    // Each round flushes and then empties the receiving side, which makes room for the next flush.
    // The limit turns a queue that never drains into a failed assertion instead of a hang.
    for (int32_t i = 0; i < 1000 && queue.Backlog() > 0; ++i)
    {
        queue.Flush(*sockets, server);
        const qxIoResult result = sockets->Receive(client, scratch.data(), 4096);
        if (result.status == qxIoStatus::Done)
            received.insert(received.end(), scratch.begin(), scratch.begin() + result.count);
    }
    ASSERT_EQ(queue.Backlog(), 0);
    // An empty queue only means that the socket took everything. Bytes may still wait on the
    // client's side, so one more read collects them.
    qxIoResult result = sockets->Receive(client, scratch.data(), 4096);
    if (result.status == qxIoStatus::Done)
        received.insert(received.end(), scratch.begin(), scratch.begin() + result.count);

    qxFrameBuffer::Result last = qxFrameBuffer::Result::Frame;
    const std::vector<qxNetFrame> frames = Feed(received, {1000}, &last);
    EXPECT_EQ(last, qxFrameBuffer::Result::NeedMore);
    int32_t pings = 0;
    int32_t states = 0;
    for (const qxNetFrame& frame : frames)
    {
        // Pings are reliable and must arrive complete and in order, so each is compared with a
        // running number. State frames may be missing and are only counted, but Feed would have
        // stopped at a cut one.
        if (frame.header.messageId == kFramedPing)
            EXPECT_EQ(frame.payload[0], static_cast<uint8_t>(pings++));
        else
            ++states;
    }
    EXPECT_EQ(pings, sentPings);
    EXPECT_GT(states, 0);
    EXPECT_LT(states, 200) << "the reader fell behind, so some state frames must have been dropped";
    sockets->Close(client);
    sockets->Close(server);
    sockets->Close(listener);
}

TEST(qxServerAnnouncement, CodingKeepsTheNameInItsField)
{
    qxServerAnnouncement announcement;
    announcement.gameId = 176139;
    announcement.serverId = -5;
    announcement.port = 24958;
    // The last byte of the last field: the name takes 64 bytes from offset 12, the game data
    // follows at 76, and index 63 lands on 76 + 63 = 139.
    announcement.gameData[63] = 0xAB;
    const std::string sixtyThree(63, 'n');
    SetAnnouncementName(announcement, qxString(sixtyThree.c_str()));
    uint8_t bytes[kAnnouncementSize];
    EncodeAnnouncement(announcement, bytes);
    EXPECT_EQ(GetInt32(bytes), 176139);
    EXPECT_EQ(bytes[12 + 62], 'n');
    // 63 characters fill the name field up to its last byte, which must stay zero as the
    // terminator.
    EXPECT_EQ(bytes[12 + 63], 0);
    EXPECT_EQ(bytes[139], 0xAB);

    qxServerAnnouncement decoded;
    ASSERT_TRUE(DecodeAnnouncement(bytes, kAnnouncementSize, &decoded));
    EXPECT_EQ(decoded.serverId, -5);
    EXPECT_EQ(decoded.port, 24958);
    EXPECT_EQ(GetAnnouncementName(decoded), qxString(sixtyThree.c_str()));

    // A longer name is cut to 63 bytes; Windows-1252 text round-trips.
    SetAnnouncementName(announcement, qxString((std::string(300, 'x') + "y").c_str()));
    EXPECT_EQ(GetAnnouncementName(announcement).Length(), 63);
    SetAnnouncementName(announcement, qxString(u"Caf\u00e9 \u20ac"));
    EXPECT_EQ(GetAnnouncementName(announcement), qxString(u"Caf\u00e9 \u20ac"));
}

TEST(qxServerAnnouncement, DecodingRefusesWhatCannotBeAnAnnouncement)
{
    // One byte longer than an announcement, so the test with a size one too large still reads
    // inside the array.
    uint8_t good[kAnnouncementSize + 1] = {};
    PutInt32(good + 8, 24958);
    std::memset(good + 12, 'z', 64); // a name with no zero
    qxServerAnnouncement decoded;
    ASSERT_TRUE(DecodeAnnouncement(good, kAnnouncementSize, &decoded));
    // All 64 bytes of the field are filled, yet the name ends after 63. Reading it must not run on
    // into the game data in search of a zero.
    EXPECT_EQ(GetAnnouncementName(decoded).Length(), 63);

    EXPECT_FALSE(DecodeAnnouncement(good, 20, &decoded));
    EXPECT_FALSE(DecodeAnnouncement(good, kAnnouncementSize + 1, &decoded));
    // The port takes 32 bits in the datagram but must fit in 16. The range has to be checked
    // before narrowing: cut to 16 bits, 65536 would become 0 and 70000 would pass as 4464.
    for (const int32_t port : {0, -1, 65536, 70000})
    {
        PutInt32(good + 8, port);
        EXPECT_FALSE(DecodeAnnouncement(good, kAnnouncementSize, &decoded)) << port;
    }
    // The highest port is accepted from the same bytes, which shows that the port alone caused the
    // refusals above.
    PutInt32(good + 8, 65535);
    EXPECT_TRUE(DecodeAnnouncement(good, kAnnouncementSize, &decoded));
}

} // namespace
