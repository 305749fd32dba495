// The lobby model with scripted message sequences, no sockets: a host and its clients joined by an in-test
// network that delivers what each sends, in order, with the sender the routers would give. Forged frames are
// put on that network as a client's socket would put them.
#include "frontend/multiplayer/qxLobbyModel.h"

#include "base/qxSharedRandom.h"
#include "base/tests/qxLogCapture.h"
#include "net/qxNetMessages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{

std::string Narrow(const qxString& text)
{
    std::string out;
    for (int32_t i = 0; i < text.Length(); ++i)
        out.push_back(static_cast<char>(text[i]));
    return out;
}

qxString LanguageText(int32_t key)
{
    if (key == qxLobbyModel::kNamedText)
        return u"%s joins the game";
    if (key == qxLobbyModel::kRenamedText)
        return u"%s is now called %s";
    if (key == qxLobbyModel::kLeftText)
        return u"%s left the game";
    return {};
}

std::vector<uint8_t> Int32Bytes(int32_t value)
{
    std::vector<uint8_t> bytes(4);
    for (int32_t i = 0; i < 4; ++i)
        bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
    return bytes;
}

std::vector<uint8_t> PlayerBytes(int32_t id, const qxString& name, int32_t car, int32_t colour, uint8_t ready)
{
    qxPlayerRecord record;
    record.clientId = id;
    record.name = name;
    record.carHash = car;
    record.colour = colour;
    record.ready = ready;
    uint8_t bytes[kPlayerRecordSize];
    EncodePlayerRecord(record, bytes);
    return {bytes, bytes + kPlayerRecordSize};
}

struct Network;

// One machine: its lobby model, and what the lobby told its screen.
struct Machine : qxLobbyLink, qxLobbyListener
{
    Machine(Network& network, bool host);

    void SendToHost(int32_t messageId, const void* payload, int32_t size) override;
    void SendToClients(int32_t messageId, const void* payload, int32_t size, int32_t clientId) override;
    void DropClient(int32_t clientId) override;
    void LobbyReturnToBrowser(const char* why) override { returns.emplace_back(why); }
    void LobbyHostInfo(const qxHostInfo& info) override { hostInfos.push_back(info); }
    void LobbyStart(const qxStartLoad& start) override { starts.push_back(start); }

    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const qxLobbyPlayer& player : model->GetPlayers())
            names.push_back(Narrow(player.name));
        return names;
    }
    std::vector<std::string> Chat() const
    {
        std::vector<std::string> lines;
        for (const qxString& line : model->GetChat())
            lines.push_back(Narrow(line));
        return lines;
    }

    Network& network;
    int32_t connection = 0; // the id the host's server gave this machine's client
    std::unique_ptr<qxLobbyModel> model;
    std::vector<std::string> returns;
    std::vector<qxHostInfo> hostInfos;
    std::vector<qxStartLoad> starts;
};

// The server and the connections: frames are queued and delivered in order by Pump.
struct Network
{
    struct Frame
    {
        bool toHost;
        int32_t connection; // toHost: the sender; otherwise the receiving connection
        int32_t messageId;
        std::vector<uint8_t> bytes;
    };

    Network() : host(*this, true) {}

    // The host's server accepts the machine's connection (the host's own client too).
    bool Connect(Machine& machine)
    {
        // The server holds the connection before it asks the lobby, and closes it when refused.
        const int32_t id = nextId++;
        machine.connection = id;
        connections[id] = &machine;
        if (host.model->AcceptConnection(id))
            return true;
        connections.erase(id);
        machine.connection = 0;
        return false;
    }
    Machine& Join(const qxString& name, int32_t car = 0, int32_t colour = 0)
    {
        auto machine = std::make_unique<Machine>(*this, false);
        machine->model->SetOwnPlayer(name, car, colour);
        Machine& out = *machine;
        clients.push_back(std::move(machine));
        EXPECT_TRUE(Connect(out));
        Pump();
        return out;
    }
    void HostSelf(const qxString& name, int32_t car = 0, int32_t colour = 0)
    {
        host.model->SetOwnPlayer(name, car, colour);
        ASSERT_TRUE(Connect(host));
        Pump();
    }
    // What a client's socket delivers to the host, checked or not.
    bool Forge(const Machine& from, int32_t messageId, const std::vector<uint8_t>& bytes)
    {
        return host.model->Receive(messageId, bytes.data(), static_cast<int32_t>(bytes.size()), from.connection);
    }
    void Pump()
    {
        while (!frames.empty() || !closing.empty())
        {
            if (frames.empty())
            {
                for (const int32_t id : closing)
                    connections.erase(id);
                closing.clear();
                continue;
            }
            const Frame frame = frames.front();
            frames.pop_front();
            if (connections.count(frame.connection) == 0)
                continue;
            const auto size = static_cast<int32_t>(frame.bytes.size());
            if (frame.toHost)
                host.model->Receive(frame.messageId, frame.bytes.data(), size, frame.connection);
            else
                connections[frame.connection]->model->Receive(frame.messageId, frame.bytes.data(), size, 0);
        }
    }
    // Every machine's frame, the host's first; each model's clock moves by the step.
    void Run(float seconds, float step = 0.1f, Machine* silent = nullptr)
    {
        for (float t = 0.0f; t < seconds - 1e-4f; t += step)
        {
            host.model->Update(step);
            for (auto& client : clients)
            {
                if (client.get() != silent)
                    client->model->Update(step);
            }
            Pump();
        }
    }
    int32_t Count(int32_t messageId) const
    {
        int32_t count = 0;
        for (const Frame& frame : sent)
            count += frame.messageId == messageId ? 1 : 0;
        return count;
    }

