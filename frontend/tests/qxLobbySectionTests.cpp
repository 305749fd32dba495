// The lobby's car section driven as players would, frame by frame with scripted keys, over loopback: the host
// plays the engine's current layer, two more machines in this process each have a select screen of their
// own on a client of the host's server, pumped every frame. Every table lists every name with its car and
// ready state, a typed chat line reaches every chat list, Enter toggles a client's ready state and starts the
// host's game, the kick button removes a client's row everywhere but never the host's, and a network game's
// end brings the host back to its lobby with the session it played on, round after round, however often it comes.
#include "frontend/tests/qxMPFixture.h"

#include "base/tests/qxLogCapture.h"
#include "frontend/menus/qxLoadScreen.h"
#include "frontend/multiplayer/qxLoadHandshake.h"
#include "frontend/multiplayer/qxLobbyMessages.h"
#include "frontend/select/qxFrontEndScreen.h"
#include "net/qxClientRouter.h"
#include "net/qxNetClient.h"
#include "net/qxNetFrame.h"
#include "net/qxNetServer.h"
#include "net/qxWireBytes.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/rush/qxCareerBook.h"
#include "session/qxGameWorld.h"
#include "tools/SampleCars.h"
#include "ui/qxWidgetMessages.h"
#include "vehicles/qxCarTypeTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{

// A peer that is no game: a bare socket to the host that sends exactly what the test makes it send.
class RawPeer
{
  public:
    RawPeer(qxSocketSystem& sockets, int32_t port) : m_sockets(sockets), m_port(port) { Open(); }
    ~RawPeer() { m_sockets.Close(m_socket); }
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;

    void Open()
    {
        m_sockets.Close(m_socket);
        m_socket = m_sockets.Open(qxSocketKind::Stream);
        qxConnectState state = m_sockets.Connect(m_socket, {kLoopbackIp, static_cast<uint16_t>(m_port)});
        if (state == qxConnectState::InProgress)
            m_sockets.PollConnect(m_socket, 2000);
    }
    // Reads (and forgets) what the host sent; true once the host has closed the connection.
    bool Closed()
    {
        uint8_t buffer[4096];
        for (;;)
        {
            const qxIoStatus status = m_sockets.Receive(m_socket, buffer, sizeof(buffer)).status;
            if (status != qxIoStatus::Done)
                return status == qxIoStatus::Closed || status == qxIoStatus::Failed;
        }
    }
    void Frame(int32_t messageId, const void* payload, int32_t size)
    {
        AppendFrame(m_pending, kServerDefaultTarget, messageId, payload, size);
    }
    // Sends what was framed, as far as the socket takes it now.
    void Flush()
    {
        while (!m_pending.empty())
        {
            const qxIoResult result =
                m_sockets.Send(m_socket, m_pending.data(), static_cast<int32_t>(m_pending.size()));
            if (result.status != qxIoStatus::Done || result.count <= 0)
                return;
            m_pending.erase(m_pending.begin(), m_pending.begin() + result.count);
        }
    }
    bool Sent() const { return m_pending.empty(); }

  private:
    qxSocketSystem& m_sockets;
    int32_t m_port;
    qxSocketHandle m_socket = kNoSocket;
    std::vector<uint8_t> m_pending;
};

std::vector<uint8_t> DisconnectNaming(int32_t clientId)
{
    std::vector<uint8_t> bytes(4);
    PutInt32(bytes.data(), clientId);
    return bytes;
}

// The handler of the session's phase after the lobby: it notes the frames it hears.
class NextPhaseHandler : public qxMessageReceiver
{
  public:
    void GetClassName(qxString& name) const override { name = u"NextPhaseHandler"; }
    int32_t GetTypeId() const override { return 0; }
    bool CanHandle(int32_t) const override { return true; }
    int32_t Handle(int32_t id, void*, int32_t, int32_t) override
    {
        ids.push_back(id);
        return 1;
    }
    std::vector<int32_t> ids;
};

class LobbySection : public qxMPTest
{
  protected:
    void SetUp() override
    {
        qxMPTest::SetUp();
        // Two car types: "Sample" in three paints, "SampleCop" in two.
        ASSERT_TRUE(WriteSampleCar(u"Sample", SampleCarKind::Everyday, 3));
        ASSERT_TRUE(WriteSampleCar(u"SampleCop", SampleCarKind::Police, 2));
    }

