// Grenades and mines on ODE: the second-bounce rule and a grenade lying on the ground, a direct hit on a car,
// the mine that ignores its dropper and goes off under another car before any joint pushes it, its rolling
// loss of speed and its fuse, release in the middle of a flight, and spawn values from the network.
#include "base/tests/qxLogCapture.h"
#include "base/tests/qxTestFolder.h"
#include "effects/tests/qxProjectileTestSupport.h"

#include "effects/qxBouncingProjectile.h"
#include "effects/qxExplosion.h"
#include "effects/qxGrenade.h"
#include "effects/qxMine.h"
#include "physics/qxPhysicsSphere.h"
#include "render/qxMeshInstance.h"

#include <cmath>
#include <fstream>
#include <limits>

namespace
{

using BounceKind = qxBouncingProjectilePool::Kind;

class qxBouncingTest : public qxProjectileScene
{
  protected:
    void SetUp() override
    {
        qxProjectileScene::SetUp();
        physics.SetGravity({0.0f, -147.15f, 0.0f});
        grenades = std::make_unique<qxBouncingProjectilePool>(scene, Services(), BounceKind::Grenade);
        mines = std::make_unique<qxBouncingProjectilePool>(scene, Services(), BounceKind::Mine);
    }

    void TearDown() override
    {
        grenades.reset();
        mines.reset();
    }

    // The ground: its top face at y = 0.
    qxTestBox& Ground(float bounce)
    {
        ground = std::make_unique<qxTestBox>(scene, physics, qxVector3(0.0f, -50.0f, 0.0f),
                                             qxVector3(5000.0f, 50.0f, 5000.0f), 0x1, false);
        ground->bounce = bounce;
        return *ground;
    }

    qxTestFolder folder;
    std::unique_ptr<qxTestBox> ground;
    std::unique_ptr<qxBouncingProjectilePool> grenades;
    std::unique_ptr<qxBouncingProjectilePool> mines;
};

} // namespace

