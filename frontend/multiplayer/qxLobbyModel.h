// qxLobbyModel: the multiplayer lobby without its widgets. It keeps the players with their names, cars,
// colours and ready state, the chat, the host's game settings, the pings that watch the connections, kicking
// and leaving, and the start, and it decides what a message may do before it does anything: the host takes
// from a client only what a client may say about itself, and a client takes only what the host sends.
//
// The same model is the default handler of the host's server router (messages from clients, sender = the
// connection's client id) and of every machine's client router (messages from the host, sender 0). It sends
// through a link and reports to a listener, so the screen that shows it (and the tests) give their own; it
// reads no clock, it is told the frame's step.
#pragma once

#include "base/qxString.h"
#include "frontend/multiplayer/qxLobbyMessages.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class qxHttpClient;

// Where the lobby's messages go: the own client's connection to the host, and on the host the server's
// connections.
class qxLobbyLink
{
  public:
    virtual ~qxLobbyLink() = default;
    // To the host (target 0), through this machine's client.
    virtual void SendToHost(int32_t messageId, const void* payload, int32_t size) = 0;
    // Host: to the client with that id, or to every client for 0 (target 1).
    virtual void SendToClients(int32_t messageId, const void* payload, int32_t size, int32_t clientId) = 0;
    // Host: closes that client's connection.
    virtual void DropClient(int32_t clientId) = 0;
    // The host gave this machine's client its id: the connection keeps it for the game, which tells its own
    // player's records by it.
    virtual void LoggedIn(int32_t) {}
};

// What the lobby tells the screen around it. Layer switches must wait for the frame's end: the calls come
// from inside the network update.
class qxLobbyListener
{
  public:
    virtual ~qxLobbyListener() = default;
    // Kicked, the host lost, or the lobby left: the screen goes back to the browser.
    virtual void LobbyReturnToBrowser(const char* why) = 0;
    // A client received the host's settings (already checked; a mission row out of range is -1).
    virtual void LobbyHostInfo(const qxHostInfo& info) = 0;
    // The host started the game (checked: first handle 3 or above).
    virtual void LobbyStart(const qxStartLoad& start) = 0;
};

struct qxLobbyPlayer
{
    int32_t clientId = 0;
    qxString name; // empty until its first record
    int32_t carHash = 0;
    int32_t colour = 0;
    float silence = 0.0f; // host: seconds to the drop, set to 5 by each ping
    uint8_t named = 0;    // host: its name was announced in the chat
    uint8_t ready = 0;
    // host: chat lines this player may still send now (refilled with time)
    float chatAllowance = 0.0f;
    // host: a message has come from its connection. Until then it is only a connection, which gives way to a
    // newer one when the lobby is full.
    uint8_t heard = 0;
};

class qxLobbyModel
{
  public:
    static constexpr float kHostInfoDelay = 0.1f; // seconds between a settings change and its send
    static constexpr float kPingInterval = 5.0f;
    static constexpr float kSilenceLimit = -5.0f;
    static constexpr int32_t kChatListLimit = 100;
    // A client may send a burst of this many chat lines, then one a second.
    static constexpr float kChatBurst = 5.0f;
    static constexpr float kChatPerSecond = 1.0f;
    // Language texts: a player's first name, and a change of name.
    static constexpr int32_t kNamedText = 1100400;
    static constexpr int32_t kRenamedText = 1100401;
    // "%s left the game": a named player's leave, in every remaining chat list.
    static constexpr int32_t kLeftText = 1100402;
    // How long the lobby's end may wait to tell the master server that the game is gone (milliseconds).
    static constexpr int32_t kMasterFlushMs = 2000;

    // text: the language texts (the announcements are formatted from them).
    qxLobbyModel(bool host, qxLobbyLink& link, qxLobbyListener& listener, std::function<qxString(int32_t)> text);
    // An Internet host's game leaves the master server's list with the lobby.
    ~qxLobbyModel();
    qxLobbyModel(const qxLobbyModel&) = delete;
    qxLobbyModel& operator=(const qxLobbyModel&) = delete;

    // An Internet host's master-server client (the session's, taken over). The host info that goes to every
    // client is also posted to it as the game's entry, and the model's Update drives it.
    void SetMasterServer(std::unique_ptr<qxHttpClient> master);
    // The lobby ends (left, or the game took over): an Internet host's game leaves the master server's list.
    // Once; the destructor does it when nobody did.
    void RemoveFromMasterServer();
    bool IsInternetHost() const { return m_master != nullptr; }

    // Every message a router hands the lobby (payload, size, sender). False, with a log line, when the
    // message was refused: not from where it may come, not its size, or a field out of range.
    bool Receive(int32_t messageId, const void* payload, int32_t size, int32_t sender);
    // Host: the own server accepted a connection. False refuses it (the game is full, started, or the id is
    // not a new one); the server then closes it. A full lobby makes room by dropping the connection that has
    // been silent longest, if any: silent sockets cannot keep players out. played: a player of the game
    // before, welcomed back, who counts as heard.
    bool AcceptConnection(int32_t clientId, bool played = false);
    // Lines a peer makes the host log (refusals, dropped chat, connections that gave way): the first
    // kLoggedLines of each kind per peer, then one line every kLogEvery with the count.
    static constexpr int32_t kLoggedLines = 16;
    static constexpr int32_t kLogEvery = 1000;
    // Host: the own server lost a connection.
    void ConnectionFailed(int32_t clientId);

    // The frame: host-info resend, silence of the clients (host), pings (client).
    void Update(float step);

