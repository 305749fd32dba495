// Fire: life, flames, damage to what burns, following it, and the pool's release rules.
#include "effects/tests/qxEffectsTestSupport.h"

#include "core/qxMessageGroup.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "core/qxNullVideoDevice.h"
#include "effects/qxDamageMessage.h"
#include "effects/qxFire.h"
#include "effects/qxGameMessages.h"
#include "effects/qxParticleMakers.h"
#include "world/qxVisibilityGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{

constexpr float kStep = 1.0f / 75.0f;

// Tests act on the fires through two doors: Step drives them with time, and the fields where and
// turn move the entity they burn on, whose damage lands in the damage list. Members are destroyed
// in reverse order of declaration, so the fire pool goes before the flame maker and the scene that
// it was built with; keep it declared after them.
class qxFireTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // The group listens to the scene before any object is added, and Step sends the update
        // through this group alone, so a spawned fire gets its time from here.
        updates.AddMessageId(qxUpdate);
        scene.AddListener(&updates);
        // The handler reads the fields when it is asked, so a test moves the victim by assigning
        // where and turn between steps. The payload is both question and answer: it is filled in
        // place.
        victim.On(qxOrientation::kMessageId, [this](void* payload, int32_t) {
            auto& o = *static_cast<qxOrientation*>(payload);
            o.position = where;
            o.rotation = turn;
        });
        victim.On(qxDamageMessage::kMessageId, [this](void* payload, int32_t) {
            const auto& d = *static_cast<qxDamageMessage*>(payload);
            damage.push_back(d);
        });
        scene.AddObject(&attacker);
        scene.AddObject(&victim);
    }

    // Fires are updated before flames, so a flame emitted in this step has already moved and faded
    // by one dt when the test looks at it. Swapping the two calls would break the start positions
    // worked out below.
    void Step(float dt = kStep)
    {
        qxStepPayload step{dt};
        updates.Send(qxUpdate, &step, static_cast<int32_t>(sizeof step), 0);
        flames.Update(dt);
    }

    qxTestScene scene;
    qxMessageGroup updates;
    qxNullVideoDevice device;
    FireMaker flames{device, nullptr};
    qxFirePool fires{scene, &flames};
    qxTestEntity attacker;
    qxTestEntity victim;
    qxVector3 where{100, 0, 0};
    qxQuaternion turn;
    std::vector<qxDamageMessage> damage;
};

} // namespace

TEST_F(qxFireTest, AFireOnAMovingEntityFollowsItBurnsItAtItsRateAndEndsAfterItsTime)
{
    const int32_t handle = fires.Spawn(attacker.GetHandle(), victim.GetHandle(), {100, 10, 5}, 3.0f, 1.0f);
    // The reference is still used after the fire has ended. That works because the pool keeps a
    // released fire as an idle object instead of destroying it.
    qxFire& fire = *fires.Find(handle);
    EXPECT_TRUE(fire.stuck);
    // The spawn point is given in the world, but a stuck fire stores it in the entity's frame:
    // (100, 10, 5) less the victim's (100, 0, 0) leaves (0, 10, 5).
    EXPECT_NEAR(fire.position.y, 10.0f, 1e-5f);
    EXPECT_NEAR(fire.position.z, 5.0f, 1e-5f);

    // The entity moves and turns a quarter about y: the fire keeps its place in the entity's frame.
    where = {0, 50, 0};
    turn.RotateAxisPost({0, 1, 0}, std::numbers::pi_v<float> / 2.0f);
    // The offset is turned first and then moved. The turn about y leaves the height alone, so the
    // flame should start at y = 10 + 50 = 60.
    const qxVector3 expected = qxVector3(0, 10, 5).TransformPoint(qxMatrix(turn, where));
    Step();
    ASSERT_EQ(flames.GetLive().size(), 1u);
    const qxParticle& flame = *flames.GetLive()[0];
    // Taking back one step of travel gives the point of emission, whatever velocity the flame was
    // given.
    const qxVector3 start = flame.position - flame.velocity * kStep;
    EXPECT_NEAR(start.x, expected.x, 1e-3f);
    EXPECT_NEAR(start.y, expected.y, 1e-3f);
    EXPECT_NEAR(start.z, expected.z, 1e-3f);
    EXPECT_EQ(flame.colour.a, 0.5f - static_cast<const qxFireParticle&>(flame).fadeRate * kStep);
    EXPECT_GE(flame.velocity.y, 5.0f);
    EXPECT_LE(flame.velocity.y, 35.0f);

    ASSERT_EQ(damage.size(), 1u);
    // Ten points a second come to about 0.133 in a step of 1/75 s.
    EXPECT_FLOAT_EQ(damage[0].amount, 10.0f * kStep);
    EXPECT_EQ(damage[0].kind, qxDamageBurning);
    EXPECT_EQ(damage[0].attacker, attacker.GetHandle());

    // Life 3.0 at 1/75 s: 225 steps of float time; the releasing step neither emits nor damages.
    int32_t steps = 1;
    // The count starts at 1 for the step already made above. The limit of 1000 turns a fire that
    // never ends into a failed check instead of an endless loop.
    while (fires.Find(handle) != nullptr && steps < 1000)
    {
        Step();
        ++steps;
    }
    EXPECT_NEAR(steps, 225, 1);
    EXPECT_EQ(damage.size(), static_cast<size_t>(steps - 1));
    float total = 0.0f;
    for (const qxDamageMessage& d : damage)
        total += d.amount;
    // With 225 steps, 224 of them do damage: 224 * 10 / 75 = 29.87, which the tolerance admits as
    // 30.
    EXPECT_NEAR(total, 30.0f, 0.2f);
    EXPECT_EQ(fires.GetPool().GetIdleCount(), 1);
    EXPECT_EQ(fire.GetManager(), nullptr);
}

