// The Internet mode against a master server inside the test: a loopback listener that answers every request
// with a fixed chunked reply. Nothing leaves the machine.
#include "frontend/tests/qxMPFixture.h"

#include "base/qxFormat.h"
#include "frontend/multiplayer/qxLobbyModel.h"
#include "frontend/multiplayer/qxMPScreen_Live.h"
#include "net/qxHttpClient.h"
#include "net/qxHttpEscape.h"
#include "net/qxNetServer.h"

#include <cstring>
#include <unistd.h>

namespace
{

// It has no thread of its own: sockets move only inside Poll, so a test has to alternate Poll with
// the client's frames or both sides wait for ever.
class StubMasterServer
{
  public:
    explicit StubMasterServer(qxSocketSystem& sockets) : m_sockets(sockets)
    {
        // Port 0 asks the system for a free port, so tests running side by side do not collide. If
        // binding, listening or reading the address back fails, m_port stays 0, which the
        // fixture's SetUp asserts against.
        m_listener = m_sockets.Open(qxSocketKind::Stream);
        qxSocketAddress bound;
        if (m_sockets.Bind(m_listener, {kLoopbackIp, 0}) && m_sockets.Listen(m_listener) &&
            m_sockets.GetLocalAddress(m_listener, &bound))
            m_port = bound.port;
    }
    ~StubMasterServer()
    {
        // Connections held by Silent stay open until here, so the client sees no end of stream
        // while the stub lives.
        for (qxSocketHandle& held : m_held)
            m_sockets.Close(held);
        m_sockets.Close(m_connection);
        m_sockets.Close(m_listener);
    }

    uint16_t Port() const { return m_port; }

    // What the server does with a request instead of answering it.
    enum class Fault : uint8_t
    {
        None,
        Close,   // closes without a word
        Reset,   // reads a little and closes with the rest unread: the connection is reset
        Garbage, // sends bytes that are no reply and closes
        Silent,  // reads the request and never answers
    };
    // Read anew by each Poll, so a test can change it between requests. Reset acts before the
    // request is complete and recorded; the others act after it.
    Fault fault = Fault::None;

    // Accepts, reads a whole request (headers and body), answers and closes; one request at a time.
    void Poll()
    {
        // The connection and the bytes read so far live in members, because a request may arrive
        // over several calls. A further client waits in the listener's queue until this connection
        // is finished with.
        if (m_connection == kNoSocket)
        {
            m_connection = m_sockets.Accept(m_listener, nullptr);
            m_request.clear();
        }
        if (m_connection == kNoSocket)
            return;
        char buffer[4096];
        if (fault == Fault::Reset)
        {
            // Eight bytes are fewer than a request line, so unread data remains, and closing a TCP
            // socket in that state sends a reset instead of an orderly end. If nothing has arrived
            // yet, the connection is kept and the next Poll tries again.
            if (m_sockets.Receive(m_connection, buffer, 8).status == qxIoStatus::Done)
                m_sockets.Close(m_connection);
            return;
        }
        // Takes in what has arrived so far; any status but Done ends the reading, and the checks
        // below decide whether the request is whole.
        for (;;)
        {
            const qxIoResult result = m_sockets.Receive(m_connection, buffer, sizeof(buffer));
            if (result.status != qxIoStatus::Done)
                break;
            m_request.append(buffer, static_cast<size_t>(result.count));
        }
        // An unfinished header block is no error: m_request and the connection are kept, and the
        // next Poll appends to them.
        const size_t headersEnd = m_request.find("\r\n\r\n");
        if (headersEnd == std::string::npos)
            return;
        // 16 is the length of "Content-Length: ", and stoul stops at the line end after the
        // digits. Without that header the body counts as empty.
        const size_t lengthAt = m_request.find("Content-Length: ");
        const size_t length = lengthAt != std::string::npos ? std::stoul(m_request.substr(lengthAt + 16)) : 0;
        // The 4 covers the blank line's "\r\n\r\n". With the headers ending at 120 and a length of
        // 13, the request is whole at 137 bytes.
        if (m_request.size() < headersEnd + 4 + length)
            return;
        // Recorded before the fault is looked at, so a request met with Close, Garbage or Silent
        // still counts as received.
        requests.push_back(m_request);
        if (fault == Fault::Silent)
        {
            m_held.push_back(m_connection);
            // The handle now belongs to m_held; clearing it here lets the next Poll accept another
            // client without closing this one.
            m_connection = kNoSocket;
            return;
        }
        if (fault != Fault::None)
        {
            // The junk ends in a blank line, so it looks like a finished header block but has no
            // status line. For Close the text stays empty.
            const std::string junk = fault == Fault::Garbage ? "\x01\x02 no reply at all\r\n\r\n" : "";
            m_sockets.Send(m_connection, junk.data(), static_cast<int32_t>(junk.size()));
            m_sockets.Shutdown(m_connection, qxShutdownDirection::Send);
            m_sockets.Close(m_connection);
            return;
        }
        // With no replies set, the answer is empty and the connection just closes, which is enough
        // for tests that look at the requests alone. A reply is dropped only while another follows
        // it, so the last one serves all later requests.
        const std::string answer = replies.empty() ? std::string() : replies.front();
        if (replies.size() > 1)
            replies.erase(replies.begin());
        m_sockets.Send(m_connection, answer.data(), static_cast<int32_t>(answer.size()));
        m_sockets.Shutdown(m_connection, qxShutdownDirection::Send);
        m_sockets.Close(m_connection);
    }

