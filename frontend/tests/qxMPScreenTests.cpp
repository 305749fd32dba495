// The multiplayer browser: its CONNECT argument, its modes and their file, the LAN list's rows and their
// lifetimes, joining and hosting on loopback, and the lobby's return to the browser.
#include "frontend/tests/qxMPFixture.h"

#include "base/qxFormat.h"
#include "frontend/menus/qxLoadScreen.h"
#include "frontend/menus/qxMainMenu.h"
#include "net/qxClientRouter.h"
#include "net/qxNetClient.h"
#include "net/qxNetServer.h"
#include "net/qxServerAnnouncement.h"
#include "net/qxServerRouter.h"
#include "net/tests/qxWatchedSockets.h"
#include "session/qxGameWorld.h"

#include <cstring>
#include <unistd.h>

namespace
{

constexpr int32_t kEscape = 1;

using Browser = qxMPTest;

TEST(ConnectArgument, ParsesAsTheConsoleTypesIt)
{
    struct Case
    {
        const char* argument;
        bool accepted;
        const char* host;
        int32_t port;
    };
    const Case cases[] = {
        {"10.0.0.2", true, "10.0.0.2", kLobbyGamePort},
        {"  10.0.0.2:25000", true, "10.0.0.2", 25000},
        {"10.0.0.2:", false, "", 0},
        {"H:99999999", false, "", 0},
        {"H:65536", false, "", 0},
        {"H:65535", true, "H", 65535},
        {"H:12AB", true, "H", 12},
        {"H:0", false, "", 0},
        {":25000", false, "", 0},
        {"", false, "", 0},
        {"HOST.EXAMPLE-1", true, "HOST.EXAMPLE-1", kLobbyGamePort},
        {"A B", false, "", 0},
        {"$(REBOOT)", false, "", 0},
    };
    for (const Case& c : cases)
    {
        qxConnectTarget target;
        const char* reason = nullptr;
        ASSERT_EQ(ParseHostAndPort(qxString(c.argument), kLobbyGamePort, &target, &reason), c.accepted) << c.argument;
        if (c.accepted)
        {
            EXPECT_EQ(target.host, c.host) << c.argument;
            EXPECT_EQ(target.port, c.port) << c.argument;
        }
        else
        {
            EXPECT_NE(reason, nullptr) << c.argument;
        }
    }
}

TEST_F(Browser, TheMultiplayerItemOpensItAndEscapeAndBackReturnToTheMainMenu)
{
    frontEnd->SetNetConfig(config);
    Build();
    // A new player plays the prologue first, whichever item he chose.
    frontEnd->GetMainMenuLayer()->SetCurrentItem(qxMainMenu::kMultiplayer);
    frontEnd->GetMainMenuLayer()->Select();
    ASSERT_NE(frontEnd->GetLoadScreen(), nullptr);
    EXPECT_EQ(frontEnd->GetLoadScreen()->GetScriptPath(), qxString(u"Scripts\\Prologue.qxScript"));
    EXPECT_EQ(frontEnd->singlePlayerChoice, 0);
    engine.SetMLP(frontEnd->GetMainMenuLayer(), true);
    Frame();

    frontEnd->GetProfile().prologueDone = 1;
    frontEnd->GetMainMenuLayer()->SetCurrentItem(qxMainMenu::kMultiplayer);
    frontEnd->GetMainMenuLayer()->Select();
    Frame();
    EXPECT_EQ(Current(), "MPMenu");
    browser = frontEnd->GetMultiplayerBrowser();
    Tap(kEscape);
    EXPECT_EQ(Current(), "Main");

    engine.PushMLP(browser, true);
    Frame();
    browser->OnItemClicked(browser->GetBackButton()->GetId());
    EXPECT_EQ(Current(), "Main");
    // One browser for the whole run, however often it is visited.
    frontEnd->GetMainMenuLayer()->SetCurrentItem(qxMainMenu::kMultiplayer);
    frontEnd->GetMainMenuLayer()->Select();
    EXPECT_EQ(engine.GetCurrentMLP(), browser);
}

TEST_F(Browser, TheKeysWalkTheButtonsAndEnterPressesTheOneWalkedTo)
{
    constexpr int32_t kTab = 15;
    constexpr int32_t kEnter = 28;
    constexpr int32_t kLeft = 203;
    constexpr int32_t kRight = 205;
    OpenBrowser(qxMPScreen::kLocalNetwork);
    EXPECT_EQ(browser->GetKeyFocus(), nullptr);
    // Enter with no button walked to and no row selected does nothing.
    Tap(kEnter);
    EXPECT_EQ(Current(), "MPMenu");
    struct Step
    {
        int32_t key;
        qxNewButton* expected;
    };
    const Step steps[] = {
        {kTab, browser->GetHostButton()},     {kRight, browser->GetModeButton()}, {kTab, browser->GetRefreshButton()},
        {kTab, browser->GetBackButton()},     {kRight, browser->GetHostButton()}, {kLeft, browser->GetBackButton()},
        {kLeft, browser->GetRefreshButton()}, {kLeft, browser->GetModeButton()},
    };
    for (const Step& step : steps)
    {
        Tap(step.key);
        EXPECT_EQ(browser->GetKeyFocus(), step.expected) << "after key " << step.key;
    }
    // Enter on the mode button switches the mode, as a click does.
    Tap(kEnter);
    EXPECT_EQ(browser->GetMode(), qxMPScreen::kInternet);
    Tap(kEnter);
    EXPECT_EQ(browser->GetMode(), qxMPScreen::kLocalNetwork);
    // The walked-to button stands out.
    EXPECT_NE(browser->GetModeButton()->Background().color.g, browser->GetHostButton()->Background().color.g);
    Tap(kLeft);
    Tap(kEnter);
    EXPECT_EQ(Current(), "MPLobby");
    EXPECT_TRUE(browser->GetLobby()->IsHost());
}

TEST_F(Browser, TheGameIsEndedOncePerVisitNotEveryFrame)
{
    OpenBrowser(qxMPScreen::kLocalNetwork);
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(browser->GetEndGameCount(), 1);
}

TEST_F(Browser, SwitchingTheModeReplacesTheListAndTheChoiceSurvivesARestart)
{
    OpenBrowser(qxMPScreen::kInternet);
    EXPECT_EQ(browser->GetMode(), qxMPScreen::kInternet);
    EXPECT_EQ(Local(), nullptr);
    // No master server is set: Internet mode says so instead of asking anybody.
    EXPECT_NE(NarrowString(browser->GetMessage()).find("No master server"), std::string::npos);

    browser->OnItemClicked(browser->GetModeButton()->GetId());
    ASSERT_NE(Local(), nullptr);
    EXPECT_EQ(frontEnd->GetProfile().connectionChoice, 1);
    qxServerMessage message;
    message.gameId = kLobbyGameId;
    message.serverId = 1;
    message.address = u"127.0.0.1";
    message.port = 5000;
    Local()->Handle(qxServerMessage::kMessageId, &message, sizeof(message), 0);
    EXPECT_EQ(Rows().size(), 1u);

    browser->OnItemClicked(browser->GetModeButton()->GetId());
    browser->OnItemClicked(browser->GetModeButton()->GetId());
    EXPECT_EQ(browser->GetMode(), qxMPScreen::kLocalNetwork);
    EXPECT_TRUE(Rows().empty());
    Local()->Handle(qxServerMessage::kMessageId, &message, sizeof(message), 0);
    EXPECT_EQ(Rows().size(), 1u);

    qxProfile reread;
    reread.SetFolder(folder.Path().string());
    reread.LoadOrDefaults();
    EXPECT_EQ(reread.connectionChoice, 1);
}

qxServerMessage Announcement(int32_t serverId, int32_t port, int32_t players = 1, const char16_t* name = u"Game")
{
    qxServerMessage message;
    message.gameId = kLobbyGameId;
    message.serverId = serverId;
    message.address = u"127.0.0.1";
    message.port = port;
    message.name = name;
    qxGameDescription description;
    description.modeText = u"Free ride";
    description.playerCount = players;
    EncodeGameDescription(description, message.gameData);
    return message;
}

TEST_F(Browser, LanEntriesAreKeptPerServerAndExpireBetweenTenAndElevenSeconds)
{
    OpenBrowser(qxMPScreen::kLocalNetwork);
    qxMPScreen_Local& local = *Local();
    const auto announce = [&](qxServerMessage message) {
        local.Handle(qxServerMessage::kMessageId, &message, sizeof(message), 0);
    };
    announce(Announcement(1, 5000, 1, u"First"));
    announce(Announcement(1, 5001, 2, u"Second"));    // same machine, another port
    announce(Announcement(2, 5000, 1, u"Restarted")); // a restart with a new server id
    qxServerMessage foreign = Announcement(3, 5002);
    foreign.gameId = 1;
    announce(foreign);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"First|Free ride|1 (4)", "Second|Free ride|2 (4)",
                                                "Restarted|Free ride|1 (4)"}));

    // A changed player count shows at once.
    announce(Announcement(1, 5001, 4, u"Second"));
    EXPECT_EQ(Rows()[1], "Second|Free ride|4 (4)");

    // The others fall silent; the second keeps announcing once a second.
    for (int second = 1; second <= 10; ++second)
    {
        local.Update(1.0f);
        announce(Announcement(1, 5001, 4, u"Second"));
    }
    EXPECT_EQ(Rows().size(), 3u) << "ten seconds of silence are not yet too many";
    local.Update(0.5f);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Second|Free ride|4 (4)"}));
    EXPECT_EQ(local.GetEntryCount(), 1);

    // The last row goes too when its server stops.
    for (int i = 0; i < 21; ++i)
        local.Update(0.5f);
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(local.GetEntryCount(), 0);
}