TEST_F(qxFireTest, FlamesComeAtOnceThenTenASecond)
{
    // Two step lengths show that the rate hangs on time and not on the number of updates: ten a
    // second is one flame in 7.5 steps at 1/75 s, but one in three at 1/30 s.
    for (const float dt : {1.0f / 75.0f, 1.0f / 30.0f})
    {
        SCOPED_TRACE(dt);
        flames.ReleaseAll();
        const int32_t handle = fires.Spawn(0, 0, {0, 0, 0}, 100.0f, 0.0f);
        size_t emitted = 0;
        qxStepPayload step{dt};
        qxFire& fire = *fires.Find(handle);
        // The fire is updated directly and flames.Update is never called in this test, so the
        // flames do not age and the live count stands for the number emitted.
        fire.Handle(qxUpdate, &step, static_cast<int32_t>(sizeof step), 0);
        EXPECT_EQ(flames.GetLive().size(), 1u);
        // Rounding matters because 2 / dt in floats may fall just under 150 or 60, and a plain
        // cast would then lose a step. One flame at once and twenty over two seconds make the 21
        // expected below.
        const int32_t steps = static_cast<int32_t>(std::lround(2.0f / dt));
        for (int32_t i = 1; i < steps; ++i)
            fire.Handle(qxUpdate, &step, static_cast<int32_t>(sizeof step), 0);
        emitted = flames.GetLive().size();
        EXPECT_NEAR(static_cast<double>(emitted), 21.0, 1.0);
        fires.Release(handle);
    }
    // A fire without an entity damages nothing.
    EXPECT_TRUE(damage.empty());
}

TEST_F(qxFireTest, ReleasingTwiceOrByAStaleHandlePoolsOnceAndEndsNobodyElsesFire)
{
    const int32_t first = fires.Spawn(0, victim.GetHandle(), {0, 0, 0}, 5.0f, 1.0f);
    EXPECT_TRUE(fires.Release(first));
    EXPECT_FALSE(fires.Release(first));
    // The raw pointer stays valid while the fire is idle, so release by pointer can be tried on a
    // fire that is already back in the pool. It must refuse, or the same fire would be pooled
    // twice.
    qxFire* const fire = fires.GetPool().GetAll()[0].get();
    EXPECT_FALSE(fires.Release(fire));
    EXPECT_EQ(fires.GetPool().GetIdleCount(), 1);

    // The pool hands the same fire to a new owner under a new handle; the old holder's release does nothing.
    const int32_t second = fires.Spawn(0, victim.GetHandle(), {0, 0, 0}, 5.0f, 1.0f);
    EXPECT_NE(second, first);
    EXPECT_EQ(fires.Find(second), fire);
    // A created count of one proves that the second spawn reused the object, which is what makes
    // the stale handle worth testing.
    EXPECT_EQ(fires.GetPool().GetCreatedCount(), 1);
    EXPECT_FALSE(fires.Release(first));
    EXPECT_EQ(fires.Find(second), fire);
    // Handles of other entities are not fires.
    EXPECT_FALSE(fires.Release(victim.GetHandle()));
    EXPECT_EQ(scene.FindObjectByHandle(victim.GetHandle()), &victim);
}

