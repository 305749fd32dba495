// The game world root: what construction makes and registers, the loading driver, the scene reset, the end
// of a game, activation and the blur targets.
#include "base/tests/qxLogCapture.h"
#include "world/tests/qxGameWorldFixture.h"

#include "world/qxVisibilityGrid.h"

#include "core/qxFont.h"
#include "effects/qxAirstrike.h"
#include "effects/qxCarShadow.h"
#include "effects/qxDecalRenderer.h"
#include "effects/qxExplosion.h"
#include "effects/qxExplosionMaker.h"
#include "effects/qxLensFlare.h"
#include "effects/qxParticle.h"
#include "effects/qxParticleMakers.h"
#include "effects/qxRockDebris.h"
#include "net/qxClientRouter.h"
#include "net/qxNetClient.h"
#include "net/qxNetServer.h"
#include "net/qxServerRouter.h"
#include "session/qxGameNetGate.h"

#include <cmath>

namespace
{

using qxGameWorldConstruction = qxGameWorldTest;

// Something the air strike can aim at: it answers where it is.
class qxTestTarget : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxTestTarget)
    QX_DECLARE_MESSAGE_MAP(qxTestTarget, qxMessageReceiver)

  public:
    qxTestTarget() { QX_REGISTER_MESSAGE(qxOrientation::kMessageId, OnOrientation); }

  private:
    void OnOrientation() {}
};

TEST_F(qxGameWorldConstruction, SharedObjectsTakeTheFirstHandlesAndGamesCountOnFromThere)
{
    // The decal renderer, five makers, five halo groups and the car shadow, from 1000 on; the .QXV handle
    // offsets depend on this being the same in every run.
    qxEntityManager& scene = world->GetEntityManager();
    EXPECT_EQ(world->GetFirstFreeHandle(), 1012);
    EXPECT_EQ(scene.GetNextHandle(), 1012);
    EXPECT_EQ(scene.GetObjectCount(), 12);
    EXPECT_EQ(scene.FindObjectByHandle(1000), world->GetDecalRenderer());
    EXPECT_NE(scene.Find<qxParticleGroupImpl>(1006), nullptr);
    EXPECT_EQ(scene.FindObjectByHandle(1011), world->GetCarShadow());

    EXPECT_EQ(NarrowString(world->GetName()), "Game");
    EXPECT_EQ(world->GetFlags(), static_cast<uint32_t>(qxMLPPollsInput));
    EXPECT_EQ(world->GetDecalRenderer()->GetParent(), &world->GetWorld());
    EXPECT_EQ(world->GetCarShadow()->GetParent(), &world->GetWorld());
    EXPECT_EQ(world->GetAuxiliaryParams()->GetParent(), &world->GetWorld());

    // The three groups, the visibility grid and the count of costly objects listen to the scene, in that order.
    qxEntityListener* const grid = &world->GetWorld().GetVisibilityGrid();
    const std::vector<qxEntityListener*> expected = {&world->GetUserInputGroup(), &world->GetUpdateGroup(),
                                                     &world->GetFinalUpdateGroup(), grid, &world->GetCreationLimits()};
    EXPECT_EQ(scene.GetListeners(), expected);
    EXPECT_EQ(world->GetUpdateGroup().GetMessageIds(), std::vector<int32_t>{qxUpdate});

    EXPECT_EQ(world->GetTimeScale(), 1.0f);
    EXPECT_FALSE(world->IsPaused());
    EXPECT_FALSE(world->IsCutScene());
    EXPECT_FALSE(world->IsLoaded());
}

