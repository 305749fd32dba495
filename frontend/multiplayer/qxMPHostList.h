// qxMPHostList: a source of joinable games for the multiplayer browser (the Internet's master server or the
// local network's announcements), with its entries; and what the browser's network parts are configured with.
#pragma once

#include "base/qxString.h"
#include "frontend/multiplayer/qxLobbyMessages.h"
#include "platform/qxSockets.h"

#include <cstdint>
#include <memory>
#include <vector>

class qxClientRouter;
class qxHttpClient;
class qxMPScreen;
class qxNetClient;
class qxNetServer;
class qxServerRouter;

// Where the browser's network goes. The program fills it from its settings; tests keep it on loopback.
struct qxMPNetConfig
{
    qxSocketSystem* sockets = nullptr; // null: the process's socket system
    // The local address the LAN browser listens on (0: every address, so broadcasts arrive).
    uint32_t browseIp = 0;
    // Where a LAN host's announcements go; port 0 means the game port.
    qxSocketAddress announceTo{kBroadcastIp, 0};
    int32_t gamePort = kLobbyGamePort;
    // The master server. No host is built in: Internet mode asks nobody until the player sets one.
    qxString masterHost;
    uint16_t masterPort = 80;
    // How long the browser waits for the master server's reply to a request (its connect at most 3 s of it).
    int32_t masterWaitMs = 10000;
    // Seconds a network game's load stands still once its scene is ready, reading the host all the while (0: none):
    // a test plays a slow machine with it.
    float loadPause = 0.0f;

    qxSocketSystem& Sockets() const { return sockets != nullptr ? *sockets : GetSocketSystem(); }
};

// One joinable game: the announcement's fields and the seconds left before a silent LAN host is dropped.
struct qxMPHostEntry
{
    int32_t gameId = 0;
    int32_t serverId = 0;
    qxString address; // "a.b.c.d" of the announcement's sender; empty for Internet entries
    int32_t port = 0;
    qxString name;
    uint8_t gameData[kGameDescriptionSize] = {};
    float lifetime = 10.0f;
};

// A game that was joined or hosted, handed from the host list to the lobby.
struct qxLobbySession
{
    std::unique_ptr<qxNetServer> server;
    std::unique_ptr<qxServerRouter> serverRouter;
    std::unique_ptr<qxNetClient> client;
    std::unique_ptr<qxClientRouter> clientRouter;
    // An Internet host's master-server client: the lobby keeps the game's entry up to date and removes it.
    std::unique_ptr<qxHttpClient> master;
    bool host = false;
    bool internet = false;
    qxString address; // the host's address as joined; "127.0.0.1" on the host
    int32_t port = 0;

    qxLobbySession();
    ~qxLobbySession();
    qxLobbySession(qxLobbySession&&) noexcept;
    qxLobbySession& operator=(qxLobbySession&&) noexcept;
};

// A client that has just connected to a lobby speaks at once (a lobby ping): a host that is full lets a
// connection that has said nothing give way to a newer one, and a player must never be taken for such a socket.
void GreetHost(qxNetClient& client);

class qxMPHostList
{
  public:
    static constexpr float kEntryLifetime = 10.0f;
    // A flood of distinct servers must not grow the list and the table without limit.
    static constexpr int32_t kMaxEntries = 256;

    qxMPHostList(qxMPScreen& screen, const qxMPNetConfig& config) : m_screen(screen), m_config(config) {}
    virtual ~qxMPHostList() = default;
    qxMPHostList(const qxMPHostList&) = delete;
    qxMPHostList& operator=(const qxMPHostList&) = delete;

    // Once per frame of the browser, with the frame's step in seconds.
    virtual void Update(float step) = 0;
    // Forgets every entry and asks the source again.
    virtual void Refresh() = 0;
    // Joins the game at a dotted address and port.
    virtual void Join(const qxString& address, int32_t port) = 0;
    virtual void JoinEntry(int32_t index) = 0;
    virtual void Host() = 0;

    const std::vector<qxMPHostEntry>& GetEntries() const { return m_entries; }
    int32_t GetEntryCount() const { return static_cast<int32_t>(m_entries.size()); }

  protected:
    // The own client's connection to the own server, on this machine, is made at once or not at all: the frame
    // waits no longer than this for it.
    static constexpr int32_t kOwnConnectWaitMs = 250;

    // Starts a game server on every local address and the game port, announcing on the local network,
    // connects the client to it and hands all four to the lobby, with the master server's client on an
    // Internet host (master not null). False, with a line, when the port cannot be had or the own client
    // cannot connect: nothing of the attempt is left open, and the client and its router stay with the caller.
    bool HostWith(std::unique_ptr<qxNetClient>& client, std::unique_ptr<qxClientRouter>& router,
                  std::unique_ptr<qxHttpClient> master);

    qxMPScreen& m_screen;
    qxMPNetConfig m_config;
    std::vector<qxMPHostEntry> m_entries;
};
