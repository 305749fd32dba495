// The world sub-object: the fixed-step loop's arithmetic, the physics time factor, the render passes, the
// path-graph drawing and the damage table.
#include "base/tests/qxLogCapture.h"
#include "world/tests/qxGameWorldFixture.h"

#include "physics/qxPhysicsWorld.h"

#include <climits>
#include <cmath>

namespace
{

class qxWorldTest : public qxGameWorldTest
{
  protected:
    // Runs Simulate once per frame time and returns the steps each frame ran.
    std::vector<int32_t> StepsPerFrame(const std::vector<float>& frames)
    {
        std::vector<int32_t> steps;
        for (const float time : frames)
        {
            probeJournal.clear();
            world->GetWorld().Simulate(time);
            steps.push_back(static_cast<int32_t>(Noted("qxUpdate").size()));
        }
        return steps;
    }

    void SetUp() override
    {
        qxGameWorldTest::SetUp();
        AddProbe("probe");
    }
};

TEST_F(qxWorldTest, FixedStepsFollowTheFloatAccumulator)
{
    const float nan = std::nanf("");
    const struct
    {
        std::vector<float> frames;
        std::vector<int32_t> steps;
    } cases[] = {
        // 75 float subtractions of 1/75 from 1.0 leave a little above 0: one more step.
        {{1.0f}, {76}},
        // At most one second per frame, however long the frame or when it is not a number.
        {{2.5f}, {76}},
        {{nan}, {76}},
        // A step overruns a short frame and the next short frame pays the debt back first.
        {{0.005f, 0.005f, 0.005f}, {1, 0, 1}},
    };
    for (const auto& c : cases)
    {
        world->GetGlobals().simulationTime = 0.0f;
        EXPECT_EQ(StepsPerFrame(c.frames), c.steps) << c.frames.front();
    }
    // After the one-second frame the world owes almost one step.
    world->GetGlobals().simulationTime = 0.0f;
    world->GetWorld().Simulate(1.0f);
    EXPECT_LT(world->GetGlobals().simulationTime, 0.0f);
    EXPECT_GT(world->GetGlobals().simulationTime, -1.0f / 75.0f);
}

TEST_F(qxWorldTest, EachStepCarriesTheUnscaledStepWhileThePhysicsTakesTheFactor)
{
    world->GetWorld().SetPhysicsTimeFactor(0.5f);
    world->GetWorld().Simulate(0.005f);
    const float h = 1.0f / 75.0f;
    EXPECT_EQ(Noted("qxUpdate"), std::vector<std::string>{"probe qxUpdate " + std::to_string(h)});
    EXPECT_EQ(Noted("qxFinalUpdate"), std::vector<std::string>{"probe qxFinalUpdate " + std::to_string(h)});
    EXPECT_EQ(world->GetWorld().GetPhysicsWorld().GetLastStep(), h * 0.5f);
}

TEST_F(qxWorldTest, StepRatesThatWouldStopTheGameAreRefused)
{
    qxLogCapture log(0);
    EXPECT_FALSE(world->GetWorld().SetStepsPerSecond(0));
    EXPECT_FALSE(world->GetWorld().SetStepsPerSecond(-5));
    EXPECT_EQ(log.Count("steps per second"), 2);
    EXPECT_EQ(world->GetGlobals().stepsPerSecond, 75.0f);

    ASSERT_TRUE(world->GetWorld().SetStepsPerSecond(150));
    world->GetWorld().Simulate(0.005f);
    EXPECT_EQ(Noted("qxUpdate"), std::vector<std::string>{"probe qxUpdate " + std::to_string(1.0f / 150.0f)});

    // A step too small to change the owed second would never end the frame; the frame ends instead.
    ASSERT_TRUE(world->GetWorld().SetStepsPerSecond(INT_MAX));
    probeJournal.clear();
    world->GetWorld().Simulate(1.0f);
    EXPECT_EQ(Noted("qxUpdate").size(), 1u);
    EXPECT_EQ(world->GetGlobals().simulationTime, 0.0f);
}

TEST_F(qxWorldTest, RenderPassesSendOnePayloadPerPassWithItsBit)
{
    world->GetWorld().RenderPasses(nullptr, 2, 3);
    const std::vector<std::string> expected = {"probe qxRender 4", "probe qxRender 8", "probe qxRender 16"};
    EXPECT_EQ(Noted("qxRender"), expected);
    probeJournal.clear();
    world->GetWorld().RenderPasses(nullptr, 30, 4);
    EXPECT_EQ(Noted("qxRender"), (std::vector<std::string>{"probe qxRender 1073741824", "probe qxRender -2147483648"}));
}

TEST_F(qxWorldTest, PathGraphsAreDrawnOnlyWhileShownBThenAThenWalk)
{
    qxWorldGlobals& globals = world->GetGlobals();
    globals.roadGraphA.Reset(1);
    globals.roadGraphB.Reset(1);
    globals.roadGraphB[0].position = {1.0f, 0.0f, 0.0f};
    globals.walkGraph.Reset(1);
    video->ClearCalls();
    world->GetWorld().DrawPathGraphs();
    EXPECT_TRUE(video->Calls().empty());

    world->GetWorld().SetShowNodes(true);
    world->GetWorld().DrawPathGraphs();
    const std::vector<std::string> expected = {"DrawLine 1 0 0 1 10 0 ffff0000", "DrawLine 0 0 0 0 10 0 ffffffff",
                                               "DrawLine 0 0 0 0 10 0 ffffffff"};
    EXPECT_EQ(video->Calls(), expected);
}

TEST(qxWorldGlobals, DamageTableScalesByDamageKindAlikeForEveryTarget)
{
    qxWorldGlobals globals;
    globals.FillDamageTable();
    const struct
    {
        int32_t damageKind;
        int32_t targetKind;
        float result;
    } cases[] = {{0, 1, 1.25f},
                 {1, 1, 10.0f},
                 {2, 0, 10.0f},
                 {3, 2, 1.25f},
                 {4, 2, 10.0f},
                 // kinds outside the table leave the amount alone
                 {5, 0, 10.0f},
                 {-1, 0, 10.0f},
                 {0, 3, 10.0f}};
    for (const auto& c : cases)
        EXPECT_EQ(globals.ScaleDamage(10.0f, c.damageKind, c.targetKind), c.result) << c.damageKind << c.targetKind;
}

} // namespace