    void TearDown() override
    {
        engine.SetMLP(nullptr, false);
        engine.SetMLP(nullptr, false);
        guests.clear();
        qxMPTest::TearDown();
    }

    // The host: the browser's host button with the profile's name.
    qxNewCarMPSection& Host(const char16_t* name)
    {
        OpenBrowser(qxMPScreen::kLocalNetwork);
        frontEnd->GetProfile().playerName = name;
        browser->OnItemClicked(browser->GetHostButton()->GetId());
        EXPECT_EQ(Current(), "MPLobby");
        hostScreen = frontEnd->GetSelectScreen();
        return *browser->GetLobby();
    }

    // Another machine: a lobby screen of its own on a client that joined the host.
    qxNewCarMPSection& Join(const char16_t* name)
    {
        frontEnd->GetProfile().playerName = name;
        qxLobbySession session;
        session.client = std::make_unique<qxNetClient>(config.Sockets(), kLoopbackIp);
        session.clientRouter = std::make_unique<qxClientRouter>();
        session.clientRouter->SetClient(session.client.get());
        EXPECT_TRUE(session.client->Connect(u"127.0.0.1", config.gamePort));
        GreetHost(*session.client);
        session.address = u"127.0.0.1";
        session.port = config.gamePort;
        auto screen = std::make_unique<qxFrontEndScreen>(*frontEnd, true);
        qxNewSelectMenu& menu = screen->GetSelectMenu();
        menu.SetSinglePlayer(false);
        qxNewCarMPSection* const section = menu.CreateNetworkCarSection(std::move(session));
        section->ShowClientWaiting();
        screen->Activate();
        guests.push_back(std::move(screen));
        return *section;
    }

    // A frame of the engine (the current layer) and of every other lobby screen still in the game.
    void Pump(int32_t frames = 1)
    {
        for (int32_t i = 0; i < frames; ++i)
        {
            Frame(20);
            std::vector<qxFrontEndScreen*> screens = {hostScreen};
            for (const auto& guest : guests)
                screens.push_back(guest.get());
            for (qxFrontEndScreen* const screen : screens)
            {
                if (screen != nullptr && engine.GetCurrentMLP() != screen && !screen->GetSelectMenu().IsLeaving())
                    screen->Update();
            }
            usleep(2000);
        }
    }

    template <typename Condition> bool PumpUntil(Condition condition)
    {
        for (int32_t i = 0; i < 1500 && !condition(); ++i)
            Pump();
        return condition();
    }

    // The table as the player reads it: "name|car|state" per row.
    static std::vector<std::string> Table(qxNewCarMPSection& lobby)
    {
        std::vector<std::string> rows;
        qxNewTable& table = lobby.GetPlayerTable();
        for (int32_t i = 0; i < table.GetRowCount(); ++i)
        {
            std::string row;
            for (const qxNewTableCell& cell : table.GetRow(i)->cells)
                row += (row.empty() ? "" : "|") + NarrowString(cell.text.text);
            rows.push_back(row);
        }
        return rows;
    }

    static std::vector<std::string> Chat(qxNewCarMPSection& lobby)
    {
        std::vector<std::string> lines;
        for (int32_t i = 0; i < lobby.GetChatList().GetItemCount(); ++i)
            lines.push_back(NarrowString(lobby.GetChatList().GetItem(i)->text.text));
        return lines;
    }

    std::string Text(int32_t key) { return NarrowString(engine.GetLanguages().GetText(key)); }

    std::string CarText(const char16_t* type)
    {
        const qxCarTypeTable& types = *frontEnd->GetCarTypeTable();
        return Text(types.GetType(types.FindCarType(type, false))->settings.displayNameKey);
    }

    static int32_t RowOf(qxNewCarMPSection& lobby, int32_t clientId)
    {
        for (int32_t i = 0; i < lobby.GetPlayerTable().GetRowCount(); ++i)
        {
            if (lobby.GetPlayerTable().GetRow(i)->key == clientId)
                return i;
        }
        return -1;
    }

    static void Click(qxNewCarMPSection& lobby, const qxNewWidget& widget)
    {
        qxItemPayload item{widget.GetId()};
        lobby.Handle(qxItemClicked, &item, sizeof item, 0);
    }

