// The LAN host and client together: frames both ways on 127.0.0.1, announcements, refused and hostile
// clients, backlogs. A recording router stands in for the game's routers.
#include "net/qxHttpClient.h"
#include "net/qxNetClient.h"
#include "net/qxNetMessages.h"
#include "net/qxNetServer.h"
#include "net/qxWireBytes.h"
#include "net/tests/qxWatchedSockets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{

constexpr int32_t kChat = HashName("TestChat"); // 0..65524 bytes, so long frames reach the wire
constexpr int32_t kPing = HashName("TestPing"); // 4 bytes
constexpr int32_t kBoundedUpdates = 20'000;
// The time each update of UpdateUntil counts: even its longest wait stays under the host's frame time-out,
// which only the tests of silent peers reach, with steps of their own.
constexpr float kUpdateStep = 0.0004f;

struct Delivery
{
    int32_t target;
    int32_t messageId;
    std::vector<uint8_t> payload;
    int32_t sender;
};

class RecordingRouter : public qxNetDispatcher
{
  public:
    RecordingRouter()
    {
        m_allowed.Allow(kChat, 0, kMaxFramePayload);
        m_allowed.Allow(kPing, 4);
    }

    int32_t Dispatch(int32_t target, int32_t messageId, void* payload, int32_t size, int32_t sender) override
    {
        if (onDispatch)
            onDispatch(messageId, payload);
        const auto* const bytes = static_cast<const uint8_t*>(payload);
        const bool record = messageId != qxServerMessage::kMessageId && messageId != qxConnectMessage::kMessageId;
        deliveries.push_back(
            {target, messageId, record ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>(), sender});
        return 1;
    }
    int32_t AllocateHandle() override { return nextHandle++; }
    const qxNetAllowList& GetAllowList() const override { return m_allowed; }

    std::vector<Delivery> Of(int32_t messageId) const
    {
        std::vector<Delivery> found;
        for (const Delivery& delivery : deliveries)
        {
            if (delivery.messageId == messageId)
                found.push_back(delivery);
        }
        return found;
    }

    std::vector<Delivery> deliveries;
    std::function<void(int32_t, void*)> onDispatch;
    int32_t nextHandle = 3;

  private:
    qxNetAllowList m_allowed;
};

class qxLanTest : public ::testing::TestWithParam<bool>
{
  protected:
    void SetUp() override
    {
        auto watched =
            std::make_unique<qxWatchedSockets>(GetParam() ? CreateMemorySocketSystem() : CreatePosixSocketSystem());
        m_watched = watched.get();
        m_sockets = std::move(watched);
        m_server = std::make_unique<qxNetServer>(*m_sockets);
        m_server->SetRouter(&m_hostRouter);
        ASSERT_TRUE(m_server->Start(u"127.0.0.1", 0, false));
        ASSERT_NE(m_server->GetPort(), 0);
    }

    void TearDown() override
    {
        m_clients.clear();
        m_server.reset();
    }

    qxNetClient& AddClient()
    {
        m_clientRouters.push_back(std::make_unique<RecordingRouter>());
        m_clients.push_back(std::make_unique<qxNetClient>(*m_sockets, kLoopbackIp));
        m_clients.back()->SetRouter(m_clientRouters.back().get());
        EXPECT_TRUE(m_clients.back()->Connect(u"127.0.0.1", m_server->GetPort()));
        return *m_clients.back();
    }

    // Updates everyone until the condition holds; false when it never did.
    bool UpdateUntil(const std::function<bool()>& done)
    {
        for (int32_t i = 0; i < kBoundedUpdates; ++i)
        {
            if (done())
                return true;
            m_server->Update(kUpdateStep);
            for (auto& client : m_clients)
                client->Update(kUpdateStep, true);
        }
        return done();
    }

    // A host of the test's own: a listener, the client connected to it, and the host's end of the connection.
    qxSocketHandle ConnectToOwnHost(qxNetClient& client, qxSocketHandle& listener)
    {
        listener = m_sockets->Open(qxSocketKind::Stream);
        EXPECT_TRUE(m_sockets->Bind(listener, {kLoopbackIp, 0}));
        EXPECT_TRUE(m_sockets->Listen(listener));
        qxSocketAddress address;
        m_sockets->GetLocalAddress(listener, &address);
        EXPECT_TRUE(client.Connect(u"127.0.0.1", address.port));
        qxSocketHandle host = kNoSocket;
        for (int32_t i = 0; i < kBoundedUpdates && host == kNoSocket; ++i)
            host = m_sockets->Accept(listener, nullptr);
        EXPECT_NE(host, kNoSocket);
        return host;
    }

    // A bare connection to the host that does only what the test makes it do.
    qxSocketHandle ConnectRaw()
    {
        qxSocketHandle raw = m_sockets->Open(qxSocketKind::Stream);
        qxConnectState state = m_sockets->Connect(raw, {kLoopbackIp, static_cast<uint16_t>(m_server->GetPort())});
        if (state == qxConnectState::InProgress)
            state = m_sockets->PollConnect(raw, 5000);
        EXPECT_EQ(state, qxConnectState::Connected);
        return raw;
    }