    Machine host;
    std::vector<std::unique_ptr<Machine>> clients;
    std::map<int32_t, Machine*> connections;
    std::deque<Frame> frames;
    std::vector<Frame> sent;
    std::vector<int32_t> dropped;
    std::vector<int32_t> closing;
    int32_t nextId = 3;
};

Machine::Machine(Network& net, bool host)
    : network(net), model(std::make_unique<qxLobbyModel>(host, *this, *this, LanguageText))
{
}

void Machine::SendToHost(int32_t messageId, const void* payload, int32_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(payload);
    Network::Frame frame{true, connection, messageId, {bytes, bytes + size}};
    network.frames.push_back(frame);
    network.sent.push_back(frame);
}

void Machine::SendToClients(int32_t messageId, const void* payload, int32_t size, int32_t clientId)
{
    const auto* bytes = static_cast<const uint8_t*>(payload);
    for (const auto& [id, machine] : network.connections)
    {
        if (clientId != 0 && id != clientId)
            continue;
        Network::Frame frame{false, id, messageId, {bytes, bytes + size}};
        network.frames.push_back(frame);
        network.sent.push_back(frame);
    }
}

void Machine::DropClient(int32_t clientId)
{
    // As the screen's link does: the connection closes after what was queued for it went out (the kick).
    network.dropped.push_back(clientId);
    network.closing.push_back(clientId);
}

// A host with its own player and two clients, all named.
struct ThreePlayers : ::testing::Test
{
    void SetUp() override
    {
        net.HostSelf(u"Hal", 100, 1);
        anna = &net.Join(u"Anna", 200, 2);
        bert = &net.Join(u"Bert", 300, 0);
        net.Run(0.5f);
    }
    std::vector<Machine*> All() { return {&net.host, anna, bert}; }

    Network net;
    Machine* anna = nullptr;
    Machine* bert = nullptr;
};

} // namespace

TEST_F(ThreePlayers, EveryMachineListsTheSamePlayersAndEveryChatAnnouncesEachNameOnce)
{
    for (Machine* machine : All())
    {
        EXPECT_EQ(machine->Names(), (std::vector<std::string>{"Hal", "Anna", "Bert"}));
        const std::vector<qxLobbyPlayer>& players = machine->model->GetPlayers();
        ASSERT_EQ(players.size(), 3u);
        EXPECT_EQ(players[1].carHash, 200);
        EXPECT_EQ(players[1].colour, 2);
        EXPECT_EQ(players[0].ready, 1) << "the host's own player is always ready";
        EXPECT_EQ(players[1].ready, 0);
    }
    // Each announcement reaches every player there at the time.
    EXPECT_EQ(net.host.Chat(),
              (std::vector<std::string>{"Hal joins the game", "Anna joins the game", "Bert joins the game"}));
    EXPECT_EQ(anna->Chat(), (std::vector<std::string>{"Anna joins the game", "Bert joins the game"}));
    EXPECT_EQ(bert->Chat(), (std::vector<std::string>{"Bert joins the game"}));
    EXPECT_EQ(net.host.model->GetHostPlayerId(), net.host.connection);
    EXPECT_EQ(anna->model->GetOwnId(), anna->connection);

    // A later change of name is announced with the old and the new name.
    anna->model->SetOwnPlayer(u"Annie", 200, 3);
    anna->model->SendOwnPlayer();
    net.Pump();
    for (Machine* machine : All())
    {
        EXPECT_EQ(machine->Chat().back(), "Anna is now called Annie");
        EXPECT_EQ(machine->model->FindPlayer(anna->connection)->colour, 3);
    }
}

