// Fuzz target for the lobby model and the load handshake as the network feeds them: the input is a run of frames, each
// {machine byte, message byte, sender byte, 16-bit length, payload}, delivered to a host's or a client's
// model (the sender byte's low bits become the sender: 0 is the host, others clients). Between frames the
// models' clocks move. Whatever arrives, the lobby keeps at most four players and a bounded chat, and sends
// nothing larger than its records.
#include "frontend/multiplayer/qxLoadHandshake.h"
#include "frontend/multiplayer/qxLobbyModel.h"

#include "net/qxNetMessages.h"

#include <cstdlib>
#include <vector>

namespace
{
// One sink serves as link and listener for both lobby models and as link for both handshakes. Its
// checks abort, since a crash is how a fuzz target reports a broken rule.
struct Sink : qxLobbyLink, qxLobbyListener
{
    void SendToHost(int32_t, const void* payload, int32_t size) override { Check(payload, size); }
    void SendToClients(int32_t, const void* payload, int32_t size, int32_t) override { Check(payload, size); }
    // Nothing is disconnected here, so frames from a dropped sender keep arriving and the model
    // has to cope with them.
    void DropClient(int32_t) override {}
    void LobbyReturnToBrowser(const char*) override {}
    void LobbyHostInfo(const qxHostInfo& info) override
    {
        if (info.description.contactIndex < 0 || info.description.contactIndex > kLobbyContactLimit)
            std::abort();
    }
    void LobbyStart(const qxStartLoad& start) override
    {
        if (start.firstHandle < 3)
            std::abort();
    }
    static void Check(const void* payload, int32_t size)
    {
        // The ceiling is a full relayed chat line; an empty send is an error too.
        if (payload == nullptr || size <= 0 || size > 2 * kChatRelayUnits)
            std::abort();
    }
};

// The message byte picks an entry by position, modulo the 13 entries: 20 gives index 7, kChat.
// Reordering or inserting entries changes what saved inputs mean.
const int32_t kMessages[] = {
    qxConnectMessage::kMessageId,   qxDisconnectMessage::kMessageId, qxLobbyMessage::kKicked,
    qxLobbyMessage::kLogin,         qxLobbyMessage::kPlayer,         qxLobbyMessage::kHost,
    qxLobbyMessage::kPing,          qxLobbyMessage::kChat,           qxLobbyMessage::kStartLoad,
    qxServerMessage::kMessageId,    qxLoadingReport::kMessageId,     qxLoadScriptMessage::kMessageId,
    qxStartGameMessage::kMessageId,
};

qxString Text(int32_t)
{
    // Every key yields two placeholders, so texts that are given a single name are formatted
    // against one %s too many.
    return u"%s / %s";
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    Sink sink;
    qxLobbyModel host(true, sink, sink, Text);
    qxLobbyModel client(false, sink, sink, Text);
    host.SetOwnPlayer(u"Host", 1, 0);
    for (int32_t id = 3; id < 6; ++id)
        host.AcceptConnection(id);
    const std::vector<qxLoadingPlayer> players{{3, u"a"}, {4, u"b"}, {5, u"c"}};
    qxLoadHandshake hostLoad(true, sink, players, [] { return 100; });
    qxLoadHandshake clientLoad(false, sink, players, [] { return 100; });
    size_t at = 0;
    // A frame needs its five header bytes; a shorter tail is ignored.
    while (at + 5 <= size)
    {
        const uint8_t machine = data[at];
        const int32_t messageId = kMessages[data[at + 1] % (sizeof(kMessages) / sizeof(kMessages[0]))];
        const int32_t sender = data[at + 2] % 8;
        // Low byte first: 0x10, 0x01 is 272.
        const size_t length = static_cast<size_t>(data[at + 3]) | static_cast<size_t>(data[at + 4]) << 8;
        at += 5;
        // The loop condition keeps at within size, so this subtraction cannot wrap.
        if (length > size - at)
            break;
        // The copy has exactly the frame's length, so a read past it leaves the allocation instead
        // of landing unnoticed in the next frame.
        std::vector<uint8_t> payload(data + at, data + at + length);
        // Bit 0 of the machine byte picks the host's or the client's side, for the handshake and
        // the lobby alike.
        qxLoadHandshake& load = (machine & 1) != 0 ? hostLoad : clientLoad;
        if (messageId == qxLoadingReport::kMessageId)
            load.OnLoading(payload.data(), static_cast<int32_t>(length), sender);
        else if (messageId == qxLoadScriptMessage::kMessageId)
            load.OnLoadScript(payload.data(), static_cast<int32_t>(length), sender);
        else if (messageId == qxStartGameMessage::kMessageId)
            load.OnStartGame(payload.data(), static_cast<int32_t>(length), sender);
        else
            ((machine & 1) != 0 ? host : client)
                .Receive(messageId, payload.data(), static_cast<int32_t>(length), sender);
        int32_t handle = 0;
        if (load.TakeScriptStart(&handle) && handle != 0 && handle < 3)
            std::abort();
        hostLoad.Update(0.1f, 0.5f, false);
        for (const qxLoadingPlayer& p : hostLoad.GetPlayers())
        {
            // Written as a negated range so that NaN, which fails every comparison, aborts as
            // well.
            if (!(p.progress >= 0.0f && p.progress <= 1.0f))
                std::abort();
        }
        at += length;
        if ((machine & 2) != 0)
        {
            // The two ids differ by one, so sender 1 accepts 4 and kicks 3. Ids already connected
            // and ids never accepted, such as 2, both come up.
            host.AcceptConnection(sender + 3);
            host.Kick(sender + 2);
        }
        // The upper six bits give 0 to 6.3 seconds, so one frame can leave the clocks still or
        // jump past a five-second wait.
        host.Update(static_cast<float>(machine >> 2) * 0.1f);
        client.Update(static_cast<float>(machine >> 2) * 0.1f);
        if (host.GetPlayers().size() > kLobbyMaxPlayers || client.GetPlayers().size() > kLobbyMaxPlayers ||
            client.GetChat().size() > qxLobbyModel::kChatListLimit)
            std::abort();
    }
    return 0;
}