    // Players join one after another while `step` runs one update of 0.01 s (the host, the clients and whatever
    // else goes on meanwhile). Each speaks as soon as it is connected, as game clients do, and must be heard within
    // 200 updates; `settle` updates follow each join and `after` the last. Then every player must still be
    // connected and reached by the host's answer.
    void JoinPlayersAndServeThem(int32_t count, int32_t settle, int32_t after, const std::function<void()>& step)
    {
        const uint8_t hello[4] = {7, 7, 7, 7};
        std::vector<int32_t> players;
        for (int32_t p = 0; p < count; ++p)
        {
            qxNetClient& player = AddClient();
            ASSERT_EQ(player.Send(kServerDefaultTarget, kPing, hello, 4), 16);
            for (int32_t i = 0; i < 200 && m_hostRouter.Of(kPing).size() <= static_cast<size_t>(p); ++i)
                step();
            ASSERT_EQ(m_hostRouter.Of(kPing).size(), static_cast<size_t>(p) + 1) << "player " << p;
            players.push_back(m_hostRouter.Of(kPing)[static_cast<size_t>(p)].sender);
            for (int32_t i = 0; i < settle; ++i)
                step();
        }
        for (int32_t i = 0; i < after; ++i)
            step();
        for (size_t p = 0; p < players.size(); ++p)
        {
            EXPECT_NE(m_server->FindConnection(players[p]), nullptr) << "player " << p;
            EXPECT_TRUE(m_clients[p]->IsConnected()) << "player " << p;
            m_server->Send(kClientDefaultTarget, kPing, hello, 4, players[p]);
        }
        ASSERT_TRUE(UpdateUntil([&] {
            return std::all_of(m_clientRouters.begin(), m_clientRouters.end(),
                               [](const auto& router) { return router->Of(kPing).size() == 1; });
        }));
    }

    std::unique_ptr<qxSocketSystem> m_sockets;
    qxWatchedSockets* m_watched = nullptr;
    RecordingRouter m_hostRouter;
    std::unique_ptr<qxNetServer> m_server;
    std::vector<std::unique_ptr<RecordingRouter>> m_clientRouters;
    std::vector<std::unique_ptr<qxNetClient>> m_clients;
};

TEST_P(qxLanTest, ServerAndTwoClientsExchangeFramesBothWays)
{
    qxNetClient& first = AddClient();
    qxNetClient& second = AddClient();
    // Both were waiting: they come in on the same update, in the order they connected.
    m_server->Update(0.01f);
    EXPECT_EQ(m_server->GetAcceptedCount(), 2);
    const std::vector<Delivery> connects = m_hostRouter.Of(qxConnectMessage::kMessageId);
    ASSERT_EQ(connects.size(), 2u);
    EXPECT_EQ(connects[0].sender, 3);
    EXPECT_EQ(connects[1].sender, 4);

    // Client to host: several frames coalesced in one update, and frames long enough to be split.
    const std::vector<uint8_t> big(kMaxFramePayload, 0xC3);
    const std::vector<uint8_t> ping = {1, 2, 3, 4};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(first.Send(7, kPing, ping.data(), 4), 16);
        EXPECT_GT(second.Send(kServerDefaultTarget, kChat, big.data(), static_cast<int32_t>(big.size())), 0);
    }
    ASSERT_TRUE(UpdateUntil([&] { return m_hostRouter.Of(kChat).size() == 3 && m_hostRouter.Of(kPing).size() == 3; }));
    for (const Delivery& delivery : m_hostRouter.Of(kPing))
    {
        EXPECT_EQ(delivery.target, 7);
        EXPECT_EQ(delivery.sender, 3) << "the sender is the connection, whatever the frame says";
        EXPECT_EQ(delivery.payload, ping);
    }
    for (const Delivery& delivery : m_hostRouter.Of(kChat))
    {
        EXPECT_EQ(delivery.sender, 4);
        EXPECT_EQ(delivery.payload, big);
    }

    // Host to clients: id 0 reaches both, an id reaches its client only, an unknown id reaches nobody.
    m_server->Send(kClientDefaultTarget, kPing, ping.data(), 4, 0);
    m_server->Send(9, kChat, big.data(), 100, 4);
    m_server->Send(9, kChat, big.data(), 100, 99);
    ASSERT_TRUE(UpdateUntil([&] { return m_clientRouters[1]->deliveries.size() == 2; }));
    UpdateUntil([] { return false; }); // let anything stray arrive
    ASSERT_EQ(m_clientRouters[0]->deliveries.size(), 1u);
    EXPECT_EQ(m_clientRouters[0]->deliveries[0].target, kClientDefaultTarget);
    EXPECT_EQ(m_clientRouters[1]->Of(kChat).size(), 1u);
    EXPECT_EQ(m_clientRouters[1]->Of(kChat)[0].target, 9);
}

TEST_P(qxLanTest, AnnouncementsReachBrowsersOnceASecond)
{
    qxNetClient browser(*m_sockets, kLoopbackIp);
    RecordingRouter browserRouter;
    browser.SetRouter(&browserRouter);
    ASSERT_EQ(browser.ListenForServers(0), 0);
    qxNetServer host(*m_sockets, {kLoopbackIp, browser.GetBrowsePort()});
    host.SetRouter(&m_hostRouter);
    ASSERT_TRUE(host.Start(u"127.0.0.1", 0, true));
    const std::string longName(80, 'L');
    m_hostRouter.onDispatch = [&](int32_t id, void* payload) {
        if (id != qxServerMessage::kMessageId)
            return;
        auto* const message = static_cast<qxServerMessage*>(payload);
        message->gameId = 176139;
        message->name = qxString(longName.c_str());
        message->gameData[0] = 42;
    };

    // A stranger's datagrams that are not announcements are ignored.
    qxSocketHandle stranger = m_sockets->Open(qxSocketKind::Datagram);
    uint8_t junk[kAnnouncementSize] = {};
    PutInt32(junk + 8, 70000);
    m_sockets->SendTo(stranger, junk, 20, {kLoopbackIp, browser.GetBrowsePort()});
    m_sockets->SendTo(stranger, junk, kAnnouncementSize, {kLoopbackIp, browser.GetBrowsePort()});
    m_sockets->Close(stranger);

    const auto announcements = [&] { return browserRouter.Of(qxServerMessage::kMessageId).size(); };
    const auto step = [&](float seconds) {
        host.Update(seconds);
        for (int i = 0; i < 100; ++i)
            browser.Update(0.0f, true);
    };
    step(0.01f);
    UpdateUntil([&] {
        browser.Update(0.0f, true);
        return announcements() == 1;
    });
    ASSERT_EQ(announcements(), 1u) << "the first announcement goes out on the first update";
    EXPECT_EQ(browserRouter.deliveries.size(), 1u);
    step(0.5f);
    step(0.49f);
    EXPECT_EQ(announcements(), 1u);
    step(0.02f);
    UpdateUntil([&] {
        browser.Update(0.0f, true);
        return announcements() == 2;
    });
    EXPECT_EQ(announcements(), 2u);

    // The browser's message is built from the datagram: the name cut to 63 bytes, the sender's address.
    RecordingRouter inspector;
    inspector.onDispatch = [&](int32_t id, void* payload) {
        const auto* const message = static_cast<const qxServerMessage*>(payload);
        EXPECT_EQ(id, qxServerMessage::kMessageId);
        EXPECT_EQ(message->gameId, 176139);
        EXPECT_EQ(message->serverId, host.GetServerId());
        EXPECT_EQ(message->port, host.GetPort());
        EXPECT_EQ(message->address, qxString(u"127.0.0.1"));
        EXPECT_EQ(message->name, qxString(longName.substr(0, 63).c_str()));
        EXPECT_EQ(message->gameData[0], 42);
    };
    browser.SetRouter(&inspector);
    step(1.01f);
    UpdateUntil([&] {
        browser.Update(0.0f, true);
        return !inspector.deliveries.empty();
    });
    EXPECT_EQ(inspector.deliveries.size(), 1u);
}

