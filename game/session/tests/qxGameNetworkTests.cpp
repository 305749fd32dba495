// A network game as the lobby's start hands it to the game worlds: the host's world takes the server with its
// router and its own client with its router, a peer's world its client with its router, all on loopback. The
// entities live in each world's own scene; what one machine sends to a handle reaches the entity under that
// handle on the others, and only there. Frames for entities a machine lacks or of kinds its router does not
// take go no further, with a line; a connection that comes once the game runs is refused.
#include "world/tests/qxGameWorldFixture.h"

#include "base/tests/qxLogCapture.h"
#include "effects/qxGameMessages.h"
#include "net/qxClientRouter.h"
#include "net/qxNetClient.h"
#include "net/qxNetFrame.h"
#include "net/qxNetMessages.h"
#include "net/qxNetServer.h"
#include "net/qxServerRouter.h"
#include "script/machinery/qxScriptServices.h"
#include "session/qxGameNetGate.h"
#include "vehicles/qxCarInput.h"
#include "vehicles/qxCarMessages.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

constexpr int32_t kBoundedUpdates = 20'000;
constexpr int32_t kEntity = 5000;
// A record of the lobby's phase (its players' records), which the lobby lets peers send before the game.
constexpr int32_t kLobbyRecord = HashName("qxPlayerMessage");
constexpr int32_t kLobbyRecordSize = 144;

// Notes every message it is given: "<id> <size> <sender>".
class NetProbe : public qxTypedObject, public qxMessageReceiver
{
    QX_DECLARE_CLASS(NetProbe)
    QX_DECLARE_MESSAGE_MAP(NetProbe, qxMessageReceiver)

  public:
    NetProbe()
    {
        QX_REGISTER_MESSAGE(qxCarData::kMessageId, OnData);
        QX_REGISTER_MESSAGE(qxCarInput::kMessageId, OnInput);
        QX_REGISTER_MESSAGE(qxPlayerLeft::kMessageId, OnPlayerLeft);
        QX_REGISTER_MESSAGE(kLobbyRecord, OnLobbyRecord);
    }

    struct Heard
    {
        int32_t messageId;
        int32_t size;
        int32_t sender;
    };
    std::vector<Heard> heard;
    std::vector<int32_t> left;
    // Runs after each message noted.
    std::function<void()> onHeard;

  private:
    void OnPlayerLeft(const qxPlayerLeft& message, const qxMessageContext&) { left.push_back(message.clientId); }
    // Wire records of any size: what arrives is the point.
    void OnLobbyRecord(qxMessageBytes bytes, const qxMessageContext& context) { Note(kLobbyRecord, bytes, context); }
    void OnData(qxMessageBytes bytes, const qxMessageContext& context) { Note(qxCarData::kMessageId, bytes, context); }
    void OnInput(qxMessageBytes bytes, const qxMessageContext& context)
    {
        Note(qxCarInput::kMessageId, bytes, context);
    }
    void Note(int32_t messageId, qxMessageBytes bytes, const qxMessageContext& context)
    {
        heard.push_back({messageId, bytes.size, context.extra});
        if (onHeard)
            onHeard();
    }
};

class qxGameNetworkTest : public qxGameWorldTest
{
  protected:
    void SetUp() override
    {
        qxGameWorldTest::SetUp();
        if (HasFatalFailure())
            return;
        qxGameWorldServices services;
        services.engine = &engine;
        services.video = video;
        services.frontEnd = &frontEnd;
        services.fonts = [](const qxGameFontSpec& spec, const qxString& face) {
            return std::make_unique<qxFixedFont>(8.0f, spec.size, face);
        };
        peer = std::make_unique<qxGameWorld>(services);
    }

    void TearDown() override
    {
        // A test may have made either world the engine's layer.
        engine.SetMLP(nullptr, false);
        if (world != nullptr)
        {
            world->GetEntityManager().RemoveObject(&hostProbe);
            world->EndGame();
        }
        if (peer != nullptr)
        {
            peer->GetEntityManager().RemoveObject(&peerProbe);
            peer->EndGame();
        }
        peer.reset();
        qxGameWorldTest::TearDown();
    }

