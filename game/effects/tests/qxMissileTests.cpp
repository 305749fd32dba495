// Missiles and rockets on ODE: the speed curve, turning onto a target and the rocket's 60-degree cone, the
// missile that flies through a pedestrian's body box where the rocket hits it, one damage and one explosion
// for two contacts in a step, a target that stops answering, a shooter that is gone, a round reset in flight,
// the fuel, and spawn values from the network.
#include "base/tests/qxLogCapture.h"
#include "effects/tests/qxProjectileTestSupport.h"

#include "effects/qxExplosion.h"
#include "effects/qxMissile.h"
#include "physics/qxPhysicsSphere.h"

#include <cmath>
#include <limits>

namespace
{

using Kind = qxGuidedProjectilePool::Kind;

// Runs the same scene with two pools that differ in their kind, so most tests loop over both and
// pick the pool through Pool. A spawn gives a handle and Find turns it into a pointer; the pointer
// stays usable after the projectile is released, since the pool keeps the object.
class qxMissileTest : public qxProjectileScene
{
  protected:
    void SetUp() override
    {
        // The base has to be set up first, because both pools are built on its scene and services.
        qxProjectileScene::SetUp();
        missiles = std::make_unique<qxGuidedProjectilePool>(scene, Services(), Kind::Missile);
        rockets = std::make_unique<qxGuidedProjectilePool>(scene, Services(), Kind::Rocket);
    }

    void TearDown() override
    {
        // The pools go while the scene and the physics they work on are still there.
        missiles.reset();
        rockets.reset();
    }

    qxGuidedProjectilePool& Pool(Kind kind) { return kind == Kind::Missile ? *missiles : *rockets; }

    // Fired along +x from the origin at 1000 units per second.
    qxGuidedProjectile* Fire(Kind kind, const qxPhysicsObject* owner = nullptr)
    {
        const qxVector3 x(1.0f, 0.0f, 0.0f);
        // The arguments are the owner, the start and direction of the aim line, then the start and
        // direction of the launch. Both lines are the same here, so guidance has nothing to
        // correct and the flight stays straight.
        return Pool(kind).Find(Pool(kind).SpawnAlongLine(owner, {}, x, {}, x, 1000.0f));
    }

    std::unique_ptr<qxGuidedProjectilePool> missiles;
    std::unique_ptr<qxGuidedProjectilePool> rockets;
};

} // namespace

TEST_F(qxMissileTest, SpeedApproaches5000AndFuelRunsOutBeforeIt)
{
    struct Case
    {
        int32_t steps;
        float speed;
    };
    for (const Kind kind : {Kind::Missile, Kind::Rocket})
    {
        qxGuidedProjectile* const missile = Fire(kind);
        ASSERT_NE(missile, nullptr);
        EXPECT_GE(missile->fuel, 4.5f);
        EXPECT_LE(missile->fuel, 5.5f);
        // The drawn fuel of about five seconds could run out within the 375 steps, so it is
        // replaced by more than the test can use.
        missile->fuel = 100.0f;
        int32_t done = 0;
        // The gap to 5000 shrinks by the same factor in every step. It starts at 4000 and is 3274
        // after 75 steps, a factor of 0.8185; five times as many steps give 0.8185 to the fifth,
        // about 0.367, so a gap of 1470 and a speed of 3530.
        for (const Case& c : {Case{75, 1726.0f}, Case{375, 3530.0f}})
        {
            // The table counts steps from the launch, so the second row runs just the 300 still to
            // go.
            Step(c.steps - done);
            done = c.steps;
            EXPECT_NEAR(missile->speed, c.speed, 3.0f) << c.steps;
        }
        // It flew straight along its line all the while.
        EXPECT_NEAR(missile->GetPosition().y, 0.0f, 1e-3f);
        EXPECT_NEAR(missile->direction.x, 1.0f, 1e-6f);
        EXPECT_TRUE(explosions.empty());
        Reset(*missile);

        // Left alone, its fuel runs out before the top speed is reached.
        qxGuidedProjectile* const again = Fire(kind);
        // Read before the first step, since flying uses it up.
        const float fuel = again->fuel;
        int32_t steps = 0;
        float speed = 0.0f;
        for (; steps < 500 && explosions.empty(); ++steps)
        {
            // Taken before the step, because the step that empties the tank also returns the
            // missile to its pool. After the loop this holds the last speed in flight.
            speed = again->speed;
            Step();
        }
        // The explosion falls on a whole step while the fuel is any fraction, hence a tolerance of
        // one and a half steps.
        EXPECT_NEAR(static_cast<float>(steps) * kProjectileStep, fuel, 1.5f * kProjectileStep);
        EXPECT_LT(speed, 3700.0f);
        ASSERT_EQ(explosions.size(), 1u);
        EXPECT_EQ(explosions[0].kind, kind == Kind::Missile ? qxExplosionMissile : qxExplosionRocket);
        // Running dry explodes in the air: no entity was hit, and the normal is straight up for
        // lack of a surface.
        EXPECT_EQ(explosions[0].hit, 0);
        EXPECT_EQ(explosions[0].normal.y, 1.0f);
        EXPECT_EQ(Pool(kind).GetPool().GetLiveCount(), 0);
        explosions.clear();
    }
}