TEST_F(Browser, AFloodOfServersIsCapped)
{
    OpenBrowser(qxMPScreen::kLocalNetwork);
    for (int32_t id = 0; id < qxMPHostList::kMaxEntries + 50; ++id)
    {
        qxServerMessage message = Announcement(id, 5000);
        Local()->Handle(qxServerMessage::kMessageId, &message, sizeof(message), 0);
    }
    EXPECT_EQ(Local()->GetEntryCount(), qxMPHostList::kMaxEntries);
    EXPECT_EQ(browser->GetHostTable()->GetRowCount(), qxMPHostList::kMaxEntries);
}

TEST_F(Browser, DoubleClicksJoinOnlyASelectedGameThatHasRoom)
{
    OpenBrowser(qxMPScreen::kLocalNetwork);
    qxServerMessage full = Announcement(1, config.gamePort, 4);
    Local()->Handle(qxServerMessage::kMessageId, &full, sizeof(full), 0);
    qxNewTable& table = *browser->GetHostTable();
    browser->OnItemDoubleClicked(table.GetId());
    table.SetSelectedRow(0);
    browser->OnItemDoubleClicked(table.GetId());
    EXPECT_EQ(Current(), "MPMenu");
    EXPECT_NE(Local()->GetClient(), nullptr);
    EXPECT_TRUE(Local()->GetClient()->IsBrowsing()) << "a full game is not even tried";
}