TEST_F(qxFireTest, AGameResetReturnsEveryFireAndFiresAreAlwaysVisible)
{
    for (int32_t i = 0; i < 3; ++i)
        fires.Spawn(0, 0, {0, 0, 0}, 5.0f, 0.0f);
    EXPECT_EQ(fires.GetPool().GetLiveCount(), 3);
    qxVisTestPayload test;
    // Set to 1 beforehand so that the 0 found afterwards must have been written by the fire's
    // handler.
    test.second = 1;
    EXPECT_EQ(fires.GetPool().GetAll()[0]->Handle(qxVisTestPayload::kMessageId, &test, sizeof test, 0), 1);
    EXPECT_EQ(test.visible, 1);
    EXPECT_EQ(test.second, 0);
    qxGameReset reset(0);
    scene.Broadcast(qxGameReset::kMessageId, &reset, 1, 0);
    EXPECT_EQ(fires.GetPool().GetLiveCount(), 0);
    EXPECT_EQ(fires.GetPool().GetIdleCount(), 3);
}

TEST_F(qxFireTest, AnEntityThatGoesAwayLeavesItsFireBurningWhereItLastWas)
{
    where = {500, 0, 0};
    const int32_t handle = fires.Spawn(attacker.GetHandle(), victim.GetHandle(), {500, 20, 0}, 2.0f, 1.0f);
    Step();
    scene.RemoveObject(&victim);
    scene.RemoveObject(&attacker);
    for (int32_t i = 0; i < 10; ++i)
        Step();
    // The next step emits one flame at once; it has moved one step when looked at.
    flames.ReleaseAll();
    // The ten steps have left the clock somewhere between two flames; at zero the emission is due
    // in the very next step.
    fires.Find(handle)->emissionClock = 0.0f;
    Step();
    ASSERT_EQ(flames.GetLive().size(), 1u);
    const qxParticle& flame = *flames.GetLive().back();
    const qxVector3 start = flame.position - flame.velocity * kStep;
    EXPECT_NEAR(start.x, 500.0f, 1e-2f);
    EXPECT_NEAR(start.y, 20.0f, 1e-2f);
    EXPECT_NE(fires.Find(handle), nullptr);
    // The single hit comes from the step made while the victim was still in the scene; the eleven
    // steps after its removal add none.
    EXPECT_EQ(damage.size(), 1u);
}

TEST_F(qxFireTest, FiresEndingAndStartingDuringOneUpdateSendAreEachStepAtMostOnce)
{
    // Half a step of life runs out in the first update, while the group is still in the middle of
    // its send.
    const int32_t ending = fires.Spawn(0, 0, {0, 0, 0}, 0.5f * kStep, 0.0f);
    const int32_t burning = fires.Spawn(0, 0, {0, 0, 0}, 2.0f, 0.0f);
    qxFire* const reused = fires.Find(ending);
    // Later in the same send, something lights a new fire: the pool hands out the one that just ended.
    qxTestEntity lighter;
    int32_t lit = 0;
    lighter.On(qxUpdate, [&](void*, int32_t) {
        if (lit == 0)
            lit = fires.Spawn(0, 0, {0, 0, 0}, 4.0f, 0.0f);
    });
    // Added after both fires, so that its turn comes once the ending fire has been released.
    scene.AddObject(&lighter);
    Step();
    EXPECT_EQ(fires.Find(ending), nullptr);
    ASSERT_NE(lit, 0);
    EXPECT_EQ(fires.Find(lit), reused);
    // An untouched 4.0 shows that the reused fire was not stepped in the send that lit it; the
    // next Step takes off its first 1/75 s.
    EXPECT_EQ(reused->life, 4.0f);
    EXPECT_FLOAT_EQ(fires.Find(burning)->life, 2.0f - kStep);
    Step();
    EXPECT_FLOAT_EQ(reused->life, 4.0f - kStep);
    EXPECT_FLOAT_EQ(fires.Find(burning)->life, 2.0f - 2.0f * kStep);
    // The lighter is local to this test and is destroyed before the fixture's scene, so it has to
    // be taken out first.
    scene.RemoveObject(&lighter);
}