    qxFrontEndScreen* hostScreen = nullptr;
    std::vector<std::unique_ptr<qxFrontEndScreen>> guests;
};

TEST_F(LobbySection, EveryTableShowsEveryPlayerWithCarAndStateAndTheChatReachesEveryone)
{
    frontEnd->GetProfile().lastCar = u"Sample";
    qxNewCarMPSection& hal = Host(u"Hal");
    ASSERT_TRUE(PumpUntil([&] { return hal.GetPlayers().size() == 1; }));
    frontEnd->GetProfile().lastCar = u"SampleCop";
    frontEnd->GetProfile().lastColour = 1;
    qxNewCarMPSection& anna = Join(u"Anna");
    ASSERT_TRUE(PumpUntil([&] { return hal.GetPlayers().size() == 2 && anna.GetPlayers().size() == 2; }));
    qxNewCarMPSection& bert = Join(u"Bert");
    const std::vector<std::string> all = {"Hal|" + CarText(u"Sample") + "|" + Text(50303),
                                          "Anna|" + CarText(u"SampleCop") + "|" + Text(50304),
                                          "Bert|" + CarText(u"SampleCop") + "|" + Text(50304)};
    ASSERT_TRUE(PumpUntil([&] { return Table(hal) == all && Table(anna) == all && Table(bert) == all; }))
        << ::testing::PrintToString(Table(hal)) << ::testing::PrintToString(Table(bert));
    // The choices behind the car column: Anna's type and paint as the host holds them.
    const qxLobbyPlayer* const annaOnHost = hal.GetModel().FindPlayer(anna.GetModel().GetOwnId());
    ASSERT_NE(annaOnHost, nullptr);
    EXPECT_EQ(annaOnHost->carHash, HashCarTypeName(u"SampleCop"));
    EXPECT_EQ(annaOnHost->colour, 1);
    // Only the host can pick a row (to kick it); the client's controls are not there.
    EXPECT_TRUE(hal.GetPlayerTable().GetRow(0)->selectable);
    EXPECT_FALSE(anna.GetPlayerTable().GetRow(0)->selectable);
    EXPECT_TRUE(hal.GetKickButton().IsVisible());
    EXPECT_FALSE(anna.GetKickButton().IsVisible());
    EXPECT_FALSE(anna.GetServerNameField().IsEnabled());
    // The host renames its game: the clients' server-name fields follow.
    hal.GetServerNameField().SetText(u"Hal's garage");
    ASSERT_TRUE(PumpUntil([&] {
        return anna.GetServerNameField().GetText() == qxString(u"Hal's garage") &&
               bert.GetServerNameField().GetText() == qxString(u"Hal's garage");
    }));

    // Bert picks the other car with a paint of its row: every table follows.
    bert.NextCar();
    bert.SelectCar(bert.GetPreview().GetSelectedCar(), 2);
    ASSERT_TRUE(PumpUntil([&] {
        const qxLobbyPlayer* const p = hal.GetModel().FindPlayer(bert.GetModel().GetOwnId());
        return p != nullptr && p->carHash == HashCarTypeName(u"Sample") && p->colour == 2 &&
               Table(anna)[2] == "Bert|" + CarText(u"Sample") + "|" + Text(50304);
    }));

    // On Bert's own screen Enter presses the start/ready button: he is ready everywhere, his button is green.
    engine.SetMLP(guests[1].get(), false);
    Tap(qxKeyEnter);
    EXPECT_EQ(bert.GetModel().GetOwnReady(), 1);
    ASSERT_TRUE(PumpUntil([&] { return Table(hal)[2] == "Bert|" + CarText(u"Sample") + "|" + Text(50303); }));
    EXPECT_EQ(bert.GetStartButton().GetLinesColor().g, 1.0f);
    // ... and a typed line goes to the chat: it comes back through the host to every chat list, once.
    input.QueueText(u"hello");
    Frame(20);
    EXPECT_EQ(NarrowString(bert.GetChatBox().GetText()), "hello");
    Tap(qxKeyEnter);
    EXPECT_TRUE(bert.GetChatBox().GetText().IsEmpty());
    EXPECT_EQ(bert.GetModel().GetOwnReady(), 1) << "the line's Enter does not press the button";
    const auto heard = [](qxNewCarMPSection& lobby) {
        const std::vector<std::string> lines = Chat(lobby);
        return std::count(lines.begin(), lines.end(), "Bert: hello");
    };
    ASSERT_TRUE(PumpUntil([&] { return heard(hal) == 1 && heard(anna) == 1 && heard(bert) == 1; }))
        << ::testing::PrintToString(Chat(hal));
    // Enter again, with the line empty: Bert is no longer ready, and his button says so in red.
    Tap(qxKeyEnter);
    EXPECT_EQ(bert.GetModel().GetOwnReady(), 0);
    EXPECT_EQ(bert.GetStartButton().GetLinesColor().r, 1.0f);
    EXPECT_EQ(bert.GetStartButton().GetLinesColor().g, 0.0f);

    // The host's kick button: the host's own row stays, Anna's goes from every table and she is sent away.
    engine.SetMLP(hostScreen, false);
    hal.GetPlayerTable().SetSelectedRow(0);
    Click(hal, hal.GetKickButton());
    Pump(20);
    EXPECT_EQ(Table(hal).size(), 3u) << "the host's row cannot be kicked";
    hal.GetPlayerTable().SetSelectedRow(RowOf(hal, anna.GetModel().GetOwnId()));
    Click(hal, hal.GetKickButton());
    ASSERT_TRUE(PumpUntil([&] { return Table(hal).size() == 2 && Table(bert).size() == 2; }));
    EXPECT_EQ(Table(bert)[0].substr(0, 4), "Hal|");
    EXPECT_EQ(Table(bert)[1].substr(0, 5), "Bert|");
    EXPECT_FALSE(anna.GetSession().client != nullptr) << "the kicked player's session is closed";
}

