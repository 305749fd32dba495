// The master-server client: escaping, the chunked reply parser fed in every kind of piece, and whole
// requests against a fake chunked HTTP server on 127.0.0.1.
#include "net/qxHttpClient.h"
#include "net/qxHttpEscape.h"
#include "net/qxHttpReplyParser.h"
#include "net/tests/qxWatchedSockets.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{

using Answers = std::vector<std::pair<std::string, std::string>>;

// Takes the bytes by range and not as a C string, so zero bytes stay in the text and can be
// compared.
std::string Bytes(const std::vector<uint8_t>& data)
{
    return std::string(data.begin(), data.end());
}

TEST(qxHttpEscape, EscapesAndUnescapes)
{
    struct Case
    {
        std::string raw;
        bool formSafe;
        std::string escaped;
    };
    // Without formSafe the dollar sign, control bytes and 0xFF are escaped and form characters
    // stay as they are. With it, characters such as & = + % ; and the quote are escaped too. The
    // zero byte needs an explicit length, since a plain literal would end there and give an empty
    // string.
    const Case escapes[] = {
        {"a", false, "a"},
        {"$", false, "$24"},
        {"\n", false, "$0A"},
        {"\xff\x1f~", false, "$FF$1F~"},
        {std::string("\0", 1), false, "$00"},
        {"a&b=c+d%e;f\"g", false, "a&b=c+d%e;f\"g"},
        {"a&b=c+d%e;f\"g", true, "a$26b$3Dc$2Bd$25e$3Bf$22g"},
        {"x&GameID=1", true, "x$26GameID$3D1"},
        // A server name that holds the item brackets cannot end an answer item early when it comes back.
        {"<GH_OK>", true, "$3CGH_OK$3E"},
        {"<a>", false, "<a>"},
    };
    for (const Case& c : escapes)
    {
        EXPECT_EQ(
            EscapeBytes(reinterpret_cast<const uint8_t*>(c.raw.data()), static_cast<int32_t>(c.raw.size()), c.formSafe),
            c.escaped)
            << c.raw;
        // One unescape function serves both modes, so each row is also read backwards.
        EXPECT_EQ(Bytes(UnescapeText(c.escaped.data(), static_cast<int32_t>(c.escaped.size()))), c.raw);
    }

    // $Z ends the text, so what follows it is lost. Lower-case digits count as hex. A dollar sign
    // without two hex digits after it stays as it is: in $$41 the first one is followed by $4 and
    // is kept, then $41 gives A.
    const std::pair<std::string, std::string> unescapes[] = {
        {"AB$ZCD", "AB"}, {"$ff$0a", "\xff\n"}, {"x$", "x$"}, {"$4", "$4"}, {"$G1", "$G1"}, {"$$41", "$A"},
    };
    for (const auto& [text, raw] : unescapes)
        EXPECT_EQ(Bytes(UnescapeText(text.data(), static_cast<int32_t>(text.size()))), raw) << text;
}

// The size line is in hex and counts the data only, without either line break: <CH_OK> becomes 7,
// a line break, the 7 bytes and another line break.
std::string Chunk(const std::string& data)
{
    char size[16];
    std::snprintf(size, sizeof(size), "%X", static_cast<unsigned>(data.size()));
    return std::string(size) + "\r\n" + data + "\r\n";
}

// Ends with the blank line that closes the headers, so chunks can be appended directly.
const std::string kHeaders = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Type: text/html\r\n\r\n";

// Feeds the reply in pieces of the given size and collects the answers.
Answers Parse(qxHttpReplyParser& parser, const std::string& reply, size_t piece)
{
    // The parser belongs to the caller and keeps its buffered bytes between calls. A test can
    // therefore continue a reply with a second call, whose list holds only the answers completed
    // during that call.
    Answers answers;
    const auto sink = [&](const qxString& code, const std::vector<uint8_t>& data) {
        answers.emplace_back(NarrowString(code), Bytes(data));
    };
    for (size_t offset = 0; offset < reply.size(); offset += piece)
    {
        const std::string part = reply.substr(offset, piece);
        parser.Feed(reinterpret_cast<const uint8_t*>(part.data()), static_cast<int32_t>(part.size()), sink);
    }
    return answers;
}