TEST_F(qxGameWorldConstruction, NoFontIsMadeWithTheWorldTheFirstLoadStepMakesEveryFontInTableOrderWithTheLanguagesFaces)
{
    // Only missions draw the game's fonts: the menu's first frame does not wait for them.
    EXPECT_TRUE(fontRequests.empty());

    // A mission's first load step makes all thirteen, once, in table order; asking for one afterwards gives it.
    world->RunLoadStep();
    ASSERT_EQ(fontRequests.size(), 13u);
    EXPECT_EQ(fontRequests[0], "Menu Face 14");
    EXPECT_EQ(fontRequests[1], "Digits Face 22");
    EXPECT_EQ(fontRequests[6], "Digits Face 45");
    EXPECT_EQ(fontRequests[7], "Digits Face 100");
    EXPECT_EQ(fontRequests[8], "Menu Face 8");
    EXPECT_EQ(fontRequests[12], "Menu Face 20");
    qxFont* const large = world->GetFont(qxGameFont::Large45);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(large->GetSize(), 45);
    qxFont* const huge = world->GetFont(qxGameFont::Huge100);
    ASSERT_NE(huge, nullptr);
    EXPECT_EQ(huge->GetSize(), 100);
    EXPECT_EQ(fontRequests.size(), 13u) << "asking for a font made by the load makes nothing";

    // A later mission's first step finds them made.
    while (!world->IsLoaded())
        world->RunLoadStep();
    world->ClearLoaded();
    world->RunLoadStep();
    EXPECT_EQ(world->GetFont(qxGameFont::Huge100), huge);
    EXPECT_EQ(world->GetFont(qxGameFont::Large45), large);
    EXPECT_EQ(fontRequests.size(), 13u);
}

TEST_F(qxGameWorldConstruction, AFontAskedForBeforeAnyLoadIsMadeThenAndTheLoadMakesOnlyTheOthers)
{
    ASSERT_TRUE(fontRequests.empty());
    const struct
    {
        qxGameFont font;
        int32_t size;
        const char* request;
    } cases[] = {{qxGameFont::Huge100, 100, "Digits Face 100"}, {qxGameFont::Hud27, 27, "Digits Face 27"}};
    std::vector<qxFont*> made;
    for (const auto& c : cases)
    {
        qxFont* const font = world->GetFont(c.font);
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->GetSize(), c.size);
        ASSERT_EQ(fontRequests.size(), made.size() + 1);
        EXPECT_EQ(fontRequests.back(), c.request);
        made.push_back(font);
    }
    // The first load step makes the eleven others and keeps the two.
    world->RunLoadStep();
    EXPECT_EQ(fontRequests.size(), 13u);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(world->GetFont(cases[i].font), made[i]);
}

TEST_F(qxGameWorldConstruction, OnlyTheExactNoBloodTextTurnsBloodOff)
{
    const struct
    {
        const char16_t* text;
        bool blood;
    } cases[] = {{u"No blood", false}, {u"no blood", true}, {u"No Blood", true}, {u"Blood", true}};
    qxLanguageTable& texts = *engine.GetLanguages().GetLanguage().table;
    for (const auto& c : cases)
    {
        texts[kNoBloodTextKey] = c.text;
        MakeWorld();
        EXPECT_EQ(world->IsBloodEnabled(), c.blood) << NarrowString(qxString(c.text));
    }
}

TEST_F(qxGameWorldConstruction, BlurTargetsFollowTheOptionThroughDeviceResets)
{
    EXPECT_EQ(world->GetBlurTarget(), nullptr);
    frontEnd.motionBlur = 1;
    MakeWorld();
    ASSERT_NE(world->GetBlurTarget(), nullptr);
    ASSERT_NE(world->GetBlurHistory(), nullptr);
    EXPECT_EQ(world->GetBlurTarget()->GetImageWidth(), 640);

    EXPECT_EQ(video->GetResetListenerCount(), 1u);

    // A mode change: the device tells its listeners it lost, then reset, its resources.
    std::vector<qxTexture*> none;
    video->Init(nullptr, {320, 240}, none);
    world->OnDeviceLost(video);
    EXPECT_EQ(world->GetBlurTarget(), nullptr);
    world->OnDeviceReset(video);
    ASSERT_NE(world->GetBlurTarget(), nullptr);
    EXPECT_EQ(world->GetBlurTarget()->GetImageWidth(), 320);
    frontEnd.motionBlur = 0;
    world->OnDeviceLost(video);
    world->OnDeviceReset(video);
    EXPECT_EQ(world->GetBlurTarget(), nullptr);
    EXPECT_EQ(world->GetBlurHistory(), nullptr);
}

using qxGameWorldLoading = qxGameWorldTest;

