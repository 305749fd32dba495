// The game frame through the engine: steps per frame at the engine's frame times, the three time scales,
// pause and cut scenes, the order of the step messages, input kept for the next step, and entities that end
// during a step.
#include "world/tests/qxGameWorldFixture.h"

#include "net/qxNetClient.h"
#include "physics/qxPhysicsWorld.h"

#include <numeric>

namespace
{

constexpr int32_t kKeyPause = 197;
constexpr int32_t kRightMouse = 256;

class qxGameFrameTest : public qxGameWorldTest
{
  protected:
    void SetUp() override
    {
        qxGameWorldTest::SetUp();
        if (HasFatalFailure())
            return;
        engine.SetMLP(world.get(), true);
        AddProbe("probe");
    }

    // Runs one frame of that many milliseconds and counts the probe's messages of one kind.
    int32_t FrameCount(uint32_t milliseconds, const std::string& message = "qxUpdate")
    {
        probeJournal.clear();
        Frame(milliseconds);
        return static_cast<int32_t>(Noted("probe " + message + " ").size());
    }

    std::vector<int32_t> Frames(const std::vector<uint32_t>& milliseconds, const std::string& message = "qxUpdate")
    {
        std::vector<int32_t> counts;
        for (const uint32_t ms : milliseconds)
            counts.push_back(FrameCount(ms, message));
        return counts;
    }
};

TEST_F(qxGameFrameTest, EachStepSendsInputThenUpdateThenFinalUpdate)
{
    AddProbe("second");
    probeJournal.clear();
    world->GetWorld().Simulate(0.02f); // two steps
    const std::string h = std::to_string(1.0f / 75.0f);
    const std::vector<std::string> step = {"probe qxUserInput ",       "second qxUserInput ",
                                           "probe qxUpdate " + h,      "second qxUpdate " + h,
                                           "probe qxFinalUpdate " + h, "second qxFinalUpdate " + h};
    ASSERT_EQ(probeJournal.size(), 12u);
    for (size_t i = 0; i < probeJournal.size(); ++i)
        EXPECT_EQ(probeJournal[i].rfind(step[i % 6], 0), 0u) << probeJournal[i];
    // The input step carries the physics step that came before it.
    EXPECT_EQ(probeJournal[6], "probe qxUserInput " + h);
}

TEST_F(qxGameFrameTest, StepsPerFrameFollowTheFrameTimeAndTheGameTimeScale)
{
    // A second at 30 frames per second: two or three steps a frame, 75 in all (give or take the float
    // remainder the accumulator carries).
    std::vector<uint32_t> thirtieths;
    for (int32_t i = 0; i < 30; ++i)
        thirtieths.push_back(i % 3 == 2 ? 34 : 33);
    const std::vector<int32_t> counts = Frames(thirtieths);
    for (const int32_t count : counts)
        EXPECT_TRUE(count == 2 || count == 3) << count;
    EXPECT_NEAR(std::accumulate(counts.begin(), counts.end(), 0), 75, 1);

    // At half speed two seconds of frames run a second of steps.
    ASSERT_TRUE(world->SetTimeScale(0.5f));
    const std::vector<int32_t> half = Frames(std::vector<uint32_t>(100, 20));
    EXPECT_NEAR(std::accumulate(half.begin(), half.end(), 0), 75, 1);
}

TEST_F(qxGameFrameTest, TheEnginesTimeScaleShapesFramesAndThePhysicsFactorOnlyThePhysics)
{
    engine.SetTimeScale(2.0f);
    world->GetWorld().SetPhysicsTimeFactor(0.25f);
    const std::vector<int32_t> counts = Frames(std::vector<uint32_t>(25, 20)); // half a second, twice as fast
    EXPECT_NEAR(std::accumulate(counts.begin(), counts.end(), 0), 75, 1);
    EXPECT_EQ(Noted("probe qxUpdate ").front(), "probe qxUpdate " + std::to_string(1.0f / 75.0f));
    EXPECT_EQ(world->GetWorld().GetPhysicsWorld().GetLastStep(), 0.25f / 75.0f);
}

TEST_F(qxGameFrameTest, PausedFramesRunOnlyTheInputStepAndFadeInOverASecond)
{
    Frame(20);
    const float lastStep = world->GetWorld().GetPhysicsWorld().GetLastStep();
    world->SetPaused(true);
    for (int32_t i = 0; i < 60; ++i)
    {
        EXPECT_EQ(FrameCount(20, "qxUpdate"), 0);
        EXPECT_EQ(Noted("qxFinalUpdate").size(), 0u);
        EXPECT_EQ(Noted("qxUserInput").size(), 1u);
        EXPECT_NEAR(world->GetPauseAmount(), std::min(1.0f, 0.02f * static_cast<float>(i + 1)), 1e-5f) << "frame " << i;
    }
    EXPECT_EQ(world->GetPauseAmount(), 1.0f);
    EXPECT_EQ(world->GetWorld().GetPhysicsWorld().GetLastStep(), lastStep);
}

TEST_F(qxGameFrameTest, ThePauseKeyTakesEffectNextFrameAndUnpausesFromThePausedInputStep)
{
    input.QueueTap(kKeyPause);
    EXPECT_EQ(FrameCount(40), 3); // the press is read in the first step; the other two still run
    EXPECT_TRUE(world->IsPaused());
    EXPECT_EQ(FrameCount(40), 0);

    input.QueueTap(qxKeyEscape); // ignored while paused
    EXPECT_EQ(FrameCount(20), 0);
    EXPECT_EQ(engine.GetCurrentMLP(), world.get());

    input.QueueTap(kKeyPause);
    FrameCount(20);
    EXPECT_FALSE(world->IsPaused());
    EXPECT_GT(FrameCount(40), 0);
}

TEST_F(qxGameFrameTest, ANetworkClientCannotPause)
{
    world->SetClient(std::make_unique<qxNetClient>(), nullptr);
    input.QueueTap(kKeyPause);
    Frame(20);
    EXPECT_FALSE(world->IsPaused());
}

TEST_F(qxGameFrameTest, EscapeShowsContinueAndPushesTheMainMenuWithoutFade)
{
    qxTestLayer menu("menu", journal, 0.5f);
    frontEnd.mainMenu = &menu;
    input.QueueTap(qxKeyEscape);
    Frame(20);
    EXPECT_EQ(engine.GetCurrentMLP(), &menu);
    EXPECT_EQ(menu.GetAlpha(), 1.0f);
    EXPECT_EQ(frontEnd.calls, (std::vector<std::string>{"game video mode", "continue 1", "menu video mode"}));
    engine.SetMLP(nullptr, false);
}

TEST_F(qxGameFrameTest, CutScenesUpdateOnlyTheListedEntitiesOncePerFrameUntilAKeySkips)
{
    qxProbeEntity& actor = AddProbe("actor");
    world->SetCutScene(true);
    world->GetCutSceneHandles() = {actor.GetHandle(), 99999};
    ASSERT_TRUE(world->SetTimeScale(0.5f));
    for (int32_t i = 0; i < 3; ++i)
    {
        FrameCount(20);
        const std::string step = std::to_string(engine.GetFrameStep() * 0.5f);
        EXPECT_EQ(Noted("qxUpdate"), std::vector<std::string>{"actor qxUpdate " + step});
        EXPECT_TRUE(Noted("qxFinalUpdate").empty());
        EXPECT_EQ(Noted("qxUserInput").size(), 2u); // the input group still gets one per frame
    }
    EXPECT_GT(world->GetCutSceneAmount(), 0.0f);

    // The right mouse button does not skip; any key does, and the list goes with the cut scene.
    input.QueueTap(kRightMouse);
    Frame(20);
    EXPECT_TRUE(world->IsCutScene());
    input.QueueTap(57);
    Frame(20);
    EXPECT_FALSE(world->IsCutScene());
    EXPECT_TRUE(world->GetCutSceneHandles().empty());
    EXPECT_GT(FrameCount(40, "qxFinalUpdate"), 0);
}

TEST_F(qxGameFrameTest, APressInAFrameWithoutStepsReachesTheNextStep)
{
    qxProbeEntity& player = AddProbe("player");
    std::vector<bool> pressedPerStep;
    player.onMessage = [&](const std::string& message) {
        if (message == "qxUserInput")
            pressedPerStep.push_back(input.WasPressed(57));
    };
    // At 200 frames per second most frames run no step. Wait for one that will not.
    for (int32_t i = 0; i < 20; ++i)
        Frame(5);
    int32_t guard = 0;
    while (world->GetGlobals().simulationTime + 0.006f > 0.0f && ++guard < 10)
        Frame(5);
    pressedPerStep.clear();
    input.QueueTap(57);
    EXPECT_EQ(FrameCount(5), 0);
    EXPECT_TRUE(pressedPerStep.empty());

    // The next step takes the press, and only that step.
    while (pressedPerStep.size() < 2 && ++guard < 30)
        Frame(5);
    ASSERT_EQ(pressedPerStep.size(), 2u);
    EXPECT_TRUE(pressedPerStep[0]);
    EXPECT_FALSE(pressedPerStep[1]);
}

TEST_F(qxGameFrameTest, FrameSmoothingGrowsBackToTenFramesAfterTheMenuMode)
{
    engine.SetMLP(nullptr, false);
    EXPECT_EQ(engine.GetFramesAveraged(), 1);
    engine.SetMLP(world.get(), true);
    for (int32_t frame = 2; frame <= 12; ++frame)
    {
        Frame(20);
        EXPECT_EQ(engine.GetFramesAveraged(), std::min(frame, 10));
    }
}

// Ends itself, and the other entity it names, in its own qxUpdate.
class qxSelfEndingEntity : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxSelfEndingEntity)
    QX_DECLARE_MESSAGE_MAP(qxSelfEndingEntity, qxMessageReceiver)

  public:
    explicit qxSelfEndingEntity(int32_t& updates) : m_updates(updates) { QX_REGISTER_MESSAGE(qxUpdate, OnUpdate); }
    qxMessageReceiver* other = nullptr;

  private:
    void OnUpdate()
    {
        ++m_updates;
        if (other != nullptr)
            other->Destroy();
        Destroy();
        // Still alive here: the group's send defers the delete.
        other = nullptr;
    }
    int32_t& m_updates;
};

TEST_F(qxGameFrameTest, EntitiesEndingDuringAStepAreDeletedAfterTheSend)
{
    int32_t updates = 0;
    auto* first = new qxSelfEndingEntity(updates);
    auto* second = new qxSelfEndingEntity(updates);
    first->other = second;
    qxEntityManager& scene = world->GetEntityManager();
    const int32_t before = scene.GetObjectCount();
    // The probe and the shared particle groups.
    const size_t members = world->GetUpdateGroup().GetMembers().size();
    scene.AddObject(first);
    scene.AddObject(second);
    world->GetWorld().Simulate(0.005f);
    // The first ends both; the second was already ended, yet still takes its update from the snapshot.
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(scene.GetObjectCount(), before);
    EXPECT_EQ(world->GetUpdateGroup().GetMembers().size(), members);
}

} // namespace
