// The game session and the scripted game on the headless engine: the camera a session puts in the scene, the
// message timer in simulated time, the mission voice, the helper-point search, the mini-map projection, the
// resets, script loading and starting as host and as client, and the respawn node.
#include "world/tests/qxGameWorldFixture.h"

#include "base/qxMemoryStream.h"
#include "base/tests/qxLogCapture.h"
#include "characters/qxPlayer.h"
#include "core/qxRecordingSpriteBatch.h"
#include "core/qxTexture.h"
#include "net/qxClientRouter.h"
#include "net/qxNetClient.h"
#include "net/qxServerRouter.h"
#include "script/machinery/qxScriptServices.h"
#include "script/machinery/qxScriptSession.h"
#include "session/qxGame.h"
#include "session/qxMissionLoad.h"
#include "session/qxScriptGame.h"
#include "tools/SampleBuilder.h"
#include "vehicles/qxEntityCamera.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr int32_t kPauseKey = 197;

// Notes the script-loading broadcasts the session sends.
class qxScriptProbe : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxScriptProbe)
    QX_DECLARE_MESSAGE_MAP(qxScriptProbe, qxMessageReceiver)

  public:
    explicit qxScriptProbe(std::vector<std::string>& journal) : m_journal(journal)
    {
        QX_REGISTER_MESSAGE(qxTriggerPreCache::kMessageId, OnPreCache);
        QX_REGISTER_MESSAGE(qxGameReset::kMessageId, OnGameReset);
    }

  private:
    void OnPreCache() { m_journal.push_back("precache"); }
    void OnGameReset(const qxGameReset& reset, const qxMessageContext&)
    {
        m_journal.push_back("reset " + std::to_string(reset.reason));
    }

    std::vector<std::string>& m_journal;
};

class qxGameSessionTest : public qxGameWorldTest
{
  protected:
    void TearDown() override
    {
        // The session ends itself on the scene reset; its camera is the program's to end.
        if (world != nullptr)
        {
            world->ResetScene();
            if (qxEntityCamera* const camera = world->GetCamera())
            {
                world->SetCamera(nullptr);
                world->GetWorld().SetCurrentCamera(nullptr);
                camera->Destroy();
            }
            world->GetEntityManager().DeletePending();
        }
        scriptProbes.clear();
        qxGameWorldTest::TearDown();
    }

    // A session as the load screen makes one: in the scene and the world's current game.
    template <typename Session, typename... Args> Session& MakeSession(Args&&... args)
    {
        auto session = std::make_unique<Session>(*world, std::forward<Args>(args)...);
        Session& made = *session;
        world->GetEntityManager().AddObject(session.release());
        world->SetGame(&made);
        return made;
    }

    qxScriptGame& MakeScriptGame(const qxString& path) { return MakeSession<qxScriptGame>(scripts, path); }

    qxScriptProbe& AddScriptProbe()
    {
        scriptProbes.push_back(std::make_unique<qxScriptProbe>(scriptJournal));
        world->GetEntityManager().AddObject(scriptProbes.back().get());
        return *scriptProbes.back();
    }

    void Step(qxGame& game, float seconds)
    {
        qxStepPayload step{seconds};
        game.Handle(qxUpdate, &step, static_cast<int32_t>(sizeof step), 0);
    }

    qxScriptServices scripts;
    std::vector<std::string> scriptJournal;
    std::vector<std::unique_ptr<qxScriptProbe>> scriptProbes;
};

} // namespace

