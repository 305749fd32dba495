// The lobby's car section driven as players would, frame by frame with scripted keys, over loopback: the host
// plays the engine's current layer, two more machines in this process each have a select screen of their
// own on a client of the host's server, pumped every frame. Every table lists every name with its car and
// ready state, a typed chat line reaches every chat list, Enter toggles a client's ready state and starts the
// host's game, the kick button removes a client's row everywhere but never the host's, and a network game's
// end brings the host back to its lobby with the session it played on.
#include "qxMPFixture.h"

#include "SampleCars.h"
#include "frontend/qxFrontEndScreen.h"
#include "frontend/qxLoadScreen.h"
#include "net/qxClientRouter.h"
#include "net/qxNetClient.h"
#include "net/qxNetServer.h"
#include "qxWidgetMessages.h"
#include "script/qxCareerBook.h"
#include "vehicles/qxCarTypeTable.h"
#include "world/qxGameWorld.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{

class LobbySection : public qxMPTest
{
  protected:
    void SetUp() override
    {
        qxMPTest::SetUp();
        // Two car types: "Sample" in three paints, "SampleCop" in two.
        ASSERT_TRUE(WriteSampleCar(u"Sample", false, 3));
        ASSERT_TRUE(WriteSampleCar(u"SampleCop", true, 2));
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
}

} // namespace