    // The session as the lobby leaves it (host and peer joined, routers linked to their connections), then
    // handed to the worlds as the start does.
    void StartGame()
    {
        hostServerRouter.GetAllowList().Allow(kLobbyRecord, kLobbyRecordSize);
        hostClientRouter.GetAllowList().Allow(kLobbyRecord, kLobbyRecordSize);
        peerRouter.GetAllowList().Allow(kLobbyRecord, kLobbyRecordSize);
        auto server = std::make_unique<qxNetServer>();
        hostServerRouter.SetServer(server.get());
        ASSERT_TRUE(server->Start(u"127.0.0.1", 0, false));
        port = server->GetPort();
        auto hostClient = std::make_unique<qxNetClient>();
        auto peerClient = std::make_unique<qxNetClient>();
        hostClientRouter.SetClient(hostClient.get());
        peerRouter.SetClient(peerClient.get());
        // The host's own client joins first, then the peer, whose id is the last the server gave.
        const auto join = [&](qxNetClient& client, int32_t count) {
            if (!client.Connect(u"127.0.0.1", port))
                return false;
            for (int32_t i = 0; i < kBoundedUpdates && server->GetConnectionCount() < count; ++i)
                server->Update(0.01f);
            return server->GetConnectionCount() == count;
        };
        ASSERT_TRUE(join(*hostClient, 1));
        ASSERT_TRUE(join(*peerClient, 2));
        peerId = hostServerRouter.GetNextHandle() - 1;
        ASSERT_NE(server->FindConnection(peerId), nullptr);

        world->SetServer(std::move(server), &hostServerRouter);
        world->SetClient(std::move(hostClient), &hostClientRouter);
        peer->SetClient(std::move(peerClient), &peerRouter);
        world->GetEntityManager().AddObjectWithHandle(&hostProbe, kEntity);
        peer->GetEntityManager().AddObjectWithHandle(&peerProbe, kEntity);
    }

    // Every machine's network updates until done (or a bound).
    bool Pump(const std::function<bool()>& done)
    {
        for (int32_t i = 0; i < kBoundedUpdates && !done(); ++i)
        {
            if (qxNetServer* const server = world->GetServer())
                server->Update(0.01f);
            if (qxNetClient* const client = world->GetClient())
                client->Update(0.01f, true);
            if (qxNetClient* const client = peer->GetClient())
                client->Update(0.01f, true);
        }
        return done();
    }

    // A few rounds, for what must not arrive.
    void Settle()
    {
        int32_t rounds = 0;
        Pump([&] { return ++rounds > 50; });
    }

    // What the host's entities send to their copies (qxGameWorldNetwork, as the cars use it).
    void HostSends(int32_t handle)
    {
        uint8_t bytes[qxCarData::kWireSize] = {};
        world->GetNetwork()->SendToPeers(handle, qxCarData::kMessageId, bytes, qxCarData::kWireSize);
    }

    // What a client's driver sends its car on the host.
    void PeerSends(int32_t handle, int32_t messageId)
    {
        uint8_t bytes[qxCarInput::kWireSize] = {};
        peer->GetClientRouter()->Send(handle, messageId, bytes, qxCarInput::kWireSize);
    }

    std::unique_ptr<qxGameWorld> peer;
    // The lobby's routers, which outlive the connections the worlds own.
    qxServerRouter hostServerRouter;
    qxClientRouter hostClientRouter;
    qxClientRouter peerRouter;
    NetProbe hostProbe;
    NetProbe peerProbe;
    int32_t port = 0;
    int32_t peerId = 0;
};