TEST_F(Browser, EnterJoinsTheGameChosenAfterTheButtonsWereWalked)
{
    constexpr int32_t kTab = 15;
    constexpr int32_t kEnter = 28;
    constexpr int32_t kDown = 208;
    OpenBrowser(qxMPScreen::kLocalNetwork);
    // A game with room on a port where nobody answers: joining it fails, hosting would open a lobby.
    qxServerMessage game = Announcement(1, FreeGamePort(config.Sockets()), 2);
    Local()->Handle(qxServerMessage::kMessageId, &game, sizeof(game), 0);
    ASSERT_EQ(browser->GetHostTable()->GetRowCount(), 1);
    Tap(kTab);
    ASSERT_EQ(browser->GetKeyFocus(), browser->GetHostButton());
    Tap(kDown);
    EXPECT_EQ(browser->GetKeyFocus(), nullptr) << "choosing a game leaves the buttons";
    EXPECT_EQ(browser->GetHostTable()->GetSelectedRow(), 0);
    Tap(kEnter);
    ASSERT_TRUE(FramesUntil([&] { return !browser->GetMessage().IsEmpty(); }));
    EXPECT_NE(NarrowString(browser->GetMessage()).find("Cannot join"), std::string::npos)
        << NarrowString(browser->GetMessage());
    EXPECT_EQ(Current(), "MPMenu");
    EXPECT_EQ(browser->GetLobby(), nullptr) << "nothing was hosted";

    // The same with a row clicked: the walked-to button lets go.
    Tap(kTab);
    ASSERT_NE(browser->GetKeyFocus(), nullptr);
    browser->OnItemClicked(browser->GetHostTable()->GetId());
    EXPECT_EQ(browser->GetKeyFocus(), nullptr);
}

// Sends raw datagrams to the browser's port, as anyone on the network could.
void SendDatagram(qxSocketSystem& sockets, int32_t port, const uint8_t* bytes, int32_t size)
{
    qxSocketHandle socket = sockets.Open(qxSocketKind::Datagram);
    sockets.SendTo(socket, bytes, size, {kLoopbackIp, static_cast<uint16_t>(port)});
    sockets.Close(socket);
}