TEST(qxHttpReplyParser, RepliesInAnyPiecesGiveTheirAnswersInOrder)
{
    const std::string bigList(20000, 'h'); // more than the 16 KB receive buffer of old
    struct Case
    {
        const char* name;
        std::string reply;
        Answers expected;
    };
    // The first space in the brackets separates code and data, so 12$2045 is read as 12, an
    // escaped space and 45. Two replies have chunks but no Transfer-Encoding header and still give
    // answers. Text outside brackets is ignored, and an item must close within its own chunk.
    const std::vector<Case> cases = {
        {"two chunks",
         kHeaders + Chunk("<CH_OK 12$2045>") + Chunk("<UH_OK>") + "0\r\n\r\n",
         {{"CH_OK", "12 45"}, {"UH_OK", ""}}},
        {"charset in the content type",
         "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=UTF-8\r\n\r\n" + Chunk("<DH_OK x>") + "0\r\n\r\n",
         {{"DH_OK", "x"}}},
        {"large host list", kHeaders + Chunk("<GH_OK " + bigList + ">") + "0\r\n\r\n", {{"GH_OK", bigList}}},
        {"0x prefix and extension", kHeaders + "0x7;ext\r\n<A b$Z>\r\n0\r\n\r\n", {{"A", "b"}}},
        {"no brackets, then brackets",
         kHeaders + Chunk("CH_OK") + Chunk("xx<CH_NOTOK>yy") + "0\r\n\r\n",
         {{"CH_NOTOK", ""}}},
        {"not chunked", "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n<CH_OK>", {}},
        {"HTTP/1.0 without a reason",
         "HTTP/1.0 200\r\nContent-Type: text/html\r\n\r\n" + Chunk("<A b>") + "0\r\n\r\n",
         {{"A", "b"}}},
        {"negative size reads as the end", kHeaders + "-1\r\n<CH_OK>\r\n", {}},
        {"bracket past the chunk", kHeaders + Chunk("<CH") + Chunk("_OK>") + "0\r\n\r\n", {}},
    };
    for (const Case& c : cases)
    {
        // The whole reply at once, then pieces of 7 and of 1 byte, so size lines, line breaks and
        // brackets get split at many different places.
        for (const size_t piece : {c.reply.size(), size_t{7}, size_t{1}})
        {
            qxHttpReplyParser parser;
            EXPECT_EQ(Parse(parser, c.reply, piece), c.expected) << c.name << ", pieces of " << piece;
            // A reply without answers is not a failure, so this holds for the cases with an empty
            // list too.
            EXPECT_FALSE(parser.Failed()) << c.name;
        }
    }
}

TEST(qxHttpReplyParser, BrokenRepliesAreDroppedAndResetRecovers)
{
    // Nine digits are refused even though the value is only 5. 1000000 is hex for 16,777,216
    // bytes. With size 3 the chunk ends after <CH, where a line break should follow but _O stands.
    // Status 2000 shows that beginning with 200 is not enough.
    const std::vector<std::pair<const char*, std::string>> broken = {
        {"size FFFFFFFF", kHeaders + "FFFFFFFF\r\n<CH_OK>\r\n"},
        {"size with nine digits", kHeaders + "000000005\r\n<A b>\r\n"},
        {"size beyond the cap", kHeaders + "1000000\r\n<A b>\r\n"},
        {"size shorter than the data", kHeaders + "3\r\n<CH_OK>\r\n<GH_OK>\r\n"},
        {"over 1 MB of headers", std::string(qxHttpReplyParser::kMaxReplyBytes + 1, 'h')},
        // An error page with the right content type is not an answer.
        {"status 500", "HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/html\r\n\r\n" + Chunk("<CH_OK>")},
        {"status 2000", "HTTP/1.1 2000 OK\r\nContent-Type: text/html\r\n\r\n" + Chunk("<CH_OK>")},
        {"no status line", "Content-Type: text/html\r\n\r\n" + Chunk("<CH_OK>")},
    };
    for (const auto& [name, reply] : broken)
    {
        qxHttpReplyParser parser;
        // The valid chunk at the end must be ignored, since a failed parser can no longer tell
        // where a chunk begins.
        EXPECT_TRUE(Parse(parser, reply + Chunk("<LATE>"), 4096).empty()) << name;
        EXPECT_TRUE(parser.Failed()) << name;
        parser.Reset();
        // The same parser must work again after Reset. No closing zero chunk is sent, so the
        // answer has to be delivered as soon as its own chunk is complete.
        EXPECT_EQ(Parse(parser, kHeaders + Chunk("<CH_OK 1>"), 3), (Answers{{"CH_OK", "1"}})) << name;
    }

    // A size larger than what is buffered waits for the rest.
    qxHttpReplyParser parser;
    // F announces 15 bytes and only the 10 of <CH_OK abc have come. The next call brings the
    // missing 5, defg>, and the item is then read as a whole.
    EXPECT_TRUE(Parse(parser, kHeaders + "F\r\n<CH_OK abc", 100).empty());
    EXPECT_EQ(Parse(parser, "defg>\r\n", 100), (Answers{{"CH_OK", "abcdefg"}}));
    EXPECT_FALSE(parser.Failed());
}

