// The load screen in single player: its stages frame by frame, the progress the bar shows, the music fade and
// the switch to the game; a world that does not load; the background's choice; "LOADSCRIPT" and its names. And
// a network client's script start, which must come before the host's next frames are delivered.
#include "frontend/tests/qxFrontEndFixture.h"

#include "base/qxMemoryWriter.h"
#include "base/tests/qxLogCapture.h"
#include "frontend/menus/qxLoadScreen.h"
#include "frontend/menus/qxMainMenu.h"
#include "frontend/multiplayer/qxLoadHandshake.h"
#include "frontend/multiplayer/qxMPHostList.h"
#include "net/qxClientRouter.h"
#include "net/qxNetClient.h"
#include "net/qxNetMessages.h"
#include "net/qxNetServer.h"
#include "net/qxServerRouter.h"
#include "net/qxWireBytes.h"
#include "script/actions/qxCountTrigger.h"
#include "script/actions/qxStartTrigger.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxSerializeSave.h"
#include "script/rush/qxRushCreatePlayerParameter.h"
#include "session/qxGameNetGate.h"
#include "session/qxGameWorld.h"
#include "session/qxScriptGame.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{

// What the engine's hook was told, in order.
class RecordingHook : public qxEngineHook
{
  public:
    void Call(int32_t code, float value) override
    {
        calls.push_back(std::to_string(code) + " " + std::to_string(value));
    }
    void SetText(const qxString& text) override { calls.push_back(NarrowString(text)); }
    std::vector<std::string> calls;
};

class LoadScreen : public qxFrontEndTest
{
  protected:
    // The world "loads" in two steps, one per frame.
    void StubWorld()
    {
        frontEnd->GetGameWorld()->SetLoadSteps(
            {[](qxWorld&, int32_t&) { return 1.0f; }, [](qxWorld&, int32_t&) { return 1.0f; }});
    }

    // A session joined to the server, which admits it (the lobby's players join before the game).
    static bool Join(qxLobbySession& session, qxNetServer& server)
    {
        session.client = std::make_unique<qxNetClient>();
        session.clientRouter = std::make_unique<qxClientRouter>();
        session.clientRouter->SetClient(session.client.get());
        if (!session.client->Connect(u"127.0.0.1", server.GetPort()))
            return false;
        const int32_t count = server.GetConnectionCount() + 1;
        for (int32_t i = 0; i < 2000 && server.GetConnectionCount() < count; ++i)
            server.Update(0.01f);
        return server.GetConnectionCount() == count;
    }

    // A host's session as the lobby's start leaves it: its server on a port of its own, its player joined.
    static bool Host(qxLobbySession& session)
    {
        session.host = true;
        session.server = std::make_unique<qxNetServer>();
        session.serverRouter = std::make_unique<qxServerRouter>();
        session.serverRouter->SetServer(session.server.get());
        if (!session.server->Start(u"127.0.0.1", 0, false))
            return false;
        AllowLoadMessagesFromClients(session.serverRouter->GetAllowList());
        return Join(session, *session.server);
    }

    // "Scripts\NAME.qxScript": a mission of a start trigger and a counter that only counts, fired by the start.
    void WriteCountingScript(const std::string& name)
    {
        qxServerRouter scene;
        qxStartTrigger start;
        qxCountTrigger counter;
        scene.AddObject(&start);
        scene.AddObject(&counter);
        counter.operation = qxCountTrigger::kOperatorCount;
        start.targets = {counter.GetHandle()};
        qxMemoryWriter out(qxString(("Scripts\\" + name + ".qxScript").c_str()));
        qxSerializeSave(&scene).WriteDump(out, {start.GetHandle()});
        folder.Write("Scripts/" + name + ".qxScript", out.Bytes());
    }

    // A client's load of the counting mission "Scripts\Net.qxScript" against a host made of a bare server, run
    // until it has come to the progress given; null when the game could not be joined. From the host's next handle
    // 5000 on, the session's new local player takes the first, then the script's objects theirs in order: the
    // counter 5002.
    qxLoadScreen* LoadAgainstBareHost(qxServerRouter& hostRouter, qxNetServer& host, float progress)
    {
        WriteCountingScript("Net");
        Build();
        StubWorld();
        // The client's progress reports are welcome (and go unanswered).
        AllowLoadMessagesFromClients(hostRouter.GetAllowList());
        hostRouter.SetServer(&host);
        qxLobbySession session;
        if (!host.Start(u"127.0.0.1", 0, false) || !Join(session, host) ||
            !frontEnd->StartNetworkMission(u"Scripts\\Net.qxScript", std::move(session), {}, 0x70000000,
                                           [](qxGameWorld&) {}))
            return nullptr;
        qxLoadScreen* const screen = frontEnd->GetLoadScreen();
        for (int32_t i = 0; i < 500 && screen->GetProgress() < progress; ++i)
        {
            host.Update(0.02f);
            Frame(20);
        }
        return screen;
    }