TEST_F(Browser, MalformedAnnouncementsListNothing)
{
    OpenBrowser(qxMPScreen::kLocalNetwork);
    qxSocketSystem& sockets = config.Sockets();
    qxServerAnnouncement announcement;
    announcement.gameId = kLobbyGameId;
    announcement.serverId = 5;
    announcement.port = 4000;
    SetAnnouncementName(announcement, u"Good");
    uint8_t good[kAnnouncementSize];
    EncodeAnnouncement(announcement, good);

    const uint8_t shortOne[4] = {0x0B, 0xB0, 0x02, 0x00};
    SendDatagram(sockets, config.gamePort, shortOne, sizeof(shortOne));
    for (const int32_t port : {0, 70000, -1})
    {
        uint8_t bad[kAnnouncementSize];
        std::memcpy(bad, good, sizeof(bad));
        for (int b = 0; b < 4; ++b)
            bad[8 + b] = static_cast<uint8_t>(static_cast<uint32_t>(port) >> (8 * b));
        SendDatagram(sockets, config.gamePort, bad, sizeof(bad));
    }
    uint8_t longer[kAnnouncementSize + 10] = {};
    std::memcpy(longer, good, sizeof(good));
    SendDatagram(sockets, config.gamePort, longer, sizeof(longer));
    // A name with no zero in its 64 bytes is cut inside its field.
    uint8_t noZero[kAnnouncementSize];
    std::memcpy(noZero, good, sizeof(noZero));
    std::memset(noZero + 12, 'N', 64);
    SendDatagram(sockets, config.gamePort, noZero, sizeof(noZero));

    ASSERT_TRUE(FramesUntil([&] { return !Rows().empty(); }));
    for (int i = 0; i < 10; ++i)
        Frame(5);
    ASSERT_EQ(Rows().size(), 1u);
    EXPECT_EQ(NarrowString(Local()->GetEntries()[0].name), std::string(63, 'N'));
    EXPECT_EQ(Local()->GetEntries()[0].port, 4000);
}

// What a browsing client hears.
class AnnouncementRecorder : public qxTypedObject, public qxMessageReceiver
{
    QX_DECLARE_CLASS(AnnouncementRecorder)
    QX_DECLARE_MESSAGE_MAP(AnnouncementRecorder, qxMessageReceiver)

  public:
    AnnouncementRecorder() { QX_REGISTER_MESSAGE(qxServerMessage::kMessageId, OnServerMessage); }
    std::vector<qxServerMessage> heard;

  private:
    void OnServerMessage(const qxServerMessage& message, const qxMessageContext&) { heard.push_back(message); }
};

TEST_F(Browser, ConnectJoinsOnlyAWellFormedAddressWhileTheLanBrowserIsCurrent)
{
    qxNetServer server(config.Sockets(), {kLoopbackIp, 0});
    ASSERT_TRUE(server.Start(u"127.0.0.1", config.gamePort, false));
    OpenBrowser(qxMPScreen::kInternet);

    // Internet mode does not join by address.
    Type(FormatString("CONNECT 127.0.0.1:%d", config.gamePort));
    EXPECT_EQ(Current(), "MPMenu");
    browser->SetMode(qxMPScreen::kLocalNetwork);

    Type(u"CONNECT H:99999999");
    EXPECT_EQ(Current(), "MPMenu");
    EXPECT_NE(NarrowString(browser->GetMessage()).find("1 to 65535"), std::string::npos);
    Type(u"CONNECT 127.0.0.1:");
    EXPECT_EQ(Current(), "MPMenu");

    // Stacked under the main menu, the browser does not take the command.
    engine.PushMLP(frontEnd->GetMainMenuLayer(), true);
    Frame();
    Type(FormatString("CONNECT 127.0.0.1:%d", config.gamePort));
    EXPECT_EQ(Current(), "Main");
    engine.SetMLP(browser, true);
    Frame();

    Type(FormatString("CONNECT 127.0.0.1:%d", config.gamePort));
    ASSERT_TRUE(FramesUntil([&] { return Current() == "MPLobby"; }));
    qxNewCarMPSection* const lobby = browser->GetLobby();
    ASSERT_NE(lobby, nullptr);
    EXPECT_FALSE(lobby->IsHost());
    EXPECT_EQ(lobby->GetSession().port, config.gamePort);

    // The host goes away: the lobby returns to a fresh browser.
    server.Stop();
    ASSERT_TRUE(FramesUntil([&] { return Current() == "MPMenu"; }));
    EXPECT_NE(Local(), nullptr);
    // Once per activation: the first visit, the return from the main menu, the return from the lobby.
    EXPECT_EQ(browser->GetEndGameCount(), 3);
}