TEST_F(qxBouncingTest, AGrenadeGoesOffOnItsSecondSeparateTouchAndLyingOnTheGroundCountsOnce)
{
    struct Case
    {
        const char* name;
        float bounce;
        bool explodesBeforeFuse;
    };
    for (const Case& c : {Case{"bouncy ground", 0.8f, true}, Case{"dead ground", 0.0f, false}})
    {
        SCOPED_TRACE(c.name);
        explosions.clear();
        Ground(c.bounce);
        const int32_t handle = grenades->Spawn(nullptr, {0.0f, 40.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, 5.0f, 0.0f);
        auto* grenade = dynamic_cast<qxGrenade*>(grenades->Find(handle));
        ASSERT_NE(grenade, nullptr);
        int32_t firstTouch = -1;
        int32_t step = 0;
        // Bouncing until it goes off; settling on the ground for two thirds of a second after it landed (the
        // solver's position correction lifts a resting sphere clear of the ground after about a second).
        for (; step < 300 && explosions.empty() && (c.explodesBeforeFuse || firstTouch < 0 || step < firstTouch + 50);
             ++step)
        {
            Step();
            if (firstTouch < 0 && grenade->bounces == 1)
                firstTouch = step;
        }
        ASSERT_GE(firstTouch, 0) << "it never reached the ground";
        if (c.explodesBeforeFuse)
        {
            // Off the ground and back: the second touch, well after the first.
            ASSERT_EQ(explosions.size(), 1u);
            EXPECT_GT(step, firstTouch + 5);
            EXPECT_EQ(explosions[0].kind, qxExplosionMine);
            EXPECT_EQ(explosions[0].hit, 0);
            EXPECT_EQ(grenades->Find(handle), nullptr);
        }
        else
        {
            EXPECT_TRUE(explosions.empty());
            EXPECT_EQ(grenade->bounces, 1);
            EXPECT_NE(grenades->Find(handle), nullptr);
            Reset(*grenade);
        }
        ground.reset();
    }
}

TEST_F(qxBouncingTest, AGrenadeIntoACarGoesOffAtOnceNamingTheCarAndTheThrowerIsNotHit)
{
    physics.SetGravity({});
    qxTestBox thrower(scene, physics, {0.0f, 0.0f, 0.0f}, {4.0f, 4.0f, 4.0f}, 0x204, true);
    qxTestBox car(scene, physics, {60.0f, 0.0f, 0.0f}, {10.0f, 10.0f, 10.0f}, 0x204, true);
    // Thrown from inside the thrower's box.
    const int32_t handle = grenades->Spawn(&thrower.box, {0.0f, 0.0f, 0.0f}, {600.0f, 0.0f, 0.0f}, 5.0f, 0.0f);
    ASSERT_NE(handle, 0);
    for (int32_t i = 0; i < 30 && explosions.empty(); ++i)
        Step();
    ASSERT_EQ(explosions.size(), 1u);
    EXPECT_EQ(explosions[0].hit, car.Handle());
    EXPECT_EQ(explosions[0].attacker, thrower.Handle());
    EXPECT_EQ(explosions[0].kind, qxExplosionMine);
    EXPECT_NEAR(explosions[0].position.x, 60.0f - 10.0f - qxGrenade::kRadius, 12.0f);
    // Released by its own update: the pool has it back, and the world goes on.
    Step(3);
    EXPECT_EQ(grenades->Find(handle), nullptr);
    EXPECT_EQ(grenades->GetPool().GetIdleCount(), 1);
    EXPECT_EQ(explosions.size(), 1u);
}

TEST_F(qxBouncingTest, AMineIgnoresItsDropperAndGoesOffUnderAnotherCarBeforeAnyJoint)
{
    physics.SetGravity({});
    qxTestBox dropper(scene, physics, {0.0f, 0.0f, 0.0f}, {10.0f, 10.0f, 10.0f}, 0x204, true);
    qxTestBox other(scene, physics, {500.0f, 0.0f, 0.0f}, {10.0f, 10.0f, 10.0f}, 0x204, true);

    // Inside its dropper's box for ten steps: nothing.
    const int32_t first = mines->Spawn(&dropper.box, {0.0f, 0.0f, 0.0f}, {}, 5.0f, 0.0f);
    Step(10);
    EXPECT_TRUE(explosions.empty());
    EXPECT_NE(mines->Find(first), nullptr);
    EXPECT_EQ(dropper.body->GetLinearVelocity().Length(), 0.0f);

    // Inside the other car: it goes off in the world's pass, and the car has not been pushed.
    const int32_t second = mines->Spawn(&dropper.box, {500.0f, 0.0f, 0.0f}, {}, 5.0f, 0.0f);
    Step();
    ASSERT_EQ(explosions.size(), 1u);
    EXPECT_EQ(explosions[0].hit, other.Handle());
    EXPECT_EQ(explosions[0].attacker, dropper.Handle());
    EXPECT_EQ(other.body->GetLinearVelocity().Length(), 0.0f);
    // Its body lived through the step that followed the pass; its next update returns it.
    Step();
    EXPECT_EQ(mines->Find(second), nullptr);
    EXPECT_NE(mines->Find(first), nullptr);
    Step(5);
    EXPECT_EQ(explosions.size(), 1u);
}

TEST_F(qxBouncingTest, AMineKeepsAbout37PercentOfItsSpeedAfterASecondAndGoesOffWhenItsFuseRunsOut)
{
    physics.SetGravity({});
    // The dropper hands on its fire record's charge as the fuse: about a second.
    const int32_t handle = mines->Spawn(nullptr, {0.0f, 100.0f, 0.0f}, {100.0f, 0.0f, 0.0f}, 1.1f, 0.0f);
    qxBouncingProjectile* const mine = mines->Find(handle);
    ASSERT_NE(mine, nullptr);
    Step(75);
    EXPECT_NEAR(mine->GetVelocity().Length(), 36.5f, 0.5f);
    EXPECT_TRUE(explosions.empty());
    Step(8);
    ASSERT_EQ(explosions.size(), 1u);
    EXPECT_EQ(explosions[0].hit, 0);
    EXPECT_EQ(explosions[0].attacker, 0);
    EXPECT_EQ(mines->Find(handle), nullptr);
}

TEST_F(qxBouncingTest, ARoundResetInFlightRemovesGrenadesAndMinesWithoutAnExplosion)
{
    Ground(0.0f);
    qxTestBox thrower(scene, physics, {0.0f, 200.0f, 0.0f}, {4.0f, 4.0f, 4.0f}, 0x204, false);
    const int32_t grenade = grenades->Spawn(&thrower.box, {0.0f, 60.0f, 0.0f}, {50.0f, 50.0f, 0.0f}, 5.0f, 0.0f);
    const int32_t mine = mines->Spawn(&thrower.box, {30.0f, 1.0f, 0.0f}, {20.0f, 0.0f, 0.0f}, 5.0f, 0.0f);
    Step(10);
    // The thrower leaves before the round ends: the objects still fly.
    scene.RemoveObject(&thrower.entity);
    Step(2);
    const int32_t geometries = physics.GetStatistics().geometries;
    Reset(*grenades->Find(grenade));
    Reset(*mines->Find(mine));
    Step(100);
    EXPECT_TRUE(explosions.empty());
    EXPECT_EQ(grenades->Find(grenade), nullptr);
    EXPECT_EQ(mines->Find(mine), nullptr);
    EXPECT_EQ(physics.GetStatistics().geometries, geometries - 2);
    // A second reset of a pooled object does nothing.
    Reset(*grenades->GetPool().GetIdle().back());
    EXPECT_EQ(grenades->GetPool().GetIdleCount(), 1);
}

TEST_F(qxBouncingTest, SpawnValuesFromAnotherMachineAreCheckedBeforeTheyReachTheBody)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        qxVector3 position;
        qxVector3 velocity;
        float fuse;
        bool spawned;
        float speed; // after spawning
        float fuseAfter;
    };
    const Case cases[] = {
        {"usable", {0.0f, 10.0f, 0.0f}, {30.0f, 0.0f, 0.0f}, 1.0f, true, 30.0f, 1.0f},
        {"not-a-number point", {nan, 0.0f, 0.0f}, {}, 1.0f, false, 0.0f, 0.0f},
        {"point beyond reach", {0.0f, 5.0e7f, 0.0f}, {}, 1.0f, false, 0.0f, 0.0f},
        {"infinite velocity", {}, {inf, 0.0f, 0.0f}, 1.0f, false, 0.0f, 0.0f},
        {"huge speed is cut", {}, {0.0f, 0.0f, 9.0e5f}, 1.0f, true, kMaxSpawnSpeed, 1.0f},
        {"not-a-number fuse goes off at once", {}, {}, nan, true, 0.0f, 0.0f},
        {"endless fuse is cut", {}, {}, 1.0e9f, true, 0.0f, kMaxSpawnFuse},
    };
    physics.SetGravity({});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (qxBouncingProjectilePool* pool : {grenades.get(), mines.get()})
        {
            const int32_t handle = pool->Spawn(nullptr, c.position, c.velocity, c.fuse, nan);
            EXPECT_EQ(handle != 0, c.spawned);
            if (handle == 0)
                continue;
            qxBouncingProjectile* const object = pool->Find(handle);
            ASSERT_NE(object, nullptr);
            EXPECT_NEAR(object->GetVelocity().Length(), c.speed, c.speed * 1e-4f);
            EXPECT_EQ(object->fuse, c.fuseAfter);
            EXPECT_EQ(object->reserved, 0.0f);
            Reset(*object);
        }
    }
    // Refused every frame: said once, then a line at each thousandth.
    qxLogCapture log(1);
    for (int32_t i = 0; i < 2 * qxRepeatCount::kSayEvery; ++i)
        mines->Spawn(nullptr, {nan, 0.0f, 0.0f}, {}, 1.0f, 0.0f);
    EXPECT_EQ(log.Count("qxMine: refusing a spawn"), 2);
}

