// qxLobbyModel: the lobby's players, chat, pings, kick, leave and start, and the checks on every message.
#include "frontend/multiplayer/qxLobbyModel.h"

#include "base/qxFormat.h"
#include "base/qxLog.h"
#include "base/qxSharedRandom.h"
#include "net/qxHttpClient.h"
#include "net/qxHttpEscape.h"
#include "net/qxNetMessages.h"
#include "net/qxWireBytes.h"

#include <algorithm>
#include <cstring>

namespace
{
int32_t ReadInt32(const void* payload)
{
    return GetInt32(static_cast<const uint8_t*>(payload));
}

void WriteInt32(int32_t value, uint8_t (&bytes)[4])
{
    PutInt32(bytes, value);
}

const char* MessageName(int32_t messageId)
{
    if (messageId == qxServerMessage::kMessageId)
        return "qxServerMessage";
    if (messageId == qxConnectMessage::kMessageId)
        return "qxConnectMessage";
    if (messageId == qxDisconnectMessage::kMessageId)
        return "qxDisconnectMessage";
    if (messageId == qxLobbyMessage::kKicked)
        return "qxKickedMessage";
    if (messageId == qxLobbyMessage::kLogin)
        return "qxLogin";
    if (messageId == qxLobbyMessage::kPlayer)
        return "qxPlayerMessage";
    if (messageId == qxLobbyMessage::kHost)
        return "qxHostMessage";
    if (messageId == qxLobbyMessage::kPing)
        return "qxLobbyPingMessage";
    if (messageId == qxLobbyMessage::kChat)
        return "qxChatMessage";
    if (messageId == qxLobbyMessage::kStartLoad)
        return "qxStartLoadMessage";
    return "an unknown message";
}

constexpr uint8_t kZeroByte = 0;

void EncodePlayer(int32_t id, const qxString& name, int32_t car, int32_t colour, uint8_t ready,
                  uint8_t (&bytes)[kPlayerRecordSize])
{
    qxPlayerRecord record;
    record.clientId = id;
    record.name = name;
    record.carHash = car;
    record.colour = colour;
    record.ready = ready;
    EncodePlayerRecord(record, bytes);
}
} // namespace

qxLobbyModel::qxLobbyModel(bool host, qxLobbyLink& link, qxLobbyListener& listener,
                           std::function<qxString(int32_t)> text)
    : m_host(host), m_link(link), m_listener(listener), m_text(std::move(text))
{
    // The host's own player never holds up the start.
    m_ownReady = host ? 1 : 0;
}

qxLobbyModel::~qxLobbyModel()
{
    RemoveFromMasterServer();
}

void qxLobbyModel::SetMasterServer(std::unique_ptr<qxHttpClient> master)
{
    // Only a host has an entry in the master server's list.
    m_master = m_host ? std::move(master) : nullptr;
}

void qxLobbyModel::RemoveFromMasterServer()
{
    if (m_master == nullptr)
        return;
    LogPrint("qxLobbyModel: the game leaves the master server's list");
    m_master->DestroyHost();
    // Nobody reads the answer, and the client goes with the lobby: the request leaves now or never.
    if (!m_master->Flush(kMasterFlushMs))
        LogWarning("qxLobbyModel: the master server was not told that the game ended");
    m_master.reset();
}

qxLobbyPlayer* qxLobbyModel::Find(int32_t clientId)
{
    const auto it = std::find_if(m_players.begin(), m_players.end(),
                                 [&](const qxLobbyPlayer& p) { return p.clientId == clientId; });
    return it != m_players.end() ? &*it : nullptr;
}

const qxLobbyPlayer* qxLobbyModel::FindPlayer(int32_t clientId) const
{
    return const_cast<qxLobbyModel*>(this)->Find(clientId);
}

bool qxLobbyModel::AllReady() const
{
    return std::all_of(m_players.begin(), m_players.end(),
                       [this](const qxLobbyPlayer& p) { return p.ready != 0 || IsUnheardConnection(p); });
}

bool qxLobbyModel::IsUnheardConnection(const qxLobbyPlayer& player) const
{
    return m_host && player.heard == 0 && player.clientId != m_hostPlayerId;
}

namespace
{
// The kinds of lines counted per peer.
enum : int32_t
{
    kRefusalLines,
    kChatDropLines,
    kConnectionLines,
    kLateLines,
    // Frames from connections that are not players (any of them, counted together: each connection a stream of
    // new ones makes is new, and counted on its own each would have its own first lines).
    kStrangerLines,
};
} // namespace