    // The host releases the script at handle 5000 and at once mirrors a trigger to the script's counter.
    static void ReleaseAndMirror(qxNetServer& host)
    {
        uint8_t next[4];
        PutInt32(next, 5000);
        host.Send(kClientDefaultTarget, qxLoadScriptMessage::kMessageId, next, 4, 0);
        const qxTriggerMessage mirror(0);
        host.Send(5002, qxTriggerMessage::kMessageId, &mirror, qxTriggerMessage::kWireSize, 0);
        host.Update(0.02f);
    }

    // Frames of 100 ms until the screen has faded in (10 frames).
    void FadeIn(qxLoadScreen& screen)
    {
        for (int32_t i = 0; i < 50 && screen.GetAlpha() < 1.0f; ++i)
            Frame(100);
        ASSERT_GE(screen.GetAlpha(), 1.0f);
    }
};

TEST_F(LoadScreen, SinglePlayerStagesProgressAndEnterTheGame)
{
    Build();
    StubWorld();
    RecordingHook hook;
    engine.SetHook(&hook);
    // A script with no objects: the game starts with nothing in it.
    folder.Write("Scripts/Empty.qxScript", "");
    ASSERT_TRUE(frontEnd->StartMission(u"Scripts\\Empty.qxScript"));
    qxLoadScreen& screen = *frontEnd->GetLoadScreen();
    EXPECT_EQ(Current(), "Loading");
    FadeIn(screen);
    EXPECT_NEAR(screen.GetProgress(), 0.01f, 1e-6f);
    // The first stage: ten frames, 0.01 each.
    for (int32_t i = 0; i < 9; ++i)
        Frame(20);
    EXPECT_NEAR(screen.GetProgress(), 0.1f, 1e-6f);
    // The world's two steps, then the frame that finds it loaded.
    Frame(20);
    EXPECT_NEAR(screen.GetProgress(), 0.1f + 0.5f * 0.8f, 1e-6f);
    Frame(20);
    Frame(20);
    EXPECT_NEAR(screen.GetProgress(), 0.9f, 1e-6f);
    EXPECT_EQ(frontEnd->GetGameWorld()->GetGame(), nullptr);
    // The second stage makes the session at its third frame and reaches 1.0 at its tenth.
    for (int32_t i = 0; i < 10; ++i)
        Frame(20);
    EXPECT_NEAR(screen.GetProgress(), 1.0f, 1e-6f);
    ASSERT_NE(frontEnd->GetGameWorld()->GetGame(), nullptr);
    EXPECT_FALSE(screen.IsScriptStarted());
    EXPECT_TRUE(hook.calls.empty());
    Frame(20);
    EXPECT_TRUE(screen.IsScriptStarted());
    EXPECT_TRUE(screen.IsGo());
    // Told once that the zone started, however many frames follow.
    const std::vector<std::string> told{"0 10.000000", "MainZone"};
    EXPECT_EQ(hook.calls, told);
    // The music fades over 2 s; then the game is the current layer.
    for (int32_t i = 0; i < 18; ++i)
        Frame(100);
    EXPECT_EQ(Current(), "Loading");
    EXPECT_GT(screen.GetMusicFade(), 0.85f);
    Frame(100);
    Frame(100);
    EXPECT_EQ(engine.GetCurrentMLP(), frontEnd->GetGameWorld());
    // The engine lets go of the screen under the opaque game.
    Frame(20);
    EXPECT_TRUE(screen.IsReleased());
    EXPECT_EQ(hook.calls, told);
    engine.SetHook(nullptr);
    // Left for the menu, the game can be continued; the next mission ends it and replaces the screen.
    frontEnd->ShowMainMenuContinue(true);
    engine.PushMLPFade(frontEnd->GetMainMenu(), false);
    Frame(20);
    EXPECT_TRUE(frontEnd->GetMainMenuLayer()->IsItemEnabled(qxMainMenu::kContinue));
    ASSERT_TRUE(frontEnd->StartMission(u"Scripts\\Other.qxScript"));
    EXPECT_FALSE(frontEnd->GetMainMenuLayer()->IsItemEnabled(qxMainMenu::kContinue));
    EXPECT_EQ(frontEnd->GetGameWorld()->GetGame(), nullptr);
    EXPECT_EQ(Current(), "Loading");
}

