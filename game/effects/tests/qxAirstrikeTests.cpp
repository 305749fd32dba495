// The air strike: when the bombs fall and where, which of them follow the target, a roof under the target, a
// target that stops answering, and a pooled strike sent against a target that never answers.
#include "effects/tests/qxEffectsTestSupport.h"

#include "core/qxMessageGroup.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxAirstrike.h"
#include "effects/qxGameMessages.h"
#include "effects/qxViewRay.h"
#include "physics/qxPhysicsBox.h"
#include "physics/qxPhysicsWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

// Runs air strikes in a small test scene at 75 fixed steps a second and checks the bombs they
// report. Step sends qxUpdate through a message group, the strike asks the target for its place,
// and the pool's callback records each bomb with the fixture's clock. The tests steer a strike
// through `where`, which the target answers with, and through `ray`, which stays null unless a
// test supplies a roof to hit.
constexpr float kStrikeStep = 1.0f / 75.0f;

struct qxBomb
{
    int32_t attacker = 0;
    qxVector3 at;
    int32_t hit = 0;
    float time = 0.0f;
};

class qxAirstrikeTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        updates.AddMessageId(qxUpdate);
        scene.AddListener(&updates);
        // The handler reads `where` anew at every query, so a test moves the target just by
        // changing that member.
        target.On(qxOrientation::kMessageId,
                  [this](void* payload, int32_t) { static_cast<qxOrientation*>(payload)->position = where; });
        scene.AddObject(&attacker);
        scene.AddObject(&target);
    }

    void Step()
    {
        // The clock moves before the message goes out, so a bomb dropped during the update carries
        // the time at the end of its step.
        clock += kStrikeStep;
        qxStepPayload step{kStrikeStep};
        updates.Send(qxUpdate, &step, static_cast<int32_t>(sizeof step), 0);
    }

    void RunFor(float seconds)
    {
        // Rounding guards the step count against float error: 15 seconds must give 1125 steps, and
        // truncating a quotient just below that would lose one.
        for (int32_t i = 0; i < static_cast<int32_t>(std::lround(seconds / kStrikeStep)); ++i)
            Step();
    }

    static float Sideways(const qxVector3& a, const qxVector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

    // Declared first and so destroyed last: the pool, declared at the end, refers to the scene and
    // its callbacks use the other members.
    qxTestScene scene;
    qxMessageGroup updates;
    qxTestEntity attacker;
    qxTestEntity target;
    qxVector3 where{500.0f, 30.0f, -200.0f};
    float clock = 0.0f;
    std::vector<qxBomb> bombs;
    qxViewRay* ray = nullptr;
    // The ray is fetched through a function, so a test can set `ray` after the fixture has built
    // the pool.
    qxAirstrikePool strikes{scene, [this] { return ray; },
                            [this](int32_t who, const qxVector3& at, int32_t hit) {
                                bombs.push_back({who, at, hit, clock});
                            }};
};

} // namespace

TEST_F(qxAirstrikeTest, BombsFallAroundTheTargetForFifteenSecondsTheFirstAfterOneToTwo)
{
    const int32_t handle = strikes.Spawn(attacker.GetHandle(), target.GetHandle());
    ASSERT_NE(handle, 0);
    // This is 74 steps, ending one step short of the earliest moment a bomb may fall.
    RunFor(1.0f - kStrikeStep);
    EXPECT_TRUE(bombs.empty());
    // The run now reaches almost 17 seconds, well past the strike's 15, so the handle must no
    // longer find a strike.
    RunFor(16.0f);
    ASSERT_FALSE(bombs.empty());
    EXPECT_GE(bombs[0].time, 1.0f);
    EXPECT_LE(bombs[0].time, 2.0f + kStrikeStep);
    // About two a second after the first.
    EXPECT_GT(bombs.size(), 18u);
    EXPECT_LT(bombs.size(), 40u);
    EXPECT_LE(bombs.back().time, 15.0f + kStrikeStep);
    EXPECT_EQ(strikes.Find(handle), nullptr);

    bool near = false;
    bool far = false;
    for (const qxBomb& bomb : bombs)
    {
        EXPECT_EQ(bomb.attacker, attacker.GetHandle());
        // No ground below: at the target's height, at most 250 to the side.
        EXPECT_FLOAT_EQ(bomb.at.y, where.y);
        const float distance = Sideways(bomb.at, where);
        EXPECT_LE(distance, 250.0f + 1e-2f);
        // A bomb closer than 100 follows the target; one farther does not.
        EXPECT_EQ(bomb.hit, distance < 100.0f ? target.GetHandle() : 0) << distance;
        (distance < 100.0f ? near : far) = true;
    }
    // Both kinds must occur, or the rule for which bombs follow the target would have been tested
    // on one side only.
    EXPECT_TRUE(near);
    EXPECT_TRUE(far);
}