bool qxLobbyModel::Countable(int32_t kind, int32_t peer, int32_t* count)
{
    // Only the peers still here are tracked for long: a stream of new connections must not grow the table.
    if (m_lineCounts.size() > 64)
    {
        std::erase_if(m_lineCounts, [this](const auto& entry) {
            return entry.first.second != 0 && Find(entry.first.second) == nullptr;
        });
    }
    *count = ++m_lineCounts[{kind, peer}];
    return *count <= kLoggedLines || *count % kLogEvery == 0;
}

void qxLobbyModel::LogJoin(int32_t clientId) const
{
    LogPrint("qxLobbyModel: client %d joins the game (%d players)", clientId, static_cast<int32_t>(m_players.size()));
}

bool qxLobbyModel::Refuse(const char* what, int32_t messageId, int32_t sender)
{
    int32_t count = 0;
    if (Countable(kRefusalLines, sender, &count))
        LogPrint("qxLobbyModel: %s from %s %d refused: %s (%d refused from it)", MessageName(messageId),
                 sender != 0 ? "client" : "host", sender, what, count);
    return false;
}

bool qxLobbyModel::Receive(int32_t messageId, const void* payload, int32_t size, int32_t sender)
{
    if (payload == nullptr || size <= 0)
        return Refuse("no payload", messageId, sender);
    if (m_started || m_gone)
        return Refuse("the lobby is over", messageId, sender);
    // A sender other than 0 means the frame came to this machine's server from a client; only a host has one.
    if (sender != 0)
    {
        if (!m_host)
            return Refuse("a client has no clients", messageId, sender);
        return FromClient(messageId, payload, size, sender);
    }
    return FromHost(messageId, payload, size);
}

bool qxLobbyModel::FromClient(int32_t messageId, const void* payload, int32_t size, int32_t sender)
{
    qxLobbyPlayer* const player = Find(sender);
    if (player == nullptr)
    {
        int32_t count = 0;
        if (Countable(kStrangerLines, 0, &count))
            LogPrint("qxLobbyModel: %s from client %d refused: not a player of this lobby (%d refused from connections "
                     "that are not players)",
                     MessageName(messageId), sender, count);
        return false;
    }
    // The server's notice of a connection that ended says nothing about the player having spoken.
    if (player->heard == 0 && messageId != qxDisconnectMessage::kMessageId)
    {
        player->heard = 1;
        LogJoin(sender);
    }
    if (messageId == qxDisconnectMessage::kMessageId)
    {
        if (size != 4)
            return Refuse("wrong size", messageId, sender);
        // A client may only say that it goes itself.
        if (ReadInt32(payload) != sender)
            return Refuse("names another player", messageId, sender);
        RemovePlayer(sender);
        return true;
    }
    // Once the start is out, every machine plans its game from the records it had then: a change taken or sent on
    // after it would reach the clients after their start, and the host would plan with another car than they do.
    if (m_startSent && (messageId == qxLobbyMessage::kPlayer || messageId == qxLobbyMessage::kChat))
    {
        int32_t count = 0;
        if (Countable(kLateLines, sender, &count))
            LogPrint("qxLobbyModel: %s from client %d came after the start and goes no further (%d such)",
                     MessageName(messageId), sender, count);
        return true;
    }
    if (messageId == qxLobbyMessage::kPlayer)
    {
        qxPlayerRecord record;
        if (!DecodePlayerRecord(static_cast<const uint8_t*>(payload), size, &record))
            return Refuse("wrong size", messageId, sender);
        // The record is the sender's own, whatever id it names.
        record.clientId = sender;
        OnPlayer(std::move(record), true);
        return true;
    }
    if (messageId == qxLobbyMessage::kPing)
    {
        if (size != 1)
            return Refuse("wrong size", messageId, sender);
        player->silence = kPingInterval;
        // Once the start went out the client's lobby is over: an echo sent after it would arrive after it and be
        // refused there. The loading handshake watches the connection from then on.
        if (!m_startSent)
            m_link.SendToClients(qxLobbyMessage::kPing, payload, 1, sender);
        return true;
    }
    if (messageId == qxLobbyMessage::kChat)
    {
        qxString text;
        if (!DecodeChat(static_cast<const uint8_t*>(payload), size, kChatLineUnits, &text))
            return Refuse("not a chat line of at most 128 characters", messageId, sender);
        OnClientChat(text, sender);
        return true;
    }
    // Connections, logins, kicks, host settings and the start are the host's own to give.
    return Refuse("only the host sends it", messageId, sender);
}