TEST_F(LoadScreen, AWorldThatDoesNotLoadLeavesNoGameAndReturnsToTheMenu)
{
    Build();
    folder.Write("Scripts/Sample.qxScript", "");
    // No "Maps\World.QXW" in the folder: the world's own steps fail.
    qxLogCapture log;
    ASSERT_TRUE(frontEnd->StartMission(u"Scripts\\Sample.qxScript"));
    qxLoadScreen& screen = *frontEnd->GetLoadScreen();
    FadeIn(screen);
    for (int32_t i = 0; i < 200 && !screen.HasFailed(); ++i)
        Frame(20);
    EXPECT_TRUE(screen.HasFailed());
    EXPECT_EQ(Current(), "Main");
    EXPECT_EQ(frontEnd->GetGameWorld()->GetGame(), nullptr);
    EXPECT_EQ(log.Count("qxLoadScreen: Scripts\\Sample.qxScript: the world did not load"), 1);
    // The next mission is taken at once, though the engine still names the failed screen as its last layer.
    ASSERT_TRUE(frontEnd->StartMission(u"Scripts\\Sample.qxScript"));
    EXPECT_EQ(Current(), "Loading");
    EXPECT_NE(frontEnd->GetLoadScreen(), &screen);
}

TEST_F(LoadScreen, AScriptThatIsNotThereFailsItsLoadAndTheNextOneIsTaken)
{
    Build();
    StubWorld();
    qxLogCapture log;
    ASSERT_TRUE(frontEnd->StartMission(u"Scripts\\Nothing.qxScript"));
    qxLoadScreen& failed = *frontEnd->GetLoadScreen();
    FadeIn(failed);
    Frame(20);
    EXPECT_TRUE(failed.HasFailed());
    EXPECT_EQ(Current(), "Main");
    EXPECT_EQ(frontEnd->GetGameWorld()->GetGame(), nullptr);
    EXPECT_EQ(log.Count("qxLoadScreen: Scripts\\Nothing.qxScript: the script does not exist; back to the main menu"),
              1);
    folder.Write("Scripts/Empty.qxScript", "");
    ASSERT_TRUE(frontEnd->StartMission(u"Scripts\\Empty.qxScript"));
    qxLoadScreen& next = *frontEnd->GetLoadScreen();
    FadeIn(next);
    for (int32_t i = 0; i < 200 && !next.IsScriptStarted(); ++i)
        Frame(20);
    EXPECT_TRUE(next.IsScriptStarted());
    EXPECT_FALSE(next.HasFailed());
}

TEST_F(LoadScreen, TheBackgroundIsALoadingPictureOfTheMenuFolder)
{
    Build();
    EXPECT_EQ(NarrowString(ChooseLoadingBackground()), "Loading.QXT");
    folder.Write("Menu/Loading1.QXT", "QX2");
    folder.Write("Menu/Loading2.QXT", "QX2");
    folder.Write("Menu/Loading10.QXT", "QX2");
    for (int32_t i = 0; i < 8; ++i)
    {
        const std::string name = NarrowString(ChooseLoadingBackground());
        EXPECT_TRUE(name == "Loading1.QXT" || name == "Loading2.QXT") << name;
    }
}

TEST_F(LoadScreen, LoadScriptTakesOnlyPlainNamesAndOnlyWithTheTestSwitch)
{
    Build(true);
    Frame(20);
    Type(u"LOADSCRIPT ..\\..\\Secret");
    EXPECT_EQ(frontEnd->GetLoadScreen(), nullptr);
    EXPECT_EQ(Current(), "Main");
    {
        // The computer players' Rush runs in a game: the menu says so and starts nothing.
        qxLogCapture log;
        Type(u"PCPATH Test");
        EXPECT_EQ(log.Count("PCPATH runs in a game"), 1);
        EXPECT_EQ(frontEnd->GetLoadScreen(), nullptr);
    }
    Type(u"LOADSCRIPT Test");
    ASSERT_NE(frontEnd->GetLoadScreen(), nullptr);
    // Played by the test start's players: the first at this machine's wheel, the other three computer racers.
    qxGameWorld& world = *frontEnd->GetGameWorld();
    ASSERT_EQ(world.GetPlayerRecords().size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        const auto* const player =
            world.GetEntityManager().Find<qxRushCreatePlayerParameter>(world.GetPlayerRecords()[i]);
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->aiControlled, i == 0 ? 0 : 1);
    }
    // The console hands its line over in capitals; the file system ignores letter case.
    qxString path = frontEnd->GetLoadScreen()->GetScriptPath();
    EXPECT_EQ(NarrowString(path.ToUpper()), "SCRIPTS\\TEST.QXSCRIPT");
    EXPECT_EQ(Current(), "Loading");
    // The load screen stands on the main menu until it is opaque.
    qxLogCapture log;
    Type(u"PRINTMLPSTACK");
    EXPECT_EQ(log.Count("MLPStack has 2 entries"), 1);
    EXPECT_EQ(log.Count("0. Main"), 1);
    EXPECT_EQ(log.Count("1. Loading"), 1);
}