// A host whose career has won nothing alone may host every network mission; Start is disabled only while it
// cannot start, and says why above it. A name typed on the car page reaches the others once, when the edit ends.
TEST_F(LobbySection, TheHostsStartSaysWhyItWaitsAndANameGoesOutWhenItsEditEnds)
{
    // A second network mission: a row that the missions won alone would lock.
    folder.Write("Scripts/MP/Contact1_C2.qxScript", FixtureMissionBytes({}));
    frontEnd->GetProfile().missionCounter = 0;
    qxNewCarMPSection& hal = Host(u"Hal");
    qxNewCarMPSection& anna = Join(u"Anna");
    ASSERT_TRUE(PumpUntil([&] { return hal.GetPlayers().size() == 2 && anna.GetPlayers().size() == 2; }));
    qxContactsPanel& contacts = hostScreen->GetSelectMenu().GetContacts();
    contacts.NextMission();
    Pump(5);
    ASSERT_EQ(contacts.GetSelectedMission(), 1);
    EXPECT_TRUE(contacts.IsPlayable()) << "a network game's missions are not locked by the missions won alone";
    EXPECT_TRUE(hal.GetStartButton().IsEnabled());
    EXPECT_EQ(NarrowString(hal.GetStartBlocked()), Text(qxNewCarMPSection::kNotAllReadyText));
    anna.ReadyOrStart();
    ASSERT_TRUE(PumpUntil([&] { return hal.GetStartBlocked().IsEmpty(); }));

    // Anna renames herself on her car page: nothing goes out while she types, one line when she is done.
    engine.SetMLP(guests[0].get(), false);
    anna.TogglePage();
    ASSERT_FALSE(anna.IsLobbyPage());
    Pump(60);
    // The layout is 800 x 600 on whatever the back buffer is.
    const qxIntPoint screen = engine.GetVideoDevice()->GetBackBufferSize();
    const qxRect field = anna.GetNameField().GetHitRect();
    input.SetCursorPosition(
        static_cast<int32_t>((field.left + field.right) / 2.0f * static_cast<float>(screen.x) / 800.0f),
        static_cast<int32_t>((field.top + field.bottom) / 2.0f * static_cast<float>(screen.y) / 600.0f));
    Pump(1);
    input.QueueTap(qxMouseButtonFirst);
    Pump(2);
    ASSERT_TRUE(anna.GetNameField().IsEditing());
    for (const char16_t* key : {u"b", u"e", u"l"})
    {
        input.QueueText(key);
        Pump(10);
    }
    EXPECT_EQ(NarrowString(hal.GetModel().FindPlayer(anna.GetModel().GetOwnId())->name), "Anna");
    Tap(qxKeyEnter);
    ASSERT_TRUE(PumpUntil(
        [&] { return NarrowString(hal.GetModel().FindPlayer(anna.GetModel().GetOwnId())->name) == "Annabel"; }));
    Pump(20);
    const std::vector<std::string> chat = Chat(hal);
    const std::string renamed = NarrowString(FormatStringW(
        engine.GetLanguages().GetText(qxLobbyModel::kRenamedText).c_str(), qxString(u"Anna"), qxString(u"Annabel")));
    EXPECT_EQ(std::count(chat.begin(), chat.end(), renamed), 1) << ::testing::PrintToString(chat);
}

