// The host of a LAN game: a TCP listener that accepts clients, one connection record per client with its
// receive buffer and send queues, and a UDP socket that announces the game once a second. Frames received
// are delivered through the router with the sender's client id; the router's sends are queued here and go
// out at the end of each update.
#pragma once

#include "base/qxString.h"
#include "net/qxFrameBuffer.h"
#include "net/qxNetDispatcher.h"
#include "net/qxSendQueue.h"
#include "platform/qxSockets.h"

#include <cstdint>
#include <memory>
#include <vector>

struct qxNetConnection
{
    qxSocketHandle socket = kNoSocket;
    int32_t clientId = 0;
    qxString address; // "a.b.c.d" of the peer
    qxFrameBuffer received;
    qxSendQueue queue;
    bool active = false;
    // While the default handler decides on it: frames addressed to it alone are queued (its welcome), and go
    // with it when it is refused.
    bool admitting = false;
    bool heard = false;       // a complete frame has arrived
    float frameWait = 0.0f;   // seconds spent waiting for its first frame, or for the rest of an unfinished one
    float sendRefused = 0.0f; // seconds the socket has taken nothing while there was something to send
    int32_t recentFrames = 0; // complete frames since the server's last second began
};

class qxNetServer
{
  public:
    static constexpr int32_t kGamePort = 24958;
    // A client whose unsent main queue exceeds this after a flush is dropped.
    static constexpr int32_t kMaxBacklog = 1024;
    // The lobby holds four players; more sockets than this are refused at once so that nobody can exhaust
    // descriptors and receive buffers by opening connections. A connection that has not sent a whole frame yet
    // does not hold its place against a newer one: when every place is taken, the one that has waited longest
    // gives way. Game clients send a whole frame as soon as they connect, so only sockets that never say anything,
    // or drip a byte now and then, are made to go, and such sockets re-opened as fast as they are closed cannot
    // keep a player out.
    static constexpr int32_t kMaxConnections = 8;
    // A client that sends more complete frames than this within a second is flooding the host (a game sends
    // a few hundred at most) and is closed.
    static constexpr int32_t kMaxFramesPerSecond = 1500;
    // Lines about refused, displaced or dropped connections: up to this many, then one every kLogEvery.
    static constexpr int32_t kLoggedRefusals = 16;
    static constexpr int32_t kLogEvery = 1000;
    // Connections taken off the listening socket per update. Every waiting one is taken and admitted, or closed
    // at once when every place is held by a client that has spoken, so a burst of connects cannot queue a
    // player behind it; the bound only keeps one update short.
    static constexpr int32_t kMaxAcceptsPerUpdate = 256;
    // A client that has sent no complete frame this long after it was accepted, or that leaves a frame
    // unfinished this long, holds a slot without playing and is closed. Game clients speak at once (they
    // announce their player when they join) and send whole frames, so only idle or stalled peers meet it; a
    // client that has spoken and then has nothing to say is left to the game's own silence rules.
    static constexpr float kFrameTimeout = 10.0f;
    // A client whose socket takes nothing of what it is sent for this long has stopped reading; it is closed
    // even when only unreliable frames, which never build a backlog, are sent to it.
    static constexpr float kSendTimeout = 10.0f;
    static constexpr float kAnnounceInterval = 1.0f;

    // announceTo: where announcements go. Port 0 means the server's own port. Tests announce to 127.0.0.1.
    explicit qxNetServer(qxSocketSystem& sockets = GetSocketSystem(), qxSocketAddress announceTo = {kBroadcastIp, 0});
    ~qxNetServer();
    qxNetServer(const qxNetServer&) = delete;
    qxNetServer& operator=(const qxNetServer&) = delete;

    // localAddress must be dotted text, or empty for every local address; port 0 lets the system choose (GetPort tells
    // which). True when both sockets are up; otherwise nothing is left open, the port is 0 and nothing is announced.
    bool Start(const qxString& localAddress, int32_t port, bool announce);
    void SetAnnounce(bool on) { m_announce = on; }
    // step is the time since the last update in seconds; announcements and time-outs count it.
    void Update(float step);
    // Closes and forgets the client without any message. False when there is no such client.
    bool DropClient(int32_t clientId);
    // Sends what is queued once, closes every connection and both sockets.
    void Stop();

    // Queues a frame for the active connection with that client id, or for every active one when the id is 0.
    void Send(int32_t target, int32_t messageId, const void* payload, int32_t size, int32_t clientId);
    // The same into the queues of frames that are sent once and then dropped.
    void SendUnreliable(int32_t target, int32_t messageId, const void* payload, int32_t size, int32_t clientId);

    void SetRouter(qxNetDispatcher* router) { m_router = router; }
    qxNetDispatcher* GetRouter() const { return m_router; }

    int32_t GetServerId() const { return m_serverId; }
    int32_t GetPort() const { return m_port; }
    int32_t GetReceivedBytes() const { return m_receivedBytes; }
    int32_t GetAcceptedCount() const { return m_acceptedCount; }
    int32_t GetConnectionCount() const { return static_cast<int32_t>(m_connections.size()); }
    // The client ids of the connections held now, in accept order.
    std::vector<int32_t> GetClientIds() const;
    const qxNetConnection* FindConnection(int32_t clientId) const;

  private:
    struct WaitingSocket
    {
        qxSocketHandle socket;
        qxString address;
    };

    void Announce(float step);
    // Takes the waiting connections off the listening socket, admits each and reads what it already sent.
    void Accept();
    // Closes the active connection that has waited longest without sending a whole frame (the owner hears of
    // it); false when every connection has spoken.
    bool DisplaceSilent();
    // The client id it was admitted under; 0 when the handler refused or dropped it.
    int32_t Admit(WaitingSocket waiting);
    void ReceiveFrom(int32_t clientId);
    void Flush(float step);
    void DropSilent(float step);
    void CloseAll();
    // Counts a client dropped for its conduct; true when the line about it is to be logged.
    bool CountDropLine();
    // Closes the client, forgets it and tells the default handler with qxDisconnectMessage.
    void Disconnect(int32_t clientId);
    qxNetConnection* Find(int32_t clientId);
    bool RemoveConnection(int32_t clientId);
    int32_t Deliver(int32_t target, int32_t messageId, void* payload, int32_t size, int32_t sender);
    void Queue(int32_t target, int32_t messageId, const void* payload, int32_t size, int32_t clientId, bool unreliable);

    qxSocketSystem& m_sockets;
    qxSocketAddress m_announceTo;
    int32_t m_serverId = 0;
    qxSocketHandle m_listener = kNoSocket;
    qxSocketHandle m_announcer = kNoSocket;
    float m_announceTimer = 0.0f;
    int32_t m_port = 0;
    std::vector<std::unique_ptr<qxNetConnection>> m_connections;
    bool m_announce = false;
    qxNetDispatcher* m_router = nullptr;
    int32_t m_receivedBytes = 0;
    float m_secondTimer = 0.0f;
    int32_t m_acceptedCount = 0;
    int32_t m_refusedUpdates = 0;   // updates in which connections were refused
    int32_t m_displacedUpdates = 0; // updates in which silent connections gave way
    int32_t m_dropLines = 0;        // clients dropped for what they sent or did not read
};