bool qxLobbyModel::FromHost(int32_t messageId, const void* payload, int32_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(payload);
    if (messageId == qxConnectMessage::kMessageId)
    {
        int32_t id = 0;
        if (!DecodeConnectWire(bytes, size, &id) || id <= 0)
            return Refuse("not a connection copy", messageId, 0);
        // The host keeps its entries itself; its own client's copies add nothing.
        if (m_host || Find(id) != nullptr)
            return true;
        if (static_cast<int32_t>(m_players.size()) >= kLobbyMaxPlayers)
            return Refuse("a fifth player", messageId, 0);
        qxLobbyPlayer player;
        player.clientId = id;
        m_players.push_back(player);
        return true;
    }
    if (messageId == qxDisconnectMessage::kMessageId)
    {
        if (size != 4)
            return Refuse("wrong size", messageId, 0);
        if (m_host)
            return true;
        const int32_t id = ReadInt32(payload);
        if (id == m_ownId)
        {
            m_gone = true;
            m_listener.LobbyReturnToBrowser("the host removed this player");
            return true;
        }
        std::erase_if(m_players, [&](const qxLobbyPlayer& p) { return p.clientId == id; });
        return true;
    }
    if (messageId == qxLobbyMessage::kKicked)
    {
        if (size != 1)
            return Refuse("wrong size", messageId, 0);
        if (m_host)
            return true;
        m_gone = true;
        m_listener.LobbyReturnToBrowser("kicked by the host");
        return true;
    }
    if (messageId == qxLobbyMessage::kLogin)
    {
        if (size != 4)
            return Refuse("wrong size", messageId, 0);
        const int32_t id = ReadInt32(payload);
        if (id <= 0)
            return Refuse("not a client id", messageId, 0);
        if (m_ownId != -1)
            return Refuse("a second login", messageId, 0);
        m_ownId = id;
        if (m_host)
            m_hostPlayerId = id;
        LogPrint("qxLobbyModel: this machine's player is client %d", id);
        m_link.LoggedIn(id);
        SendOwnPlayer();
        return true;
    }
    if (messageId == qxLobbyMessage::kPlayer)
    {
        qxPlayerRecord record;
        if (!DecodePlayerRecord(bytes, size, &record))
            return Refuse("wrong size", messageId, 0);
        OnPlayer(std::move(record), false);
        return true;
    }
    if (messageId == qxLobbyMessage::kHost)
    {
        qxHostInfo info;
        if (!DecodeHostInfo(bytes, size, &info))
            return Refuse("wrong size or a field out of range", messageId, 0);
        if (m_host)
            return true;
        m_hostInfo = info;
        m_listener.LobbyHostInfo(info);
        return true;
    }
    if (messageId == qxLobbyMessage::kPing)
    {
        if (size != 1)
            return Refuse("wrong size", messageId, 0);
        m_pingTimer = kPingInterval;
        m_pingOutstanding = 0;
        return true;
    }
    if (messageId == qxLobbyMessage::kChat)
    {
        qxString line;
        if (!DecodeChat(bytes, size, kChatRelayUnits, &line))
            return Refuse("not a chat line", messageId, 0);
        AddChatLine(line);
        return true;
    }
    if (messageId == qxLobbyMessage::kStartLoad)
    {
        qxStartLoad start;
        if (!DecodeStartLoad(bytes, size, &start))
            return Refuse("wrong size or a reserved first handle", messageId, 0);
        m_started = true;
        m_listener.LobbyStart(start);
        return true;
    }
    return Refuse("not a lobby message", messageId, 0);
}