// A client's lobby that reads the host's start together with what the host sent next (a slow machine: the host's
// load released the script, and its game mirrored a trigger, before this one read anything) leaves those frames
// unread for the load that follows: the lobby would drop the release, and a game's record, which the lobby does not
// allow, would close the connection.
TEST_F(LobbySection, WhatTheHostSentAfterItsStartIsLeftForTheClientsLoad)
{
    qxNewCarMPSection& hal = Host(u"Hal");
    qxNewCarMPSection& anna = Join(u"Anna");
    ASSERT_TRUE(PumpUntil([&] { return hal.GetPlayers().size() == 2 && anna.GetModel().GetOwnId() > 0; }));
    qxNetServer& server = *hal.GetSession().server;
    qxNetClient& client = *anna.GetSession().client;
    qxClientRouter& router = *anna.GetSession().clientRouter;
    const int32_t annaId = anna.GetModel().GetOwnId();
    uint8_t start[kStartLoadSize];
    EncodeStartLoad({5000, 7}, start);
    uint8_t next[qxLoadScriptMessage::kSize];
    PutInt32(next, 5000);
    server.Send(kClientDefaultTarget, qxLobbyMessage::kStartLoad, start, kStartLoadSize, annaId);
    server.Send(kClientDefaultTarget, qxLoadScriptMessage::kMessageId, next, qxLoadScriptMessage::kSize, annaId);
    server.Send(5002, qxTriggerMessage::kMessageId, next, qxTriggerMessage::kWireSize, annaId);
    server.Update(0.02f);
    usleep(100000);

    // The lobby's read: it hears the start, and nothing after it.
    client.Update(0.02f, true);
    ASSERT_TRUE(client.IsConnected()) << "the lobby read a game's record after the start";
    // The load takes over with its handler and the game's records: it hears the release.
    NextPhaseHandler load;
    router.SetDefaultHandler(&load);
    AllowScriptMessages(router.GetAllowList());
    client.Update(0.02f, true);
    router.SetDefaultHandler(&anna);
    // The host's lobby, still open here, sends on; the release comes first all the same.
    ASSERT_FALSE(load.ids.empty());
    EXPECT_EQ(load.ids.front(), qxLoadScriptMessage::kMessageId);
    EXPECT_TRUE(client.IsConnected());
}

