// The load handshake with scripted reports: a host and two clients exchange their progress through an in-test
// network with the senders the routers give; the host releases the script and then the game only when every
// player allows it or has been silent for 10 s.
#include "frontend/multiplayer/qxLoadHandshake.h"

#include "frontend/multiplayer/qxLobbyModel.h"
#include "net/qxNetAllowList.h"
#include "net/qxNetMessages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <vector>

namespace
{

// Runs three load handshakes, player 3 as host and 4 and 5 as clients, against each other in one
// thread with simulated time. Each machine's frame feeds its progress to its handshake, whose
// sends become entries in one shared queue. Draining that queue after all machines have stepped
// hands each message to the addressed handshake, so an answer takes effect in the next step's
// frames. Tests shape a run by marking machines loaded or frozen between runs. The last test calls
// the handlers directly, so that it can choose the sender itself.
struct LoadNet;

struct LoadMachine : qxLobbyLink
{
    LoadMachine(LoadNet& net, int32_t id, bool host);
    void SendToHost(int32_t messageId, const void* payload, int32_t size) override;
    void SendToClients(int32_t messageId, const void* payload, int32_t size, int32_t clientId) override;
    void DropClient(int32_t) override {}

    // What the load screen does at its waiting stage: start the script once released, then wait for go.
    void Frame(float step)
    {
        // Comes before the loaded check, so that a machine still loading keeps reporting; without
        // these reports the others would count it as silent.
        handshake->Update(step, progress, scriptStarted);
        // A release that arrives early stays in the handshake until this machine has loaded, and
        // is taken in a later frame.
        if (!loaded)
            return;
        int32_t handle = 0;
        if (handshake->TakeScriptStart(&handle))
        {
            scriptHandle = handle;
            scriptStarted = true;
            // The handshake cannot see the script itself. Until it is told, a go from the host
            // does not let this machine into the game.
            handshake->ScriptStartedHere();
        }
    }

    LoadNet& net;
    int32_t id;
    std::unique_ptr<qxLoadHandshake> handshake;
    float progress = 0.0f;
    bool loaded = false;
    bool scriptStarted = false;
    // Starts at -1 because 0 is a real answer: the host is given 0.
    int32_t scriptHandle = -1;
    int32_t received = 0;
};

struct LoadNet
{
    struct Frame
    {
        bool toHost;
        // The client's id in both directions: the sender when toHost is set, otherwise the
        // receiver.
        int32_t connection;
        int32_t messageId;
        std::vector<uint8_t> bytes;
    };

    LoadNet()
    {
        std::vector<qxLoadingPlayer> players{{3, u"Hal"}, {4, u"Anna"}, {5, u"Bert"}};
        for (const int32_t id : {3, 4, 5})
        {
            // On the heap, so the address given to the handshake as its link stays the same when
            // the pointer moves into the map.
            auto machine = std::make_unique<LoadMachine>(*this, id, id == 3);
            // The callback stands for the host's next free handle; the clients must end up
            // starting their scripts at this 9000.
            machine->handshake = std::make_unique<qxLoadHandshake>(id == 3, *machine, players, [] { return 9000; });
            machines[id] = std::move(machine);
        }
    }
    LoadMachine& Host() { return *machines[3]; }
    LoadMachine& Get(int32_t id) { return *machines[id]; }

    // Delivers until the queue is empty, including what the handlers themselves send meanwhile.
    // Frozen machines are not skipped: their handshakes take in messages although their frames do
    // not run.
    void Pump()
    {
        while (!frames.empty())
        {
            // A copy, since pop_front destroys the queued element while the payload pointer is
            // still needed by the handler.
            Frame frame = frames.front();
            frames.pop_front();
            if (unreachable.count(frame.connection) != 0)
                continue;
            void* const payload = frame.bytes.data();
            const auto size = static_cast<int32_t>(frame.bytes.size());
            qxLoadHandshake& target = frame.toHost ? *Host().handshake : *Get(frame.connection).handshake;
            // A client sees the host as sender 0; the host sees the client's connection id, which
            // is what ties a report to a player.
            const int32_t sender = frame.toHost ? frame.connection : 0;
            if (frame.messageId == qxLoadingReport::kMessageId)
                target.OnLoading(payload, size, sender);
            else if (frame.messageId == qxLoadScriptMessage::kMessageId)
                target.OnLoadScript(payload, size, sender);
            else if (frame.messageId == qxStartGameMessage::kMessageId)
                target.OnStartGame(payload, size, sender);
            if (!frame.toHost)
                ++Get(frame.connection).received;
        }
    }
    // step seconds of frames for every machine not frozen.
    void Run(float seconds, float step = 0.1f)
    {
        // The small margin keeps rounding in the summed t from adding a step: Run(1.0f) makes ten
        // frames of 0.1 s, not eleven.
        for (float t = 0.0f; t < seconds - 1e-4f; t += step)
        {
            for (auto& [id, machine] : machines)
            {
                // Only the key's presence counts, not the stored bool, so a machine is thawed by
                // erasing its entry.
                if (frozen.count(id) == 0)
                    machine->Frame(step);
            }
            Pump();
        }
    }
    void Load(int32_t id)
    {
        Get(id).progress = 1.0f;
        Get(id).loaded = true;
    }
    // Frozen machines are left out, so this can hold while one player is still stuck.
    bool AllGo()
    {
        for (auto& [id, machine] : machines)
        {
            if (frozen.count(id) == 0 && !machine->handshake->IsGo())
                return false;
        }
        return true;
    }