TEST_F(qxGameSessionTest, ASessionPutsAFreshMainCameraInTheSceneAndTheNextOneReplacesIt)
{
    qxGame& first = MakeSession<qxGame>();
    qxEntityCamera* const camera = world->GetCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->mainCamera, 1);
    EXPECT_EQ(world->GetWorld().GetCurrentCamera(), camera);
    const int32_t handle = camera->GetHandle();
    EXPECT_EQ(world->GetEntityManager().FindObjectByHandle(handle), camera);
    EXPECT_NE(first.GetLocalPlayer(), nullptr);
    EXPECT_EQ(first.hudFlag, 1);

    // The scene reset ends the session, and the world forgets it; the next session's camera replaces the old.
    world->ResetScene();
    world->GetEntityManager().DeletePending();
    EXPECT_EQ(world->GetGame(), nullptr);
    MakeSession<qxGame>();
    EXPECT_NE(world->GetCamera(), nullptr);
    EXPECT_EQ(world->GetEntityManager().FindObjectByHandle(handle), nullptr);
    EXPECT_EQ(world->GetWorld().GetCurrentCamera(), world->GetCamera());
}

TEST_F(qxGameSessionTest, AMessageStaysSixSimulatedSecondsAndANewOneReplacesIt)
{
    qxGame& game = MakeSession<qxGame>();
    game.ShowMessage(1, u"first");
    Step(game, 4.0f);
    game.ShowMessage(2, u"second");
    ASSERT_EQ(game.GetMessages().size(), 1u);
    EXPECT_EQ(game.GetMessages()[0].text, qxString(u"second"));
    EXPECT_EQ(game.GetMessages()[0].kind, 2);
    Step(game, 5.9f);
    EXPECT_EQ(game.GetMessages().size(), 1u);
    Step(game, 0.1f);
    EXPECT_TRUE(game.GetMessages().empty());

    // Through the frame: while paused no step reaches the session and the timer stands.
    engine.SetMLP(world.get(), true);
    game.ShowMessage(0, u"paused");
    input.QueueTap(kPauseKey);
    Frame(20);
    ASSERT_TRUE(world->IsPaused());
    const float timer = game.GetMessageTimer();
    for (int32_t i = 0; i < 10; ++i)
        Frame(100);
    EXPECT_EQ(game.GetMessageTimer(), timer);
    engine.SetMLP(nullptr, false);
}

TEST_F(qxGameSessionTest, AMessageIsEchoedToTheLogWhenItsTextChangesNotAtEveryShowing)
{
    // A mission may show its message at every step: the log has it once for each new text.
    qxGame& game = MakeSession<qxGame>();
    qxLogCapture log;
    for (const char16_t* text : {u"again", u"again", u"again", u"other", u"again", u"again"})
        game.ShowMessage(0, text);
    EXPECT_EQ(log.Count("qxGame: the message \"again\""), 2);
    EXPECT_EQ(log.Count("qxGame: the message \"other\""), 1);
    EXPECT_EQ(game.GetMessages().size(), 1u) << "each showing is on the screen all the same";
    // A new mission echoes its messages afresh.
    qxGameReset reload(1);
    world->GetEntityManager().Broadcast(qxGameReset::kMessageId, &reload, 1, 0);
    world->GetEntityManager().DeletePending();
    game.ShowMessage(0, u"again");
    EXPECT_EQ(log.Count("qxGame: the message \"again\""), 3);
}

