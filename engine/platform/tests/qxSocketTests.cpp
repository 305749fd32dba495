// Both socket systems must behave alike for what the engine relies on: non-blocking streams with partial
// sends, end of stream, datagrams with their sender, closed handles cleared. Loopback only.
#include "platform/qxSockets.h"

#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

namespace
{

// Runs one set of loopback tests against both the POSIX and the in-process socket system, picked
// by the fixture's bool parameter. SetUp creates a fresh system for each parameterised test, Track
// notes sockets for TearDown to close, and MakePair gives the data-carrying stream tests two
// connected ends. Since calls return WouldBlock instead of waiting, the helpers and tests retry a
// bounded number of times. The background name lookup test stands apart and uses the POSIX system
// alone.
constexpr int32_t kBoundedTries = 100'000; // turns a missing byte into a failure instead of a hang

class qxSocketsTest : public ::testing::TestWithParam<bool>
{
  protected:
    void SetUp() override { m_system = GetParam() ? CreateMemorySocketSystem() : CreatePosixSocketSystem(); }

    // gtest calls this even when a failed ASSERT has ended the test early, so tracked sockets are
    // closed on that path too, while m_system still exists.
    void TearDown() override
    {
        for (qxSocketHandle& socket : m_open)
            m_system->Close(socket);
    }

    qxSocketHandle Track(qxSocketHandle socket)
    {
        m_open.push_back(socket);
        return socket;
    }

    // A listener on 127.0.0.1 at a port the system chose, and a connected pair from it.
    void MakePair(qxSocketHandle* client, qxSocketHandle* server)
    {
        const qxSocketHandle listener = Track(m_system->Open(qxSocketKind::Stream));
        ASSERT_TRUE(m_system->Bind(listener, {kLoopbackIp, 0}));
        ASSERT_TRUE(m_system->Listen(listener));
        // Binding to port 0 lets the system choose a port, so the real one has to be read back
        // before the client can connect.
        qxSocketAddress address;
        ASSERT_TRUE(m_system->GetLocalAddress(listener, &address));
        ASSERT_NE(address.port, 0);
        *client = Track(m_system->Open(qxSocketKind::Stream));
        // A non-blocking connect may finish at once or report InProgress; both paths must end in
        // Connected. A failed ASSERT here returns only from this helper, which is why callers wrap
        // it in ASSERT_NO_FATAL_FAILURE.
        qxConnectState state = m_system->Connect(*client, address);
        if (state == qxConnectState::InProgress)
            state = m_system->PollConnect(*client, 5000);
        ASSERT_EQ(state, qxConnectState::Connected);
        *server = kNoSocket;
        // Accept gives kNoSocket while no connection is waiting, so it is retried; the handle is
        // tracked only once it is known to be real.
        for (int32_t i = 0; i < kBoundedTries && *server == kNoSocket; ++i)
            *server = m_system->Accept(listener, nullptr);
        ASSERT_NE(*server, kNoSocket);
        Track(*server);
    }

    // Receives until count bytes arrived or the stream ends.
    std::vector<uint8_t> ReceiveAll(qxSocketHandle socket, size_t count, qxIoStatus* last = nullptr)
    {
        std::vector<uint8_t> bytes;
        std::array<uint8_t, 4096> buffer{};
        qxIoResult result{qxIoStatus::WouldBlock, 0};
        for (int32_t i = 0; i < kBoundedTries && bytes.size() < count; ++i)
        {
            // Asks for a full buffer whatever count is, so the result can be longer than count.
            // Callers that compare contents or size therefore also catch surplus bytes.
            result = m_system->Receive(socket, buffer.data(), static_cast<int32_t>(buffer.size()));
            if (result.status == qxIoStatus::Done)
                bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + result.count);
            else if (result.status != qxIoStatus::WouldBlock)
                break;
        }
        // Done means count was reached, WouldBlock that the tries ran out, and another status is
        // what ended the stream early.
        if (last != nullptr)
            *last = result.status;
        return bytes;
    }

    std::unique_ptr<qxSocketSystem> m_system;
    std::vector<qxSocketHandle> m_open;
};