TEST_F(ThreePlayers, AChatLineShowsOnceEverywherePrefixedWithItsSendersName)
{
    net.host.model->SendChat(u"go");
    net.Pump();
    bert->model->SendChat(u"hi");
    net.Pump();
    for (Machine* machine : All())
    {
        const std::vector<std::string> chat = machine->Chat();
        ASSERT_GE(chat.size(), 2u);
        EXPECT_EQ(chat[chat.size() - 2], "Hal: go");
        EXPECT_EQ(chat.back(), "Bert: hi");
    }
    // A client's two characters reach the host as 4 bytes and go out as name, ": " and the line.
    const auto& frames = net.sent;
    bool relayed = false;
    for (const auto& frame : frames)
        relayed = relayed || (frame.messageId == qxLobbyMessage::kChat && frame.bytes.size() == 16u);
    EXPECT_TRUE(relayed);
}

TEST_F(ThreePlayers, ChatLinesAreBoundedStrippedAndRateLimited)
{
    const std::vector<uint8_t> odd{'a', 0, 'b'};
    EXPECT_FALSE(net.Forge(*anna, qxLobbyMessage::kChat, odd)) << "half a character";
    EXPECT_FALSE(net.Forge(*anna, qxLobbyMessage::kChat, std::vector<uint8_t>(2 * 129, 'x'))) << "129 characters";
    EXPECT_TRUE(net.Forge(*anna, qxLobbyMessage::kChat, {'o', 0, '\n', 0, 'k', 0, 0x1B, 0}));
    net.Pump();
    EXPECT_EQ(bert->Chat().back(), "Anna: ok") << "control characters are taken out";

    // A burst of lines: five go through at once, then one a second.
    const size_t before = bert->Chat().size();
    for (int32_t i = 0; i < 20; ++i)
        anna->model->SendChat(u"spam");
    net.Pump();
    EXPECT_EQ(bert->Chat().size() - before, 4u) << "four left of the burst after the first line";
    net.Run(2.0f);
    for (int32_t i = 0; i < 20; ++i)
        anna->model->SendChat(u"spam");
    net.Pump();
    EXPECT_EQ(bert->Chat().size() - before, 6u);

    // The list keeps the newest lines only.
    for (int32_t i = 0; i < 3 * qxLobbyModel::kChatListLimit; ++i)
    {
        net.Run(1.0f, 1.0f);
        net.host.model->SendChat(u"line");
        net.Pump();
    }
    EXPECT_EQ(static_cast<int32_t>(bert->model->GetChat().size()), qxLobbyModel::kChatListLimit);
}

TEST_F(ThreePlayers, ReadyTogglesAndTheHostStartsOnlyWhenAllAreReadyAndTheMissionIsAvailable)
{
    EXPECT_FALSE(net.host.model->ReadyOrStart(true, 5000, 77)) << "two clients not ready";
    anna->model->ReadyOrStart(false, 0, 0);
    bert->model->ReadyOrStart(false, 0, 0);
    net.Pump();
    for (Machine* machine : All())
        EXPECT_TRUE(machine->model->AllReady());
    bert->model->ReadyOrStart(false, 0, 0);
    net.Pump();
    EXPECT_EQ(net.host.model->FindPlayer(bert->connection)->ready, 0);
    bert->model->ReadyOrStart(false, 0, 0);
    net.Pump();

    EXPECT_FALSE(net.host.model->ReadyOrStart(false, 5000, 77)) << "a locked mission";
    EXPECT_TRUE(net.host.model->ReadyOrStart(true, 5000, 77));
    EXPECT_FALSE(net.host.model->ReadyOrStart(true, 5001, 78)) << "once";
    net.Pump();
    for (Machine* machine : All())
    {
        ASSERT_EQ(machine->starts.size(), 1u);
        EXPECT_EQ(machine->starts[0].firstHandle, 5000);
        EXPECT_EQ(machine->starts[0].seed, 77);
        EXPECT_TRUE(machine->model->IsStarted());
    }
    // Nobody joins a started game.
    Machine late(net, false);
    EXPECT_FALSE(net.Connect(late));
}