TEST_P(qxLanTest, RefusedClientIsClosedAndNeverHeard)
{
    m_hostRouter.onDispatch = [](int32_t id, void* payload) {
        if (id == qxConnectMessage::kMessageId)
            static_cast<qxConnectMessage*>(payload)->accept = 0;
    };
    qxNetClient& client = AddClient();
    const std::vector<uint8_t> ping = {1, 2, 3, 4};
    client.Send(5, kPing, ping.data(), 4);
    ASSERT_TRUE(UpdateUntil([&] { return !client.IsConnected(); }));
    EXPECT_EQ(m_server->GetConnectionCount(), 0);
    EXPECT_TRUE(m_hostRouter.Of(kPing).empty());
    EXPECT_TRUE(m_hostRouter.Of(qxDisconnectMessage::kMessageId).empty());
}

TEST_P(qxLanTest, TheWelcomeSentWhileAClientIsAdmittedReachesItAndNoOtherAndGoesWithARefusal)
{
    // The lobby greets a new player from inside the accept notice: its own id, the players before it.
    bool refuse = false;
    m_hostRouter.onDispatch = [&](int32_t id, void* payload) {
        if (id != qxConnectMessage::kMessageId)
            return;
        auto& message = *static_cast<qxConnectMessage*>(payload);
        std::vector<uint8_t> welcome(4);
        PutInt32(welcome.data(), message.clientId);
        m_server->Send(1, kPing, welcome.data(), 4, message.clientId);
        m_server->Send(1, kPing, welcome.data(), 4, 0); // a broadcast: only for the admitted ones
        if (refuse)
            message.accept = 0;
    };
    AddClient();
    ASSERT_TRUE(UpdateUntil([&] { return m_clientRouters[0]->Of(kPing).size() == 1u; }));
    AddClient();
    ASSERT_TRUE(UpdateUntil([&] { return m_clientRouters[1]->Of(kPing).size() == 1u; }));
    ASSERT_TRUE(UpdateUntil([&] { return m_clientRouters[0]->Of(kPing).size() == 2u; }));
    const std::vector<Delivery> accepted = m_hostRouter.Of(qxConnectMessage::kMessageId);
    ASSERT_EQ(accepted.size(), 2u);
    EXPECT_EQ(GetInt32(m_clientRouters[0]->Of(kPing)[0].payload.data()), accepted[0].sender);
    EXPECT_EQ(GetInt32(m_clientRouters[1]->Of(kPing)[0].payload.data()), accepted[1].sender);
    EXPECT_EQ(GetInt32(m_clientRouters[0]->Of(kPing)[1].payload.data()), accepted[1].sender);
    EXPECT_EQ(m_clientRouters[1]->Of(kPing).size(), 1u) << "the broadcast went out before it was admitted";

    refuse = true;
    qxNetClient& third = AddClient();
    ASSERT_TRUE(UpdateUntil([&] { return !third.IsConnected(); }));
    EXPECT_TRUE(m_clientRouters[2]->Of(kPing).empty());
    EXPECT_EQ(m_server->GetConnectionCount(), 2);
}

TEST_P(qxLanTest, HostileFramesDisconnectTheSender)
{
    struct Case
    {
        const char* name;
        qxNetFrameHeader header;
        int32_t payloadBytes;
    };
    const Case cases[] = {
        {"length 0", {0, kPing, 0}, 0},
        {"length 11", {0, kPing, 11}, 0},
        {"length -1", {0, kPing, -1}, 0},
        {"length 65537", {0, kChat, kMaxFrameSize + 1}, 100},
        {"short payload", {0, kPing, 14}, 2},
        {"unknown id", {0, HashName("Nobody"), 12}, 0},
        {"in-process connect message", {0, qxConnectMessage::kMessageId, 12 + 24}, 24},
        {"in-process announcement", {0, qxServerMessage::kMessageId, 12 + 104}, 104},
    };
    for (const Case& c : cases)
    {
        m_hostRouter.deliveries.clear();
        qxSocketHandle raw = m_sockets->Open(qxSocketKind::Stream);
        qxConnectState state = m_sockets->Connect(raw, {kLoopbackIp, static_cast<uint16_t>(m_server->GetPort())});
        if (state == qxConnectState::InProgress)
            state = m_sockets->PollConnect(raw, 5000);
        ASSERT_EQ(state, qxConnectState::Connected);
        ASSERT_TRUE(UpdateUntil([&] { return !m_hostRouter.Of(qxConnectMessage::kMessageId).empty(); })) << c.name;
        std::vector<uint8_t> bytes(kFrameHeaderSize + static_cast<size_t>(c.payloadBytes), 0xEE);
        EncodeFrameHeader(c.header, bytes.data());
        ASSERT_EQ(m_sockets->Send(raw, bytes.data(), static_cast<int32_t>(bytes.size())).status, qxIoStatus::Done);
        ASSERT_TRUE(UpdateUntil([&] { return !m_hostRouter.Of(qxDisconnectMessage::kMessageId).empty(); })) << c.name;
        const Delivery gone = m_hostRouter.Of(qxDisconnectMessage::kMessageId)[0];
        EXPECT_EQ(gone.sender, GetInt32(gone.payload.data())) << c.name;
        EXPECT_EQ(m_hostRouter.deliveries.size(), 2u) << c.name << ": nothing but connect and disconnect";
        EXPECT_EQ(m_server->GetConnectionCount(), 0) << c.name;
        m_sockets->Close(raw);
    }
}