    // This machine's player as the lobby shows it; sending it tells the host.
    void SetOwnPlayer(const qxString& name, int32_t carHash, int32_t colour);
    void SendOwnPlayer();
    // The host's settings that the clients mirror. A change is sent 0.1 s later, so a burst of changes goes
    // out once.
    void SetHostInfo(const qxHostInfo& info);
    void SendHostInfo(int32_t target);
    // Host: sends the selected player the kick and drops it; the host's own row is never kicked.
    void Kick(int32_t clientId);
    // Client: tells the host that this player goes.
    void Leave();
    // Sends a typed line to the host (it comes back to every chat list through the host).
    void SendChat(const qxString& text);
    // Host: starts when the mission is available and every player is ready; false otherwise. Client: toggles
    // the own ready state. firstHandle and seed: the host's fresh handle and random value.
    bool ReadyOrStart(bool missionAvailable, int32_t firstHandle, int32_t seed);

    bool IsHost() const { return m_host; }
    bool IsStarted() const { return m_started; }
    int32_t GetOwnId() const { return m_ownId; }
    int32_t GetHostPlayerId() const { return m_hostPlayerId; }
    uint8_t GetOwnReady() const { return m_ownReady; }
    // Every player ready. On the host a connection that has said nothing yet is not a player and is left out:
    // a socket that drips bytes without a whole frame must not hold up the start.
    bool AllReady() const;
    const std::vector<qxLobbyPlayer>& GetPlayers() const { return m_players; }
    const qxLobbyPlayer* FindPlayer(int32_t clientId) const;
    const std::deque<qxString>& GetChat() const { return m_chat; }
    // Chat lines received since the lobby began, those dropped from the front of GetChat included: what a
    // screen showing the chat has not yet seen is the difference to its own count.
    int64_t GetChatTotal() const { return m_chatTotal; }
    const qxHostInfo& GetHostInfo() const { return m_hostInfo; }
    float GetResendTimer() const { return m_resendTimer; }

  private:
    qxLobbyPlayer* Find(int32_t clientId);
    bool Refuse(const char* what, int32_t messageId, int32_t sender);
    bool IsUnheardConnection(const qxLobbyPlayer& player) const;
    // Counts one more line of the kind about the peer; true when it is to be logged. *count is the total.
    bool Countable(int32_t kind, int32_t peer, int32_t* count);
    void LogJoin(int32_t clientId) const;
    bool FromClient(int32_t messageId, const void* payload, int32_t size, int32_t sender);
    bool FromHost(int32_t messageId, const void* payload, int32_t size);
    void OnPlayer(qxPlayerRecord record, bool fromClient);
    void OnClientChat(const qxString& text, int32_t sender);
    void AddChatLine(const qxString& line);
    void SendPlayerRecord(const qxLobbyPlayer& player, int32_t target);
    // Host: removes the player, closes its connection and tells the others.
    void RemovePlayer(int32_t clientId);

    bool m_host;
    qxLobbyLink& m_link;
    qxLobbyListener& m_listener;
    std::function<qxString(int32_t)> m_text;

    int32_t m_ownId = -1;
    // The host's own connection: the id its own client was given at login, never simply the first
    // connection, which a remote player may win.
    int32_t m_hostPlayerId = -1;
    qxString m_ownName;
    int32_t m_ownCar = 0;
    int32_t m_ownColour = 0;
    uint8_t m_ownReady = 0;
    float m_resendTimer = -1.0f;
    float m_pingTimer = 0.0f;
    uint8_t m_pingOutstanding = 0;
    bool m_started = false;
    // Host: the start went out; nobody joins any more.
    bool m_startSent = false;
    bool m_gone = false;
    qxHostInfo m_hostInfo;
    std::vector<qxLobbyPlayer> m_players;
    // Lines counted per kind and peer (the peer's client id, 0 for the host's own).
    std::map<std::pair<int32_t, int32_t>, int32_t> m_lineCounts;
    std::deque<qxString> m_chat;
    int64_t m_chatTotal = 0;
    std::unique_ptr<qxHttpClient> m_master;
};

// ---- The start: what every machine makes from the host's records ----

// A car type as the start needs it, in the car-type table's order.
struct qxLobbyCarType
{
    int32_t nameHash = 0;
    int32_t carClass = 0;
    int32_t colours = 1; // paint jobs
};

// One player parameter of the game ("Player %d").
struct qxLobbyStartPlayer
{
    int32_t handle = 0;
    qxString parameterName;
    qxString driverName;
    int32_t clientId = 0; // 0 for a computer driver
    int32_t carType = -1; // index in the car-type table; -1 when the table is empty
    int32_t colour = 0;
    uint8_t local = 0;
    uint8_t ai = 0;
    uint8_t firstCarFlag = 1;
};

struct qxLobbyStartPlan
{
    int32_t loadScreenHandle = 0;
    int32_t scriptIndex = 0;
    std::vector<qxLobbyStartPlayer> players;
};

struct qxLobbyStartInput
{
    qxStartLoad start;
    std::vector<qxLobbyPlayer> players; // lobby order
    std::vector<qxLobbyCarType> carTypes;
    int32_t scriptCount = 0; // scripts of the chosen mission
    int32_t ownId = -1;
    bool host = false;
    uint8_t ownCarFlag = 1;
};

// The players of a game of four: the humans in lobby order, then computer drivers on cars of the humans'
// classes that no human drives. Every machine computes the same plan from the same records and car types.
// False (the game cannot start: back to the browser) when the mission has no script.
bool PlanLobbyStart(const qxLobbyStartInput& input, qxLobbyStartPlan* plan);