TEST_F(LobbySection, EnterStartsTheHostsGameAndItsEndBringsTheHostBackToItsLobby)
{
    qxNewCarMPSection& hal = Host(u"Hal");
    frontEnd->GetGameWorld()->SetLoadSteps({[](qxWorld&, int32_t&) { return 1.0f; }});
    ASSERT_TRUE(PumpUntil([&] { return hal.GetPlayers().size() == 1; }));
    EXPECT_TRUE(hal.IsLobbyPage()) << "the lobby page is shown first";
    // The page button shows the car page and back.
    Click(hal, hal.GetPageButton());
    EXPECT_FALSE(hal.IsLobbyPage());
    EXPECT_TRUE(hal.GetNameField().IsVisible());
    EXPECT_FALSE(hal.GetChatBox().IsVisible());
    Click(hal, hal.GetPageButton());
    EXPECT_TRUE(hal.IsLobbyPage());

    // Alone, the host is ready: Enter starts at once, with computer drivers in the cars of its class that it
    // does not drive (SampleCop's two paints).
    Tap(qxKeyEnter);
    ASSERT_TRUE(PumpUntil([&] { return frontEnd->GetLoadScreen() != nullptr; }));
    ASSERT_EQ(hal.GetStartPlan().players.size(), 3u);
    EXPECT_EQ(NarrowString(hal.GetStartPlan().players[0].driverName), "Hal");
    EXPECT_EQ(hal.GetStartPlan().players[2].ai, 1);
    EXPECT_EQ(frontEnd->GetProfile().playerName, qxString(u"Hal")) << "the profile keeps the player's choices";
    hostScreen = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return engine.GetCurrentMLP() == frontEnd->GetGameWorld(); }));
    qxNetServer* const server = frontEnd->GetGameWorld()->GetServer();
    ASSERT_NE(server, nullptr);

    // The Rush ends: the same session goes back to a lobby, which welcomes the players still connected.
    frontEnd->GetScriptServices().career->ReturnToFrontEnd(true);
    Frame(20);
    EXPECT_EQ(Current(), "MPLobby");
    EXPECT_EQ(frontEnd->GetGameWorld()->GetServer(), nullptr);
    EXPECT_EQ(frontEnd->GetGameWorld()->GetClient(), nullptr);
    qxNewCarMPSection* const again = browser->GetLobby();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->IsHost());
    EXPECT_EQ(again->GetSession().server.get(), server);
    ASSERT_TRUE(PumpUntil([&] { return Table(*again).size() == 1 && again->GetModel().GetOwnId() > 0; }))
        << ::testing::PrintToString(Table(*again));
    EXPECT_EQ(Table(*again)[0].substr(0, 4), "Hal|");

    // A second end of the same mission (a late copy of the host's end) leaves the players in their lobby.
    frontEnd->GetScriptServices().career->ReturnToFrontEnd(true);
    Frame(20);
    EXPECT_EQ(Current(), "MPLobby");
    EXPECT_EQ(browser->GetLobby(), again);

    // The next game ends the same way, however often its end comes: every round goes back to the lobby.
    qxNewCarMPSection* lobby = again;
    for (int32_t round = 2; round <= 3; ++round)
    {
        Tap(qxKeyEnter);
        ASSERT_TRUE(PumpUntil([&] { return engine.GetCurrentMLP() == frontEnd->GetGameWorld(); })) << round;
        for (int32_t end = 0; end < 2; ++end)
            frontEnd->GetScriptServices().career->ReturnToFrontEnd(true);
        Frame(20);
        EXPECT_EQ(Current(), "MPLobby") << round;
        // A lobby opened anew, told apart from the one that started the game by what it holds, not by its address:
        // the allocator may hand the freed lobby's memory to the new one.
        ASSERT_NE(browser->GetLobby(), nullptr) << round;
        EXPECT_TRUE(browser->GetLobby()->GetStartPlan().players.empty()) << round;
        lobby = browser->GetLobby();
        EXPECT_EQ(lobby->GetSession().server.get(), server) << round;
        ASSERT_TRUE(PumpUntil([&] { return Table(*lobby).size() == 1 && lobby->GetModel().GetOwnId() > 0; })) << round;
    }
}

// After a game the lobby opens on its page of players and chat again. The chat line takes what is typed, not the
// arrow keys: the host's Up and Down still choose the mission, and Left and Right the car, which every table shows.
TEST_F(LobbySection, AfterAGameTheArrowKeysStillChooseTheMissionAndTheCarOnTheLobbyPage)
{
    folder.Write("Scripts/MP/Contact1_C2.qxScript", FixtureMissionBytes({}));
    frontEnd->GetProfile().lastCar = u"Sample";
    qxNewCarMPSection& hal = Host(u"Hal");
    frontEnd->GetGameWorld()->SetLoadSteps({[](qxWorld&, int32_t&) { return 1.0f; }});
    ASSERT_TRUE(PumpUntil([&] { return hal.GetPlayers().size() == 1; }));
    Tap(qxKeyEnter);
    hostScreen = nullptr;
    ASSERT_TRUE(PumpUntil([&] { return engine.GetCurrentMLP() == frontEnd->GetGameWorld(); }));
    frontEnd->GetScriptServices().career->ReturnToFrontEnd(true);
    Frame(20);
    ASSERT_EQ(Current(), "MPLobby");
    qxNewCarMPSection& lobby = *browser->GetLobby();
    ASSERT_TRUE(PumpUntil([&] { return Table(lobby).size() == 1 && lobby.GetModel().GetOwnId() > 0; }));
    ASSERT_TRUE(lobby.IsLobbyPage());
    qxContactsPanel& contacts = frontEnd->GetSelectScreen()->GetSelectMenu().GetContacts();
    ASSERT_EQ(contacts.GetCurrentList().GetItemCount(), 2);

    const int32_t mission = contacts.GetSelectedMission();
    Tap(qxKeyDown);
    EXPECT_NE(contacts.GetSelectedMission(), mission) << "Down chose the other mission";
    const int32_t car = lobby.GetPreview().GetSelectedCar();
    Tap(qxKeyRight);
    EXPECT_NE(lobby.GetPreview().GetSelectedCar(), car) << "Right chose the next car";
    EXPECT_TRUE(PumpUntil([&] {
        const qxLobbyPlayer* const own = lobby.GetModel().FindPlayer(lobby.GetModel().GetOwnId());
        return own != nullptr && own->carHash == HashCarTypeName(u"SampleCop");
    })) << "the table shows the car chosen";
    Tap(qxKeyLeft);
    EXPECT_EQ(lobby.GetPreview().GetSelectedCar(), car);
    // What is typed still goes to the chat line.
    input.QueueText(u"gg");
    Frame(20);
    EXPECT_EQ(NarrowString(lobby.GetChatBox().GetText()), "gg");
}