TEST_P(qxSocketsTest, StreamCarriesBytesBothWaysAndReportsTheEnd)
{
    qxSocketHandle client = kNoSocket;
    qxSocketHandle server = kNoSocket;
    ASSERT_NO_FATAL_FAILURE(MakePair(&client, &server));
    EXPECT_TRUE(m_system->SetNoDelay(client, true));

    // Nothing has been sent yet, so an idle but open stream must say WouldBlock, which keeps it
    // distinct from the Closed expected further down.
    std::array<uint8_t, 1> byte{};
    EXPECT_EQ(m_system->Receive(server, byte.data(), 1).status, qxIoStatus::WouldBlock);

    const std::vector<uint8_t> hello = {'h', 'e', 'l', 'l', 'o'};
    ASSERT_EQ(m_system->Send(client, hello.data(), 5).count, 5);
    EXPECT_EQ(ReceiveAll(server, 5), hello);
    ASSERT_EQ(m_system->Send(server, hello.data(), 2).count, 2);
    EXPECT_EQ(ReceiveAll(client, 2), std::vector<uint8_t>(hello.begin(), hello.begin() + 2));

    // Bytes sent before the shutdown still arrive, then the end of the stream.
    ASSERT_EQ(m_system->Send(client, hello.data(), 3).count, 3);
    ASSERT_TRUE(m_system->Shutdown(client, qxShutdownDirection::Send));
    // Asking for 1000 bytes when only 3 were sent keeps ReceiveAll reading past the data until it
    // meets the end of the stream.
    qxIoStatus last = qxIoStatus::Done;
    EXPECT_EQ(ReceiveAll(server, 1000, &last).size(), 3u);
    EXPECT_EQ(last, qxIoStatus::Closed);

    // A write to a peer that has gone must fail, not kill the process with SIGPIPE.
    ASSERT_TRUE(m_system->Close(client));
    EXPECT_EQ(client, kNoSocket);
    EXPECT_FALSE(m_system->Close(client));
    qxIoStatus status = qxIoStatus::Done;
    // The first sends may still succeed, because TCP accepts bytes locally before it learns that
    // the peer has gone; hence the loop until one fails.
    for (int32_t i = 0; i < kBoundedTries && status != qxIoStatus::Failed; ++i)
        status = m_system->Send(server, hello.data(), 5).status;
    EXPECT_EQ(status, qxIoStatus::Failed);
}