// ---- against a fake master server on 127.0.0.1

constexpr int32_t kBoundedPolls = 100'000;

// Stores what the client reports, so that a test can compare it after driving Update.
class RecordingClient : public qxHttpClient
{
  public:
    using qxHttpClient::qxHttpClient;
    void OnAnswer(const qxString& code, const uint8_t* data, int32_t length) override
    {
        // The answer is copied with its length, which keeps zero bytes and leaves nothing pointing
        // into the client's buffer. It is stored before the hook runs, so the hook already finds
        // it in the list.
        answers.emplace_back(NarrowString(code), std::string(reinterpret_cast<const char*>(data), length));
        // The hook is optional, and calling an empty std::function would throw.
        if (onAnswer)
            onAnswer();
    }
    void OnFailure(const char* reason) override { failures.emplace_back(reason); }
    Answers answers;
    std::vector<std::string> failures;
    std::function<void()> onAnswer;
};

// Test and client share one thread and real loopback sockets. Whenever the server side waits, it
// has to call m_client.Update() itself, or the client would never connect, send or read.
class qxHttpClientTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        m_listener = m_sockets->Open(qxSocketKind::Stream);
        ASSERT_TRUE(m_sockets->Bind(m_listener, {kLoopbackIp, 0}));
        ASSERT_TRUE(m_sockets->Listen(m_listener));
        qxSocketAddress address;
        ASSERT_TRUE(m_sockets->GetLocalAddress(m_listener, &address));
        m_port = address.port;
        ASSERT_TRUE(m_client.Connect(u"127.0.0.1", m_port));
        // Connect opens a connection just to see whether the server can be reached. It has to be
        // taken off the listener here, or the first ReadRequest would accept it and wait for a
        // request that never comes on it.
        qxSocketHandle check = Accept(); // the reachability check's connection
        m_sockets->Close(check);
        m_client.SetGameId(176139);
    }

    void TearDown() override
    {
        m_sockets->Close(m_peer);
        m_sockets->Close(m_listener);
    }

    // Accept does not wait, so it is polled with an update of the client in each round. The limit
    // makes a connection that never comes a failed check and not a hang.
    qxSocketHandle Accept()
    {
        qxSocketHandle socket = kNoSocket;
        for (int32_t i = 0; i < kBoundedPolls && socket == kNoSocket; ++i)
        {
            m_client.Update();
            socket = m_sockets->Accept(m_listener, nullptr);
        }
        EXPECT_NE(socket, kNoSocket);
        return socket;
    }

    // Accepts the request's connection and reads the request: headers, then Content-Length bytes.
    std::string ReadRequest()
    {
        // Each request is expected on a connection of its own, so the previous one is closed
        // first. On the first call m_peer is still kNoSocket.
        m_sockets->Close(m_peer);
        m_peer = Accept();
        std::string request;
        char buffer[1024];
        for (int32_t i = 0; i < kBoundedPolls; ++i)
        {
            m_client.Update();
            const qxIoResult result = m_sockets->Receive(m_peer, buffer, sizeof(buffer));
            if (result.status == qxIoStatus::Done)
                request.append(buffer, static_cast<size_t>(result.count));
            const size_t end = request.find("\r\n\r\n");
            const size_t length = request.find("Content-Length: ");
            // The headers must be complete before the number is read, or it could be cut between
            // two digits. 16 is the length of the text searched for, and the 4 skips the blank
            // line's bytes. A length of 0 is satisfied by the headers alone.
            if (end != std::string::npos && length != std::string::npos &&
                request.size() >= end + 4 + std::stoul(request.substr(length + 16)))
                break;
        }
        return request;
    }

    // Sends the reply in pieces, updating the client after each, then until expected answers arrived.
    void Reply(const std::string& reply, size_t piece, size_t expected)
    {
        for (size_t offset = 0; offset < reply.size(); offset += piece)
        {
            const std::string part = reply.substr(offset, piece);
            size_t sent = 0;
            for (int32_t i = 0; i < kBoundedPolls && sent < part.size(); ++i)
            {
                // Send may take only part of the piece, so the rest is offered again. The update
                // in between lets the client read, which makes room in the socket.
                const qxIoResult result =
                    m_sockets->Send(m_peer, part.data() + sent, static_cast<int32_t>(part.size() - sent));
                sent += static_cast<size_t>(result.count);
                m_client.Update();
            }
        }
        // The number is compared with all answers collected so far, not with those of this reply.
        // A test must count earlier answers or clear them first; with 0 there is no waiting.
        for (int32_t i = 0; i < kBoundedPolls && m_client.answers.size() < expected; ++i)
            m_client.Update();
    }

    // Must stay above the client, which is built with a reference to it: members are created in
    // this order and destroyed in reverse.
    std::unique_ptr<qxSocketSystem> m_sockets = CreatePosixSocketSystem();
    RecordingClient m_client{*m_sockets};
    qxSocketHandle m_listener = kNoSocket;
    qxSocketHandle m_peer = kNoSocket;
    uint16_t m_port = 0;
};

