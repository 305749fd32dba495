// A player's side of a LAN game: first a UDP socket that listens for hosts' announcements (the LAN browser),
// then a TCP connection to the chosen host. Announcements and frames are delivered through the router;
// sends are queued and go out whole, however little the socket takes at a time.
#pragma once

#include "base/qxString.h"
#include "net/qxFrameBuffer.h"
#include "net/qxNetDispatcher.h"
#include "net/qxSendQueue.h"
#include "platform/qxSockets.h"

#include <cstdint>

class qxNetClient
{
  public:
    // How long Connect waits for the host's address and answer: a blocking lookup or connect to a missing host
    // would hold the frame for minutes.
    static constexpr int32_t kConnectWaitMs = 3000;
    // A host that stops reading leaves the sends queued here; beyond this many unsent bytes (sixteen frames of
    // the largest size) the connection is given up rather than grow the queue without end.
    static constexpr int32_t kMaxBacklog = 1024 * 1024;

    // browseIp: the local address the LAN browser listens on (0: every address; tests use 127.0.0.1).
    explicit qxNetClient(qxSocketSystem& sockets = GetSocketSystem(), uint32_t browseIp = 0);
    ~qxNetClient();
    qxNetClient(const qxNetClient&) = delete;
    qxNetClient& operator=(const qxNetClient&) = delete;

    // What ListenForServers answers when the socket could not be bound, as a failed bind does.
    static constexpr int32_t kListenFailed = -1;

    // Opens the browse socket on the port (0: the system chooses, see GetBrowsePort). Answers as bind does:
    // 0 when bound, kListenFailed otherwise (then nothing is left open and the client is not browsing).
    int32_t ListenForServers(int32_t port);
    // Leaves browsing and connects to the host; true when the connection was made. A host name is looked up in
    // the background; lookup and connect together wait at most waitMs.
    bool Connect(const qxString& host, int32_t port, int32_t waitMs = kConnectWaitMs);
    // Leaves browsing and starts connecting to the address without waiting; PollConnect tells how it goes.
    // False when it failed at once (then nothing is left open).
    bool BeginConnect(qxSocketAddress address);
    // Connected (the client is connected), InProgress, or Failed (nothing is left open). Does not wait.
    qxConnectState PollConnect();
    bool IsConnecting() const { return m_connecting; }
    // Datagrams the browser reads per update at most.
    static constexpr int32_t kMaxDatagramsPerUpdate = 1024;

    // Nothing unless receive. Browsing: every waiting announcement (up to kMaxDatagramsPerUpdate datagrams)
    // becomes a qxServerMessage for the default handler. Connected: sends what is queued, then receives and
    // delivers frames.
    void Update(float step, bool receive);
    void Close();

    // Queues a frame and sends what the socket takes now. Returns the frame's size, or -1 when there is no
    // connection, the payload does not fit a frame, or the host has left more than kMaxBacklog bytes unread
    // (the connection is then closed).
    int32_t Send(int32_t target, int32_t messageId, const void* payload, int32_t size);

    // Called by a handler: the frame it handles is the last one this update delivers. What follows stays buffered
    // for the next update, which the session's next phase reads with its own allow-list and handlers (the lobby
    // that hears the host's start hands over to the load).
    void EndRead() { m_readEnded = true; }

    void SetRouter(qxNetDispatcher* router) { m_router = router; }
    qxNetDispatcher* GetRouter() const { return m_router; }
    // The id the host gave this client; the owner stores it.
    void SetClientId(int32_t clientId) { m_clientId = clientId; }
    int32_t GetClientId() const { return m_clientId; }

    bool IsBrowsing() const { return m_browsing; }
    bool IsConnected() const { return m_socket != kNoSocket && !m_browsing && !m_connecting; }
    uint16_t GetBrowsePort() const;
    int32_t GetReceivedBytes() const { return m_receivedBytes; }
    int32_t GetBacklog() const { return m_queue.Backlog(); }

  private:
    void Browse();
    void ReceiveFrames();
    void Disconnect(const char* reason);
    // Sends what the socket takes; false (the connection closed) when sending failed or the backlog is too long.
    bool FlushQueue();

    qxSocketSystem& m_sockets;
    uint32_t m_browseIp;
    qxSocketHandle m_socket = kNoSocket;
    bool m_readEnded = false;
    qxFrameBuffer m_received;
    qxSendQueue m_queue;
    bool m_browsing = false;
    bool m_connecting = false;
    qxNetDispatcher* m_router = nullptr;
    int32_t m_clientId = 0;
    int32_t m_receivedBytes = 0;
    float m_secondTimer = 0.0f;
    uint32_t m_session = 0; // changes on every close: descriptor numbers are reused, so they cannot tell
};