// ---- peers that are no players, against the hosting lobby

TEST_F(LobbySection, SilentSocketsReopenedAsSoonAsTheyCloseKeepNoPlayerOut)
{
    qxLogCapture log;
    qxNewCarMPSection& hal = Host(u"Hal");
    ASSERT_TRUE(PumpUntil([&] { return hal.GetPlayers().size() == 1 && hal.GetModel().GetOwnId() > 0; }));
    // Eight sockets that connect and say nothing, opened again the moment the host closes one.
    std::vector<std::unique_ptr<RawPeer>> silent;
    for (int32_t i = 0; i < 8; ++i)
        silent.push_back(std::make_unique<RawPeer>(config.Sockets(), config.gamePort));
    int32_t reopened = 0;
    const auto keepComing = [&] {
        for (auto& peer : silent)
        {
            if (peer->Closed())
            {
                peer->Open();
                ++reopened;
            }
        }
        return false;
    };
    for (int32_t i = 0; i < 60; ++i)
        Pump(), keepComing();

    // Three players join while they go on, and stay.
    qxNewCarMPSection& anna = Join(u"Anna");
    qxNewCarMPSection& bert = Join(u"Bert");
    qxNewCarMPSection& cleo = Join(u"Cleo");
    const auto names = [&] {
        std::vector<std::string> rows;
        for (const std::string& row : Table(hal))
            rows.push_back(row.substr(0, row.find('|')));
        return rows;
    };
    const std::vector<std::string> players = {"Hal", "Anna", "Bert", "Cleo"};
    ASSERT_TRUE(PumpUntil([&] { return keepComing() || names() == players; })) << ::testing::PrintToString(names());
    for (int32_t i = 0; i < 150; ++i)
        Pump(), keepComing();
    EXPECT_EQ(names(), players);
    for (qxNewCarMPSection* guest : {&anna, &bert, &cleo})
    {
        EXPECT_GT(guest->GetModel().GetOwnId(), 0);
        EXPECT_EQ(Table(*guest).size(), 4u);
    }
    EXPECT_GT(reopened, 30) << "the sockets kept coming";
    // What they make the host log stays a handful of lines.
    EXPECT_LE(log.Count("gives way"), qxLobbyModel::kLoggedLines + 1);
    EXPECT_LE(log.Count("not a player of this lobby"), qxLobbyModel::kLoggedLines + 1);
    EXPECT_LE(log.Count("qxNet: "), 2 * (qxNetServer::kLoggedRefusals + 1));
}