std::string Expected(const std::string& path, uint16_t port, const std::string& body)
{
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

// The bodies differ on purpose: CreateHost ends its body with a line break, GetHosts does not, and
// DestroyHost sends none but still states a length of 0. No request is answered, so each new one
// has to take the place of the one before.
TEST_F(qxHttpClientTest, RequestsAreByteExact)
{
    m_client.CreateHost();
    EXPECT_EQ(ReadRequest(), Expected("/Game_CreateHost.php", m_port, "GameID=176139\r\n"));
    m_client.DestroyHost();
    EXPECT_EQ(ReadRequest(), Expected("/Game_DestroyHost.php", m_port, ""));
    m_client.GetHosts();
    EXPECT_EQ(ReadRequest(), Expected("/Game_GetHosts.php", m_port, "GameID=176139"));
    // PostData escapes the data as a whole in the form-safe way, so even the equals sign after
    // Name goes out as $3D.
    const std::string data = "Name=a&b\x01$";
    m_client.PostData(u"/Game_UpdateHost.php", reinterpret_cast<const uint8_t*>(data.data()),
                      static_cast<int32_t>(data.size()));
    EXPECT_EQ(ReadRequest(), Expected("/Game_UpdateHost.php", m_port, "Name$3Da$26b$01$24"));
}

TEST_F(qxHttpClientTest, AFlushedLastRequestArrivesAfterItsClientIsGone)
{
    auto last = std::make_unique<RecordingClient>(*m_sockets);
    // SetServer only stores the address and makes no trial connection, so the first connection the
    // listener gets is the request itself.
    last->SetServer(u"127.0.0.1", m_port);
    EXPECT_FALSE(last->Flush(100)); // nothing to send
    last->DestroyHost();
    // Nobody has accepted yet. The system completes the connection for a listening socket by
    // itself and holds the bytes, so Flush can finish and the request can be read after the client
    // is destroyed.
    EXPECT_TRUE(last->Flush(2000));
    last.reset();
    EXPECT_EQ(ReadRequest(), Expected("/Game_DestroyHost.php", m_port, ""));

    // Nobody listens: the flush gives up and says so.
    qxSocketHandle closed = m_sockets->Open(qxSocketKind::Stream);
    qxSocketAddress address;
    ASSERT_TRUE(m_sockets->Bind(closed, {kLoopbackIp, 0}) && m_sockets->GetLocalAddress(closed, &address));
    m_sockets->Close(closed);
    RecordingClient unheard(*m_sockets);
    unheard.SetServer(u"127.0.0.1", address.port);
    unheard.DestroyHost();
    EXPECT_FALSE(unheard.Flush(2000));
}

TEST_F(qxHttpClientTest, AnswersArriveInOrderAcrossRequests)
{
    m_client.GetHosts();
    ReadRequest();
    const std::string hosts(20000, 'q');
    // Sent one byte at a time, with a client update after each, so the large answer has to be put
    // together from many small reads.
    Reply(kHeaders + Chunk("<GH_OK " + hosts + ">") + Chunk("<CH_OK>") + "0\r\n\r\n", 1, 2);
    ASSERT_EQ(m_client.answers, (Answers{{"GH_OK", hosts}, {"CH_OK", ""}}));

    // A reply that stops halfway must not leak into the next request's reply.
    m_client.answers.clear();
    m_client.CreateHost();
    ReadRequest();
    // The size 40 is hex for 64 bytes, but only the 12 of <CH_OK never follow. If they stayed in
    // the parser, the next reply's headers would be taken for the rest of this chunk.
    Reply(kHeaders + "40\r\n<CH_OK never", 5, 0);
    m_client.DestroyHost();
    ReadRequest();
    Reply(kHeaders + Chunk("<DH_OK done>") + "0\r\n\r\n", 1000, 1);
    EXPECT_EQ(m_client.answers, (Answers{{"DH_OK", "done"}}));
}

TEST_F(qxHttpClientTest, AnAnswerHandlerMayPostTheNextRequest)
{
    m_client.onAnswer = [this] {
        // Only the first answer posts. Without the check, the answer to the second request would
        // start a third.
        if (m_client.answers.size() == 1)
            m_client.PostData(u"/Game_UpdateHost.php", reinterpret_cast<const uint8_t*>("x"), 1);
    };
    m_client.CreateHost();
    ReadRequest();
    // The second chunk belongs to a reply the handler has abandoned: it must not be delivered.
    Reply(kHeaders + Chunk("<CH_OK>") + Chunk("<STALE>") + "0\r\n\r\n", 10000, 1);
    EXPECT_EQ(ReadRequest(), Expected("/Game_UpdateHost.php", m_port, "x"));
    // Waits for 2, because the answer from the first request is still in the list.
    Reply(kHeaders + Chunk("<UH_OK>") + "0\r\n\r\n", 10000, 2);
    EXPECT_EQ(m_client.answers, (Answers{{"CH_OK", ""}, {"UH_OK", ""}}));
}

TEST_F(qxHttpClientTest, ARequestWithoutConnectionOrAnswerInTimeFailsAndAFinishedOneDoesNot)
{
    auto watched = std::make_unique<qxWatchedSockets>(CreatePosixSocketSystem());
    watched->SlowNames();
    RecordingClient slow(*watched);
    // Names under .invalid are reserved and never resolve, and the wrapper is told to be slow with
    // names, so the request stays in its connect phase.
    slow.SetServer(u"slow.invalid", m_port);
    slow.SetTimeLimits(50, 300);
    // Returns at once if the client already has a failure, so it is only of use on an empty list.
    // It gives up after 2000 rounds of at least a millisecond each.
    const auto waitForFailure = [](RecordingClient& client) {
        for (int32_t i = 0; i < 2000 && client.failures.empty(); ++i)
        {
            client.Update();
            usleep(1000);
        }
    };
    // The name is never found: the connect's own limit ends the request.
    slow.GetHosts();
    waitForFailure(slow);
    EXPECT_EQ(slow.failures, std::vector<std::string>{"no connection in time"});
    // Giving up must also close whatever socket the attempt had opened.
    EXPECT_EQ(watched->OpenCount(), 0);

    // Connected, the request sent, but nothing comes back.
    m_client.SetTimeLimits(50, 300);
    m_client.GetHosts();
    EXPECT_EQ(ReadRequest(), Expected("/Game_GetHosts.php", m_port, "GameID=176139"));
    waitForFailure(m_client);
    EXPECT_EQ(m_client.failures, std::vector<std::string>{"no answer in time"});

    // A reply that came whole is not failed later, however long the server keeps the connection open.
    m_client.GetHosts();
    ReadRequest();
    Reply(kHeaders + Chunk("<GH_OK 1>") + "0\r\n\r\n", 10000, 1);
    // Goes on updating for at least half a second while the peer stays open. The list still holds
    // the failure from the step before, so a size of 1 below means that no new one was added.
    for (int32_t i = 0; i < 500; ++i)
    {
        m_client.Update();
        usleep(1000);
    }
    EXPECT_EQ(m_client.failures.size(), 1u);
    EXPECT_EQ(m_client.answers.size(), 1u);
}

TEST_F(qxHttpClientTest, UnreachableHostSendsNothing)
{
    // A client of its own, since the one in the fixture has already connected. After the failed
    // Connect, GetHosts and Update must do no harm and bring no answer.
    RecordingClient client(*m_sockets);
    EXPECT_FALSE(client.Connect(u"1.2.3", 80)); // malformed: never goes to a resolver
    client.GetHosts();
    client.Update();
    EXPECT_TRUE(client.answers.empty());
}

} // namespace