TEST(qxHitSound, OneOfTheMatchingSoundsIsChosenElseTheFallback)
{
    qxTestFolder folder;
    MountGameFolder();
    EXPECT_EQ(ToUtf8(ChooseHitSound(u"Audio\\GrenadeHit*.WAV", u"GrenadeHit.WAV")), "GrenadeHit.WAV");
    std::filesystem::create_directories("Audio");
    for (const char* name : {"Audio/GrenadeHit1.WAV", "Audio/GrenadeHit2.WAV", "Audio/MineHit1.WAV"})
        std::ofstream(name) << "x";
    bool seen[2] = {false, false};
    for (int32_t i = 0; i < 20; ++i)
    {
        const std::string chosen = ToUtf8(ChooseHitSound(u"Audio\\GrenadeHit*.WAV", u"GrenadeHit.WAV"));
        ASSERT_TRUE(chosen == "GrenadeHit1.WAV" || chosen == "GrenadeHit2.WAV") << chosen;
        seen[chosen == "GrenadeHit2.WAV" ? 1 : 0] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1]);
}

TEST_F(qxBouncingTest, AMineSetOffInTheCollisionPassSpawnsARealExplosionThatPushesTheCarAfterwards)
{
    physics.SetGravity({});
    qxExplosionServices services;
    services.physics = &physics;
    qxExplosionPool blasts(scene, std::move(services));
    qxProjectileServices withBlasts = Services();
    withBlasts.explode = [&blasts](int32_t attacker, const qxVector3& at, const qxVector3& normal, int32_t kind,
                                   int32_t hit) { blasts.Spawn(attacker, at, normal, kind, hit); };
    qxBouncingProjectilePool pool(scene, std::move(withBlasts), BounceKind::Mine);
    qxTestBox car(scene, physics, {0.0f, 0.0f, 0.0f}, {10.0f, 10.0f, 10.0f}, 0x204, true);

    // The explosion is spawned while the pass runs: its sphere joins the space when the pass ends.
    const int32_t handle = pool.Spawn(nullptr, {0.0f, -9.0f, 0.0f}, {}, 5.0f, 0.0f);
    Step();
    ASSERT_EQ(blasts.GetActive().size(), 1u);
    EXPECT_EQ(blasts.GetActive().front()->followed, car.Handle());
    EXPECT_EQ(car.body->GetLinearVelocity().Length(), 0.0f);
    Step(15);
    EXPECT_EQ(pool.Find(handle), nullptr);
    // Once its growing sphere reaches the car, the blast pushes it.
    EXPECT_GT(car.body->GetLinearVelocity().Length(), 0.0f);
}