TEST_F(qxMissileTest, HomingTurnsOntoTheTargetAndTheRocketOnlyWithinItsCone)
{
    struct Case
    {
        const char* name;
        Kind kind;
        qxVector3 target;
        bool turns;
    };
    // Seen from the origin along +x, the target at (3000, 0, 1500) is atan(0.5), about 27 degrees,
    // off the nose and inside the rocket's cone. The one at (-3000, 0, 200) is about 176 degrees
    // off, where the missile still turns and the rocket does not.
    const Case cases[] = {
        {"missile, target ahead to the side", Kind::Missile, {3000.0f, 0.0f, 1500.0f}, true},
        {"rocket, target ahead to the side", Kind::Rocket, {3000.0f, 0.0f, 1500.0f}, true},
        {"missile, target behind", Kind::Missile, {-3000.0f, 0.0f, 200.0f}, true},
        {"rocket, target behind", Kind::Rocket, {-3000.0f, 0.0f, 200.0f}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        qxTestBox target(scene, physics, c.target, {10.0f, 10.0f, 10.0f}, 0x4, false);
        qxGuidedProjectilePool& pool = Pool(c.kind);
        const int32_t handle = pool.SpawnHoming(nullptr, {}, {1.0f, 0.0f, 0.0f}, 1000.0f, target.Handle());
        qxGuidedProjectile* const missile = pool.Find(handle);
        ASSERT_NE(missile, nullptr);
        // Ten steps are enough to show a turn and too few to reach a target some 3000 units away.
        Step(10);
        // Sideways toward +z, never down or up beyond the aim lift.
        if (c.turns)
            EXPECT_GT(missile->direction.z, 0.05f);
        else
            EXPECT_NEAR(missile->direction.x, 1.0f, 1e-6f);
        // Turning must keep the direction at unit length, or the speed would no longer be the
        // distance flown per second.
        EXPECT_NEAR(missile->direction.Length(), 1.0f, 1e-5f);
        Reset(*missile);
        // The box lives for one row, so its entity is taken out of the scene before it is
        // destroyed.
        scene.RemoveObject(&target.entity);
    }
    EXPECT_TRUE(explosions.empty());
}

TEST_F(qxMissileTest, AMissileWhoseTargetStopsAnsweringFliesStraightOn)
{
    for (const Kind kind : {Kind::Missile, Kind::Rocket})
    {
        qxTestBox target(scene, physics, {4000.0f, 300.0f, 3000.0f}, {10.0f, 10.0f, 10.0f}, 0x4, false);
        qxGuidedProjectilePool& pool = Pool(kind);
        // The launch point is well away from the origin. A projectile that went on homing on a
        // position of zero would have to turn back and dive, which the checks on direction and
        // height would show.
        const int32_t handle =
            pool.SpawnHoming(nullptr, {1000.0f, 300.0f, 1000.0f}, {1.0f, 0.0f, 0.0f}, 1000.0f, target.Handle());
        qxGuidedProjectile* const missile = pool.Find(handle);
        ASSERT_NE(missile, nullptr);
        Step(5);
        scene.RemoveObject(&target.entity);
        // The projectile asks for the target's position as it flies, so it takes one step after
        // the removal for it to notice and clear the handle. The heading is recorded after that
        // step.
        Step();
        const qxVector3 heading = missile->direction;
        EXPECT_EQ(missile->target, 0);
        // A dot product above 0.9999 allows less than one degree of drift over these 60 steps.
        Step(60);
        // Not toward the world's origin, which lies behind and below: the heading it had.
        EXPECT_GT(missile->direction.Dot(heading), 0.9999f);
        EXPECT_GT(missile->direction.x, 0.5f);
        EXPECT_NEAR(missile->GetPosition().y, 300.0f, 30.0f);
        Reset(*missile);
    }
    EXPECT_TRUE(explosions.empty());
}

TEST_F(qxMissileTest, AMissileFliesThroughAPedestrianBodyBoxWhereARocketHitsIt)
{
    struct Case
    {
        Kind kind;
        bool hits;
        float damage;
        int32_t explosion;
    };
    // Both rows use the same boxes and the same launch, so the kind of projectile alone decides
    // whether the pedestrian is hit.
    for (const Case& c : {Case{Kind::Missile, false, 0.0f, 0}, Case{Kind::Rocket, true, 50.0f, qxExplosionRocket}})
    {
        SCOPED_TRACE(c.kind == Kind::Missile ? "missile" : "rocket");
        explosions.clear();
        qxTestBox shooter(scene, physics, {0.0f, 0.0f, 0.0f}, {5.0f, 5.0f, 5.0f}, 0x204, false);
        qxTestBox pedestrian(scene, physics, {400.0f, 0.0f, 0.0f}, {3.0f, 8.0f, 3.0f}, 0x1004, false);
        // Fired from inside the shooter's own box, which it never hits.
        qxGuidedProjectile* const missile = Fire(c.kind, &shooter.box);
        ASSERT_NE(missile, nullptr);
        // Forty steps carry the projectile past the pedestrian at x = 400; the missile's position
        // is checked for that below, so a missing hit can't mean that it never got there.
        Step(40);
        EXPECT_TRUE(shooter.damage.empty());
        ASSERT_EQ(pedestrian.damage.size(), c.hits ? 1u : 0u);
        ASSERT_EQ(explosions.size(), c.hits ? 1u : 0u);
        if (c.hits)
        {
            EXPECT_EQ(pedestrian.damage[0].amount, c.damage);
            EXPECT_EQ(pedestrian.damage[0].kind, qxDamageBlast);
            // The launch was given the shooter's box and not its handle; the attacker is still
            // reported as the entity behind that box.
            EXPECT_EQ(pedestrian.damage[0].attacker, shooter.Handle());
            EXPECT_EQ(explosions[0].kind, c.explosion);
            EXPECT_EQ(explosions[0].hit, pedestrian.Handle());
            EXPECT_EQ(explosions[0].attacker, shooter.Handle());
            // After a hit the projectile is already back in the pool, so the reset is needed just
            // for the missile that flew through.
            EXPECT_EQ(Pool(c.kind).GetPool().GetLiveCount(), 0);
        }
        else
        {
            EXPECT_GT(missile->GetPosition().x, 400.0f);
            Reset(*missile);
        }
        scene.RemoveObject(&shooter.entity);
        scene.RemoveObject(&pedestrian.entity);
    }
}

TEST_F(qxMissileTest, TwoContactsInOneStepGiveOneDamageAndOneExplosion)
{
    qxTestBox shooter(scene, physics, {-500.0f, 0.0f, 0.0f}, {5.0f, 5.0f, 5.0f}, 0x204, false);
    qxTestBox first(scene, physics, {200.0f, 0.0f, 0.0f}, {10.0f, 10.0f, 10.0f}, 0x204, false);
    // This box overlaps the first, and their near faces lie at the same x, so the missile meets
    // both in one step. Which of them takes the damage is left open: the checks add the two lists
    // together.
    qxTestBox second(scene, physics, {200.0f, 0.0f, 4.0f}, {10.0f, 10.0f, 10.0f}, 0x204, false);
    qxGuidedProjectile* const missile = Fire(Kind::Missile, &shooter.box);
    ASSERT_NE(missile, nullptr);
    // The shooter has gone by the time it hits: damage without an attacker.
    scene.RemoveObject(&shooter.entity);
    Step(20);
    // Without a guard on the first contact, the second would add another damage message and
    // another explosion.
    EXPECT_EQ(first.damage.size() + second.damage.size(), 1u);
    for (const std::vector<qxDamageMessage>* damage : {&first.damage, &second.damage})
    {
        for (const qxDamageMessage& d : *damage)
        {
            EXPECT_EQ(d.amount, 10500.0f);
            EXPECT_EQ(d.attacker, 0);
        }
    }
    ASSERT_EQ(explosions.size(), 1u);
    EXPECT_EQ(explosions[0].attacker, 0);
    EXPECT_EQ(explosions[0].kind, qxExplosionMissile);
    EXPECT_EQ(missiles->GetPool().GetLiveCount(), 0);
}

TEST_F(qxMissileTest, ARoundResetInFlightRemovesItWithoutAnExplosion)
{
    for (const Kind kind : {Kind::Missile, Kind::Rocket})
    {
        qxGuidedProjectile* const missile = Fire(kind);
        ASSERT_NE(missile, nullptr);
        Step(10);
        // Counted in flight, while the projectile has its geometry in the physics space. One fewer
        // afterwards shows that the release took it out again.
        const int32_t geometries = physics.GetStatistics().geometries;
        Reset(*missile);
        // The second reset meets a projectile that is already idle and must change nothing; pooled
        // twice, it would make the idle count 2.
        Reset(*missile);
        // Longer than the fuel lasts, so a projectile that was still being updated would have
        // exploded by then.
        Step(500);
        EXPECT_EQ(Pool(kind).GetPool().GetLiveCount(), 0);
        EXPECT_EQ(Pool(kind).GetPool().GetIdleCount(), 1);
        EXPECT_EQ(physics.GetStatistics().geometries, geometries - 1);
    }
    EXPECT_TRUE(explosions.empty());
}

TEST_F(qxMissileTest, LaunchValuesFromAnotherMachineAreCheckedBeforeTheyReachTheSpace)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const qxVector3 x(1.0f, 0.0f, 0.0f);
    struct Case
    {
        const char* name;
        qxVector3 start;
        qxVector3 direction;
        float speed;
        qxVector3 guide;
        bool launched;
        float speedAfter;
    };
    // Values that can't be placed or aimed refuse the launch, while a bad speed is mended:
    // not-a-number becomes 0 and 1e30 is cut to the limit. A direction of length 2 is accepted and
    // brought to unit length. A zero aim line is allowed where a zero launch direction is not,
    // since the launch line is then enough to fly by.
    const Case cases[] = {
        {"usable", {}, {2.0f, 0.0f, 0.0f}, 1000.0f, x, true, 1000.0f},
        {"not-a-number start", {nan, 0.0f, 0.0f}, x, 1000.0f, x, false, 0.0f},
        {"start beyond reach", {0.0f, 0.0f, -4.0e7f}, x, 1000.0f, x, false, 0.0f},
        {"zero direction", {}, {}, 1000.0f, x, false, 0.0f},
        {"infinite direction", {}, {inf, 0.0f, 0.0f}, 1000.0f, x, false, 0.0f},
        {"zero aim line", {}, x, 1000.0f, {}, true, 1000.0f},
        {"not-a-number aim line", {}, x, 1000.0f, {0.0f, nan, 0.0f}, false, 0.0f},
        {"aim line beyond reach", {}, x, 1000.0f, {4.0e7f, 0.0f, 0.0f}, false, 0.0f},
        {"not-a-number speed", {}, x, nan, x, true, 0.0f},
        {"huge speed is cut", {}, x, 1.0e30f, x, true, kMaxSpawnSpeed},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const int32_t handle = missiles->SpawnAlongLine(nullptr, {}, c.guide, c.start, c.direction, c.speed);
        EXPECT_EQ(handle != 0, c.launched);
        // A refused launch gives handle 0, so there is no missile to look at.
        if (handle == 0)
            continue;
        qxGuidedProjectile* const missile = missiles->Find(handle);
        ASSERT_NE(missile, nullptr);
        // Checked before the first step, because the speed grows as soon as the missile flies.
        EXPECT_EQ(missile->speed, c.speedAfter);
        EXPECT_NEAR(missile->direction.Length(), 1.0f, 1e-6f);
        Step();
        EXPECT_TRUE(std::isfinite(missile->GetPosition().x));
        Reset(*missile);
    }
    // A homing launch at a handle nobody answers to flies straight on.
    const int32_t handle = rockets->SpawnHoming(nullptr, {}, x, 1000.0f, 0x7fffffff);
    qxGuidedProjectile* const rocket = rockets->Find(handle);
    ASSERT_NE(rocket, nullptr);
    Step(30);
    EXPECT_NEAR(rocket->direction.x, 1.0f, 1e-6f);
    EXPECT_EQ(missiles->GetPool().GetLiveCount(), 0);
    // Refused every frame: said once, then a line at each thousandth.
    qxLogCapture log(1);
    // The six refusals in the table came before the capture and used up the first message. These
    // 2000 bring the count from 6 to 2006, passing 1000 and 2000, so two lines are expected.
    for (int32_t i = 0; i < 2 * qxRepeatCount::kSayEvery; ++i)
        missiles->SpawnAlongLine(nullptr, {}, {nan, 0.0f, 0.0f}, {}, x, 1000.0f);
    EXPECT_EQ(log.Count("qxMissile: refusing a launch"), 2);
}