// A socket that drips bytes without ever a whole frame is accepted as a connection and says nothing; the players
// who did speak start without it, and every machine hears it go before the start.
TEST_F(ThreePlayers, AConnectionThatNeverSpokeNeitherHoldsUpTheStartNorPlaysInIt)
{
    constexpr int32_t kDripping = 99;
    ASSERT_TRUE(net.host.model->AcceptConnection(kDripping));
    net.Run(1.0f);
    anna->model->ReadyOrStart(false, 0, 0);
    bert->model->ReadyOrStart(false, 0, 0);
    net.Pump();
    EXPECT_TRUE(net.host.model->AllReady());

    qxLogCapture log;
    ASSERT_TRUE(net.host.model->ReadyOrStart(true, 5000, 77));
    net.Pump();
    EXPECT_EQ(log.Count("connection 99 has said nothing and is left out of the game"), 1);
    EXPECT_EQ(log.Count("starts the game with 3 players"), 1);
    EXPECT_NE(std::find(net.dropped.begin(), net.dropped.end(), kDripping), net.dropped.end());
    for (Machine* machine : All())
    {
        EXPECT_EQ(machine->model->FindPlayer(kDripping), nullptr);
        EXPECT_EQ(machine->model->GetPlayers().size(), 3u);
        EXPECT_EQ(machine->starts.size(), 1u);
    }
}

// A client's ping that reaches the host between the start going out and the host's own lobby ending is not
// answered: the answer would reach the client after the start, where the lobby refuses it.
TEST_F(ThreePlayers, TheHostAnswersPingsUntilItSendsTheStart)
{
    const auto echoes = [this] {
        int32_t count = 0;
        for (const Network::Frame& frame : net.sent)
            count += !frame.toHost && frame.messageId == qxLobbyMessage::kPing ? 1 : 0;
        return count;
    };
    int32_t before = echoes();
    EXPECT_TRUE(net.Forge(*anna, qxLobbyMessage::kPing, {0}));
    EXPECT_EQ(echoes(), before + 1);
    net.Pump();
    anna->model->ReadyOrStart(false, 0, 0);
    bert->model->ReadyOrStart(false, 0, 0);
    net.Pump();
    ASSERT_TRUE(net.host.model->ReadyOrStart(true, 5000, 77));
    before = echoes();
    EXPECT_TRUE(net.Forge(*anna, qxLobbyMessage::kPing, {0}));
    EXPECT_EQ(echoes(), before);
    qxLogCapture log;
    net.Pump();
    for (Machine* machine : All())
        EXPECT_TRUE(machine->model->IsStarted());
    EXPECT_EQ(log.Count("refused"), 0);
}

// Between the start going out and the clients' lobbies ending, the host relays nothing more: settings it
// changes, a car a client changes and a chat line would reach the clients after their start, and the host's
// own plan would take a car the clients' plans do not.
TEST_F(ThreePlayers, OnceTheStartIsOutTheHostRelaysNoSettingsNoPlayersAndNoChat)
{
    anna->model->ReadyOrStart(false, 0, 0);
    bert->model->ReadyOrStart(false, 0, 0);
    net.Pump();
    ASSERT_TRUE(net.host.model->ReadyOrStart(true, 5000, 77));
    const size_t sentAtStart = net.sent.size();
    qxLogCapture log;

    // The host's own settings and player change, and a client's record and chat line cross the start.
    qxHostInfo changed = net.host.model->GetHostInfo();
    changed.serverName = u"Renamed";
    changed.description.missionRow = 3;
    net.host.model->SetHostInfo(changed);
    net.host.model->SetOwnPlayer(u"Hal", 101, 2);
    net.host.model->SendOwnPlayer();
    EXPECT_TRUE(net.Forge(*anna, qxLobbyMessage::kPlayer, PlayerBytes(anna->connection, u"Anna", 999, 3, 1)));
    EXPECT_TRUE(net.Forge(*anna, qxLobbyMessage::kChat, {'h', 0, 'i', 0}));
    net.Run(1.0f);

    for (size_t i = sentAtStart; i < net.sent.size(); ++i)
    {
        const Network::Frame& frame = net.sent[i];
        EXPECT_TRUE(frame.toHost || frame.messageId == qxLobbyMessage::kStartLoad)
            << "the host sent message " << frame.messageId << " to client " << frame.connection << " after the start";
    }
    for (Machine* machine : All())
    {
        EXPECT_TRUE(machine->model->IsStarted());
        EXPECT_EQ(machine->model->FindPlayer(anna->connection)->carHash, 200) << "planned with the car of the start";
        EXPECT_EQ(machine->model->FindPlayer(net.host.connection)->carHash, 100);
    }
    EXPECT_EQ(log.Count("refused"), 0);
}