TEST_F(qxGameSessionTest, TheMessageShowsOverTheBottomOfTheScreenWhileItLastsAndTheHudIsOn)
{
    qxGame& game = MakeSession<qxGame>();
    const auto render = [&](int32_t pass) {
        batch->ClearDraws();
        qxRenderPayload payload{nullptr, pass, 0, 0};
        game.Handle(qxRender, &payload, static_cast<int32_t>(sizeof payload), 0);
        std::vector<qxRecordedDraw> texts;
        for (const qxRecordedDraw& draw : batch->Draws())
        {
            if (draw.call == "DrawText")
                texts.push_back(draw);
        }
        return texts;
    };
    EXPECT_TRUE(render(qxGame::kMessagePass).empty());

    // The fixture's font is 8 pixels a character: 60 to a line of the message's width.
    const qxString text(u"Drive north up the street and through the gate ahead, then follow the arrow to the "
                        u"next one.");
    game.ShowMessage(0, text);
    const std::vector<qxRecordedDraw> lines = render(qxGame::kMessagePass);
    ASSERT_EQ(lines.size(), 2u);
    qxString joined;
    for (size_t i = 0; i < lines.size(); ++i)
    {
        const float width = 8.0f * static_cast<float>(lines[i].text.Length());
        EXPECT_LE(width, qxGame::kMessageWidth);
        EXPECT_FLOAT_EQ(lines[i].position.x + width / 2.0f, 400.0f) << i;
        EXPECT_TRUE(lines[i].shadow);
        joined += (i == 0 ? qxString() : qxString(u" ")) + lines[i].text;
    }
    EXPECT_EQ(joined, text);
    EXPECT_FLOAT_EQ(lines[1].position.y, qxGame::kMessageLastLineY);
    EXPECT_FLOAT_EQ(lines[0].position.y, qxGame::kMessageLastLineY - qxGame::kMessageLineHeight);

    // Only in its pass, only with the HUD on, and only for its six seconds.
    EXPECT_TRUE(render(qxGame::kMessagePass + 1).empty());
    game.hudFlag = 0;
    EXPECT_TRUE(render(qxGame::kMessagePass).empty());
    game.hudFlag = 1;
    Step(game, 5.9f);
    EXPECT_EQ(render(qxGame::kMessagePass).size(), 2u);
    Step(game, 0.1f);
    EXPECT_TRUE(render(qxGame::kMessagePass).empty());
}

TEST_F(qxGameSessionTest, AMissionMessagePlaysItsVoiceOrTheBeep)
{
    folder.Write("Audio/7.WAV", "RIFF");
    qxGame& game = MakeSession<qxGame>();
    journal.clear();
    game.ShowMissionMessage(3, 7);
    game.ShowMissionMessage(3, 8);
    EXPECT_EQ(Journal("audio PlaySound"), (std::vector<std::string>{"audio PlaySound Audio\\7.WAV 1.000000",
                                                                    "audio PlaySound MessageBeep.WAV 1.000000"}));
    ASSERT_EQ(game.GetMessages().size(), 1u);
    EXPECT_EQ(game.GetMessages()[0].kind, 3);

    // Ending, the session lets go of the device: the device never reports to a freed session.
    journal.clear();
    world->ResetScene();
    world->GetEntityManager().DeletePending();
    EXPECT_EQ(Journal("audio DetachHandle").size(), 1u);
}

TEST_F(qxGameSessionTest, MissionHelpersAreFoundByUpperCasePrefixAndWalkedInTurn)
{
    world->GetWorld().GetSpots() = {{u"PARKED1", {1, 0, 0}, {0, 0, 0}},
                                    {u"parked2", {2, 0, 0}, {0, 0, 0}},
                                    {u"PARKED3", {3, 0, 5}, {3, 0, 5}},
                                    {u"OTHER", {4, 0, 0}, {0, 0, 0}}};
    qxGame& game = MakeSession<qxGame>();
    qxString rest;
    qxVector3 a;
    qxVector3 b;
    qxVector3 direction;
    EXPECT_EQ(game.FindMissionHelper(u"parked", 0, rest, a, b, direction), 1);
    EXPECT_EQ(rest, qxString(u"1"));
    EXPECT_EQ(a.x, 1.0f);
    EXPECT_EQ(direction.x, 1.0f);
    // The lower-case name is never found; two equal points face along z instead of giving NaN.
    EXPECT_EQ(game.FindMissionHelper(u"parked", 1, rest, a, b, direction), 3);
    EXPECT_EQ(rest, qxString(u"3"));
    EXPECT_EQ(direction.z, 1.0f);
    EXPECT_FALSE(std::isnan(direction.x));

    // A later miss leaves the outputs as they were; a miss from 0 is logged and gives the defaults.
    EXPECT_EQ(game.FindMissionHelper(u"parked", 3, rest, a, b, direction), -1);
    EXPECT_EQ(rest, qxString(u"3"));
    EXPECT_EQ(a.z, 5.0f);
    qxLogCapture log(1);
    EXPECT_EQ(game.FindMissionHelper(u"nothing", 0, rest, a, b, direction), -1);
    EXPECT_EQ(rest, qxString(u"NOTHING"));
    EXPECT_EQ(a.x, 0.0f);
    EXPECT_EQ(a.z, 0.0f);
    EXPECT_EQ(direction.z, 1.0f);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].text, "Cannot find missionhelper NOTHING. Crash might result.");
}