bool qxLobbyModel::AcceptConnection(int32_t clientId, bool played)
{
    int32_t count = 0;
    if (!m_host || m_started || m_startSent || clientId <= 0 || Find(clientId) != nullptr)
    {
        if (Countable(kConnectionLines, 0, &count))
            LogPrint("qxLobbyModel: connection %d refused: not a new player of an open game (%d refused)", clientId,
                     count);
        return false;
    }
    // The browsers refuse a full game, but a direct connection does not ask them. A connection that has said
    // nothing since it came is not a player yet: the longest silent one makes room.
    if (static_cast<int32_t>(m_players.size()) >= kLobbyMaxPlayers)
    {
        const auto silent = std::find_if(m_players.begin(), m_players.end(), [this](const qxLobbyPlayer& p) {
            return p.heard == 0 && p.clientId != m_hostPlayerId;
        });
        if (silent == m_players.end())
        {
            if (Countable(kConnectionLines, 0, &count))
                LogPrint("qxLobbyModel: connection %d refused: the game has %d players (%d refused)", clientId,
                         kLobbyMaxPlayers, count);
            return false;
        }
        const int32_t quiet = silent->clientId;
        if (Countable(kConnectionLines, 0, &count))
            LogPrint("qxLobbyModel: client %d has said nothing and gives way to connection %d (%d such lines)", quiet,
                     clientId, count);
        RemovePlayer(quiet);
    }
    uint8_t login[4];
    WriteInt32(clientId, login);
    m_link.SendToClients(qxLobbyMessage::kLogin, login, 4, clientId);
    for (const qxLobbyPlayer& player : m_players)
    {
        uint8_t connect[kConnectWireSize];
        EncodeConnectWire(player.clientId, connect);
        m_link.SendToClients(qxConnectMessage::kMessageId, connect, kConnectWireSize, clientId);
        SendPlayerRecord(player, clientId);
    }
    SendHostInfo(clientId);
    qxLobbyPlayer player;
    player.clientId = clientId;
    player.chatAllowance = kChatBurst;
    // As long as after a ping: a machine still building its lobby pings late, and is not dropped for it.
    player.silence = kPingInterval;
    player.heard = played ? 1 : 0;
    m_players.push_back(player);
    uint8_t connect[kConnectWireSize];
    EncodeConnectWire(clientId, connect);
    for (const qxLobbyPlayer& each : m_players)
        m_link.SendToClients(qxConnectMessage::kMessageId, connect, kConnectWireSize, each.clientId);
    // A new connection is announced as a player once it speaks (a silent one may yet give way).
    if (played)
        LogJoin(clientId);
    SendOwnPlayer();
    m_resendTimer = kHostInfoDelay;
    return true;
}

void qxLobbyModel::ConnectionFailed(int32_t clientId)
{
    if (m_host)
        RemovePlayer(clientId);
}

void qxLobbyModel::RemovePlayer(int32_t clientId)
{
    const qxLobbyPlayer* const gone = Find(clientId);
    if (gone == nullptr)
        return;
    // Everyone sees who left, as they saw who joined: a player the chat named is named going.
    const qxString line = gone->named != 0 ? FormatStringW(m_text(kLeftText).c_str(), gone->name) : qxString();
    LogPrint("qxLobbyModel: client %d (%s) leaves the lobby", clientId, gone->name);
    std::erase_if(m_players, [&](const qxLobbyPlayer& p) { return p.clientId == clientId; });
    m_link.DropClient(clientId);
    uint8_t bytes[4];
    WriteInt32(clientId, bytes);
    for (const qxLobbyPlayer& each : m_players)
        m_link.SendToClients(qxDisconnectMessage::kMessageId, bytes, 4, each.clientId);
    if (!line.IsEmpty())
    {
        const std::vector<uint8_t> chat = EncodeChat(line, kChatRelayUnits);
        for (const qxLobbyPlayer& each : m_players)
            m_link.SendToClients(qxLobbyMessage::kChat, chat.data(), static_cast<int32_t>(chat.size()), each.clientId);
    }
    // The master server lists the player count: a game that looks full could not be joined.
    if (m_master != nullptr)
        m_resendTimer = kHostInfoDelay;
}