TEST_F(LobbySection, ARecordAboutAPlayerCountsOnlyFromThatPlayersOwnConnection)
{
    qxNewCarMPSection& hal = Host(u"Hal");
    qxNewCarMPSection& anna = Join(u"Anna");
    ASSERT_TRUE(PumpUntil([&] { return Table(hal).size() == 2 && anna.GetModel().GetOwnId() > 0; }));
    const int32_t annaId = anna.GetModel().GetOwnId();
    const int32_t halId = hal.GetModel().GetOwnId();

    RawPeer mallory(config.Sockets(), config.gamePort);
    const uint8_t ping = 0;
    mallory.Frame(qxLobbyMessage::kPing, &ping, 1);
    mallory.Flush();
    ASSERT_TRUE(PumpUntil([&] { return Table(hal).size() == 3; }));
    const int32_t malloryId = hal.GetPlayers().back().clientId;
    // It says that Anna and the host leave, and sends records in their names.
    for (const int32_t victim : {annaId, halId})
    {
        const std::vector<uint8_t> gone = DisconnectNaming(victim);
        mallory.Frame(qxDisconnectMessage::kMessageId, gone.data(), 4);
        qxPlayerRecord record;
        record.clientId = victim;
        record.name = u"Mallory";
        uint8_t bytes[kPlayerRecordSize];
        EncodePlayerRecord(record, bytes);
        mallory.Frame(qxLobbyMessage::kPlayer, bytes, kPlayerRecordSize);
    }
    mallory.Flush();
    for (int32_t i = 0; i < 50; ++i)
        Pump();
    ASSERT_EQ(Table(hal).size(), 3u);
    EXPECT_EQ(Table(hal)[0].substr(0, 4), "Hal|");
    EXPECT_EQ(Table(hal)[1].substr(0, 5), "Anna|");
    EXPECT_EQ(Table(hal)[2].substr(0, 8), "Mallory|") << "its records changed its own row only";
    EXPECT_EQ(Table(anna).size(), 3u);
    EXPECT_EQ(anna.GetModel().GetOwnId(), annaId);
    EXPECT_FALSE(mallory.Closed());

    // About itself it is believed: it leaves, and the host closes its connection.
    const std::vector<uint8_t> leaving = DisconnectNaming(malloryId);
    mallory.Frame(qxDisconnectMessage::kMessageId, leaving.data(), 4);
    mallory.Flush();
    ASSERT_TRUE(PumpUntil([&] { return Table(hal).size() == 2 && Table(anna).size() == 2; }));
    EXPECT_TRUE(PumpUntil([&] { return mallory.Closed(); }));
}

TEST_F(LobbySection, AFloodingPeerIsClosedAndWhatItMakesTheHostLogIsBounded)
{
    qxNewCarMPSection& hal = Host(u"Hal");
    qxNewCarMPSection& anna = Join(u"Anna");
    ASSERT_TRUE(PumpUntil([&] { return Table(hal).size() == 2 && anna.GetModel().GetOwnId() > 0; }));
    RawPeer flood(config.Sockets(), config.gamePort);
    const uint8_t ping = 0;
    flood.Frame(qxLobbyMessage::kPing, &ping, 1);
    flood.Flush();
    ASSERT_TRUE(PumpUntil([&] { return Table(hal).size() == 3; }));
    const size_t chatBefore = Chat(hal).size();

    // Far more chat lines and leave notices naming Anna than any player sends, as fast as the socket takes them.
    qxLogCapture log;
    const std::vector<uint8_t> line = EncodeChat(u"spam", kChatLineUnits);
    const std::vector<uint8_t> gone = DisconnectNaming(anna.GetModel().GetOwnId());
    for (int32_t i = 0; i < qxNetServer::kMaxFramesPerSecond * 2; ++i)
    {
        flood.Frame(qxLobbyMessage::kChat, line.data(), static_cast<int32_t>(line.size()));
        flood.Frame(qxDisconnectMessage::kMessageId, gone.data(), 4);
    }
    ASSERT_TRUE(PumpUntil([&] {
        flood.Flush();
        return flood.Closed();
    }));
    ASSERT_TRUE(PumpUntil([&] { return Table(hal).size() == 2; }));
    EXPECT_EQ(Table(hal)[1].substr(0, 5), "Anna|");
    EXPECT_EQ(log.Count("sent more than"), 1);
    // The first lines of each kind, not one per record.
    EXPECT_LE(log.Count("qxLobbyModel: qxDisconnectMessage from client"), qxLobbyModel::kLoggedLines);
    EXPECT_LE(log.Count("qxLobbyModel: a chat line from client"), qxLobbyModel::kLoggedLines);
    EXPECT_LE(log.Lines().size(), 4u * qxLobbyModel::kLoggedLines);
    // Its burst of chat reached the others, the rest did not.
    EXPECT_LE(Chat(hal).size(), chatBefore + static_cast<size_t>(qxLobbyModel::kChatBurst) + 1);
}

} // namespace