TEST_F(qxGameSessionTest, TheMiniMapTurnsWithTheCameraAndKeepsFarPointsOnItsSquare)
{
    world->GetWorld().SetBounds({{0, 0, 0}, {1000, 100, 1000}});
    qxGame& game = MakeSession<qxGame>();
    ASSERT_NE(game.mapMask, nullptr);
    ASSERT_NE(game.map, nullptr);
    const qxIntPoint mask = game.mapMask->GetImageSize();
    const qxPoint centre(800.0f - static_cast<float>(mask.x) / 2.0f, 600.0f - static_cast<float>(mask.y) / 2.0f);
    qxEntityCamera& camera = *world->GetCamera();
    camera.Update();

    // The identity camera looks north (-z): a point just north of it shows straight above the centre.
    const qxPoint ahead = ProjectToRadar(game, {0, 0, -10});
    EXPECT_NEAR(ahead.x, centre.x, 1e-3f);
    EXPECT_LT(ahead.y, centre.y);
    // Turned to look east (+x), a point to the east shows above the centre.
    camera.orientation.RotateAxisPost({0, 1, 0}, 3.14159265f / 2.0f);
    camera.Update();
    const qxPoint east = ProjectToRadar(game, {10, 0, 0});
    EXPECT_NEAR(east.x, centre.x, 1e-3f);
    EXPECT_LT(east.y, centre.y);

    for (const qxVector3& far : {qxVector3(1e6f, 0, 1e6f), qxVector3(-1e6f, 0, 3e5f), qxVector3(0, 0, -1e7f)})
    {
        const qxPoint p = ProjectToRadar(game, far);
        EXPECT_LE(std::fabs(p.x - centre.x), 58.0f + 1e-3f);
        EXPECT_LE(std::fabs(p.y - centre.y), 58.0f + 1e-3f);
        EXPECT_TRUE(std::fabs(std::fabs(p.x - centre.x) - 58.0f) < 1e-3f ||
                    std::fabs(std::fabs(p.y - centre.y) - 58.0f) < 1e-3f);
    }
}

TEST_F(qxGameSessionTest, AScriptReloadKeepsTheSessionWithANewPlayerAndEmptyLists)
{
    qxGame& game = MakeSession<qxGame>();
    game.ShowMessage(0, u"text");
    game.GetHumanPlayers().push_back({});
    const qxPlayer* const before = game.GetLocalPlayer();
    qxGameReset reload(1);
    world->GetEntityManager().Broadcast(qxGameReset::kMessageId, &reload, 1, 0);
    world->GetEntityManager().DeletePending();
    ASSERT_EQ(world->GetGame(), &game);
    EXPECT_NE(game.GetLocalPlayer(), nullptr);
    EXPECT_NE(game.GetLocalPlayer(), before);
    EXPECT_TRUE(game.GetMessages().empty());
    EXPECT_TRUE(game.GetHumanPlayers().empty());
}

TEST(qxScriptGameNames, ShortNamesAndTypedNames)
{
    const std::pair<const char16_t*, const char16_t*> shortNames[] = {
        {u"Scripts\\GameOver.qxScript", u"GameOver"}, {u"X.qxScript", u"X"}, {u"a.b\\c", u""}, {u"NoDotAtAll", u""},
        {u"Scripts\\Two.dots.qxScript", u"Two.dots"},
    };
    for (const auto& [path, expected] : shortNames)
        EXPECT_EQ(ScriptShortName(path), qxString(expected)) << NarrowString(path);

    const std::pair<const char16_t*, const char16_t*> typed[] = {
        {u" SAMPLE", u"Scripts\\SAMPLE.qxScript"},
        {u"MY MISSION_2", u"Scripts\\MY MISSION_2.qxScript"},
        {u"..\\..\\ETC", u""},
        {u"A/B", u""},
        {u"C:X", u""},
        {u"   ", u""},
    };
    for (const auto& [name, expected] : typed)
        EXPECT_EQ(ScriptFileOfName(name), qxString(expected)) << NarrowString(name);
}