    // Answers in turn; the last one stays.
    std::vector<std::string> replies;
    // Whole requests, headers and body, in the order they were completed.
    std::vector<std::string> requests;

  private:
    qxSocketSystem& m_sockets;
    qxSocketHandle m_listener = kNoSocket;
    qxSocketHandle m_connection = kNoSocket;
    std::vector<qxSocketHandle> m_held; // connections left without an answer
    std::string m_request;
    // 0 means that the listener could not be set up.
    uint16_t m_port = 0;
};

// One piece of a chunked body: the size in hexadecimal, then the bytes. "<CH_OK>" has 7 bytes and
// becomes "7\r\n<CH_OK>\r\n"; 26 bytes would be announced as "1a". The item must not be empty,
// since a size of 0 ends the body.
std::string Chunk(const std::string& item)
{
    char size[16];
    std::snprintf(size, sizeof(size), "%zx", item.size());
    return std::string(size) + "\r\n" + item + "\r\n";
}

// Gives each item a chunk of its own and closes with the zero chunk. Without items the reply is
// still valid, with an empty body: a list with no games.
std::string Reply(const std::vector<std::string>& items, const char* status = "200 OK")
{
    std::string reply =
        std::string("HTTP/1.1 ") + status + "\r\nTransfer-Encoding: chunked\r\nContent-Type: text/html\r\n\r\n";
    for (const std::string& item : items)
        reply += Chunk(item);
    return reply + "0\r\n\r\n";
}

// A GH_OK item: id, blank, the 64-byte name field padded as given, the description, escaped.
std::string ListItem(const char* id, const std::string& name, char pad, int32_t players)
{
    std::string raw = std::string(id) + " " + name;
    // Brings the name field to exactly 64 bytes, padding a short name and cutting a long one. For
    // the id "11" the text before the description is 2 + 1 + 64 = 67 bytes.
    raw.resize(std::strlen(id) + 1 + 64, pad);
    qxGameDescription description;
    description.modeText = u"Free ride";
    description.playerCount = players;
    uint8_t bytes[kGameDescriptionSize];
    EncodeGameDescription(description, bytes);
    raw.append(reinterpret_cast<const char*>(bytes), sizeof(bytes));
    // The binary description can contain any byte, a '>' included, and a raw '>' would end the
    // item early, so the whole record goes through EscapeBytes before the closing bracket is
    // added.
    return "<GH_OK " +
           EscapeBytes(reinterpret_cast<const uint8_t*>(raw.data()), static_cast<int32_t>(raw.size()), true) + ">";
}

// The requests of one path among those the stub received, each reduced to its body.
std::vector<std::string> Bodies(const StubMasterServer& stub, const std::string& path)
{
    std::vector<std::string> bodies;
    for (const std::string& request : stub.requests)
    {
        // rfind from position 0 is a test for a prefix. The " HTTP/1.1" behind the path keeps a
        // longer path with the same beginning from matching. The blank line is sure to be found,
        // as the stub records no request without one.
        if (request.rfind("POST " + path + " HTTP/1.1\r\n", 0) == 0)
            bodies.push_back(request.substr(request.find("\r\n\r\n") + 4));
    }
    return bodies;
}

// What an Internet host's entry must say: "Data=" and the record as every client receives it.
std::string UpdateBody(const qxHostInfo& info, int32_t players)
{
    // The two counts are overwritten in a copy because the entry carries the model's own player
    // count and the lobby's limit, whatever the caller's info holds. The tests compare the result
    // byte for byte.
    qxHostInfo sent = info;
    sent.description.playerCount = players;
    sent.description.maxPlayers = kLobbyMaxPlayers;
    uint8_t record[kHostInfoSize];
    EncodeHostInfo(sent, record);
    return "Data=" + EscapeBytes(record, kHostInfoSize, true);
}

// A lobby model with nobody on the other end of its link: only the master server hears it.
struct QuietMachine : qxLobbyLink, qxLobbyListener
{
    void SendToHost(int32_t, const void*, int32_t) override {}
    void SendToClients(int32_t, const void*, int32_t, int32_t) override {}
    void DropClient(int32_t) override {}
    void LobbyReturnToBrowser(const char*) override {}
    void LobbyHostInfo(const qxHostInfo&) override {}
    void LobbyStart(const qxStartLoad&) override {}
};

class MasterServer : public qxMPTest
{
  protected:
    void SetUp() override
    {
        // The base goes first, as the settings below are changed on the config it prepares. They
        // must point at the stub before a test opens the browser, which sends its list request at
        // once.
        qxMPTest::SetUp();
        stub = std::make_unique<StubMasterServer>(config.Sockets());
        ASSERT_NE(stub->Port(), 0);
        config.masterHost = u"127.0.0.1";
        config.masterPort = stub->Port();
    }