TEST_P(qxLanTest, ClientThatStopsReadingIsDroppedAndClosedPeersAreNoticed)
{
    qxNetClient& slow = AddClient();
    AddClient();
    ASSERT_TRUE(UpdateUntil([&] { return m_server->GetConnectionCount() == 2; }));
    const int32_t slowId = m_hostRouter.Of(qxConnectMessage::kMessageId)[0].sender;
    const qxNetConnection* const connection = m_server->FindConnection(slowId);
    ASSERT_NE(connection, nullptr);
    m_sockets->SetSendBufferSize(connection->socket, 4096);

    // The slow client never updates; the host keeps sending until the backlog passes 1024 bytes.
    const std::vector<uint8_t> chunk(1000, 0x11);
    for (int32_t i = 0; i < 100'000 && m_server->FindConnection(slowId) != nullptr; ++i)
    {
        m_server->Send(2, kChat, chunk.data(), 1000, slowId);
        m_server->SendUnreliable(2, kChat, chunk.data(), 100, slowId);
        m_server->Update(0.01f);
    }
    ASSERT_EQ(m_server->FindConnection(slowId), nullptr);
    ASSERT_EQ(m_hostRouter.Of(qxDisconnectMessage::kMessageId).size(), 1u);
    EXPECT_EQ(m_hostRouter.Of(qxDisconnectMessage::kMessageId)[0].sender, slowId);
    (void)slow;

    // The other client closes: the host notices and says so.
    m_clients[1]->Close();
    ASSERT_TRUE(UpdateUntil([&] { return m_hostRouter.Of(qxDisconnectMessage::kMessageId).size() == 2; }));
    EXPECT_EQ(m_server->GetConnectionCount(), 0);
}

TEST_P(qxLanTest, ClientIdsAreNeverSharedAndConnectionsAreCapped)
{
    m_hostRouter.nextHandle = 0; // the counter gives 0 first, which is the default handler, never a client
    AddClient();
    ASSERT_TRUE(UpdateUntil([&] { return m_server->GetConnectionCount() == 1; }));
    m_hostRouter.nextHandle = 1; // rewound: the next one must skip the id in use
    AddClient();
    ASSERT_TRUE(UpdateUntil([&] { return m_server->GetConnectionCount() == 2; }));
    const std::vector<Delivery> connects = m_hostRouter.Of(qxConnectMessage::kMessageId);
    EXPECT_EQ(connects[0].sender, 1);
    EXPECT_EQ(connects[1].sender, 2);

    // Clients that have spoken hold their places: the two beyond them are closed.
    const uint8_t hello[4] = {};
    for (const auto& client : m_clients)
        client->Send(kServerDefaultTarget, kPing, hello, 4);
    for (int32_t i = 2; i < qxNetServer::kMaxConnections + 2; ++i)
        AddClient().Send(kServerDefaultTarget, kPing, hello, 4);
    UpdateUntil([&] { return m_server->GetAcceptedCount() == qxNetServer::kMaxConnections; });
    UpdateUntil([] { return false; });
    EXPECT_EQ(m_server->GetConnectionCount(), qxNetServer::kMaxConnections);
    int32_t connected = 0;
    for (const auto& client : m_clients)
        connected += client->IsConnected() ? 1 : 0;
    EXPECT_EQ(connected, qxNetServer::kMaxConnections);
}

TEST_P(qxLanTest, ReconnectingForgetsTheOldStream)
{
    // A host that sends half a header and is left for another.
    RecordingRouter router;
    qxNetClient client(*m_sockets, kLoopbackIp);
    client.SetRouter(&router);
    qxSocketHandle listener = kNoSocket;
    qxSocketHandle half = ConnectToOwnHost(client, listener);
    const uint8_t start[6] = {1, 0, 0, 0, 9, 9};
    ASSERT_EQ(m_sockets->Send(half, start, 6).count, 6);
    for (int32_t i = 0; i < 1000; ++i)
        client.Update(0.01f, true);

    ASSERT_TRUE(client.Connect(u"127.0.0.1", m_server->GetPort()));
    ASSERT_TRUE(UpdateUntil([&] {
        client.Update(0.01f, true);
        return m_server->GetConnectionCount() == 1;
    }));
    const uint8_t ping[4] = {4, 3, 2, 1};
    m_server->Send(kClientDefaultTarget, kPing, ping, 4, 0);
    ASSERT_TRUE(UpdateUntil([&] {
        client.Update(0.01f, true);
        return !router.deliveries.empty();
    }));
    EXPECT_EQ(router.deliveries[0].messageId, kPing);
    EXPECT_EQ(router.deliveries[0].payload, std::vector<uint8_t>(ping, ping + 4));
    EXPECT_TRUE(client.IsConnected());
    m_sockets->Close(half);
    m_sockets->Close(listener);
}

TEST_P(qxLanTest, HostileHostIsLeft)
{
    const std::vector<std::pair<const char*, qxNetFrameHeader>> cases = {
        {"length 0", {kClientDefaultTarget, kPing, 0}},
        {"length -5", {kClientDefaultTarget, kPing, -5}},
        {"length 70000", {kClientDefaultTarget, kChat, 70000}},
        {"short payload", {kClientDefaultTarget, kPing, 13}},
        {"in-process announcement", {kClientDefaultTarget, qxServerMessage::kMessageId, 12 + 104}},
    };
    qxSocketHandle listener = m_sockets->Open(qxSocketKind::Stream);
    ASSERT_TRUE(m_sockets->Bind(listener, {kLoopbackIp, 0}));
    ASSERT_TRUE(m_sockets->Listen(listener));
    qxSocketAddress address;
    m_sockets->GetLocalAddress(listener, &address);
    for (const auto& [name, header] : cases)
    {
        RecordingRouter router;
        qxNetClient client(*m_sockets, kLoopbackIp);
        client.SetRouter(&router);
        ASSERT_TRUE(client.Connect(u"127.0.0.1", address.port));
        qxSocketHandle host = kNoSocket;
        for (int32_t i = 0; i < kBoundedUpdates && host == kNoSocket; ++i)
            host = m_sockets->Accept(listener, nullptr);
        std::vector<uint8_t> bytes(kFrameHeaderSize + 200, 0xEE);
        EncodeFrameHeader(header, bytes.data());
        ASSERT_EQ(m_sockets->Send(host, bytes.data(), static_cast<int32_t>(bytes.size())).status, qxIoStatus::Done);
        for (int32_t i = 0; i < kBoundedUpdates && client.IsConnected(); ++i)
            client.Update(0.01f, true);
        EXPECT_FALSE(client.IsConnected()) << name;
        EXPECT_TRUE(router.deliveries.empty()) << name;
        m_sockets->Close(host);
    }
    m_sockets->Close(listener);
}

TEST_P(qxLanTest, AHostThatStopsReadingIsLeftBeforeTheClientsQueueGrowsPastItsBound)
{
    // A host that accepts and never reads: the client's sends pile up behind the full socket.
    RecordingRouter router;
    qxNetClient client(*m_sockets, kLoopbackIp);
    client.SetRouter(&router);
    qxSocketHandle listener = kNoSocket;
    qxSocketHandle deaf = ConnectToOwnHost(client, listener);
    ASSERT_NE(deaf, kNoSocket);

    const std::vector<uint8_t> block(30'000, 0x5A);
    int32_t longest = 0;
    int32_t refused = 0;
    for (int32_t i = 0; i < 100'000 && client.IsConnected(); ++i)
    {
        refused += client.Send(2, kChat, block.data(), static_cast<int32_t>(block.size())) < 0 ? 1 : 0;
        longest = std::max(longest, client.GetBacklog());
        client.Update(0.01f, true);
    }
    EXPECT_FALSE(client.IsConnected());
    EXPECT_EQ(refused, 1) << "the send that passed the bound says so, and the connection is gone";
    EXPECT_LE(longest, qxNetClient::kMaxBacklog);
    EXPECT_EQ(client.Send(2, kPing, block.data(), 4), -1);
    m_sockets->Close(deaf);
    m_sockets->Close(listener);
}

TEST_P(qxLanTest, IdleConnectionsDoNotLockOutAGoodClient)
{
    // Eight peers hold every slot: some never speak, some leave a frame unfinished.
    std::vector<uint8_t> headerOnly(kFrameHeaderSize);
    EncodeFrameHeader({kServerDefaultTarget, kChat, kFrameHeaderSize + 500}, headerOnly.data());
    const std::vector<std::vector<uint8_t>> idle = {
        {},                 // silent
        {1, 0, 0, 0, 2, 0}, // half a header
        headerOnly,         // a header whose payload never comes
    };
    std::vector<qxSocketHandle> hostile;
    for (int32_t i = 0; i < qxNetServer::kMaxConnections; ++i)
    {
        hostile.push_back(ConnectRaw());
        const std::vector<uint8_t>& bytes = idle[static_cast<size_t>(i) % idle.size()];
        if (!bytes.empty())
        {
            ASSERT_EQ(m_sockets->Send(hostile.back(), bytes.data(), static_cast<int32_t>(bytes.size())).count,
                      static_cast<int32_t>(bytes.size()));
        }
    }
    ASSERT_TRUE(UpdateUntil([&] { return m_server->GetConnectionCount() == qxNetServer::kMaxConnections; }));

    // Ten seconds without a complete frame: all eight are closed, and the owner hears of each.
    for (int32_t second = 0; second < 11; ++second)
        m_server->Update(1.0f);
    EXPECT_EQ(m_server->GetConnectionCount(), 0);
    EXPECT_EQ(m_hostRouter.Of(qxDisconnectMessage::kMessageId).size(), hostile.size());

    // Now the good client gets in and is served.
    qxNetClient& good = AddClient();
    const uint8_t ping[4] = {1, 2, 3, 4};
    good.Send(kServerDefaultTarget, kPing, ping, 4);
    ASSERT_TRUE(UpdateUntil([&] { return m_hostRouter.Of(kPing).size() == 1; }));
    const int32_t goodId = m_hostRouter.Of(kPing)[0].sender;
    m_server->Send(kClientDefaultTarget, kPing, ping, 4, goodId);
    EXPECT_TRUE(UpdateUntil([&] { return m_clientRouters.back()->Of(kPing).size() == 1; }));

    // Having spoken, a client may stay quiet as long as it likes, and its next frame may then take a while
    // to arrive whole.
    std::vector<uint8_t> frame;
    AppendFrame(frame, kServerDefaultTarget, kPing, ping, 4);
    for (int32_t second = 0; second < 30; ++second)
    {
        m_server->Update(1.0f);
        good.Update(1.0f, true);
    }
    qxSocketHandle talker = ConnectRaw();
    ASSERT_EQ(m_sockets->Send(talker, frame.data(), 16).count, 16);
    ASSERT_TRUE(UpdateUntil([&] { return m_hostRouter.Of(kPing).size() == 2; }));
    const int32_t talkerId = m_hostRouter.Of(kPing)[1].sender;
    for (int32_t second = 0; second < 30; ++second)
        m_server->Update(1.0f);
    ASSERT_EQ(m_sockets->Send(talker, frame.data(), 10).count, 10);
    for (int32_t second = 0; second < 9; ++second)
        m_server->Update(1.0f);
    ASSERT_EQ(m_sockets->Send(talker, frame.data() + 10, 6).count, 6);
    ASSERT_TRUE(UpdateUntil([&] { return m_hostRouter.Of(kPing).size() == 3; }));
    EXPECT_NE(m_server->FindConnection(goodId), nullptr);
    EXPECT_NE(m_server->FindConnection(talkerId), nullptr);
    EXPECT_EQ(m_hostRouter.Of(qxDisconnectMessage::kMessageId).size(), hostile.size());
    m_sockets->Close(talker);
    for (qxSocketHandle& socket : hostile)
        m_sockets->Close(socket);
}

TEST_P(qxLanTest, SilentConnectionsReopenedAsFastAsTheyAreClosedDoNotKeepPlayersOut)
{
    // Eight sockets that connect and say nothing, each opened again the moment the host closes it.
    std::vector<qxSocketHandle> hostile;
    for (int32_t i = 0; i < qxNetServer::kMaxConnections; ++i)
        hostile.push_back(ConnectRaw());
    int32_t reopened = 0;
    const auto reopenClosed = [&] {
        for (qxSocketHandle& socket : hostile)
        {
            uint8_t byte = 0;
            if (m_sockets->Receive(socket, &byte, 1).status == qxIoStatus::Closed)
            {
                m_sockets->Close(socket);
                socket = ConnectRaw();
                ++reopened;
            }
        }
    };
    for (int32_t i = 0; i < 50; ++i)
    {
        m_server->Update(0.01f);
        reopenClosed();
    }
    ASSERT_EQ(m_server->GetConnectionCount(), qxNetServer::kMaxConnections);

    // Players join one after another while the sockets go on; each speaks as soon as it is connected, as
    // game clients do, and each is admitted and served.
    ASSERT_NO_FATAL_FAILURE(JoinPlayersAndServeThem(3, 0, 200, [&] {
        m_server->Update(0.01f);
        for (auto& client : m_clients)
            client->Update(0.01f, true);
        reopenClosed();
    }));
    EXPECT_GT(reopened, 10) << "the silent sockets kept coming";
    for (qxSocketHandle& socket : hostile)
        m_sockets->Close(socket);
}

TEST_P(qxLanTest, SocketsThatDripBytesReopenedAsTheyAreClosedDoNotKeepPlayersOut)
{
    // Eight sockets that send a byte as they connect and one more every four seconds, never a whole frame, each
    // opened again the moment the host closes it.
    constexpr float kStep = 0.01f;
    constexpr int32_t kDripUpdates = 400;
    const uint8_t drop = 0x55;
    const auto open = [&] {
        const qxSocketHandle socket = ConnectRaw();
        EXPECT_EQ(m_sockets->Send(socket, &drop, 1).count, 1);
        return socket;
    };
    std::vector<qxSocketHandle> hostile;
    for (int32_t i = 0; i < qxNetServer::kMaxConnections; ++i)
        hostile.push_back(open());
    int32_t reopened = 0;
    int32_t updates = 0;
    const auto update = [&] {
        m_server->Update(kStep);
        for (auto& client : m_clients)
            client->Update(kStep, true);
        ++updates;
        for (qxSocketHandle& socket : hostile)
        {
            uint8_t byte = 0;
            if (m_sockets->Receive(socket, &byte, 1).status == qxIoStatus::Closed)
            {
                m_sockets->Close(socket);
                socket = open();
                ++reopened;
            }
            else if (updates % kDripUpdates == 0)
            {
                m_sockets->Send(socket, &drop, 1);
            }
        }
    };
    for (int32_t i = 0; i < 50; ++i)
        update();
    ASSERT_EQ(m_server->GetConnectionCount(), qxNetServer::kMaxConnections);
    for (const int32_t id : m_server->GetClientIds())
        ASSERT_GT(m_server->FindConnection(id)->received.Count(), 0) << "each place is held by a socket that spoke";

    // A player joins four times while the sockets go on, three seconds apart; each speaks as soon as it is
    // connected, as game clients do, and each is admitted and served.
    ASSERT_NO_FATAL_FAILURE(JoinPlayersAndServeThem(4, 300, 0, update));
    EXPECT_GT(reopened, 10) << "the dripping sockets kept coming";
    for (qxSocketHandle& socket : hostile)
        m_sockets->Close(socket);
}

TEST_P(qxLanTest, AClientSendingFasterThanAnyGameIsClosed)
{
    qxNetClient& steady = AddClient();
    qxNetClient& flood = AddClient();
    ASSERT_TRUE(UpdateUntil([&] { return m_server->GetConnectionCount() == 2; }));
    const uint8_t ping[4] = {1, 0, 0, 0};
    // Two seconds of host updates: the steady client sends what a busy game does, the other ten times more
    // than the bound allows.
    for (int32_t update = 0; update < 200 && flood.IsConnected(); ++update)
    {
        for (int32_t i = 0; i < 5; ++i)
            steady.Send(7, kPing, ping, 4);
        for (int32_t i = 0; i < qxNetServer::kMaxFramesPerSecond / 10; ++i)
            flood.Send(7, kPing, ping, 4);
        m_server->Update(0.01f);
        steady.Update(0.01f, true);
        flood.Update(0.01f, true);
    }
    const std::vector<Delivery> gone = m_hostRouter.Of(qxDisconnectMessage::kMessageId);
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].sender, m_hostRouter.Of(qxConnectMessage::kMessageId)[1].sender);
    EXPECT_EQ(m_server->GetConnectionCount(), 1);
    EXPECT_TRUE(steady.IsConnected());
}

TEST_P(qxLanTest, AClientThatNeverReadsIsDroppedWhileOthersAreServed)
{
    struct Case
    {
        const char* name;
        int32_t frameBytes;
        bool unreliable; // only frames that are sent once: no backlog builds, the refusal time-out must act
    };
    const Case cases[] = {
        {"frames that must arrive", 30'000, false},
        {"state that is sent once", 1'000, true},
    };
    for (const Case& c : cases)
    {
        // A fresh host for each case.
        TearDown();
        m_clientRouters.clear();
        m_hostRouter.deliveries.clear();
        SetUp();
        qxNetClient& deaf = AddClient();
        qxNetClient& good = AddClient();
        ASSERT_TRUE(UpdateUntil([&] { return m_server->GetConnectionCount() == 2; })) << c.name;
        const std::vector<uint8_t> hello = {0, 0, 0, 0};
        deaf.Send(kServerDefaultTarget, kPing, hello.data(), 4); // it speaks once, then reads nothing
        const int32_t deafId = m_hostRouter.Of(qxConnectMessage::kMessageId)[0].sender;
        const int32_t goodId = m_hostRouter.Of(qxConnectMessage::kMessageId)[1].sender;
        if (c.unreliable) // a small kernel buffer, so the stall comes in a few hundred updates
            m_sockets->SetSendBufferSize(m_server->FindConnection(deafId)->socket, 4096);

        const std::vector<uint8_t> block(static_cast<size_t>(c.frameBytes), 0x33);
        int32_t updates = 0;
        int32_t pingsSent = 0;
        for (; updates < 100'000 && m_server->FindConnection(deafId) != nullptr; ++updates)
        {
            if (c.unreliable)
                m_server->SendUnreliable(2, kChat, block.data(), c.frameBytes, 0);
            else
                m_server->Send(2, kChat, block.data(), c.frameBytes, 0);
            const uint8_t ping[4] = {static_cast<uint8_t>(pingsSent), 0, 0, 0};
            m_server->Send(kClientDefaultTarget, kPing, ping, 4, goodId);
            good.Send(kServerDefaultTarget, kPing, ping, 4);
            ++pingsSent;
            m_server->Update(0.05f);
            good.Update(0.05f, true);
        }
        ASSERT_EQ(m_server->FindConnection(deafId), nullptr) << c.name;
        const std::vector<Delivery> gone = m_hostRouter.Of(qxDisconnectMessage::kMessageId);
        ASSERT_EQ(gone.size(), 1u) << c.name;
        EXPECT_EQ(gone[0].sender, deafId) << c.name;

        // The good client was served all along and still is.
        ASSERT_TRUE(UpdateUntil([&] {
            good.Update(kUpdateStep, true);
            return m_clientRouters[1]->Of(kPing).size() == static_cast<size_t>(pingsSent) &&
                   m_hostRouter.Of(kPing).size() == static_cast<size_t>(pingsSent) + 1;
        })) << c.name;
        for (size_t i = 0; i < static_cast<size_t>(pingsSent); ++i)
            EXPECT_EQ(m_clientRouters[1]->Of(kPing)[i].payload[0], static_cast<uint8_t>(i)) << c.name;
        EXPECT_NE(m_server->FindConnection(goodId), nullptr) << c.name;
    }
}

TEST_P(qxLanTest, ABurstOfConnectsIsTakenAndAdmittedAtOnceAndTheRestClosed)
{
    std::vector<qxSocketHandle> burst;
    for (int32_t i = 0; i < 40; ++i)
        burst.push_back(ConnectRaw());
    m_server->Update(kUpdateStep);
    // Those beyond the slots are closed in that same update: nobody is left queued behind them.
    int32_t closed = 0;
    for (const qxSocketHandle socket : burst)
    {
        uint8_t byte = 0;
        qxIoStatus status = qxIoStatus::WouldBlock;
        for (int32_t i = 0; i < 100 && status == qxIoStatus::WouldBlock; ++i) // a held socket stays quiet
            status = m_sockets->Receive(socket, &byte, 1).status;
        closed += status == qxIoStatus::Closed ? 1 : 0;
    }
    // Silent as they all are, each newcomer beyond the places took the place of the one silent longest: the
    // last eight hold them.
    EXPECT_EQ(closed, 40 - qxNetServer::kMaxConnections);
    EXPECT_EQ(m_server->GetAcceptedCount(), 40);
    EXPECT_EQ(m_server->GetConnectionCount(), qxNetServer::kMaxConnections);
    EXPECT_EQ(m_hostRouter.Of(qxDisconnectMessage::kMessageId).size(), 40u - qxNetServer::kMaxConnections);
    for (qxSocketHandle& socket : burst)
        m_sockets->Close(socket);
}

TEST_P(qxLanTest, JunkDatagramsDoNotHideAnnouncements)
{
    qxNetClient browser(*m_sockets, kLoopbackIp);
    RecordingRouter browserRouter;
    browser.SetRouter(&browserRouter);
    ASSERT_EQ(browser.ListenForServers(0), 0);
    qxSocketHandle stranger = m_sockets->Open(qxSocketKind::Datagram);
    const uint8_t junk[20] = {};
    for (int32_t i = 0; i < 100; ++i)
        m_sockets->SendTo(stranger, junk, sizeof(junk), {kLoopbackIp, browser.GetBrowsePort()});
    m_sockets->Close(stranger);
    qxNetServer host(*m_sockets, {kLoopbackIp, browser.GetBrowsePort()});
    host.SetRouter(&m_hostRouter);
    ASSERT_TRUE(host.Start(u"127.0.0.1", 0, true));
    host.Update(kUpdateStep);

    // All the junk and the announcement behind it in one update (loopback delivers a datagram before its send
    // returns).
    browser.Update(kUpdateStep, true);
    EXPECT_EQ(browserRouter.Of(qxServerMessage::kMessageId).size(), 1u);
}

TEST_P(qxLanTest, AFailedStartAnnouncesNothingAndLeavesNothingOpen)
{
    qxNetClient browser(*m_sockets, kLoopbackIp);
    RecordingRouter browserRouter;
    browser.SetRouter(&browserRouter);
    ASSERT_EQ(browser.ListenForServers(0), 0);
    qxNetClient second(*m_sockets, kLoopbackIp);
    if (!GetParam())
    {
        // Two games on one machine browse the same port side by side (the system's sockets share it); the
        // second one goes again, so that the unicast announcements below reach the first.
        EXPECT_EQ(second.ListenForServers(browser.GetBrowsePort()), 0);
        second.Close();
    }
    // A port that cannot be bound answers as a failed bind does, and is left closed.
    EXPECT_EQ(second.ListenForServers(70000), qxNetClient::kListenFailed);
    EXPECT_FALSE(second.IsBrowsing());

    qxNetServer host(*m_sockets, {kLoopbackIp, browser.GetBrowsePort()});
    host.SetRouter(&m_hostRouter);
    const std::vector<std::pair<const char*, std::pair<qxString, int32_t>>> failures = {
        {"port in use", {u"127.0.0.1", m_server->GetPort()}},
        {"not a dotted address", {u"localhost", 0}},
        {"port out of range", {u"127.0.0.1", 70000}},
    };
    for (const auto& [name, where] : failures)
    {
        // A running game first, so there is an announcement and a port that could go stale.
        const int32_t openBefore = m_watched->OpenCount();
        ASSERT_TRUE(host.Start(u"127.0.0.1", 0, true)) << name;
        host.Update(kUpdateStep);
        ASSERT_TRUE(UpdateUntil([&] {
            browser.Update(kUpdateStep, true);
            return !browserRouter.deliveries.empty();
        })) << name;
        browserRouter.deliveries.clear();

        EXPECT_FALSE(host.Start(where.first, where.second, true)) << name;
        EXPECT_EQ(host.GetPort(), 0) << name;
        EXPECT_EQ(m_watched->OpenCount(), openBefore) << name << ": everything it opened is closed";
        for (int32_t i = 0; i < 5; ++i)
        {
            host.Update(1.5f);
            for (int32_t j = 0; j < 100; ++j)
                browser.Update(kUpdateStep, true);
        }
        EXPECT_TRUE(browserRouter.deliveries.empty()) << name;
    }
}

TEST_P(qxLanTest, AConnectionStartedWithoutWaitingIsFinishedByPolling)
{
    RecordingRouter router;
    qxNetClient client(*m_sockets, kLoopbackIp);
    client.SetRouter(&router);
    ASSERT_EQ(client.ListenForServers(0), 0);
    ASSERT_TRUE(client.BeginConnect({kLoopbackIp, static_cast<uint16_t>(m_server->GetPort())}));
    EXPECT_FALSE(client.IsBrowsing());
    qxConnectState state = qxConnectState::InProgress;
    for (int32_t i = 0; i < kBoundedUpdates && state == qxConnectState::InProgress; ++i)
    {
        EXPECT_FALSE(client.IsConnected() && client.IsConnecting());
        state = client.PollConnect();
    }
    ASSERT_EQ(state, qxConnectState::Connected);
    EXPECT_TRUE(client.IsConnected());
    EXPECT_FALSE(client.IsConnecting());
    m_server->Update(kUpdateStep);
    EXPECT_EQ(m_server->GetAcceptedCount(), 1);

    // A port nobody listens on: the attempt fails and leaves nothing open.
    const int32_t openBefore = m_watched->OpenCount();
    qxSocketHandle probe = m_sockets->Open(qxSocketKind::Stream);
    qxSocketAddress unused;
    ASSERT_TRUE(m_sockets->Bind(probe, {kLoopbackIp, 0}) && m_sockets->GetLocalAddress(probe, &unused));
    m_sockets->Close(probe);
    client.Close();
    const int32_t openClosed = m_watched->OpenCount();
    state = client.BeginConnect({kLoopbackIp, unused.port}) ? qxConnectState::InProgress : qxConnectState::Failed;
    for (int32_t i = 0; i < kBoundedUpdates && state == qxConnectState::InProgress; ++i)
        state = client.PollConnect();
    EXPECT_EQ(state, qxConnectState::Failed);
    EXPECT_FALSE(client.IsConnected());
    EXPECT_FALSE(client.IsConnecting());
    EXPECT_EQ(m_watched->OpenCount(), openClosed);
    EXPECT_LE(openClosed, openBefore);
}

TEST_P(qxLanTest, HostNamesAreLookedUpWithinTheConnectWait)
{
    // A name whose lookup never ends: each Connect gives up within its bound and leaves nothing open.
    m_watched->SlowNames();
    const int32_t openBefore = m_watched->OpenCount();
    RecordingRouter router;
    qxNetClient client(*m_sockets, kLoopbackIp);
    client.SetRouter(&router);
    EXPECT_FALSE(client.Connect(u"slow.invalid", m_server->GetPort()));
    EXPECT_FALSE(client.IsConnected());
    qxHttpClient master(*m_sockets);
    EXPECT_FALSE(master.Connect(u"slow.invalid", static_cast<uint16_t>(m_server->GetPort())));
    // A connect given a shorter wait (a host's own client) keeps to it.
    EXPECT_FALSE(client.Connect(u"slow.invalid", m_server->GetPort(), 250));
    ASSERT_EQ(m_watched->waits.size(), 3u);
    EXPECT_EQ(m_watched->waits[0], qxNetClient::kConnectWaitMs);
    EXPECT_EQ(m_watched->waits[1], qxHttpClient::kConnectWaitMs);
    EXPECT_EQ(m_watched->waits[2], 250);

    // A request never waits on the name at all: it is polled from the updates.
    master.GetHosts();
    for (int32_t i = 0; i < 10; ++i)
        master.Update();
    EXPECT_EQ(m_watched->waits.size(), 3u);
    EXPECT_EQ(m_watched->names.size(), 4u);
    EXPECT_EQ(m_watched->OpenCount(), openBefore);
}

INSTANTIATE_TEST_SUITE_P(Systems, qxLanTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Memory" : "Posix"; });

} // namespace