TEST_F(LoadScreen, WithoutTheTestSwitchThereIsNoLoadScript)
{
    Build(false);
    EXPECT_EQ(frontEnd->GetMainMenuLayer()->GetCommands().count(u"LOADSCRIPT"), 0u);
    EXPECT_EQ(frontEnd->GetMainMenuLayer()->GetCommands().count(u"PCPATH"), 0u);
}

// A client's load screen against a host made of a bare server: the host releases the script and at once
// mirrors a trigger to one of the script's objects, and both frames reach the client in one read. The client
// starts its script inside the release's delivery, so the object that the next frame is for exists by then.
TEST_F(LoadScreen, AClientsScriptExistsForTheFramesThatFollowTheHostsRelease)
{
    // The mission: a start trigger and a counter that only counts.
    qxServerRouter hostRouter;
    qxNetServer host;
    qxLoadScreen* const loading = LoadAgainstBareHost(hostRouter, host, 1.0f);
    ASSERT_NE(loading, nullptr);
    qxLoadScreen& screen = *loading;
    ASSERT_GE(screen.GetProgress(), 1.0f);

    ReleaseAndMirror(host);
    usleep(50000); // both frames wait in the client's socket
    qxLogCapture log(1);
    Frame(20);
    ASSERT_TRUE(screen.IsScriptStarted());
    auto* const counter = frontEnd->GetGameWorld()->GetEntityManager().Find<qxCountTrigger>(5002);
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->count, 1) << "the host's mirror reached the client's counter";
    EXPECT_EQ(log.Count("which this machine does not have"), 0);
    hostRouter.SetServer(nullptr);
}

// A client still loading when its host goes on without it (a slow machine, silent past the host's patience): the
// host's release and its first mirror reach the client before its city is in. They wait for the client's script,
// which then finds the frame that was sent to it.
TEST_F(LoadScreen, AClientStillLoadingKeepsTheHostsFramesUntilItsScriptStarts)
{
    qxServerRouter hostRouter;
    qxNetServer host;
    // Into the city's own steps: the client reads the host from here on, long before it has loaded.
    qxLoadScreen* const loading = LoadAgainstBareHost(hostRouter, host, 0.1f);
    ASSERT_NE(loading, nullptr);
    qxLoadScreen& screen = *loading;
    ASSERT_GE(screen.GetProgress(), 0.1f);
    ASSERT_LT(screen.GetProgress(), 1.0f);

    ReleaseAndMirror(host);
    qxLogCapture log(1);
    for (int32_t i = 0; i < 1000 && !screen.IsScriptStarted(); ++i)
    {
        host.Update(0.02f);
        Frame(20);
    }
    ASSERT_TRUE(screen.IsScriptStarted());
    auto* const counter = frontEnd->GetGameWorld()->GetEntityManager().Find<qxCountTrigger>(5002);
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->count, 1) << "the mirror that came while the client loaded reached its counter";
    EXPECT_EQ(log.Count("which this machine does not have"), 0);
    EXPECT_EQ(log.Count("waited for the script and are delivered"), 1);
    hostRouter.SetServer(nullptr);
}