TEST_F(qxMissileTest, ALaunchAlongAnAimLineWithoutDirectionKeepsToItsLaunchLine)
{
    // The human driver leaves its aim at zero; its wrecked car still lets its last rocket or missile go. Both
    // fly on as launched, never toward the world's origin that the empty line starts at, and nothing is said.
    const qxVector3 start(300.0f, 40.0f, -200.0f);
    // Of unit length, since 0.36 + 0.64 = 1, so it can be compared directly with the projectile's
    // direction.
    const qxVector3 heading(0.6f, 0.0f, 0.8f);
    qxLogCapture log(1);
    for (const Kind kind : {Kind::Missile, Kind::Rocket})
    {
        SCOPED_TRACE(kind == Kind::Missile ? "missile" : "rocket");
        qxGuidedProjectile* const projectile =
            Pool(kind).Find(Pool(kind).SpawnAlongLine(nullptr, {}, {}, start, heading, 500.0f));
        ASSERT_NE(projectile, nullptr);
        EXPECT_EQ(projectile->target, 0);
        Step(75);
        EXPECT_NEAR(projectile->direction.x, heading.x, 1e-5f);
        EXPECT_NEAR(projectile->direction.z, heading.z, 1e-5f);
        const qxVector3 flown = projectile->GetPosition() - start;
        EXPECT_GT(flown.Length(), 500.0f);
        // The length of the cross product with a unit heading is the distance from the launch
        // line. The allowance is one hundredth of the distance flown.
        EXPECT_NEAR(flown.Cross(heading).Length(), 0.0f, 1e-2f * flown.Length());
        Reset(*projectile);
    }
    EXPECT_TRUE(explosions.empty());
    // An empty aim line is a normal launch and must not be reported as a refusal.
    EXPECT_EQ(log.Count("refusing"), 0);
}