TEST_F(qxGameSessionTest, LoadingAScriptResetsTheSceneAndAMissingFileKeepsTheRoots)
{
    folder.Write("Scripts/Sample.qxScript", SampleMissionScript());
    qxScriptGame& game = MakeScriptGame(u"Scripts\\Sample.qxScript");
    AddScriptProbe();
    EXPECT_EQ(game.GetScriptName(), qxString(u"Scripts\\Sample.qxScript"));
    game.Begin();
    EXPECT_EQ(game.GetScriptName(), qxString(u"Sample"));
    ASSERT_EQ(game.GetRoots().size(), 1u);
    const int32_t root = game.GetRoots()[0];
    EXPECT_NE(world->GetEntityManager().FindObjectByHandle(root), nullptr);
    EXPECT_EQ(scriptJournal, (std::vector<std::string>{"reset 1"}));

    // Restart loads the path again, not the short name: the old objects go, new ones come.
    game.Restart();
    world->GetEntityManager().DeletePending();
    ASSERT_EQ(game.GetRoots().size(), 1u);
    EXPECT_NE(game.GetRoots()[0], root);
    EXPECT_NE(world->GetEntityManager().FindObjectByHandle(game.GetRoots()[0]), nullptr);

    scriptJournal.clear();
    const std::vector<int32_t> roots = game.GetRoots();
    game.LoadScript(u"Scripts\\Missing.qxScript");
    EXPECT_EQ(scriptJournal, (std::vector<std::string>{"reset 1"}));
    EXPECT_EQ(game.GetRoots(), roots);
    EXPECT_EQ(game.GetScriptName(), qxString(u"Missing"));
    EXPECT_EQ(world->GetGame(), &game);

    // From a stream the caller opened (a script outside the game folder): the same reset, new roots, its name.
    scriptJournal.clear();
    qxMemoryStream stream(u"/elsewhere/Temp.qxScript", SampleMissionScript());
    game.LoadScript(u"Temp.qxScript", stream);
    world->GetEntityManager().DeletePending();
    EXPECT_EQ(scriptJournal, (std::vector<std::string>{"reset 1"}));
    ASSERT_EQ(game.GetRoots().size(), 1u);
    EXPECT_NE(game.GetRoots(), roots);
    EXPECT_NE(world->GetEntityManager().FindObjectByHandle(game.GetRoots()[0]), nullptr);
    EXPECT_EQ(game.GetScriptName(), qxString(u"Temp"));
}

TEST_F(qxGameSessionTest, OnlyAHostStartsTheScriptAndAClientsHandlesNeverMoveBack)
{
    folder.Write("Scripts/Sample.qxScript", SampleMissionScript());
    qxScriptGame& game = MakeScriptGame(u"Scripts\\Sample.qxScript");
    AddScriptProbe();
    game.Begin();
    scriptJournal.clear();
    game.Start();
    EXPECT_EQ(scriptJournal, (std::vector<std::string>{"precache"}));

    qxClientRouter router;
    world->SetClient(std::make_unique<qxNetClient>(), &router);
    // A client's entities are the world's, and count their handles there.
    qxEntityManager& scene = world->GetEntityManager();
    scene.SetNextHandle(1234);
    scriptJournal.clear();
    game.Start();
    EXPECT_TRUE(scriptJournal.empty());
    EXPECT_EQ(scene.GetNextHandle(), kClientFirstHandle);
    // Handles given since stay taken: a later start leaves the count where it is.
    scene.SetNextHandle(kClientFirstHandle + 7);
    game.Start();
    EXPECT_EQ(scene.GetNextHandle(), kClientFirstHandle + 7);
    world->SetClient(nullptr, nullptr);
}