void qxLobbyModel::OnPlayer(qxPlayerRecord record, bool fromClient)
{
    qxLobbyPlayer* const player = Find(record.clientId);
    if (player == nullptr)
        return;
    if (fromClient)
    {
        // Sent on as read (name bounded, ready 0 or 1, the sender's id), not as the bytes that came.
        uint8_t bytes[kPlayerRecordSize];
        EncodePlayerRecord(record, bytes);
        m_link.SendToClients(qxLobbyMessage::kPlayer, bytes, kPlayerRecordSize, 0);
        if (record.name != player->name)
        {
            qxString line;
            if (player->named != 0)
                line = FormatStringW(m_text(kRenamedText).c_str(), player->name, record.name);
            else
                line = FormatStringW(m_text(kNamedText).c_str(), record.name);
            player->named = 1;
            if (!line.IsEmpty())
            {
                const std::vector<uint8_t> chat = EncodeChat(line, kChatRelayUnits);
                m_link.SendToClients(qxLobbyMessage::kChat, chat.data(), static_cast<int32_t>(chat.size()), 0);
            }
        }
    }
    if (record.name != player->name)
        LogPrint("qxLobbyModel: client %d is named %s", record.clientId, record.name);
    if (record.ready != player->ready)
        LogPrint("qxLobbyModel: client %d is %s", record.clientId, record.ready != 0 ? "ready" : "not ready");
    player->name = record.name;
    player->carHash = record.carHash;
    player->colour = record.colour;
    player->ready = record.ready;
}

void qxLobbyModel::OnClientChat(const qxString& text, int32_t sender)
{
    qxLobbyPlayer* const player = Find(sender);
    if (player == nullptr || text.IsEmpty())
        return;
    if (player->chatAllowance < 1.0f)
    {
        int32_t count = 0;
        if (Countable(kChatDropLines, sender, &count))
            LogPrint("qxLobbyModel: a chat line from client %d dropped: more than one a second (%d dropped)", sender,
                     count);
        return;
    }
    player->chatAllowance -= 1.0f;
    const qxString line = player->name + qxString(u": ") + text;
    const std::vector<uint8_t> bytes = EncodeChat(line, kChatRelayUnits);
    m_link.SendToClients(qxLobbyMessage::kChat, bytes.data(), static_cast<int32_t>(bytes.size()), 0);
}

void qxLobbyModel::AddChatLine(const qxString& line)
{
    LogPrint("qxLobbyModel: chat: %s", line);
    m_chat.push_back(line);
    ++m_chatTotal;
    while (static_cast<int32_t>(m_chat.size()) > kChatListLimit)
        m_chat.pop_front();
}

void qxLobbyModel::SendPlayerRecord(const qxLobbyPlayer& player, int32_t target)
{
    uint8_t bytes[kPlayerRecordSize];
    EncodePlayer(player.clientId, player.name, player.carHash, player.colour, player.ready, bytes);
    m_link.SendToClients(qxLobbyMessage::kPlayer, bytes, kPlayerRecordSize, target);
}

void qxLobbyModel::SetOwnPlayer(const qxString& name, int32_t carHash, int32_t colour)
{
    m_ownName = name;
    m_ownCar = carHash;
    m_ownColour = colour;
}

void qxLobbyModel::SendOwnPlayer()
{
    if (m_gone || m_started || m_startSent)
        return;
    if (m_host)
        m_ownReady = 1;
    uint8_t bytes[kPlayerRecordSize];
    EncodePlayer(m_ownId, m_ownName, m_ownCar, m_ownColour, m_ownReady, bytes);
    m_link.SendToHost(qxLobbyMessage::kPlayer, bytes, kPlayerRecordSize);
}

void qxLobbyModel::SetHostInfo(const qxHostInfo& info)
{
    m_hostInfo = info;
    if (m_host)
        m_resendTimer = kHostInfoDelay;
}

void qxLobbyModel::SendHostInfo(int32_t target)
{
    // The settings the clients start with are the ones they had when the start went out.
    if (!m_host || m_startSent)
        return;
    qxHostInfo info = m_hostInfo;
    info.description.playerCount = static_cast<int32_t>(m_players.size());
    info.description.maxPlayers = kLobbyMaxPlayers;
    uint8_t bytes[kHostInfoSize];
    EncodeHostInfo(info, bytes);
    m_link.SendToClients(qxLobbyMessage::kHost, bytes, kHostInfoSize, target);
    // The master server's entry follows the settings that every client sees, not one newcomer's copy.
    if (target == 0 && m_master != nullptr)
    {
        // The field's name stays as it is; only the record is escaped (its server name is the player's text).
        const std::string record = EscapeBytes(bytes, kHostInfoSize, true);
        m_master->Post(u"/Game_UpdateHost.php", qxString(u"Data=") + qxString(record.c_str()));
    }
}

void qxLobbyModel::Kick(int32_t clientId)
{
    if (!m_host || m_started || clientId == m_hostPlayerId || Find(clientId) == nullptr)
        return;
    m_link.SendToClients(qxLobbyMessage::kKicked, &kZeroByte, 1, clientId);
    RemovePlayer(clientId);
}