    // Frames, with the stub answering, until the condition holds.
    template <typename Condition> bool Serve(Condition condition)
    {
        // The stub polls before the condition is tested, so a request completed in that poll
        // already counts.
        return FramesUntil([&] {
            stub->Poll();
            return condition();
        });
    }

    // Keeps a reference to the socket system of config, so it must be gone before that is.
    std::unique_ptr<StubMasterServer> stub;
};

TEST_F(MasterServer, ListedGamesFillTheTableInAnswerOrderAndMalformedOnesAreLeftOut)
{
    // Three of the seven items are proper games. They stand between the malformed ones, so a
    // parser that gave up at the first bad item would lose games 12 and 15.
    stub->replies = {Reply({
        ListItem("11", "Padded with blanks", ' ', 2),
        "<GH_OK nodigitsandnoblank>",
        ListItem("12", "Padded with zeros", '\0', 4),
        "<GH_OK 13 too short>",
        // A raw '>' inside the data ends the item early: what remains is too short to be a game.
        "<GH_OK 14 name>with a bracket" + std::string(130, 'x') + ">",
        "<OTHER_CODE 1>",
        ListItem("15", std::string(64, 'L'), ' ', 0),
    })};
    OpenBrowser(qxMPScreen::kInternet);
    ASSERT_TRUE(Serve([&] { return Rows().size() >= 3; }));
    // Three rows are there, but a malformed item taken for a game could still follow; the extra
    // frames give it time to show before the rows are compared.
    for (int i = 0; i < 20; ++i)
        Serve([] { return true; }), Frame(5);
    // The columns are name, mode and players with the limit in brackets. Neither padding may show
    // in the name, and a name of 64 letters fills its field with no terminator at all.
    EXPECT_EQ(Rows(),
              (std::vector<std::string>{"Padded with blanks|Free ride|2 (4)", "Padded with zeros|Free ride|4 (4)",
                                        std::string(64, 'L') + "|Free ride|0 (4)"}));
    EXPECT_EQ(browser->GetHostList()->GetEntries()[0].serverId, 11);
    ASSERT_FALSE(stub->requests.empty());
    const std::string& request = stub->requests.front();
    EXPECT_EQ(request.rfind("POST /Game_GetHosts.php HTTP/1.1\r\n", 0), 0u);
    EXPECT_NE(request.find("Host: 127.0.0.1:" + std::to_string(stub->Port()) + "\r\n"), std::string::npos);
    // 13 is the length of the expected text, so this checks that the body is exactly that and that
    // nothing follows it.
    EXPECT_EQ(request.substr(request.size() - 13), "GameID=176139");

    // A full game is not joined; one with room tells why the list cannot join it.
    browser->JoinEntry(1);
    // Entry 1 has 4 of 4 players and entry 0 has 2 of 4. The full one is tried first, while the
    // message is still empty, so that its silence can be seen.
    EXPECT_TRUE(browser->GetMessage().IsEmpty());
    browser->JoinEntry(0);
    EXPECT_NE(NarrowString(browser->GetMessage()).find("CONNECT"), std::string::npos);
    EXPECT_EQ(Current(), "MPMenu");

    // Refresh empties the table first, then the same games come back.
    browser->OnItemClicked(browser->GetRefreshButton()->GetId());
    // Checked before the stub polls again, so no new answer can have refilled the table.
    EXPECT_TRUE(Rows().empty());
    ASSERT_TRUE(Serve([&] { return Rows().size() == 3; }));
}

TEST_F(MasterServer, AnUnaskedConfirmationStartsNothing)
{
    // This is the answer to a request to host, given here to the list request.
    stub->replies = {Reply({"<CH_OK>"})};
    OpenBrowser(qxMPScreen::kInternet);
    ASSERT_TRUE(Serve([&] { return !stub->requests.empty(); }));
    // Proving that nothing happens needs real time: 40 rounds with 2 ms of sleep give a wrongly
    // started lobby at least 80 ms to appear.
    for (int i = 0; i < 40; ++i)
        stub->Poll(), Frame(5), usleep(2000);
    EXPECT_EQ(Current(), "MPMenu");
    EXPECT_EQ(browser->GetLobby(), nullptr);
}

TEST_F(MasterServer, ARefusalAndAnErrorStatusAreShown)
{
    // Used up in this order: the list, the request to host, the refresh. The last holds a
    // well-formed game under status 500, so the status alone must keep it out of the table.
    stub->replies = {Reply({}), Reply({"<CH_NOTOK>"}), Reply({ListItem("1", "Error page", ' ', 1)}, "500 Oops")};
    OpenBrowser(qxMPScreen::kInternet);
    // The list request has to take its reply before Host is pressed, or the replies would go to
    // the wrong requests.
    ASSERT_TRUE(Serve([&] { return stub->requests.size() == 1; }));
    browser->OnItemClicked(browser->GetHostButton()->GetId());
    ASSERT_TRUE(Serve([&] { return !browser->GetMessage().IsEmpty(); }));
    EXPECT_NE(NarrowString(browser->GetMessage()).find("refused to register"), std::string::npos);
    EXPECT_NE(stub->requests[1].find("POST /Game_CreateHost.php"), std::string::npos);
    EXPECT_EQ(Current(), "MPMenu");

    browser->OnItemClicked(browser->GetRefreshButton()->GetId());
    // Waits for the word itself and not just for a message, because the refusal from before may
    // still be showing.
    ASSERT_TRUE(Serve([&] { return NarrowString(browser->GetMessage()).find("failed") != std::string::npos; }));
    EXPECT_TRUE(Rows().empty());
}

TEST_F(MasterServer, AConfirmedGameIsHostedAndTheLobbyOpens)
{
    // The confirmation is the last reply, so it also answers the update and removal requests that
    // follow.
    stub->replies = {Reply({}), Reply({"<CH_OK>"})};
    OpenBrowser(qxMPScreen::kInternet);
    ASSERT_TRUE(Serve([&] { return stub->requests.size() == 1; }));
    browser->OnItemClicked(browser->GetHostButton()->GetId());
    ASSERT_TRUE(Serve([&] { return Current() == "MPLobby"; }));
    qxNewCarMPSection* const lobby = browser->GetLobby();
    EXPECT_TRUE(lobby->IsHost());
    EXPECT_TRUE(lobby->IsInternet());
    EXPECT_TRUE(lobby->GetModel().IsInternetHost());

    // The host's own player joins: the entry is brought up to date with one player.
    ASSERT_TRUE(Serve([&] { return !Bodies(*stub, "/Game_UpdateHost.php").empty(); }));
    // An earlier update may have been posted before the player joined, so the latest one is
    // compared.
    EXPECT_EQ(Bodies(*stub, "/Game_UpdateHost.php").back(), UpdateBody(lobby->GetModel().GetHostInfo(), 1));

    // Leaving the lobby (Escape) removes the game from the list.
    constexpr int32_t kEscape = 1;
    Tap(kEscape);
    EXPECT_EQ(Current(), "MPMenu");
    ASSERT_TRUE(Serve([&] { return !Bodies(*stub, "/Game_DestroyHost.php").empty(); }));
}

TEST_F(MasterServer, ALanHostTellsTheMasterServerNothing)
{
    OpenBrowser(qxMPScreen::kLocalNetwork);
    browser->OnItemClicked(browser->GetHostButton()->GetId());
    // Waits for the host's own player, the moment at which an Internet host would post its entry.
    ASSERT_TRUE(Serve([&] { return Current() == "MPLobby" && browser->GetLobby()->GetPlayers().size() == 1; }));
    EXPECT_FALSE(browser->GetLobby()->GetModel().IsInternetHost());
    for (int i = 0; i < 40; ++i)
        stub->Poll(), Frame(5), usleep(2000);
    constexpr int32_t kEscape = 1;
    Tap(kEscape);
    EXPECT_EQ(Current(), "MPMenu");
    // Waits a second time because leaving is when a removal would be sent.
    for (int i = 0; i < 40; ++i)
        stub->Poll(), Frame(5), usleep(2000);
    EXPECT_TRUE(stub->requests.empty());
}

TEST_F(MasterServer, AnInternetHostsSettingsArePostedOncePerBurstAndTheEntryGoesWithTheLobby)
{
    struct Case
    {
        const char* what;
        bool host;
        bool internet;
        int32_t updates;
        int32_t destroys;
    };
    // Both conditions are needed for posting: the LAN host has no master server client, and the
    // client has one but is not the host.
    const Case cases[] = {
        {"Internet host", true, true, 1, 1},
        {"LAN host", true, false, 0, 0},
        {"client", false, true, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The stub is shared by the cases, so the counts start afresh for each.
        stub->requests.clear();
        QuietMachine machine;
        auto model = std::make_unique<qxLobbyModel>(c.host, machine, machine, [](int32_t) { return qxString(); });
        if (c.internet)
        {
            auto master = std::make_unique<qxHttpClient>(config.Sockets());
            master->SetServer(config.masterHost, config.masterPort);
            model->SetMasterServer(std::move(master));
        }
        // A burst of changes (the server name typed letter by letter, with a '&' a form would split at).
        qxHostInfo info;
        info.description.modeText = u"Free ride";
        info.description.money = 1200;
        for (const char16_t* name : {u"R", u"Ro", u"Rock & roll"})
        {
            info.serverName = name;
            model->SetHostInfo(info);
            // Just 0.03 s of model time passes after each change, too little for "R" or "Ro" to be
            // posted on its own.
            model->Update(0.03f);
        }
        // A newcomer's own copy is not the entry's business.
        model->SendHostInfo(7);
        // 20 steps of 0.02 s give 0.4 s of model time, enough for the pause after the last change
        // to run out and the post to leave.
        for (int frame = 0; frame < 20; ++frame)
        {
            model->Update(0.02f);
            stub->Poll();
            usleep(2000);
        }
        // For the cases that expect no update this holds at once; the loop above is what gives a
        // wrong request time to arrive.
        ASSERT_TRUE(Serve([&] { return static_cast<int32_t>(stub->requests.size()) >= c.updates; }));
        const std::vector<std::string> updates = Bodies(*stub, "/Game_UpdateHost.php");
        ASSERT_EQ(static_cast<int32_t>(updates.size()), c.updates);
        if (c.updates > 0)
        {
            // Nobody has joined this model, so the entry says 0 players.
            EXPECT_EQ(updates[0], UpdateBody(info, 0));
            // UpdateBody uses the same escaping as the model, so the text is also checked by hand:
            // '&' is 0x26 and becomes "$26", while blanks stay.
            EXPECT_NE(updates[0].find("Rock $26 roll"), std::string::npos);
        }

        // Leaving (or the start) removes the entry once; the model's end adds no second removal.
        model->RemoveFromMasterServer();
        // The model ends with no Update in between, so the removal has to reach the stub without
        // any further model time.
        model.reset();
        Serve([&] { return static_cast<int32_t>(stub->requests.size()) >= c.updates + c.destroys; });
        // At least 20 ms more, in which a second removal would show up.
        for (int i = 0; i < 10; ++i)
            stub->Poll(), usleep(2000);
        const std::vector<std::string> destroys = Bodies(*stub, "/Game_DestroyHost.php");
        EXPECT_EQ(static_cast<int32_t>(destroys.size()), c.destroys);
        if (c.destroys > 0)
        {
            EXPECT_EQ(destroys[0], "");
        }
        // The total also catches requests to any other path.
        EXPECT_EQ(stub->requests.size(), static_cast<size_t>(c.updates + c.destroys));
    }
}

TEST_F(MasterServer, TheListedPlayerCountFollowsJoinsAndLeaves)
{
    QuietMachine machine;
    qxLobbyModel model(true, machine, machine, [](int32_t) { return qxString(); });
    auto master = std::make_unique<qxHttpClient>(config.Sockets());
    master->SetServer(config.masterHost, config.masterPort);
    model.SetMasterServer(std::move(master));
    // Gives the model 0.2 s for its posting delay, then waits until the stub has received the
    // given number of requests in total.
    const auto settle = [&](size_t requests) {
        for (int frame = 0; frame < 10; ++frame)
            model.Update(0.02f);
        return Serve([&] { return stub->requests.size() >= requests; });
    };
    // Two joins without an Update between them must end in one post that says 2 players.
    ASSERT_TRUE(model.AcceptConnection(3));
    ASSERT_TRUE(model.AcceptConnection(4));
    ASSERT_TRUE(settle(1));
    model.Kick(4);
    ASSERT_TRUE(settle(2));
    // GetHostInfo is the same for both; UpdateBody puts in the counts 2 and 1.
    EXPECT_EQ(Bodies(*stub, "/Game_UpdateHost.php"),
              (std::vector<std::string>{UpdateBody(model.GetHostInfo(), 2), UpdateBody(model.GetHostInfo(), 1)}));
}

TEST_F(MasterServer, AConfirmationWhileThePortIsBusyLeavesNothingBehind)
{
    auto squatter = std::make_unique<qxNetServer>(config.Sockets(), qxSocketAddress{kLoopbackIp, 0});
    // Takes the game port first, so the browser's own server cannot start once the game is
    // confirmed.
    ASSERT_TRUE(squatter->Start(u"127.0.0.1", config.gamePort, false));
    stub->replies = {Reply({}), Reply({"<CH_OK>"})};
    OpenBrowser(qxMPScreen::kInternet);
    ASSERT_TRUE(Serve([&] { return stub->requests.size() == 1; }));
    browser->OnItemClicked(browser->GetHostButton()->GetId());
    ASSERT_TRUE(Serve([&] { return !browser->GetMessage().IsEmpty(); }));
    EXPECT_NE(NarrowString(browser->GetMessage()).find("Cannot host"), std::string::npos);
    EXPECT_EQ(Current(), "MPMenu");
    // The game it registered leaves the master server's list again.
    EXPECT_TRUE(Serve([&] { return !Bodies(*stub, "/Game_DestroyHost.php").empty(); }));
    // Once the squatter goes, the port is free: the failed attempt kept no listener.
    squatter.reset();
    // Starting a second server on the same port is the proof: a listener left over from the failed
    // attempt would still hold it.
    qxNetServer after(config.Sockets(), {kLoopbackIp, 0});
    EXPECT_TRUE(after.Start(qxString(), config.gamePort, false));
}

TEST_F(MasterServer, AMasterServerThatClosesResetsBabblesOrSaysNothingIsShown)
{
    struct Case
    {
        StubMasterServer::Fault fault;
        const char* shown;
    };
    const Case cases[] = {
        {StubMasterServer::Fault::Close, "ended before the reply"},
        {StubMasterServer::Fault::Reset, "failed: the connection"},
        {StubMasterServer::Fault::Garbage, "the reply was refused"},
        {StubMasterServer::Fault::Silent, "no answer in time"},
    };
    // Set before the browser opens, so that the silent case gives up after 1.5 s.
    config.masterWaitMs = 1500;
    // The opening list request is held without an answer, so that it puts no reply of its own on
    // the screen before the cases start.
    stub->fault = StubMasterServer::Fault::Silent;
    OpenBrowser(qxMPScreen::kInternet);
    ASSERT_TRUE(Serve([&] { return stub->requests.size() == 1; })) << "the list's first request";
    for (const Case& c : cases)
    {
        stub->fault = c.fault;
        stub->requests.clear();
        // Without this the wait below would end at once on the message of the case before.
        browser->ShowMessage(qxString());
        browser->OnItemClicked(browser->GetRefreshButton()->GetId());
        ASSERT_TRUE(Serve([&] { return !browser->GetMessage().IsEmpty(); })) << c.shown;
        const std::string shown = NarrowString(browser->GetMessage());
        EXPECT_NE(shown.find("The master server failed: "), std::string::npos) << shown;
        EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
        // A reset connection is closed after at most 8 bytes, before its request could be
        // recorded.
        EXPECT_EQ(stub->requests.size(), c.fault == StubMasterServer::Fault::Reset ? 0u : 1u) << shown;
        EXPECT_TRUE(Rows().empty()) << shown;
    }
}

TEST_F(MasterServer, AnUnreachableMasterServerIsShown)
{
    config.masterPort = static_cast<uint16_t>(config.gamePort); // nobody listens there
    OpenBrowser(qxMPScreen::kInternet);
    // The stub has no part here, so plain frames are enough.
    ASSERT_TRUE(FramesUntil([&] { return !browser->GetMessage().IsEmpty(); }));
    EXPECT_NE(NarrowString(browser->GetMessage()).find("failed"), std::string::npos);
}

} // namespace