TEST_F(qxGameNetworkTest, EntitiesHearTheirCopiesOnTheOtherMachinesAndNothingElse)
{
    ASSERT_NO_FATAL_FAILURE(StartGame());
    EXPECT_TRUE(peer->IsNetworkClient());
    EXPECT_FALSE(world->IsNetworkClient());

    // The host's entity to its copy on the peer; the host's own client hears it too, but hands it to nobody.
    HostSends(kEntity);
    ASSERT_TRUE(Pump([&] { return !peerProbe.heard.empty(); }));
    Settle();
    ASSERT_EQ(peerProbe.heard.size(), 1u);
    EXPECT_EQ(peerProbe.heard[0].messageId, qxCarData::kMessageId);
    EXPECT_EQ(peerProbe.heard[0].size, qxCarData::kWireSize);
    EXPECT_EQ(peerProbe.heard[0].sender, 0);
    EXPECT_TRUE(hostProbe.heard.empty()) << "the host's entity never hears its own broadcast";

    // The peer's driver to its car on the host, which learns the connection it came on.
    PeerSends(kEntity, qxCarInput::kMessageId);
    ASSERT_TRUE(Pump([&] { return !hostProbe.heard.empty(); }));
    ASSERT_EQ(hostProbe.heard.size(), 1u);
    EXPECT_EQ(hostProbe.heard[0].messageId, qxCarInput::kMessageId);
    EXPECT_EQ(hostProbe.heard[0].sender, peerId);
    EXPECT_EQ(peerProbe.heard.size(), 1u);

    // An entity the peer does not have: dropped there with a line, and the session goes on.
    {
        qxLogCapture log(1);
        HostSends(kEntity + 1);
        ASSERT_TRUE(Pump([&] { return peerRouter.GetDroppedCount() == 1; }));
        EXPECT_EQ(log.Count("for handle 5001, which this machine does not have"), 1);
    }
    HostSends(kEntity);
    ASSERT_TRUE(Pump([&] { return peerProbe.heard.size() == 2; }));

    // A kind the host does not take from clients never reaches the entity: the sender is cut off, with a line.
    qxLogCapture log(1);
    PeerSends(kEntity, HashName("qxNotForTheHost"));
    ASSERT_TRUE(Pump([&] { return world->GetServer()->GetConnectionCount() == 1; }));
    EXPECT_EQ(hostProbe.heard.size(), 1u);
    EXPECT_EQ(log.Count("not allowed"), 1);
    EXPECT_EQ(log.Count("player " + std::to_string(peerId) + " left the game"), 1);
}

TEST_F(qxGameNetworkTest, AConnectionToAGameThatRunsIsRefusedAndTheGameGoesOn)
{
    ASSERT_NO_FATAL_FAILURE(StartGame());
    qxNetServer& server = *world->GetServer();
    qxClientRouter lateRouter;
    qxNetClient late;
    lateRouter.SetClient(&late);
    qxLogCapture log(1);
    ASSERT_TRUE(late.Connect(u"127.0.0.1", port));
    // Refused and closed at once: the latecomer's connection ends.
    ASSERT_TRUE(Pump([&] {
        late.Update(0.01f, true);
        return !late.IsConnected();
    }));
    EXPECT_EQ(server.GetConnectionCount(), 2);
    EXPECT_EQ(world->GetNetGate().GetRefusedCount(), 1);
    EXPECT_EQ(log.Count("refused: the game has started"), 1);
    lateRouter.SetClient(nullptr);

    HostSends(kEntity);
    PeerSends(kEntity, qxCarInput::kMessageId);
    EXPECT_TRUE(Pump([&] { return peerProbe.heard.size() == 1 && hostProbe.heard.size() == 1; }))
        << "the players still hear each other";
}

// The game is a phase of its own: a lobby record still under way when it starts is taken off the stream without
// reaching anyone, and the peer that sent it stays in the game; in the lobby the routers delivered it.
TEST_F(qxGameNetworkTest, TheLobbysRecordsAreNoLongerHandledOnceTheGameRuns)
{
    ASSERT_NO_FATAL_FAILURE(StartGame());
    NetProbe hostDefault;
    NetProbe peerDefault;
    hostServerRouter.SetDefaultHandler(&hostDefault);
    peerRouter.SetDefaultHandler(&peerDefault);
    qxLogCapture log(1);
    const uint8_t record[kLobbyRecordSize] = {};
    peerRouter.Send(kServerDefaultTarget, kLobbyRecord, record, kLobbyRecordSize);
    world->GetServer()->Send(kClientDefaultTarget, kLobbyRecord, record, kLobbyRecordSize, 0);
    Settle();
    EXPECT_TRUE(hostDefault.heard.empty());
    EXPECT_TRUE(peerDefault.heard.empty());
    EXPECT_EQ(world->GetServer()->GetConnectionCount(), 2) << "a late lobby record is no reason to cut a player off";
    EXPECT_EQ(log.Count("not allowed"), 0);
    hostServerRouter.SetDefaultHandler(&world->GetNetGate());
    peerRouter.SetDefaultHandler(&peer->GetNetGate());

    // The game's own records still go through.
    HostSends(kEntity);
    PeerSends(kEntity, qxCarInput::kMessageId);
    EXPECT_TRUE(Pump([&] { return peerProbe.heard.size() == 1 && hostProbe.heard.size() == 1; }));
}