void qxLobbyModel::Leave()
{
    if (m_host || m_gone)
        return;
    uint8_t bytes[4];
    WriteInt32(m_ownId, bytes);
    m_link.SendToHost(qxDisconnectMessage::kMessageId, bytes, 4);
    m_gone = true;
}

void qxLobbyModel::SendChat(const qxString& text)
{
    if (text.IsEmpty() || m_gone || m_started)
        return;
    const std::vector<uint8_t> bytes = EncodeChat(text, kChatLineUnits);
    m_link.SendToHost(qxLobbyMessage::kChat, bytes.data(), static_cast<int32_t>(bytes.size()));
}

bool qxLobbyModel::ReadyOrStart(bool missionAvailable, int32_t firstHandle, int32_t seed)
{
    if (m_gone || m_started || m_startSent)
        return false;
    if (!m_host)
    {
        m_ownReady = m_ownReady != 0 ? 0 : 1;
        SendOwnPlayer();
        return true;
    }
    if (!missionAvailable || !AllReady() || m_players.empty())
    {
        LogPrint("qxLobbyModel: the game cannot start yet: %s",
                 !missionAvailable ? "the mission is not available" : "not every player is ready");
        return false;
    }
    // What has not spoken by now plays no part: the clients hear it go before they hear the start.
    std::vector<int32_t> unheard;
    for (const qxLobbyPlayer& player : m_players)
    {
        if (IsUnheardConnection(player))
            unheard.push_back(player.clientId);
    }
    for (const int32_t id : unheard)
    {
        LogPrint("qxLobbyModel: connection %d has said nothing and is left out of the game", id);
        RemovePlayer(id);
    }
    LogPrint("qxLobbyModel: the host starts the game with %d players", static_cast<int32_t>(m_players.size()));
    uint8_t bytes[kStartLoadSize];
    EncodeStartLoad({firstHandle, seed}, bytes);
    m_link.SendToClients(qxLobbyMessage::kStartLoad, bytes, kStartLoadSize, 0);
    m_startSent = true;
    return true;
}

void qxLobbyModel::Update(float step)
{
    if (m_master != nullptr)
        m_master->Update();
    if (m_gone || m_started)
        return;
    if (m_resendTimer > 0.0f)
    {
        m_resendTimer -= step;
        if (m_resendTimer <= 0.0f)
            SendHostInfo(0);
    }
    if (m_host)
    {
        std::vector<int32_t> silent;
        for (qxLobbyPlayer& player : m_players)
        {
            player.chatAllowance = std::min(kChatBurst, player.chatAllowance + step * kChatPerSecond);
            if (player.clientId == m_hostPlayerId)
                continue;
            player.silence -= step;
            if (player.silence < kSilenceLimit)
                silent.push_back(player.clientId);
        }
        for (const int32_t id : silent)
        {
            LogPrint("qxLobbyModel: client %d has been silent for 10 s and is dropped", id);
            RemovePlayer(id);
        }
        return;
    }
    m_pingTimer -= step;
    if (m_pingTimer < 0.0f && m_pingOutstanding == 0)
    {
        m_link.SendToHost(qxLobbyMessage::kPing, &kZeroByte, 1);
        m_pingOutstanding = 1;
    }
    else if (m_pingTimer < kSilenceLimit && m_pingOutstanding != 0)
    {
        m_gone = true;
        m_listener.LobbyReturnToBrowser("the host does not answer");
    }
}

// ---- the start ----

namespace
{
struct PoolEntry
{
    int32_t type;
    int32_t colour;
};

int32_t FindTypeByHash(const std::vector<qxLobbyCarType>& types, int32_t hash)
{
    for (size_t i = 0; i < types.size(); ++i)
    {
        if (types[i].nameHash == hash)
            return static_cast<int32_t>(i);
    }
    return -1;
}

void AddColours(std::vector<PoolEntry>& pool, const std::vector<qxLobbyCarType>& types, int32_t type)
{
    const int32_t colours = std::max(1, types[static_cast<size_t>(type)].colours);
    for (int32_t m = 0; m < colours; ++m)
        pool.push_back({type, m});
}
} // namespace