TEST(LobbyModel, AHostAloneStartsAtOnce)
{
    Network net;
    net.HostSelf(u"Hal");
    EXPECT_TRUE(net.host.model->ReadyOrStart(true, 900, 1));
    net.Pump();
    EXPECT_EQ(net.host.starts.size(), 1u);
}

TEST_F(ThreePlayers, KickingTheHostRowDoesNothingAndAKickedClientGoesEverywhereAndBackToTheBrowser)
{
    net.host.model->Kick(net.host.connection);
    net.Pump();
    EXPECT_EQ(net.host.Names().size(), 3u);
    EXPECT_TRUE(net.dropped.empty());

    net.host.model->Kick(anna->connection);
    net.Pump();
    EXPECT_EQ(net.dropped, std::vector<int32_t>{anna->connection});
    for (Machine* machine : {&net.host, bert})
        EXPECT_EQ(machine->Names(), (std::vector<std::string>{"Hal", "Bert"}));
    EXPECT_EQ(anna->returns, std::vector<std::string>{"kicked by the host"});
}

TEST_F(ThreePlayers, ALeavingClientIsRemovedEverywhere)
{
    bert->model->Leave();
    net.Pump();
    EXPECT_EQ(net.dropped, std::vector<int32_t>{bert->connection});
    // Everyone who stays reads who left, once.
    for (Machine* machine : {&net.host, anna})
    {
        EXPECT_EQ(machine->Names(), (std::vector<std::string>{"Hal", "Anna"}));
        const std::vector<std::string> chat = machine->Chat();
        EXPECT_EQ(std::count(chat.begin(), chat.end(), "Bert left the game"), 1);
        EXPECT_EQ(chat.back(), "Bert left the game");
    }
}

TEST_F(ThreePlayers, ASilentClientIsDroppedAfterTenSecondsAndTheHostsOwnConnectionNever)
{
    // Bert's last ping was answered at the start; from now on he says nothing.
    net.Run(9.5f, 0.1f, bert);
    EXPECT_EQ(net.host.Names().size(), 3u);
    net.Run(1.0f, 0.1f, bert);
    EXPECT_EQ(net.dropped, std::vector<int32_t>{bert->connection});
    EXPECT_EQ(anna->Names(), (std::vector<std::string>{"Hal", "Anna"}));
    net.Run(60.0f, 0.5f, bert);
    EXPECT_EQ(net.host.Names(), (std::vector<std::string>{"Hal", "Anna"})) << "the pinging client stays";
}

TEST_F(ThreePlayers, APlayerWhoNeverPingsIsDroppedTenSecondsAfterJoiningNotFive)
{
    // A machine still building its lobby screen sends its first ping late; it gets the same 10 s.
    Machine& cleo = net.Join(u"Cleo");
    const int32_t id = cleo.connection;
    net.Run(9.5f, 0.1f, &cleo);
    EXPECT_NE(net.host.model->FindPlayer(id), nullptr);
    net.Run(1.0f, 0.1f, &cleo);
    EXPECT_EQ(net.host.model->FindPlayer(id), nullptr);
}

TEST_F(ThreePlayers, AnUnansweredPingSendsTheClientBackToTheBrowserFiveSecondsLater)
{
    // The host goes quiet: nothing reaches it from Anna, nothing comes back. Her last echo came less than
    // half a second ago.
    net.connections.erase(anna->connection);
    Machine* const saved = anna;
    const float step = 0.1f;
    float waited = 0.0f;
    int32_t pings = 0;
    while (saved->returns.empty() && waited < 20.0f)
    {
        const size_t before = net.frames.size();
        saved->model->Update(step);
        pings += static_cast<int32_t>(net.frames.size() - before);
        net.frames.clear();
        waited += step;
    }
    EXPECT_EQ(pings, 1) << "one ping outstanding, not one a frame";
    ASSERT_EQ(saved->returns.size(), 1u);
    EXPECT_EQ(saved->returns[0], "the host does not answer");
    // The last echo set the timer to 5: the ping goes about 5 s after it, the client gives up 5 s later.
    EXPECT_GT(waited, 9.0f);
    EXPECT_LT(waited, 10.1f);
}