    std::map<int32_t, std::unique_ptr<LoadMachine>> machines;
    std::deque<Frame> frames;
    std::map<int32_t, bool> frozen;      // a machine stuck in a long step: no frames, no reports
    std::map<int32_t, bool> unreachable; // frames to or from it are lost
};

LoadMachine::LoadMachine(LoadNet& network, int32_t clientId, bool) : net(network), id(clientId)
{
}

void LoadMachine::SendToHost(int32_t messageId, const void* payload, int32_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(payload);
    // The bytes are copied into the frame, so the caller's buffer may end before Pump delivers.
    net.frames.push_back({true, id, messageId, {bytes, bytes + size}});
}

void LoadMachine::SendToClients(int32_t messageId, const void* payload, int32_t size, int32_t clientId)
{
    const auto* bytes = static_cast<const uint8_t*>(payload);
    for (const int32_t each : {3, 4, 5})
    {
        // Id 0 addresses everyone, and that includes player 3: the host's own handshake gets a
        // copy too.
        if (clientId == 0 || clientId == each)
            net.frames.push_back({false, each, messageId, {bytes, bytes + size}});
    }
}

} // namespace

TEST(LoadHandshake, TheReportIsTwelveBytesWithAFiniteClampedProgress)
{
    uint8_t bytes[qxLoadingReport::kSize];
    // Filled with a non-zero pattern first, so padding the encoder failed to write would show up
    // below.
    std::memset(bytes, 0xAB, sizeof(bytes));
    EncodeLoadingReport({7, 0.5f, 5}, bytes);
    EXPECT_EQ(bytes[0], 7);
    // The third field goes out as a flag: the 5 passed in is written as 1.
    EXPECT_EQ(bytes[8], 1);
    EXPECT_EQ(bytes[9] | bytes[10] | bytes[11], 0) << "zero padding";
    qxLoadingReport report;
    ASSERT_TRUE(DecodeLoadingReport(bytes, 12, &report));
    EXPECT_EQ(report.progress, 0.5f);
    EXPECT_FALSE(DecodeLoadingReport(bytes, 11, &report));
    EXPECT_FALSE(DecodeLoadingReport(bytes, 13, &report));
    // Finite values out of range come back clamped to 0..1, while NaN and infinity make the whole
    // report invalid; infinity is not clamped to 1.
    const struct
    {
        float sent;
        bool taken;
        float read;
    } cases[] = {{2.5f, true, 1.0f},
                 {-3.0f, true, 0.0f},
                 {std::numeric_limits<float>::quiet_NaN(), false, 0.0f},
                 {std::numeric_limits<float>::infinity(), false, 0.0f}};
    for (const auto& c : cases)
    {
        EncodeLoadingReport({1, c.sent, 0}, bytes);
        qxLoadingReport out;
        EXPECT_EQ(DecodeLoadingReport(bytes, 12, &out), c.taken) << c.sent;
        if (c.taken)
        {
            EXPECT_EQ(out.progress, c.read);
        }
    }

    // The permissions mirror the roles: reports are accepted by the host, releases by the clients,
    // each at its exact wire size.
    qxNetAllowList host;
    qxNetAllowList client;
    AllowLoadMessagesFromClients(host);
    AllowLoadMessagesFromHost(client);
    EXPECT_TRUE(host.Accepts(qxLoadingReport::kMessageId, 12));
    EXPECT_FALSE(host.Accepts(qxLoadScriptMessage::kMessageId, 4)) << "only the host releases";
    EXPECT_FALSE(host.Accepts(qxStartGameMessage::kMessageId, 1));
    EXPECT_TRUE(client.Accepts(qxLoadScriptMessage::kMessageId, 4));
    EXPECT_TRUE(client.Accepts(qxStartGameMessage::kMessageId, 1));
}