bool PlanLobbyStart(const qxLobbyStartInput& input, qxLobbyStartPlan* plan)
{
    if (input.scriptCount <= 0)
    {
        LogPrint("qxLobbyModel: the chosen mission has no script here; the game cannot start");
        return false;
    }
    const std::vector<qxLobbyCarType>& types = input.carTypes;
    const int32_t typeCount = static_cast<int32_t>(types.size());
    qxSharedRandom random(static_cast<uint32_t>(input.start.seed));
    plan->loadScreenHandle = input.start.firstHandle;
    // The unsigned state: every machine gets the same index, and no state has a magnitude that overflows.
    plan->scriptIndex = random.NextUnsigned(input.scriptCount);
    plan->players.clear();

    // The humans' types, looked up without any per-machine random fallback: an unknown car excludes nothing.
    std::vector<int32_t> humanTypes;
    for (const qxLobbyPlayer& player : input.players)
        humanTypes.push_back(FindTypeByHash(types, player.carHash));
    const auto drivenByHuman = [&](int32_t t) {
        return std::find(humanTypes.begin(), humanTypes.end(), t) != humanTypes.end();
    };
    std::vector<PoolEntry> pool;
    for (int32_t t = 0; t < typeCount; ++t)
    {
        if (drivenByHuman(t))
            continue;
        const bool sameClass = std::any_of(humanTypes.begin(), humanTypes.end(), [&](int32_t h) {
            return h >= 0 && types[static_cast<size_t>(h)].carClass == types[static_cast<size_t>(t)].carClass;
        });
        if (sameClass)
            AddColours(pool, types, t);
    }
    // No other car of the humans' classes: any type no human drives, and failing that any type at all.
    if (pool.empty())
    {
        for (int32_t t = 0; t < typeCount; ++t)
        {
            if (!drivenByHuman(t))
                AddColours(pool, types, t);
        }
    }
    if (pool.empty())
    {
        for (int32_t t = 0; t < typeCount; ++t)
            AddColours(pool, types, t);
    }

    int32_t handle = input.start.firstHandle;
    int32_t number = 0;
    for (const qxLobbyPlayer& player : input.players)
    {
        if (number >= kLobbyMaxPlayers)
            break;
        ++number;
        qxLobbyStartPlayer out;
        out.handle = ++handle;
        out.parameterName = FormatString("Player %d", number);
        out.driverName = player.name;
        out.clientId = player.clientId;
        out.carType = humanTypes[static_cast<size_t>(number - 1)];
        if (out.carType < 0 && typeCount > 0)
            out.carType = random.NextUnsigned(typeCount);
        const int32_t colours = out.carType >= 0 ? std::max(1, types[static_cast<size_t>(out.carType)].colours) : 1;
        out.colour = std::clamp(player.colour, 0, colours - 1);
        out.local = player.clientId == input.ownId ? 1 : 0;
        out.firstCarFlag = out.local != 0 ? input.ownCarFlag : 1;
        plan->players.push_back(out);
    }
    const int32_t humans = number;
    while (number < kLobbyMaxPlayers && !pool.empty())
    {
        const int32_t pick = random.NextUnsigned(static_cast<int32_t>(pool.size()));
        const PoolEntry entry = pool[static_cast<size_t>(pick)];
        pool.erase(pool.begin() + pick);
        qxLobbyStartPlayer out;
        out.handle = ++handle;
        out.parameterName = FormatString("Player %d", number + 1);
        out.driverName = FormatString("AI %d", number);
        out.carType = entry.type;
        out.colour = entry.colour;
        out.ai = 1;
        out.local = input.host ? 1 : 0;
        plan->players.push_back(out);
        ++number;
    }
    if (number < kLobbyMaxPlayers)
        LogPrint("qxLobbyModel: %d players and no more cars for computer drivers (%d humans)", number, humans);
    // The same lines on every machine of the game; what differs per machine (whose player is local) is left out.
    LogPrint("qxLobbyModel: the start: load screen handle %d, seed %d, script %d of %d", plan->loadScreenHandle,
             input.start.seed, plan->scriptIndex, input.scriptCount);
    for (const qxLobbyStartPlayer& p : plan->players)
    {
        const int32_t hash = p.carType >= 0 ? types[static_cast<size_t>(p.carType)].nameHash : 0;
        LogPrint("qxLobbyModel: %s handle %d: %s (client %d), car %d (type %d) colour %d%s", p.parameterName, p.handle,
                 p.driverName, p.clientId, hash, p.carType, p.colour, p.ai != 0 ? ", computer" : "");
    }
    return true;
}