TEST_F(qxAirstrikeTest, BombsFollowAMovingTargetAndKeepFallingWhereItWasLastSeen)
{
    strikes.Spawn(attacker.GetHandle(), target.GetHandle());
    // Six seconds at 2 units a step, or 150 a second, carry the target 900 units along x, far
    // beyond the 250 radius. Bombs still falling around the starting place would therefore fail
    // the check.
    for (int32_t i = 0; i < 75 * 6; ++i)
    {
        where.x += 2.0f;
        Step();
    }
    const size_t moving = bombs.size();
    ASSERT_GT(moving, 3u);
    // The expected centre is worked out from the bomb's own time: at 2 seconds the target stands
    // at x = 800. The extra 3 units allow for a little more than one step of movement.
    for (const qxBomb& bomb : bombs)
        EXPECT_LE(Sideways(bomb.at, {500.0f + 2.0f * 75.0f * bomb.time, 0.0f, -200.0f}), 250.0f + 3.0f);

    // The target is destroyed: the rest of the strike falls around the place it reported for the last bomb.
    const qxVector3 last(500.0f + 150.0f * bombs.back().time, 30.0f, -200.0f);
    scene.RemoveObject(&target);
    // Six seconds have passed, so nine more bring the strike to its full 15.
    RunFor(9.0f);
    ASSERT_GT(bombs.size(), moving + 3);
    for (size_t i = moving; i < bombs.size(); ++i)
        EXPECT_LE(Sideways(bombs[i].at, last), 250.0f + 1.0f);
}

TEST_F(qxAirstrikeTest, OnARoofTheBombsLandOnTheRoofAndOnTheGroundOnlyBeyondIt)
{
    qxPhysicsWorld physics;
    physics.CreateSpace({{}, {2000.0f, 2000.0f, 2000.0f}}, 4);
    // The roof's top at 28, the target just above it; no ground: bombs beyond the roof burst at its height.
    qxPhysicsBox roof({120.0f, 14.0f, 120.0f});
    // The box is given by half extents: centred at height 14 with 14 above and below, its top lies
    // at 28, and it covers 380 to 620 in x.
    roof.SetPosition({500.0f, 14.0f, -200.0f});
    roof.AddToWorld(physics);
    qxViewRay shared;
    shared.SetScene(&physics, &roof, nullptr);
    ray = &shared;

    strikes.Spawn(attacker.GetHandle(), target.GetHandle());
    RunFor(15.0f);
    int32_t onRoof = 0;
    int32_t beyond = 0;
    for (const qxBomb& bomb : bombs)
    {
        // The roof's edge is 120 from its centre. Bombs between 119 and 121 count for neither
        // side, so rounding at the rim cannot decide the test.
        const bool overRoof = std::fabs(bomb.at.x - 500.0f) < 119.0f && std::fabs(bomb.at.z + 200.0f) < 119.0f;
        const bool clearOfRoof = std::fabs(bomb.at.x - 500.0f) > 121.0f || std::fabs(bomb.at.z + 200.0f) > 121.0f;
        if (overRoof)
        {
            EXPECT_NEAR(bomb.at.y, 28.0f, 1e-2f);
            ++onRoof;
        }
        else if (clearOfRoof)
        {
            EXPECT_FLOAT_EQ(bomb.at.y, 30.0f);
            ++beyond;
        }
    }
    EXPECT_GT(onRoof, 0);
    EXPECT_GT(beyond, 0);
}

TEST_F(qxAirstrikeTest, APooledStrikeSentAgainstATargetThatNeverAnswersDropsNothingOnTheLastTarget)
{
    const int32_t first = strikes.Spawn(attacker.GetHandle(), target.GetHandle());
    // The first bomb falls after about 2 seconds at the latest, so by now the strike has used the
    // target's position, which a reused strike must not fall back on.
    RunFor(3.0f);
    qxGameReset reset(0);
    scene.Broadcast(qxGameReset::kMessageId, &reset, static_cast<int32_t>(sizeof reset), 0);
    EXPECT_EQ(strikes.Find(first), nullptr);
    EXPECT_EQ(strikes.GetPool().GetIdleCount(), 1);
    bombs.clear();

    qxTestEntity silent;
    scene.AddObject(&silent);
    // This entity has no handler for the orientation query, so Spawn must refuse with 0, as it
    // must for handle 0 in the next call.
    EXPECT_EQ(strikes.Spawn(attacker.GetHandle(), silent.GetHandle()), 0);
    EXPECT_EQ(strikes.Spawn(attacker.GetHandle(), 0), 0);
    RunFor(5.0f);
    EXPECT_TRUE(bombs.empty());
    EXPECT_EQ(strikes.GetPool().GetLiveCount(), 0);
}

TEST_F(qxAirstrikeTest, TheStrikeKeepsTheAttackerByHandleSoAnAttackerThatIsGoneIsNoDanger)
{
    qxTestEntity* const doomed = new qxTestEntity;
    scene.AddObject(doomed);
    // The number is taken while the object still exists; after the delete it is all the test may
    // use.
    const int32_t who = doomed->GetHandle();
    strikes.Spawn(who, target.GetHandle());
    scene.RemoveObject(doomed);
    delete doomed;
    RunFor(4.0f);
    ASSERT_FALSE(bombs.empty());
    for (const qxBomb& bomb : bombs)
        EXPECT_EQ(bomb.attacker, who);
    // The handle resolves to nothing, yet the bombs above still carried it: the strike passes on
    // the number without needing the object.
    EXPECT_EQ(scene.FindObjectByHandle(who), nullptr);
}