TEST_F(qxGameSessionTest, TheLoadScriptCommandLivesWithATestSessionAndRefusesPaths)
{
    MakeWorld(true);
    folder.Write("Scripts/Sample.qxScript", SampleMissionScript());
    qxScriptGame& game = MakeScriptGame(u"Scripts\\Sample.qxScript");
    AddScriptProbe();
    ASSERT_TRUE(world->ExecuteCommand(u"LOADSCRIPT", u" SAMPLE"));
    EXPECT_EQ(game.GetRoots().size(), 1u);
    EXPECT_EQ(scriptJournal, (std::vector<std::string>{"reset 1", "precache"}));
    {
        qxLogCapture log(0);
        scriptJournal.clear();
        ASSERT_TRUE(world->ExecuteCommand(u"LOADSCRIPT", u" ..\\SAMPLE"));
        EXPECT_TRUE(scriptJournal.empty());
        EXPECT_EQ(log.Lines().size(), 1u);
    }
    world->ResetScene();
    world->GetEntityManager().DeletePending();
    EXPECT_FALSE(world->ExecuteCommand(u"LOADSCRIPT", u" SAMPLE"));
}

// The scripts ask the session through the stage: before any game (the editor's documents, a menu) every
// answer is "none" and nothing is kept; once a game runs, the answers and the writes are the game's.
TEST_F(qxGameSessionTest, TheScriptStageAnswersAsNoGameUntilOneRunsAndThenReachesIt)
{
    const qxScriptStage stage = world->GetScriptStage();
    EXPECT_EQ(stage.scene, &world->GetEntityManager());
    EXPECT_EQ(stage.city, &world->GetWorld());
    ASSERT_NE(stage.session, nullptr);
    qxScriptSession& session = *stage.session;
    qxString rest;
    qxVector3 pointA;
    qxVector3 pointB;
    qxVector3 direction;
    const auto quiet = [&] {
        EXPECT_FALSE(session.HasGame());
        EXPECT_FALSE(session.IsScriptedGame());
        EXPECT_EQ(session.GetLocalPlayer(), nullptr);
        EXPECT_EQ(session.GetShownMessage(), nullptr);
        EXPECT_EQ(session.GetMapShader(), nullptr);
        EXPECT_TRUE(session.IsHudShown());
        EXPECT_EQ(session.FindMissionHelper(u"PARKED", 0, rest, pointA, pointB, direction), -1);
        EXPECT_EQ(session.GetHumanPlayerCount(), 0);
        EXPECT_EQ(session.GetMissionFlag(), 0);
    };
    quiet();
    session.AddHumanPlayer(1234);
    session.SetMissionFlag(1);
    session.SetLocalPlayer(nullptr);
    session.ShowMissionMessage(0, 1, 1.0f);
    session.LoadAndStartScript(u"Scripts\\Sample.qxScript");
    quiet();

    qxScriptGame& game = MakeScriptGame(u"Scripts\\Sample.qxScript");
    EXPECT_TRUE(session.HasGame());
    EXPECT_TRUE(session.IsScriptedGame());
    EXPECT_EQ(session.GetLocalPlayer(), game.GetLocalPlayer());
    EXPECT_EQ(session.GetCamera(), world->GetCamera());
    session.AddHumanPlayer(1234);
    ASSERT_EQ(session.GetHumanPlayerCount(), 1);
    EXPECT_EQ(game.GetHumanPlayers()[0].handle, 1234);
    session.SetMissionFlag(1);
    EXPECT_EQ(game.missionFlag, 1);
    game.hudFlag = 0;
    EXPECT_FALSE(session.IsHudShown());
}