TEST(LoadHandshake, TheHostReleasesTheScriptWhenAllHaveLoadedAndTheGameWhenAllScriptsRun)
{
    LoadNet net;
    net.Run(1.0f);
    EXPECT_EQ(net.Host().handshake->GetPlayers().size(), 3u);
    for (const qxLoadingPlayer& p : net.Host().handshake->GetPlayers())
        EXPECT_LT(p.silence, 1.0f) << "every machine reports twice a second";
    net.Load(3);
    net.Load(4);
    net.Run(2.0f);
    EXPECT_FALSE(net.Host().scriptStarted) << "Bert is still loading";
    net.Load(5);
    net.Run(2.0f);
    for (const int32_t id : {3, 4, 5})
    {
        EXPECT_TRUE(net.Get(id).scriptStarted) << id;
        EXPECT_TRUE(net.Get(id).handshake->IsGo()) << id;
    }
    // Being 0 and not the initial -1, this also shows that the host took its own release.
    EXPECT_EQ(net.Host().scriptHandle, 0) << "the host keeps its own counter";
    EXPECT_EQ(net.Get(4).scriptHandle, 9000) << "the clients take the host's next handle";
    EXPECT_EQ(net.Get(5).scriptHandle, 9000);
}

TEST(LoadHandshake, ASlowClientHoldsTheOthersAtMostTenSecondsAndCrashesNothing)
{
    LoadNet net;
    net.Run(0.5f);
    // Bert's machine is stuck in one step of more than 10 s: no reports, no frames.
    net.frozen[5] = true;
    net.Load(3);
    net.Load(4);
    // Bert last reported at most about half a second before he froze, so his silence is now 9 to
    // 9.5 s, still under the 10 s limit.
    net.Run(9.0f);
    EXPECT_FALSE(net.Host().scriptStarted);
    // The silence is now at least 10.5 s, so the host stops waiting for him.
    net.Run(1.5f);
    EXPECT_TRUE(net.Host().scriptStarted);
    EXPECT_TRUE(net.Get(4).scriptStarted);
    net.Run(1.0f);
    EXPECT_TRUE(net.AllGo()) << "the others play on";

    // Bert wakes up with everything queued for him: he loads, starts at the host's handle and goes in.
    net.frozen.erase(5);
    // The release and the go reached his handshake while he was frozen; only being loaded and
    // running frames again was lacking.
    net.Load(5);
    net.Run(1.0f);
    EXPECT_TRUE(net.Get(5).scriptStarted);
    EXPECT_EQ(net.Get(5).scriptHandle, 9000);
    EXPECT_TRUE(net.Get(5).handshake->IsGo());
}

TEST(LoadHandshake, AClientCannotReleaseOrSpeakForAnother)
{
    LoadNet net;
    qxLoadHandshake& host = *net.Host().handshake;
    // Little-endian 0x2328, which is 9000: a valid handle, so the host's refusal is due to the
    // sender alone.
    uint8_t handle[4] = {0x28, 0x23, 0, 0};
    uint8_t zero = 0;
    EXPECT_FALSE(host.OnLoadScript(handle, 4, 4)) << "from a client";
    EXPECT_FALSE(host.OnStartGame(&zero, 1, 4));
    // A report naming another player updates the sender's row only.
    uint8_t report[qxLoadingReport::kSize];
    EncodeLoadingReport({5, 1.0f, 1}, report);
    EXPECT_TRUE(host.OnLoading(report, 12, 4));
    // Rows follow the player list: index 1 is Anna (4), who sent the report, and index 2 is Bert
    // (5), whom it names.
    EXPECT_EQ(host.GetPlayers()[1].progress, 1.0f);
    EXPECT_EQ(host.GetPlayers()[2].progress, 0.0f);
    EXPECT_FALSE(host.OnLoading(report, 12, 77)) << "not a player";

    qxLoadHandshake& client = *net.Get(4).handshake;
    // Correct in size and sender, so only the handle's value, 2, can be the reason for the
    // refusal.
    uint8_t reserved[4] = {2, 0, 0, 0};
    EXPECT_FALSE(client.OnLoadScript(reserved, 4, 0)) << "a reserved handle";
    EXPECT_FALSE(client.OnLoadScript(handle, 3, 0));
    // The go is accepted, yet has no effect on IsGo while the client's script is not running.
    EXPECT_TRUE(client.OnStartGame(&zero, 1, 0));
    EXPECT_FALSE(client.IsGo()) << "never into the game before its own script runs";

    // While the game loads, the host's server admits nobody.
    qxConnectMessage connect;
    connect.clientId = 9;
    // The verdict is written into the message passed in, so accept is read back from the same
    // object after the call.
    EXPECT_EQ(host.Handle(qxConnectMessage::kMessageId, &connect, static_cast<int32_t>(sizeof(connect)), 9), 1);
    EXPECT_EQ(connect.accept, 0);
}