TEST_F(ThreePlayers, FramesAClientMayNotSendAreDroppedAndChangeNothing)
{
    const int32_t hostId = net.host.connection;
    const uint8_t zero = 0;
    uint8_t start[kStartLoadSize];
    EncodeStartLoad({5000, 1}, start);
    uint8_t connect[kConnectWireSize];
    EncodeConnectWire(77, connect);
    uint8_t hostInfo[kHostInfoSize];
    EncodeHostInfo({}, hostInfo);
    struct Case
    {
        const char* what;
        int32_t messageId;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Case> cases = {
        {"a disconnect naming the host", qxDisconnectMessage::kMessageId, Int32Bytes(hostId)},
        {"a disconnect naming another client", qxDisconnectMessage::kMessageId, Int32Bytes(bert->connection)},
        {"a start", qxLobbyMessage::kStartLoad, {start, start + kStartLoadSize}},
        {"a kick", qxLobbyMessage::kKicked, {zero}},
        {"a login", qxLobbyMessage::kLogin, Int32Bytes(anna->connection)},
        {"a connection", qxConnectMessage::kMessageId, {connect, connect + kConnectWireSize}},
        {"host settings", qxLobbyMessage::kHost, {hostInfo, hostInfo + kHostInfoSize}},
        {"a short player record", qxLobbyMessage::kPlayer, std::vector<uint8_t>(143, 0)},
        {"a long ping", qxLobbyMessage::kPing, {0, 0}},
        {"an unknown message", 12345, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        EXPECT_FALSE(net.Forge(*anna, c.messageId, c.bytes)) << c.what;
        net.Pump();
    }
    EXPECT_TRUE(net.dropped.empty());
    EXPECT_TRUE(net.host.starts.empty());
    EXPECT_TRUE(net.host.returns.empty());
    EXPECT_EQ(net.host.model->GetOwnId(), hostId);
    for (Machine* machine : All())
        EXPECT_EQ(machine->Names(), (std::vector<std::string>{"Hal", "Anna", "Bert"}));

    // A record naming another player changes only the sender's own entry.
    EXPECT_TRUE(net.Forge(*anna, qxLobbyMessage::kPlayer, PlayerBytes(hostId, u"Mallory", 999, 5, 0)));
    net.Pump();
    for (Machine* machine : All())
    {
        EXPECT_EQ(machine->Names(), (std::vector<std::string>{"Hal", "Mallory", "Bert"}));
        EXPECT_EQ(machine->model->FindPlayer(hostId)->ready, 1);
    }

    // A frame from a connection that is no player's is nobody's to act on.
    Machine stranger(net, false);
    stranger.connection = 99;
    EXPECT_FALSE(net.Forge(stranger, qxLobbyMessage::kPing, {0}));

    // The own-id disconnect is how a client leaves.
    EXPECT_TRUE(net.Forge(*anna, qxDisconnectMessage::kMessageId, Int32Bytes(anna->connection)));
}

TEST_F(ThreePlayers, AFifthPlayerIsRefusedAndTheFourthAccepted)
{
    Machine& dora = net.Join(u"Dora");
    EXPECT_NE(dora.connection, 0);
    auto fifth = std::make_unique<Machine>(net, false);
    EXPECT_FALSE(net.Connect(*fifth));
    EXPECT_EQ(net.host.Names().size(), 4u);
    // Nor can the host tell a client of a fifth one.
    Machine lone(net, false);
    for (int32_t id = 10; id < 16; ++id)
    {
        uint8_t connect[kConnectWireSize];
        EncodeConnectWire(id, connect);
        lone.model->Receive(qxConnectMessage::kMessageId, connect, kConnectWireSize, 0);
    }
    EXPECT_EQ(lone.model->GetPlayers().size(), 4u);
}

TEST(LobbyModel, AClientTakesOnlyWellFormedFramesFromTheHost)
{
    Network net;
    net.HostSelf(u"Hal");
    Machine& anna = net.Join(u"Anna");
    qxHostInfo info;
    info.serverName = u"Harbour";
    info.description.contactIndex = 2;
    info.description.missionRow = 3;
    net.host.model->SetHostInfo(info);
    net.Run(0.3f);
    ASSERT_FALSE(anna.hostInfos.empty());
    EXPECT_EQ(Narrow(anna.hostInfos.back().serverName), "Harbour");
    EXPECT_EQ(anna.hostInfos.back().description.playerCount, 2);
    EXPECT_TRUE(net.host.hostInfos.empty()) << "the host's own client ignores it";

    // A burst of changes goes out once, 0.1 s after the last.
    const int32_t sends = net.Count(qxLobbyMessage::kHost);
    net.host.model->SetHostInfo(info);
    net.host.model->SetHostInfo(info);
    net.Run(0.05f, 0.05f);
    EXPECT_EQ(net.Count(qxLobbyMessage::kHost), sends);
    net.Run(0.1f, 0.05f);
    EXPECT_EQ(net.Count(qxLobbyMessage::kHost), sends + 2) << "one to each of the two clients";

    uint8_t bad[kHostInfoSize];
    info.description.contactIndex = 9;
    EncodeHostInfo(info, bad);
    const size_t infos = anna.hostInfos.size();
    EXPECT_FALSE(anna.model->Receive(qxLobbyMessage::kHost, bad, kHostInfoSize, 0)) << "contact index 9";
    EXPECT_EQ(anna.hostInfos.size(), infos);
    EXPECT_FALSE(anna.model->Receive(qxLobbyMessage::kLogin, Int32Bytes(50).data(), 4, 0)) << "a second login";
    uint8_t start[kStartLoadSize];
    EncodeStartLoad({2, 1}, start);
    EXPECT_FALSE(anna.model->Receive(qxLobbyMessage::kStartLoad, start, kStartLoadSize, 0)) << "reserved handle";
    EXPECT_FALSE(anna.model->Receive(qxLobbyMessage::kPing, start, 1, 7)) << "a client has no clients";
    EXPECT_TRUE(anna.starts.empty());
}

TEST(LobbyModel, TheHostsOwnPlayerIsTheOneItsClientLoggedInAsNotTheFirstConnection)
{
    // A remote client wins the race to the server before the host's own client connects.
    Network net;
    auto early = std::make_unique<Machine>(net, false);
    early->model->SetOwnPlayer(u"Early", 0, 0);
    ASSERT_TRUE(net.Connect(*early));
    net.Pump();
    net.HostSelf(u"Hal");
    EXPECT_EQ(net.host.model->GetHostPlayerId(), net.host.connection);
    net.clients.push_back(std::move(early));
    net.Run(30.0f, 0.5f);
    EXPECT_TRUE(net.dropped.empty()) << "the host never drops its own connection";
    net.host.model->Kick(net.clients[0]->connection);
    net.Pump();
    EXPECT_EQ(net.host.Names(), std::vector<std::string>{"Hal"}) << "the early client is an ordinary player";
}

// ---- the start plan ----

namespace
{
std::vector<qxLobbyCarType> Types()
{
    // hash, class, colours; in table order.
    return {{11, 1, 2}, {12, 1, 3}, {13, 1, 1}, {21, 2, 2}, {22, 2, 2}, {31, 3, 4}};
}

qxLobbyPlayer Human(int32_t id, const char16_t* name, int32_t car, int32_t colour)
{
    qxLobbyPlayer player;
    player.clientId = id;
    player.name = name;
    player.carHash = car;
    player.colour = colour;
    player.ready = 1;
    return player;
}

std::string Describe(const qxLobbyStartPlan& plan)
{
    std::string out = std::to_string(plan.loadScreenHandle) + " s" + std::to_string(plan.scriptIndex);
    for (const qxLobbyStartPlayer& p : plan.players)
        out += " [" + std::to_string(p.handle) + " " + Narrow(p.parameterName) + " " + Narrow(p.driverName) + " " +
               std::to_string(p.clientId) + " t" + std::to_string(p.carType) + " c" + std::to_string(p.colour) +
               (p.ai != 0 ? " ai" : "") + "]";
    return out;
}
} // namespace

TEST(LobbyStart, EveryMachineMakesTheSamePlayersHandlesAndCarsFromTheSameRecords)
{
    qxLobbyStartInput input;
    input.start = {4000, 12345};
    input.players = {Human(3, u"Hal", 11, 1), Human(4, u"Anna", 12, 9), Human(5, u"Bert", 777, 0)};
    input.carTypes = Types();
    input.scriptCount = 3;
    std::vector<std::string> seen;
    for (const int32_t own : {3, 4, 5})
    {
        input.ownId = own;
        input.host = own == 3;
        input.ownCarFlag = 0;
        qxLobbyStartPlan plan;
        ASSERT_TRUE(PlanLobbyStart(input, &plan));
        seen.push_back(Describe(plan));
        for (const qxLobbyStartPlayer& p : plan.players)
        {
            EXPECT_EQ(p.local, p.ai != 0 ? (own == 3 ? 1 : 0) : (p.clientId == own ? 1 : 0));
            EXPECT_EQ(p.firstCarFlag, p.clientId == own ? 0 : 1);
        }
    }
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(seen[0], seen[2]);

    qxLobbyStartPlan plan;
    ASSERT_TRUE(PlanLobbyStart(input, &plan));
    ASSERT_EQ(plan.players.size(), 4u);
    EXPECT_EQ(plan.loadScreenHandle, 4000);
    qxSharedRandom random(12345);
    EXPECT_EQ(plan.scriptIndex, static_cast<int32_t>(random.Step() % 3u));
    EXPECT_EQ(Narrow(plan.players[0].parameterName), "Player 1");
    EXPECT_EQ(plan.players[0].handle, 4001);
    EXPECT_EQ(plan.players[1].colour, 2) << "colour clamped to the type's three paint jobs";
    // The unknown car is chosen with the shared generator, the next state after the script's.
    EXPECT_EQ(plan.players[2].carType, static_cast<int32_t>(random.Step() % 6u));
    EXPECT_EQ(Narrow(plan.players[3].driverName), "AI 3");
    EXPECT_EQ(Narrow(plan.players[3].parameterName), "Player 4");
    EXPECT_EQ(plan.players[3].handle, 4004);
}

TEST(LobbyStart, TheComputerDriversTakeEachOtherCarOfTheHumansClassAtMostOnce)
{
    qxLobbyStartInput input;
    input.players = {Human(3, u"Hal", 11, 0), Human(4, u"Anna", 12, 0)};
    input.carTypes = Types();
    input.scriptCount = 1;
    for (int32_t seed = 0; seed < 200; ++seed)
    {
        input.start = {100, seed};
        qxLobbyStartPlan plan;
        ASSERT_TRUE(PlanLobbyStart(input, &plan));
        ASSERT_EQ(plan.players.size(), 3u) << "only type 13 with one colour is left in class 1";
        EXPECT_EQ(plan.players[2].carType, 2);
        EXPECT_EQ(Narrow(plan.players[2].driverName), "AI 2");
    }

    // A host alone in class 2: three computer drivers from the other class-2 type's colours, all different.
    input.players = {Human(3, u"Hal", 21, 0)};
    input.start = {100, 7};
    qxLobbyStartPlan plan;
    ASSERT_TRUE(PlanLobbyStart(input, &plan));
    ASSERT_EQ(plan.players.size(), 3u) << "type 22 has two colours";
    EXPECT_EQ(plan.players[1].carType, 4);
    EXPECT_EQ(plan.players[2].carType, 4);
    EXPECT_NE(plan.players[1].colour, plan.players[2].colour);
}

TEST(LobbyStart, EmptyPoolsEdgeStatesAndMissingScriptsNeverDivideByZero)
{
    qxLobbyStartInput input;
    input.carTypes = Types();
    input.players = {Human(3, u"Hal", 31, 0)};
    input.scriptCount = 2;
    // Class 3 has no other type: the computer drivers take types no human drives.
    qxLobbyStartPlan plan;
    ASSERT_TRUE(PlanLobbyStart(input, &plan));
    ASSERT_EQ(plan.players.size(), 4u);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_NE(plan.players[i].carType, 5);

    // One type only, driven by the human: the computer drivers share it.
    input.carTypes = {{31, 3, 2}};
    ASSERT_TRUE(PlanLobbyStart(input, &plan));
    EXPECT_EQ(plan.players.size(), 3u) << "the type's two colours, each once";

    // No car types: the humans play without a known car and no computer driver is made.
    input.carTypes.clear();
    ASSERT_TRUE(PlanLobbyStart(input, &plan));
    ASSERT_EQ(plan.players.size(), 1u);
    EXPECT_EQ(plan.players[0].carType, -1);

    // A seed whose first state is 0x80000000, whose magnitude as int32 does not exist.
    const uint32_t inverse = [] {
        uint32_t x = 1664525u;
        for (int32_t i = 0; i < 5; ++i)
            x *= 2u - 1664525u * x;
        return x;
    }();
    input.start.seed = static_cast<int32_t>((0x80000000u - 1013904223u) * inverse);
    qxSharedRandom check(static_cast<uint32_t>(input.start.seed));
    ASSERT_EQ(check.Step(), 0x80000000u);
    input.scriptCount = 3;
    ASSERT_TRUE(PlanLobbyStart(input, &plan));
    EXPECT_EQ(plan.scriptIndex, static_cast<int32_t>(0x80000000u % 3u));

    input.scriptCount = 0;
    EXPECT_FALSE(PlanLobbyStart(input, &plan)) << "a mission without scripts on this machine";
}
