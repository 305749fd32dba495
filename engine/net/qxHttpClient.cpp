// Master-server HTTP client.
#include "net/qxHttpClient.h"

#include "base/qxFormat.h"
#include "base/qxLog.h"
#include "net/qxHttpEscape.h"
#include "net/qxNetSocketUtil.h"

#include <array>
#include <chrono>
#include <thread>

// Carries one request at a time through a small state machine. Post builds the text and starts a
// name lookup; each Update then polls the lookup and the connect through Progress, sends what the
// socket takes and feeds received bytes to the reply parser, whose items go to OnAnswer. The
// state, the request text, its sent count and m_awaitingReply are shared by these steps, so a new
// request resets them before its connection starts. Failures of a running request pass through
// Fail. Connect and Flush are the calls meant to wait, each within a limit.
qxHttpClient::qxHttpClient(qxSocketSystem& sockets) : m_sockets(sockets)
{
}

qxHttpClient::~qxHttpClient()
{
    // Disconnect does not send what is left of m_request, so a last request that matters needs
    // Flush before destruction.
    Disconnect();
}

void qxHttpClient::OnAnswer(const qxString&, const uint8_t*, int32_t)
{
}

void qxHttpClient::OnFailure(const char*)
{
}

void qxHttpClient::SetTimeLimits(int32_t connectMs, int32_t answerMs)
{
    m_connectLimitMs = connectMs;
    m_answerLimitMs = answerMs;
}

void qxHttpClient::Fail(const char* reason)
{
    m_awaitingReply = false;
    LogWarning("qxNet: master server \"%s\" port %d: %s", m_host, m_port, reason);
    // The old connection is closed before the owner is told: in the other order, a request posted
    // from OnFailure would have its new connection closed here.
    Disconnect();
    OnFailure(reason);
}

void qxHttpClient::SetServer(const qxString& host, uint16_t port)
{
    // A request in progress is dropped without OnFailure, since its connection belongs to the old
    // host.
    Disconnect();
    m_host = host;
    m_port = port;
}

void qxHttpClient::Disconnect()
{
    m_awaitingReply = false;
    // Letting go of the lookup abandons a resolve still under way, so its address cannot be used
    // for a later request.
    m_lookup.reset();
    CloseSocketGracefully(m_sockets, m_socket);
    m_state = State::Idle;
}

bool qxHttpClient::StartConnection()
{
    // Must come first: it clears m_awaitingReply and sets Idle, which would undo the lines below.
    Disconnect();
    m_requestStart = std::chrono::steady_clock::now();
    m_awaitingReply = true;
    m_lookup = m_sockets.StartResolve(NarrowString(m_host));
    m_state = State::Resolving;
    return Progress();
}

// Both limits count from m_requestStart, so time spent connecting is taken from the answer time.
// With the default 3000 and 10000, a connection made after 2900 ms leaves 7100 ms for the reply.
bool qxHttpClient::CheckTime()
{
    // Once the reply is complete nothing is awaited, so a connection the server keeps open does
    // not time out.
    if (!m_awaitingReply || m_state == State::Idle)
        return false;
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_requestStart)
            .count();
    if (m_state != State::Connected && elapsed > m_connectLimitMs)
    {
        Fail("no connection in time");
        return true;
    }
    if (elapsed > m_answerLimitMs)
    {
        Fail("no answer in time");
        return true;
    }
    return false;
}

// One call can pass through several states, from Resolving to Connected, when each step finishes
// at once. True means a connection exists or is still being made, not that it is ready to send.
bool qxHttpClient::Progress()
{
    if (CheckTime())
        return false;
    if (m_state == State::Resolving)
    {
        uint32_t ip = 0;
        const qxNameLookup::State lookup = m_lookup->Poll(&ip);
        if (lookup == qxNameLookup::State::Pending)
            return true;
        m_lookup.reset();
        if (lookup == qxNameLookup::State::Failed)
        {
            Fail("the name does not resolve");
            return false;
        }
        if (!OpenConnection(ip))
            return false;
    }
    // Tested afresh rather than as an else, because OpenConnection may just have entered
    // Connecting.
    if (m_state == State::Connecting)
    {
        const qxConnectState state = m_sockets.PollConnect(m_socket, 0);
        if (state == qxConnectState::Failed)
        {
            Fail("cannot connect");
            return false;
        }
        if (state == qxConnectState::Connected)
            m_state = State::Connected;
    }
    return m_state != State::Idle;
}

bool qxHttpClient::OpenConnection(uint32_t ip)
{
    // Stored in m_socket before connecting, so that Fail can close it through Disconnect.
    m_socket = m_sockets.Open(qxSocketKind::Stream);
    const qxConnectState state = m_sockets.Connect(m_socket, {ip, m_port});
    if (state == qxConnectState::Failed)
    {
        Fail("cannot connect");
        return false;
    }
    m_sockets.SetNoDelay(m_socket, true);
    m_state = state == qxConnectState::Connected ? State::Connected : State::Connecting;
    return true;
}