TEST_F(Browser, AFailedJoinLeavesTheBrowserListening)
{
    OpenBrowser(qxMPScreen::kLocalNetwork);
    // Nobody listens on the game port.
    Type(FormatString("CONNECT 127.0.0.1:%d", config.gamePort));
    ASSERT_TRUE(FramesUntil([&] { return !Local()->IsJoining(); }));
    EXPECT_EQ(Current(), "MPMenu");
    ASSERT_NE(Local()->GetClient(), nullptr);
    EXPECT_TRUE(Local()->GetClient()->IsBrowsing());
    EXPECT_NE(NarrowString(browser->GetMessage()).find("Cannot join"), std::string::npos);
}

TEST_F(Browser, HostingOnTheLanAnnouncesAndFreesThePortWhenLeft)
{
    OpenBrowser(qxMPScreen::kLocalNetwork);
    browser->OnItemClicked(browser->GetHostButton()->GetId());
    ASSERT_EQ(Current(), "MPLobby");
    qxNewCarMPSection* const lobby = browser->GetLobby();
    ASSERT_TRUE(lobby->IsHost());
    EXPECT_FALSE(lobby->IsInternet());
    // The host's own client is admitted as its first player.
    ASSERT_TRUE(FramesUntil([&] { return lobby->GetPlayers().size() == 1 && lobby->GetModel().GetOwnId() > 0; }));
    // The connection keeps the id it logged in with: the game tells its own player's records by it.
    EXPECT_EQ(lobby->GetSession().client->GetClientId(), lobby->GetModel().GetOwnId());

    // Its announcement reaches a browser listening on the game port, with the host's game in it.
    qxNetClient listener(config.Sockets(), kLoopbackIp);
    qxClientRouter router;
    AnnouncementRecorder recorder;
    router.SetClient(&listener);
    router.SetDefaultHandler(&recorder);
    ASSERT_EQ(listener.ListenForServers(config.gamePort), 0);
    ASSERT_TRUE(FramesUntil([&] {
        listener.Update(0.01f, true);
        return !recorder.heard.empty();
    }));
    const qxServerMessage& heard = recorder.heard.front();
    EXPECT_EQ(heard.gameId, kLobbyGameId);
    EXPECT_EQ(heard.port, config.gamePort);
    EXPECT_EQ(DecodeGameDescription(heard.gameData).playerCount, 1);
    router.SetDefaultHandler(nullptr);
    router.SetClient(nullptr);

    Tap(kEscape);
    EXPECT_EQ(Current(), "MPMenu");
    // Hosting again works at once: the first game's sockets are closed.
    browser->OnItemClicked(browser->GetHostButton()->GetId());
    EXPECT_EQ(Current(), "MPLobby");
}

TEST_F(Browser, HostingOnABusyPortLeavesTheBrowserAsItWas)
{
    qxNetServer squatter(config.Sockets(), {kLoopbackIp, 0});
    ASSERT_TRUE(squatter.Start(u"127.0.0.1", config.gamePort, false));
    OpenBrowser(qxMPScreen::kLocalNetwork);
    browser->OnItemClicked(browser->GetHostButton()->GetId());
    EXPECT_EQ(Current(), "MPMenu");
    EXPECT_NE(NarrowString(browser->GetMessage()).find("Cannot host"), std::string::npos);
    EXPECT_TRUE(Local()->GetClient()->IsBrowsing());
}

// The browser over sockets whose connects can be made to hang; they outlive the front end that uses them.
class HangingBrowser : public qxMPTest
{
  protected:
    std::unique_ptr<qxWatchedSockets> watched = std::make_unique<qxWatchedSockets>(CreatePosixSocketSystem());
};

TEST_F(HangingBrowser, HostingWhoseOwnConnectionNeverCompletesGivesUpWithinAFrameAndLeavesTheBrowserAsItWas)
{
    // The host's own client connects to its own server from inside a frame: a connect that hangs must cost that
    // frame a bounded wait, and leave nothing of the attempt open.
    config.sockets = watched.get();
    OpenBrowser(qxMPScreen::kLocalNetwork);
    const int32_t browsing = watched->OpenCount();
    watched->SlowConnects();
    browser->OnItemClicked(browser->GetHostButton()->GetId());
    EXPECT_EQ(Current(), "MPMenu");
    EXPECT_NE(NarrowString(browser->GetMessage()).find("Cannot connect to the own game"), std::string::npos)
        << NarrowString(browser->GetMessage());
    ASSERT_FALSE(watched->connectWaits.empty());
    for (const int32_t wait : watched->connectWaits)
        EXPECT_LE(wait, 250);
    EXPECT_EQ(watched->OpenCount(), browsing) << "the hosting attempt left sockets open";
    EXPECT_TRUE(Local()->GetClient()->IsBrowsing());
}

} // namespace