TEST(qxScriptGameRespawn, TheNearestNodeOfGraphBNamesTheNodeOfGraphA)
{
    qxWorldGlobals globals;
    globals.roadGraphA.Reset(3);
    globals.roadGraphB.Reset(3);
    for (int32_t i = 0; i < 3; ++i)
    {
        globals.roadGraphA[i].position = {100.0f * static_cast<float>(i), 0, 0};
        globals.roadGraphB[i].position = {100.0f * static_cast<float>(i), 0, 500};
    }
    // Only linked nodes count in the exact search.
    EXPECT_EQ(FindRespawnNode(globals, {210, 0, 500}), -1);
    globals.roadGraphB.Link(1, 2);
    globals.roadGraphB.Link(2, 1);
    EXPECT_EQ(FindRespawnNode(globals, {210, 0, 500}), 2);
    EXPECT_EQ(FindRespawnNode(globals, {10, 0, 0}), 1);
    // Graph A shorter than B: the index it would give is refused, not read.
    globals.roadGraphA.Reset(2);
    EXPECT_EQ(FindRespawnNode(globals, {210, 0, 500}), -1);
}

TEST_F(qxGameSessionTest, AMissionLoadRunsItsStagesThenMakesTheSessionAndStartsItsScript)
{
    folder.Write("Scripts/Sample.qxScript", SampleMissionScript());
    // A city step that takes two calls, and one that takes one.
    world->SetLoadSteps({[](qxWorld&, int32_t& cursor) { return ++cursor < 2 ? 0.5f : 1.0f; },
                         [](qxWorld&, int32_t&) { return 1.0f; }});
    qxMissionLoad load(*world, &scripts, u"Scripts\\Sample.qxScript", u"Maps\\World.QXW");
    // Ten fixed stages, 0.01 each; the sky every mission starts under is in after the sixth.
    for (int32_t i = 0; i < qxMissionLoad::kStageFrames; ++i)
    {
        EXPECT_EQ(load.IsSceneReady(), i > 5) << i;
        ASSERT_EQ(load.Run(true), qxMissionLoad::Step::Loading) << i;
    }
    EXPECT_NEAR(load.GetProgress(), 0.1f, 1e-6f);
    EXPECT_EQ(world->GetWorld().GetFileName(), qxString(u"Maps\\World.QXW"));
    // The city's own steps, one a call, then the second fixed stages: the session comes at the third.
    std::vector<qxMissionLoad::Step> steps;
    while (!load.IsLoaded() && steps.size() < 40)
        steps.push_back(load.Run(true));
    ASSERT_TRUE(load.IsLoaded());
    EXPECT_EQ(std::count(steps.begin(), steps.end(), qxMissionLoad::Step::SessionMade), 1);
    EXPECT_EQ(steps.back(), qxMissionLoad::Step::Loaded);
    EXPECT_NEAR(load.GetProgress(), 1.0f, 1e-6f);
    auto* const game = dynamic_cast<qxScriptGame*>(load.GetGame());
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(world->GetGame(), game);
    EXPECT_TRUE(game->GetRoots().empty());
    ASSERT_TRUE(load.Start());
    EXPECT_EQ(game->GetRoots().size(), 1u);
    EXPECT_EQ(load.Run(true), qxMissionLoad::Step::Loaded);
}

TEST_F(qxGameSessionTest, AMissionLoadWhoseScriptIsMissingFailsAtOnceAndLeavesNoGame)
{
    qxScriptGame& old = MakeScriptGame(u"Scripts\\Old.qxScript");
    EXPECT_EQ(world->GetGame(), &old);
    qxMissionLoad load(*world, &scripts, u"Scripts\\Missing.qxScript", u"Maps\\World.QXW");
    EXPECT_EQ(load.Run(true), qxMissionLoad::Step::Failed);
    EXPECT_STREQ(load.GetFailure(), "the script does not exist");
    // The scene was reset: the old session ended itself.
    EXPECT_EQ(world->GetGame(), nullptr);
    EXPECT_FALSE(load.Start());
    EXPECT_EQ(load.Run(true), qxMissionLoad::Step::Failed);

    // A network client gets its mission from the host: it does not look for the file.
    world->SetLoadSteps({[](qxWorld&, int32_t&) { return 1.0f; }});
    qxMissionLoad joined(*world, &scripts, u"Scripts\\Missing.qxScript", u"Maps\\World.QXW");
    EXPECT_EQ(joined.Run(false), qxMissionLoad::Step::Loading);
}