bool qxHttpClient::Connect(const qxString& host, uint16_t port)
{
    m_host = host;
    m_port = port;
    Disconnect();
    const qxConnectOutcome outcome = ConnectWithin(m_sockets, m_host, m_port, kConnectWaitMs, &m_socket);
    if (outcome != qxConnectOutcome::Connected)
    {
        if (outcome == qxConnectOutcome::NotFound)
            LogWarning("qxNet: cannot resolve the master server \"%s\"", m_host);
        else
            LogWarning("qxNet: cannot connect to the master server \"%s\" port %d", m_host, m_port);
        return false;
    }
    m_sockets.SetNoDelay(m_socket, true);
    // m_awaitingReply stays false here, so a close by the server ends in a quiet Disconnect, and
    // the next Post replaces this connection.
    m_state = State::Connected;
    return true;
}

void qxHttpClient::Post(const qxString& path, const qxString& body)
{
    // A reply left incomplete or broken by the previous request must not run into this one's.
    m_reply.Reset();
    ++m_requestNumber;
    m_request.clear();
    m_requestSent = 0;
    const std::string narrowBody = NarrowString(body);
    m_request = "POST " + NarrowString(path) + " HTTP/1.1\r\n";
    m_request += "Host: " + NarrowString(m_host) + ":" + std::to_string(m_port) + "\r\n";
    m_request += "Content-Type: application/x-www-form-urlencoded\r\n";
    // Counts the narrowed bytes that are really sent: the body "GameID=7" with its line end gives
    // 10.
    m_request += "Content-Length: " + std::to_string(narrowBody.size()) + "\r\n";
    m_request += "\r\n";
    m_request += narrowBody;
    if (!StartConnection())
    {
        m_request.clear();
        return;
    }
    SendRequest();
}

void qxHttpClient::PostData(const qxString& path, const uint8_t* bytes, int32_t length)
{
    // A zero byte becomes "$00", so c_str() cannot cut the text short.
    Post(path, qxString(EscapeBytes(bytes, length, true).c_str()));
}

void qxHttpClient::CreateHost()
{
    Post(u"/Game_CreateHost.php", FormatString("GameID=%d\r\n", m_gameId));
}

void qxHttpClient::DestroyHost()
{
    Post(u"/Game_DestroyHost.php", qxString());
}

void qxHttpClient::GetHosts()
{
    Post(u"/Game_GetHosts.php", FormatString("GameID=%d", m_gameId));
}

void qxHttpClient::SendRequest()
{
    // The socket may take only part of the text. If it takes 200 of 300 bytes, m_requestSent keeps
    // 200 and the next call goes on from there.
    while (m_state == State::Connected && m_requestSent < m_request.size())
    {
        const qxIoResult result = m_sockets.Send(m_socket, m_request.data() + m_requestSent,
                                                 static_cast<int32_t>(m_request.size() - m_requestSent));
        if (result.status == qxIoStatus::WouldBlock)
            return;
        if (result.status != qxIoStatus::Done)
        {
            Fail("the connection failed while sending");
            return;
        }
        m_requestSent += static_cast<size_t>(result.count);
    }
}

bool qxHttpClient::Flush(int32_t waitMs)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    for (;;)
    {
        if (!Progress())
            return false;
        SendRequest();
        // With no request text the size test holds as 0 >= 0, so the result also asks whether
        // there was anything to send.
        if (m_state == State::Connected && m_requestSent >= m_request.size())
            return !m_request.empty();
        // The deadline is tested after a full pass, so even a waitMs of 0 gives one attempt.
        if (m_state == State::Idle || Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void qxHttpClient::Update()
{
    Progress();
    if (m_state != State::Connected)
        return;
    SendRequest();

    const auto sink = [this](const qxString& code, const std::vector<uint8_t>& data) {
        OnAnswer(code, data.data(), static_cast<int32_t>(data.size()));
    };
    std::array<uint8_t, 16384> chunk;
    // Bounded per frame: at most 64 reads (1 MB, the reply cap), the rest waits for the next update.
    for (int32_t reads = 0; reads < 64 && m_state == State::Connected; ++reads)
    {
        // Read before Feed, because the sink runs inside it and OnAnswer may call Post.
        const uint32_t request = m_requestNumber;
        const qxIoResult result = m_sockets.Receive(m_socket, chunk.data(), static_cast<int32_t>(chunk.size()));
        if (result.status == qxIoStatus::WouldBlock)
            break;
        if (result.status != qxIoStatus::Done)
        {
            // The server ends the connection after its reply; before it, the request came to nothing.
            if (m_awaitingReply)
                Fail(result.status == qxIoStatus::Closed ? "the connection ended before the reply"
                                                         : "the connection broke before the reply");
            else
                Disconnect();
            break;
        }
        const bool failedBefore = m_reply.Failed();
        m_reply.Feed(chunk.data(), result.count, sink);
        // Must precede the tests below: m_reply has been reset for the new request, and an empty
        // parser would wrongly clear that request's m_awaitingReply.
        if (m_requestNumber != request)
            break; // an answer handler posted a new request: its connection is read from the next update
        if (!failedBefore && m_reply.Failed())
        {
            Fail("the reply was refused");
            break;
        }
        // Nothing left over, outside a body: the last chunk (or the headers of a reply without one) came.
        if (!m_reply.InBody() && m_reply.Buffered() == 0)
            m_awaitingReply = false;
    }
    CheckTime();
}