TEST_F(qxGameWorldLoading, ProgressAddsTheStepsAndTheFlagFollowsTheLastStep)
{
    // Nine steps that finish at once, except the fifth, which needs two calls.
    std::vector<qxLoadStep> steps(9, [](qxWorld&, int32_t&) { return 1.0f; });
    steps[4] = [](qxWorld&, int32_t& cursor) { return ++cursor == 1 ? 0.5f : 1.0f; };
    world->SetLoadSteps(steps);

    const float expected[] = {1 / 9.0f, 2 / 9.0f, 3 / 9.0f, 4 / 9.0f, 4 / 9.0f + 0.5f / 9.0f,
                              5 / 9.0f, 6 / 9.0f, 7 / 9.0f, 8 / 9.0f, 9 / 9.0f};
    for (size_t call = 0; call < std::size(expected); ++call)
    {
        EXPECT_NEAR(world->RunLoadStep(), expected[call], 1e-6f) << "call " << call;
        EXPECT_FALSE(world->IsLoaded()) << "call " << call;
    }
    EXPECT_EQ(world->GetGlobals().loadStepCursor, 0);
    EXPECT_EQ(world->RunLoadStep(), 1.0f);
    EXPECT_TRUE(world->IsLoaded());

    // The first call put one lens flare in the scene.
    EXPECT_NE(world->GetEntityManager().Find<qxLensFlare>(1012), nullptr);
    EXPECT_EQ(world->GetEntityManager().GetObjectCount(), 13);

    // A later game start passes through in one call and reuses the city: no second flare.
    world->ClearLoaded();
    EXPECT_EQ(world->RunLoadStep(), 1.0f);
    EXPECT_TRUE(world->IsLoaded());
    EXPECT_EQ(world->GetEntityManager().GetObjectCount(), 13);
}

TEST_F(qxGameWorldLoading, WithoutAWorldFileTheStepsLoadAnEmptyCityInNineCalls)
{
    int32_t calls = 0;
    while (!world->IsLoaded() && calls < 20)
    {
        world->RunLoadStep();
        ++calls;
    }
    EXPECT_EQ(calls, 10);
    EXPECT_TRUE(world->GetWorld().HasLoadFailed());
    EXPECT_TRUE(world->GetWorld().GetStaticObjects().empty());
}

using qxGameWorldScene = qxGameWorldTest;

TEST_F(qxGameWorldScene, ResetSceneSendsGameResetThenTriggerDestroyToEveryEntity)
{
    AddProbe("a");
    AddProbe("b");
    world->ResetScene();
    const std::vector<std::string> expected = {"a qxGameReset 0", "b qxGameReset 0", "a qxTriggerDestroy ",
                                               "b qxTriggerDestroy "};
    EXPECT_EQ(probeJournal, expected);
}

TEST_F(qxGameWorldScene, EndGameClosesTheNetworkSessionAndDestroysThePlayerRecords)
{
    // Records that still exist go; handles that no longer exist are ignored.
    auto* record = new qxProbeEntity(probeJournal, "record");
    world->GetEntityManager().AddObject(record);
    const int32_t handle = record->GetHandle();
    world->GetPlayerRecords() = {handle, 99999};

    qxClientRouter clientRouter;
    auto client = std::make_unique<qxNetClient>();
    clientRouter.SetClient(client.get());
    world->SetClient(std::move(client), &clientRouter);
    qxServerRouter serverRouter;
    auto server = std::make_unique<qxNetServer>();
    serverRouter.SetServer(server.get());
    world->SetServer(std::move(server), &serverRouter);
    // The host's entities are reached through its server router; its own client hears only their broadcasts.
    EXPECT_EQ(serverRouter.GetScene(), &world->GetEntityManager());
    EXPECT_EQ(clientRouter.GetScene(), nullptr);
    EXPECT_EQ(serverRouter.GetDefaultHandler(), &world->GetNetGate());

    world->EndGame();
    // The routers, which the lobby owns, keep no pointer into the world they are no longer part of.
    for (const qxEntityManager* router :
         {static_cast<qxEntityManager*>(&clientRouter), static_cast<qxEntityManager*>(&serverRouter)})
        EXPECT_EQ(router->GetDefaultHandler(), nullptr);
    EXPECT_EQ(serverRouter.GetScene(), nullptr);
    EXPECT_EQ(frontEnd.calls, std::vector<std::string>{"continue 0"});
    EXPECT_EQ(Noted("qxGameReset").size(), 1u);
    EXPECT_EQ(world->GetClient(), nullptr);
    EXPECT_EQ(clientRouter.GetClient(), nullptr);
    EXPECT_EQ(world->GetServer(), nullptr);
    EXPECT_EQ(serverRouter.GetServer(), nullptr);
    EXPECT_EQ(world->GetEntityManager().FindObjectByHandle(handle), nullptr);
    EXPECT_TRUE(world->GetPlayerRecords().empty());

    // Without any network object it simply does the rest again.
    world->EndGame();
    EXPECT_EQ(frontEnd.calls.size(), 2u);
}