// A host alone through the load screen into its game, as the lobby's start leaves it: a connection that comes
// once the game runs is refused and closed, with a line, and the game goes on.
TEST_F(LoadScreen, AHostsRunningGameRefusesANewConnection)
{
    Build();
    StubWorld();
    qxLobbySession session;
    ASSERT_TRUE(Host(session));
    qxNetServer& server = *session.server;
    const int32_t ownId = session.serverRouter->GetNextHandle() - 1;
    ASSERT_TRUE(frontEnd->StartNetworkMission(u"Scripts\\Missing.qxScript", std::move(session), {{ownId, u"Hal"}},
                                              0x70000000, [](qxGameWorld&) {}));
    for (int32_t i = 0; i < 1000 && Current() != "Game"; ++i)
        Frame(20);
    ASSERT_EQ(Current(), "Game");
    // The loading is over: a report still under way is dropped, no longer handled.
    EXPECT_FALSE(frontEnd->GetGameWorld()->GetServerRouter()->GetAllowList().Delivers(qxLoadingReport::kMessageId));
    EXPECT_FALSE(frontEnd->GetGameWorld()->GetClientRouter()->GetAllowList().Delivers(qxStartGameMessage::kMessageId));
    EXPECT_TRUE(frontEnd->GetGameWorld()->GetClientRouter()->GetAllowList().Delivers(qxDisconnectMessage::kMessageId));

    qxClientRouter lateRouter;
    qxNetClient late;
    lateRouter.SetClient(&late);
    qxLogCapture log(1);
    ASSERT_TRUE(late.Connect(u"127.0.0.1", server.GetPort()));
    for (int32_t i = 0; i < 500 && late.IsConnected(); ++i)
    {
        Frame(20);
        late.Update(0.02f, true);
    }
    EXPECT_FALSE(late.IsConnected()) << "closed by the host";
    EXPECT_EQ(server.GetConnectionCount(), 1);
    EXPECT_EQ(frontEnd->GetGameWorld()->GetNetGate().GetRefusedCount(), 1);
    EXPECT_EQ(log.Count("refused: the game has started"), 1);
    EXPECT_EQ(Current(), "Game");
    EXPECT_TRUE(frontEnd->GetGameWorld()->GetClient()->IsConnected()) << "the host's own player plays on";
    lateRouter.SetClient(nullptr);
}

// A host leaves its running game for the menu and starts a single-player mission: the mission loads without the
// network (its root trigger fires), and the host's peer hears that the host has gone.
TEST_F(LoadScreen, ASinglePlayerMissionAfterAHostedGameStartsWithoutTheNetwork)
{
    WriteCountingScript("Solo");
    Build();
    StubWorld();
    qxLobbySession session;
    ASSERT_TRUE(Host(session));
    qxNetServer& server = *session.server;
    const int32_t ownId = session.serverRouter->GetNextHandle() - 1;
    // A peer of the game, joined before it started.
    qxClientRouter peerRouter;
    qxNetClient peer;
    peerRouter.SetClient(&peer);
    ASSERT_TRUE(peer.Connect(u"127.0.0.1", server.GetPort()));
    for (int32_t i = 0; i < 2000 && server.GetConnectionCount() < 2; ++i)
        server.Update(0.01f);
    ASSERT_EQ(server.GetConnectionCount(), 2);
    ASSERT_TRUE(frontEnd->StartNetworkMission(u"Scripts\\Missing.qxScript", std::move(session), {{ownId, u"Hal"}},
                                              0x70000000, [](qxGameWorld&) {}));
    for (int32_t i = 0; i < 1000 && Current() != "Game"; ++i)
    {
        Frame(20);
        peer.Update(0.02f, true);
    }
    ASSERT_EQ(Current(), "Game");

    // Escape: the menu over the running game; then a single-player mission.
    frontEnd->ShowMainMenuContinue(true);
    engine.PushMLPFade(frontEnd->GetMainMenu(), false);
    Frame(20);
    ASSERT_TRUE(frontEnd->StartMission(u"Scripts\\Solo.qxScript"));
    qxGameWorld& world = *frontEnd->GetGameWorld();
    EXPECT_EQ(world.GetClient(), nullptr);
    EXPECT_EQ(world.GetServer(), nullptr);
    EXPECT_FALSE(world.IsNetworkClient());
    EXPECT_TRUE(world.GetPlayerRecords().empty());
    qxLoadScreen& screen = *frontEnd->GetLoadScreen();
    for (int32_t i = 0; i < 1000 && Current() != "Game"; ++i)
    {
        Frame(20);
        peer.Update(0.02f, true);
    }
    ASSERT_EQ(Current(), "Game");
    EXPECT_TRUE(screen.IsScriptStarted());
    auto* const game = dynamic_cast<qxScriptGame*>(world.GetGame());
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(game->GetRoots().size(), 1u);
    qxCountTrigger* counter = nullptr;
    for (int32_t handle = game->GetRoots()[0]; handle < game->GetRoots()[0] + 8 && counter == nullptr; ++handle)
        counter = world.GetEntityManager().Find<qxCountTrigger>(handle);
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->count, 1) << "the mission's root trigger fired";
    for (int32_t i = 0; i < 200 && peer.IsConnected(); ++i)
    {
        Frame(20);
        peer.Update(0.02f, true);
    }
    EXPECT_FALSE(peer.IsConnected()) << "the former host closed its game";
    peerRouter.SetClient(nullptr);
}

} // namespace