TEST_P(qxSocketsTest, FullSendBufferGivesPartialSendsThenWouldBlock)
{
    qxSocketHandle client = kNoSocket;
    qxSocketHandle server = kNoSocket;
    ASSERT_NO_FATAL_FAILURE(MakePair(&client, &server));
    // A small buffer on the sending side, with a client that reads nothing until the loop is over,
    // makes the sends run out of room quickly.
    ASSERT_TRUE(m_system->SetSendBufferSize(server, 4096));
    const std::vector<uint8_t> block(1000, 0x5A);
    int32_t total = 0;
    bool partial = false;
    qxIoResult result{qxIoStatus::Done, 0};
    // At most 10,000 sends of 1000 bytes, 10,000,000 in all, so total stays well within an
    // int32_t.
    for (int32_t i = 0; i < 10'000 && result.status == qxIoStatus::Done; ++i)
    {
        result = m_system->Send(server, block.data(), static_cast<int32_t>(block.size()));
        // Counts a send as partial only when it succeeded with fewer than 1000 bytes. With room
        // for 4096, for example, four blocks use 4000 and a fifth could place just 96.
        partial = partial || (result.status == qxIoStatus::Done && result.count < 1000);
        // The refused send that ends the loop is added as well, so the total is right only if
        // WouldBlock comes with a count of 0.
        total += result.count;
    }
    EXPECT_EQ(result.status, qxIoStatus::WouldBlock);
    EXPECT_GT(total, 0);
    // Every byte reported as accepted must reach the client, including those of a send that was
    // cut short.
    EXPECT_EQ(ReceiveAll(client, static_cast<size_t>(total)).size(), static_cast<size_t>(total));
    // Partial sends are required of the in-process system alone; the POSIX run may go straight
    // from whole sends to WouldBlock.
    if (GetParam())
    {
        EXPECT_TRUE(partial) << "the in-process network cuts a send at its buffer size";
    }
}

TEST_P(qxSocketsTest, DatagramsArriveWithTheSenderAddress)
{
    const qxSocketHandle receiver = Track(m_system->Open(qxSocketKind::Datagram));
    ASSERT_TRUE(m_system->Bind(receiver, {kLoopbackIp, 0}));
    qxSocketAddress address;
    ASSERT_TRUE(m_system->GetLocalAddress(receiver, &address));
    const qxSocketHandle sender = Track(m_system->Open(qxSocketKind::Datagram));
    const std::array<uint8_t, 3> payload = {1, 2, 3};
    // The sender was never bound, so the system has to give it a local address on this first send.
    ASSERT_EQ(m_system->SendTo(sender, payload.data(), 3, address).count, 3);

    // The buffer is larger than the payload, so a count of 3 shows that the datagram kept its own
    // size.
    std::array<uint8_t, 16> buffer{};
    qxSocketAddress from;
    qxIoResult result{qxIoStatus::WouldBlock, 0};
    for (int32_t i = 0; i < kBoundedTries && result.status == qxIoStatus::WouldBlock; ++i)
        result = m_system->ReceiveFrom(receiver, buffer.data(), static_cast<int32_t>(buffer.size()), &from);
    ASSERT_EQ(result.status, qxIoStatus::Done);
    EXPECT_EQ(result.count, 3);
    EXPECT_EQ(buffer[2], 3);
    EXPECT_EQ(from.ip, kLoopbackIp);
    // One datagram was sent and one read, so the queue must be empty; this also covers passing
    // null for the sender.
    EXPECT_EQ(m_system->ReceiveFrom(receiver, buffer.data(), 16, nullptr).status, qxIoStatus::WouldBlock);
}

TEST_P(qxSocketsTest, ConnectToNoListenerFails)
{
    // Take a free port by binding, then give it up: nobody listens there afterwards.
    qxSocketHandle probe = m_system->Open(qxSocketKind::Stream);
    ASSERT_TRUE(m_system->Bind(probe, {kLoopbackIp, 0}));
    qxSocketAddress address;
    ASSERT_TRUE(m_system->GetLocalAddress(probe, &address));
    m_system->Close(probe);
    const qxSocketHandle client = Track(m_system->Open(qxSocketKind::Stream));
    // Refusal may show at once or only after polling, depending on the system, so either route to
    // Failed is accepted.
    qxConnectState state = m_system->Connect(client, address);
    if (state == qxConnectState::InProgress)
        state = m_system->PollConnect(client, 5000);
    EXPECT_EQ(state, qxConnectState::Failed);
}

TEST_P(qxSocketsTest, ResolvesDottedAddresses)
{
    struct Case
    {
        const char* text;
        bool ok;
        uint32_t ip;
    };
    const Case cases[] = {
        {"127.0.0.1", true, kLoopbackIp},
        {"255.255.255.255", true, kBroadcastIp}, // the value inet_addr could not tell from failure
        {"10.1.2.3", true, 0x0A010203u},
        {"1.2.3", false, 0},
        {"256.1.1.1", false, 0},
        {"1.2.3.4.", false, 0},
        {"", false, 0},
    };
    EXPECT_EQ(FormatIpv4(0x0A010203u), "10.1.2.3");

    // Dotted and malformed addresses are answered at once, whether polled or waited for.
    for (const bool wait : {false, true})
    {
        for (const Case& c : cases)
        {
            uint32_t ip = 0;
            const auto lookup = m_system->StartResolve(c.text);
            // A wait of 0 leaves no time for background work, so the answer must already be there.
            const qxNameLookup::State state = wait ? lookup->Wait(&ip, 0) : lookup->Poll(&ip);
            EXPECT_EQ(state, c.ok ? qxNameLookup::State::Found : qxNameLookup::State::Failed) << c.text;
            if (c.ok)
            {
                EXPECT_EQ(ip, c.ip) << c.text;
            }
        }
    }
}

TEST(qxNameLookup, NamesResolveInTheBackground)
{
    const auto sockets = CreatePosixSocketSystem();
    // "localhost" comes from the hosts file, no network; a bare chroot may have no hosts file at all.
    uint32_t direct = 0;
    if (sockets->StartResolve("localhost")->Wait(&direct, 60'000) != qxNameLookup::State::Found)
        GTEST_SKIP() << "this system cannot resolve localhost";
    // Checks just the top byte, so any 127.x.x.x address passes: 0x7F000001 >> 24 is 127.
    EXPECT_EQ(direct >> 24, 127u);
    const auto lookup = sockets->StartResolve("localhost");
    uint32_t ip = 0;
    qxNameLookup::State state = qxNameLookup::State::Pending;
    // Yielding between polls gives the lookup a chance to run, and the cap turns one that never
    // finishes into a failure.
    for (int32_t i = 0; i < 10'000'000 && state == qxNameLookup::State::Pending; ++i)
    {
        state = lookup->Poll(&ip);
        std::this_thread::yield();
    }
    ASSERT_EQ(state, qxNameLookup::State::Found);
    EXPECT_EQ(ip >> 24, 127u);
    // An abandoned lookup finishes on its own.
    sockets->StartResolve("localhost").reset();
}

// The generated suffix makes results readable, ending in /Posix for false and /Memory for true.
INSTANTIATE_TEST_SUITE_P(Systems, qxSocketsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Memory" : "Posix"; });

} // namespace
