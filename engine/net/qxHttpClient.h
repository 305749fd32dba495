// The master-server client: posts form requests over one TCP connection per request and hands each answer
// item of the chunked reply ({code, unescaped data}) to OnAnswer, which the owner overrides. Connecting and
// sending never wait inside a frame: a request goes out from Update once its connection is up. A request
// whose connection is not made in time, that has no answer in time, or whose connection ends or breaks before
// any reply, fails (OnFailure) rather than waiting for ever.
#pragma once

#include "base/qxString.h"
#include "net/qxHttpReplyParser.h"
#include "platform/qxSockets.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

class qxHttpClient
{
  public:
    explicit qxHttpClient(qxSocketSystem& sockets = GetSocketSystem());
    virtual ~qxHttpClient();
    qxHttpClient(const qxHttpClient&) = delete;
    qxHttpClient& operator=(const qxHttpClient&) = delete;

    // Stores the master server's host and port and checks that it can be reached: true when the name was
    // looked up and a connection made within kConnectWaitMs in all. Requests connect afresh each time.
    static constexpr int32_t kConnectWaitMs = 3000;
    bool Connect(const qxString& host, uint16_t port);
    // Stores the master server's host and port without contacting it: the first request connects, and
    // nothing waits inside a frame.
    void SetServer(const qxString& host, uint16_t port);
    // How long a request may take: its lookup and connect together, and the whole until the reply begins.
    static constexpr int32_t kAnswerWaitMs = 10000;
    void SetTimeLimits(int32_t connectMs, int32_t answerMs);

    // Starts a request to the stored host: any reply still in progress is forgotten, the previous connection
    // closed, a new one started; the request goes out in Update. Host failures log and send nothing.
    void Post(const qxString& path, const qxString& body);
    // Posts the bytes escaped for a form body.
    void PostData(const qxString& path, const uint8_t* bytes, int32_t length);

    void CreateHost();
    void DestroyHost();
    void GetHosts();

    // Finishes connecting, sends, receives and parses; call every frame.
    void Update();
    // Waits at most waitMs for the request in progress to be sent whole, for a last request whose answer
    // nobody reads (the client goes right after). True when it went out.
    bool Flush(int32_t waitMs);

    // One answer item. Does nothing here.
    virtual void OnAnswer(const qxString& code, const uint8_t* data, int32_t length);
    // A request came to nothing: the host was not found, refused or did not answer in time, the connection
    // broke or closed before any reply, or the reply was refused. The reason is also logged. Does nothing here.
    virtual void OnFailure(const char* reason);

    void SetGameId(int32_t gameId) { m_gameId = gameId; }
    int32_t GetGameId() const { return m_gameId; }
    const qxString& GetHost() const { return m_host; }
    uint16_t GetPort() const { return m_port; }

  private:
    enum class State : uint8_t
    {
        Idle,
        Resolving,
        Connecting,
        Connected,
    };

    // Closes the connection and starts looking up the stored host; false when that fails at once.
    bool StartConnection();
    // Opens a socket and starts connecting it to the address on the stored port; false when that failed.
    bool OpenConnection(uint32_t ip);
    // Moves the lookup and the connection on without waiting; false when they failed.
    bool Progress();
    void Disconnect();
    void SendRequest();
    void Fail(const char* reason);
    // Fails the request in progress that has run out of time; true when it did.
    bool CheckTime();

    qxSocketSystem& m_sockets;
    qxSocketHandle m_socket = kNoSocket;
    std::unique_ptr<qxNameLookup> m_lookup;
    State m_state = State::Idle;
    qxString m_host;
    uint16_t m_port = 0;
    std::string m_request;
    size_t m_requestSent = 0;
    uint32_t m_requestNumber = 0; // tells an answer handler's new request from the one being read
    qxHttpReplyParser m_reply;
    int32_t m_gameId = 0;
    int32_t m_connectLimitMs = kConnectWaitMs;
    int32_t m_answerLimitMs = kAnswerWaitMs;
    std::chrono::steady_clock::time_point m_requestStart;
    bool m_awaitingReply = false; // a request is in progress and its reply has not come whole
};