// A player whose connection ends leaves the game: the host tells its scene (the player's car goes) and the other
// peers, whose scenes are told the same; a machine does not act on the notice of its own leaving.
TEST_F(qxGameNetworkTest, APlayerWhoLeavesIsTakenOutOfEveryScene)
{
    ASSERT_NO_FATAL_FAILURE(StartGame());
    qxClientRouter otherRouter;
    auto other = std::make_unique<qxNetClient>();
    otherRouter.SetClient(other.get());
    // A second peer, accepted before the game as the lobby would (the running game refuses newcomers).
    world->GetServerRouter()->SetDefaultHandler(nullptr);
    ASSERT_TRUE(other->Connect(u"127.0.0.1", port));
    ASSERT_TRUE(Pump([&] { return world->GetServer()->GetConnectionCount() == 3; }));
    const int32_t otherId = hostServerRouter.GetNextHandle() - 1;
    world->GetServerRouter()->SetDefaultHandler(&world->GetNetGate());
    peer->GetClient()->SetClientId(peerId);

    qxLogCapture log(1);
    other->Close();
    ASSERT_TRUE(Pump([&] { return !peerProbe.left.empty(); }));
    Settle();
    EXPECT_EQ(hostProbe.left, std::vector<int32_t>{otherId});
    EXPECT_EQ(peerProbe.left, std::vector<int32_t>{otherId});
    EXPECT_EQ(world->GetServer()->GetConnectionCount(), 2);
    EXPECT_EQ(log.Count("player " + std::to_string(otherId) + " left the game"), 2);
    otherRouter.SetClient(nullptr);

    // The host's notice of this very peer (its connection seen as lost) changes nothing on the peer itself.
    const qxDisconnectMessage notice{peerId};
    world->GetServer()->Send(kClientDefaultTarget, qxDisconnectMessage::kMessageId, &notice,
                             static_cast<int32_t>(sizeof notice), peerId);
    Settle();
    EXPECT_EQ(peerProbe.left, std::vector<int32_t>{otherId});
}

// The host's end of a mission reaches a client in its frame's network step and takes it back to its lobby, which
// takes the session from the world. That frame runs no step of the mission: a client's countdown of its own would
// end it a second time, now as a game without the network, and book its reward once more.
TEST_F(qxGameNetworkTest, AClientWhoseMissionTheHostEndedRunsNoMoreOfIt)
{
    ASSERT_NO_FATAL_FAILURE(StartGame());
    qxProbeEntity steps(probeJournal, "peer");
    peer->GetEntityManager().AddObject(&steps);
    engine.SetMLP(peer.get(), true);
    Frame(40);
    ASSERT_FALSE(Noted("peer qxUpdate ").empty()) << "the client's mission runs while it plays";

    std::unique_ptr<qxNetClient> lobby;
    peerProbe.onHeard = [&] { lobby = peer->TakeClient(); };
    HostSends(kEntity);
    for (int32_t frame = 0; frame < 500 && lobby == nullptr; ++frame)
    {
        world->GetServer()->Update(0.01f);
        probeJournal.clear();
        Frame(40);
    }
    ASSERT_NE(lobby, nullptr) << "the host's end never reached the client";
    EXPECT_EQ(Noted("peer qxUpdate "), std::vector<std::string>{}) << "a step ran in the frame of the end";
    peer->GetEntityManager().RemoveObject(&steps);
    peerRouter.SetClient(nullptr);
}

} // namespace