TEST_F(qxGameWorldScene, InvalidateDecalsReachesTheWorldsDecalRenderer)
{
    world->InvalidateDecals();
    EXPECT_EQ(world->GetDecalRenderer()->GetInvalidations(), 1);
}

TEST_F(qxGameWorldScene, AnExplosionInTheGameThrowsItsFlashSmokeAndDebrisAndTheResetEndsEverything)
{
    // A flip-book and a debris stone in the game folder, read when the root is made.
    folder.Write("Textures/FX/Explosion1/Frame00.QXT", std::string("x"));
    folder.Write("Textures/FX/Explosion1/Frame01.QXT", std::string("x"));
    folder.Write("Models/Debris1.QXM", std::string("x"));
    MakeWorld();
    qxExplosionMaker& flashes = world->GetExplosionMaker();
    ASSERT_EQ(flashes.GetKinds().size(), 5u);
    ASSERT_EQ(flashes.FindKind(qxExplosionAirstrike)->animations.size(), 1u);
    EXPECT_EQ(world->GetRockDebris().GetModels().size(), 1u);

    qxTestTarget target;
    world->GetEntityManager().AddObject(&target);
    const int32_t handle = world->GetExplosions().Spawn(0, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 0, 0);
    EXPECT_NE(world->GetExplosions().Find(handle), nullptr);
    EXPECT_EQ(flashes.GetLive().size(), 1u);
    EXPECT_EQ(world->GetSmokeMaker()->GetLive().size(), 32u);
    EXPECT_EQ(world->GetRockDebris().GetPool().GetLiveCount(), 1);
    EXPECT_NE(world->GetAirstrikes().Spawn(0, target.GetHandle()), 0);

    world->ResetScene();
    EXPECT_TRUE(world->GetExplosions().GetActive().empty());
    EXPECT_EQ(world->GetRockDebris().GetPool().GetLiveCount(), 0);
    EXPECT_EQ(world->GetAirstrikes().GetPool().GetLiveCount(), 0);
    world->GetEntityManager().RemoveObject(&target);
}

using qxGameWorldLayer = qxGameWorldTest;

TEST_F(qxGameWorldLayer, ActivationSwitchesVideoModesAndRestartsFrameSmoothing)
{
    engine.SetFramesAveraged(10);
    engine.SetMLP(world.get(), true);
    EXPECT_EQ(world->GetAlpha(), 1.5f);
    EXPECT_EQ(world->GetMotionBlurAmount(), 1.0f);
    engine.SetMLP(nullptr, false);
    EXPECT_EQ(frontEnd.calls, (std::vector<std::string>{"game video mode", "menu video mode"}));
    EXPECT_EQ(engine.GetFramesAveraged(), 1);
}

TEST_F(qxGameWorldLayer, TimeScalesThatWouldStopTheGameAreRefused)
{
    qxLogCapture log(0);
    for (const float scale : {0.0f, -1.0f, std::nanf(""), INFINITY})
        EXPECT_FALSE(world->SetTimeScale(scale)) << scale;
    EXPECT_EQ(world->GetTimeScale(), 1.0f);
    EXPECT_EQ(log.Count("time scale"), 4);
    EXPECT_TRUE(world->SetTimeScale(0.5f));
    EXPECT_EQ(world->GetTimeScale(), 0.5f);
}

} // namespace
