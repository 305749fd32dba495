// Bullets on ODE: how far a shot reaches, what the nearest contact is, the shooter's own geometry ignored even
// when it has gone, smoke and damage by what was hit, the first stretch tested twice, the tie rule, the pool's
// release rules and shots refused for values no gun makes. With the game world's city mesh: the bullet hole
// lies on the shooter's side of the surface and joins the mesh's decal list.
#include "base/tests/qxLogCapture.h"
#include "effects/tests/qxEffectsTestSupport.h"
#include "world/tests/qxWorldLoadFixture.h"

#include "core/qxMessageGroup.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "core/qxNullVideoDevice.h"
#include "effects/qxBullet.h"
#include "effects/qxDamageMessage.h"
#include "effects/qxDecalRenderer.h"
#include "effects/qxGameMessages.h"
#include "effects/qxParticleMakers.h"
#include "physics/qxPhysicsBox.h"
#include "physics/qxPhysicsMessages.h"
#include "physics/qxPhysicsRay.h"
#include "physics/qxPhysicsTriMesh.h"
#include "physics/qxPhysicsWorld.h"
#include "world/qxWorldGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr float kBulletStep = 1.0f / 75.0f;

// Something a bullet can hit, with an owner that notes the damage it takes.
struct qxTarget
{
    qxTarget(qxTestScene& scene, qxPhysicsWorld& world, const qxVector3& at, uint32_t category,
             const qxVector3& half = {20.0f, 20.0f, 20.0f})
        : box(half)
    {
        entity.On(qxExtDamageMessage::kMessageId, [this](void* payload, int32_t) {
            damage.push_back(static_cast<qxExtDamageMessage*>(payload)->damage);
            hitPoints.push_back(static_cast<qxExtDamageMessage*>(payload)->hitPoint);
        });
        entity.On(qxGetGeometry::kMessageId,
                  [this](void* payload, int32_t) { static_cast<qxGetGeometry*>(payload)->object = &box; });
        scene.AddObject(&entity);
        box.SetOwner(&entity);
        box.SetCategoryBits(category);
        box.SetCollideBits(0);
        box.SetPosition(at);
        box.AddToWorld(world);
    }

    qxTestEntity entity;
    qxPhysicsBox box;
    std::vector<qxDamageMessage> damage;
    std::vector<qxVector3> hitPoints;
};

// A square of the city's category across the line of fire (+z) at the distance, facing the shooter.
struct qxWall
{
    qxWall(qxTestScene& scene, qxPhysicsWorld& world, float distance, float half = 2000.0f)
    {
        entity.On(qxExtDamageMessage::kMessageId, [this](void*, int32_t) { ++damaged; });
        scene.AddObject(&entity);
        mesh.GetVertices() = {
            {-half, -half, distance}, {-half, half, distance}, {half, half, distance}, {half, -half, distance}};
        mesh.GetTriangles() = {{{0, 1, 2}, 0}, {{0, 2, 3}, 0}};
        EXPECT_TRUE(mesh.Build());
        mesh.SetOwner(&entity);
        mesh.SetCategoryBits(0x1);
        mesh.SetCollideBits(0);
        mesh.AddToWorld(world);
    }

    qxTestEntity entity;
    qxPhysicsTriMesh mesh;
    int32_t damaged = 0;
};

class qxBulletTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        updates.AddMessageId(qxUpdate);
        scene.AddListener(&updates);
        physics.CreateSpace({{}, {40000.0f, 40000.0f, 40000.0f}}, 4);
        physics.SetGravity({0.0f, 0.0f, 0.0f});
        shooter.On(qxGetGeometry::kMessageId,
                   [this](void* payload, int32_t) { static_cast<qxGetGeometry*>(payload)->object = shooterBox.get(); });
        scene.AddObject(&shooter);
        qxBulletServices services;
        services.physics = &physics;
        services.smoke = &smoke;
        pool = std::make_unique<qxBulletPool>(scene, services);
    }

    void TearDown() override { pool.reset(); }

    void Step()
    {
        qxStepPayload step{kBulletStep};
        updates.Send(qxUpdate, &step, static_cast<int32_t>(sizeof step), 0);
    }

    // Steps until the bullet is gone (at most two seconds); the step it went in, 0 when it stayed.
    int32_t FlyOut(int32_t handle)
    {
        for (int32_t n = 1; n <= 150; ++n)
        {
            Step();
            if (pool->Find(handle) == nullptr)
                return n;
        }
        return 0;
    }

    int32_t Fire(bool tracer, float scale = 1.0f, const qxVector3& from = {})
    {
        return pool->Spawn(shooter.GetHandle(), from, {0.0f, 0.0f, 1.0f}, tracer, scale);
    }

    size_t Puffs() const { return smoke.GetLive().size(); }

    qxTestScene scene;
    qxMessageGroup updates;
    qxPhysicsWorld physics;
    qxNullVideoDevice device;
    SmokeMaker smoke{device, nullptr, u"Smoke.QXT"};
    qxTestEntity shooter;
    std::unique_ptr<qxPhysicsBox> shooterBox;
    std::unique_ptr<qxBulletPool> pool;
};

} // namespace

TEST_F(qxBulletTest, AShotReachesAsFarAsItsSpeedCarriesItInOneSecond)
{
    // A bullet covers speed / 75 per step; its first stretch is tested twice, so the stretch of step n ends at
    // (n - 1) / 75 seconds of flight. A wall just short of 30000 is then met in step 46 by a fast bullet (45
    // stretches of 667 reach 30000), never by a tracer, which flies 10000; a tracer's stretch is 133, so a wall
    // at 5000 is met in step 39.
    const struct
    {
        const char* name;
        bool tracer;
        float wall;
        int32_t goneInStep; // 0: any step after its second of flight
        bool hits;
    } cases[] = {
        {"fast at 29900", false, 29900.0f, 46, true},
        {"tracer at 29900", true, 29900.0f, 0, false},
        {"tracer at 5000", true, 5000.0f, 39, true},
        {"fast right at the muzzle", false, 100.0f, 1, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        smoke.ReleaseAll();
        qxWall wall(scene, physics, c.wall);
        const int32_t handle = Fire(c.tracer);
        ASSERT_NE(handle, 0);
        const qxBullet* const bullet = pool->Find(handle);
        const int32_t gone = FlyOut(handle);
        if (c.goneInStep != 0)
            EXPECT_EQ(gone, c.goneInStep);
        else
        {
            // 75 steps of flight after the repeated first one, and not a step more than float sums need.
            EXPECT_GE(gone, 76);
            EXPECT_LE(gone, 77);
            EXPECT_GT(bullet->flightTime, 1.0f);
        }
        EXPECT_EQ(Puffs(), c.hits ? 4u : 0u);
        if (c.hits)
        {
            // Smoke at the wall, on the near side (a unit off the surface, then up to 1 of spread).
            for (const qxParticle* puff : smoke.GetLive())
            {
                EXPECT_NEAR(puff->position.z, c.wall - 1.0f, 1.001f);
                EXPECT_FLOAT_EQ(puff->colour.a, 0.5f);
            }
            EXPECT_NEAR(bullet->nearestDepth, c.wall - bullet->flightTime * bullet->GetSpeed(), 0.5f);
        }
        // The city's category owned by something that is not the city: no hole is made and nothing is
        // damaged.
        EXPECT_EQ(wall.damaged, 0);
        EXPECT_EQ(pool->GetPool().GetLiveCount(), 0);
        scene.RemoveObject(&wall.entity);
        wall.mesh.RemoveFromWorld(physics);
    }
}

TEST_F(qxBulletTest, TheNearestThingOnTheStretchIsHitAndDamagedByItsOwner)
{
    // A fast bullet's third step covers 667 to 1333: the car and the wall behind it are both on it.
    const struct
    {
        const char* name;
        uint32_t category;
        float scale;
        size_t puffs;
    } cases[] = {
        {"car", 0x204, 1.0f, 4},
        {"car, quarter damage", 0x204, 0.25f, 4},
        // A pedestrian's body box bleeds rather than smokes, and is hurt all the same.
        {"pedestrian", 0x1004, 1.0f, 0},
    };
    qxWall wall(scene, physics, 1200.0f);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        smoke.ReleaseAll();
        qxTarget victim(scene, physics, {0.0f, 0.0f, 1000.0f}, c.category);
        const int32_t handle = Fire(false, c.scale);
        EXPECT_EQ(FlyOut(handle), 3);
        ASSERT_EQ(victim.damage.size(), 1u);
        EXPECT_FLOAT_EQ(victim.damage[0].amount, 5.0f * c.scale);
        EXPECT_EQ(victim.damage[0].kind, qxDamageBullet);
        EXPECT_EQ(victim.damage[0].attacker, shooter.GetHandle());
        // The box's near face is at 980: the point one unit before it, towards the shooter.
        EXPECT_NEAR(victim.hitPoints[0].z, 979.0f, 0.01f);
        EXPECT_EQ(Puffs(), c.puffs);
        EXPECT_EQ(wall.damaged, 0);
        scene.RemoveObject(&victim.entity);
        victim.box.RemoveFromWorld(physics);
    }
}

TEST_F(qxBulletTest, AReceiverWithoutTheExtendedMessageGetsThePlainOne)
{
    qxTestEntity plain;
    std::vector<qxDamageMessage> damage;
    plain.On(qxDamageMessage::kMessageId,
             [&](void* payload, int32_t) { damage.push_back(*static_cast<qxDamageMessage*>(payload)); });
    scene.AddObject(&plain);
    qxPhysicsBox box({40.0f, 40.0f, 40.0f});
    box.SetOwner(&plain);
    box.SetCategoryBits(0x204);
    box.SetPosition({0.0f, 0.0f, 500.0f});
    box.AddToWorld(physics);
    FlyOut(Fire(false, 2.0f));
    ASSERT_EQ(damage.size(), 1u);
    EXPECT_FLOAT_EQ(damage[0].amount, 10.0f);
    EXPECT_EQ(damage[0].kind, qxDamageBullet);
}

TEST_F(qxBulletTest, AShotFromInsideTheShootersOwnGeometryIgnoresIt)
{
    qxWall wall(scene, physics, 3000.0f);
    // The shooter's own box around the muzzle, and a stranger's box there too: only the shooter's is passed.
    shooterBox = std::make_unique<qxPhysicsBox>(qxVector3(40.0f, 40.0f, 40.0f));
    shooterBox->SetOwner(&shooter);
    shooterBox->SetCategoryBits(0x204);
    shooterBox->AddToWorld(physics);
    std::vector<qxDamageMessage> shooterDamage;
    shooter.On(qxExtDamageMessage::kMessageId, [&](void* payload, int32_t) {
        shooterDamage.push_back(static_cast<qxExtDamageMessage*>(payload)->damage);
    });

    FlyOut(Fire(false));
    EXPECT_TRUE(shooterDamage.empty());
    EXPECT_EQ(Puffs(), 4u);
    EXPECT_NEAR(smoke.GetLive()[0]->position.z, 2999.0f, 1.001f);

    qxTarget stranger(scene, physics, {0.0f, 0.0f, 100.0f}, 0x204);
    smoke.ReleaseAll();
    FlyOut(Fire(false));
    EXPECT_TRUE(shooterDamage.empty());
    EXPECT_EQ(stranger.damage.size(), 1u);
    shooterBox->RemoveFromWorld(physics);
}

TEST_F(qxBulletTest, ABulletWhoseShooterHasGoneStillHitsWithNoAttacker)
{
    qxTarget victim(scene, physics, {0.0f, 0.0f, 5000.0f}, 0x204);
    const int32_t handle = Fire(true);
    Step();
    Step();
    // The shooter leaves the game while its tracer is in the air.
    ASSERT_TRUE(scene.RemoveObject(&shooter));
    FlyOut(handle);
    ASSERT_EQ(victim.damage.size(), 1u);
    EXPECT_EQ(victim.damage[0].attacker, 0);
    EXPECT_FLOAT_EQ(victim.damage[0].amount, 5.0f);
}

TEST_F(qxBulletTest, TheFirstStretchIsTestedTwice)
{
    const int32_t handle = Fire(false);
    Step();
    ASSERT_NE(pool->Find(handle), nullptr);
    EXPECT_EQ(pool->Find(handle)->flightTime, 0.0f);
    // Something that arrives on the first stretch after the first test is still hit by the second.
    qxTarget late(scene, physics, {0.0f, 0.0f, 300.0f}, 0x204);
    Step();
    EXPECT_EQ(pool->Find(handle), nullptr);
    EXPECT_EQ(late.damage.size(), 1u);
}

TEST_F(qxBulletTest, OfTwoContactsAtTheSameDepthTheFirstReportedStaysTheHit)
{
    const int32_t handle = Fire(false);
    qxBullet* const bullet = pool->Find(handle);
    ASSERT_NE(bullet, nullptr);
    qxPhysicsBox first({1.0f, 1.0f, 1.0f});
    qxPhysicsBox second({1.0f, 1.0f, 1.0f});
    const struct
    {
        qxPhysicsObject* other;
        float depth;
        float z;
    } contacts[] = {{&first, 40.0f, 40.0f}, {&second, 40.0f, 41.0f}, {&second, 50.0f, 50.0f}};
    for (const auto& c : contacts)
    {
        qxContactPayload contact;
        contact.other = c.other;
        contact.depth = c.depth;
        contact.position = {0.0f, 0.0f, c.z};
        contact.normal = {0.0f, 0.0f, -1.0f};
        bullet->Handle(qxContact, &contact, static_cast<int32_t>(sizeof contact), 0);
        // No joint, and the ray's other contacts still wanted.
        EXPECT_EQ(contact.keep, 0);
        EXPECT_EQ(contact.continueContacts, 1);
    }
    EXPECT_FLOAT_EQ(bullet->nearestDepth, 40.0f);
    EXPECT_FLOAT_EQ(bullet->hitPoint.z, 39.0f);
}

TEST_F(qxBulletTest, ABulletGoesBackToThePoolOnceWhateverEndsIt)
{
    qxWall wall(scene, physics, 29900.0f);
    const int32_t handle = Fire(false);
    qxBullet* const bullet = pool->Find(handle);
    ASSERT_NE(bullet, nullptr);
    EXPECT_TRUE(bullet->GetRay().IsInWorld());

    qxGameReset reset(0);
    bullet->Handle(qxGameReset::kMessageId, &reset, static_cast<int32_t>(sizeof reset), 0);
    EXPECT_EQ(pool->GetPool().GetIdleCount(), 1);
    EXPECT_FALSE(bullet->GetRay().IsInWorld());
    // Removing an object that is no longer registered sends it nothing, so its pool cannot take it twice.
    EXPECT_FALSE(scene.RemoveObject(bullet));
    EXPECT_FALSE(pool->Release(bullet));
    bullet->Handle(qxGameReset::kMessageId, &reset, static_cast<int32_t>(sizeof reset), 0);
    EXPECT_EQ(pool->GetPool().GetIdleCount(), 1);

    // The next shot reuses it under a new handle; the old handle names nothing.
    const int32_t again = Fire(false);
    EXPECT_NE(again, handle);
    EXPECT_EQ(pool->Find(again), bullet);
    EXPECT_EQ(pool->Find(handle), nullptr);
    EXPECT_EQ(pool->GetPool().GetCreatedCount(), 1);
    EXPECT_TRUE(bullet->GetRay().IsInWorld());
    EXPECT_EQ(FlyOut(again), 46);
    EXPECT_EQ(pool->GetPool().GetIdleCount(), 1);
}

TEST_F(qxBulletTest, ShotsWithValuesNoGunMakesAreRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* name;
        qxVector3 start;
        qxVector3 direction;
        qxVector3 trailStart;
        float scale;
    } cases[] = {
        {"NaN start", {nan, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {}, 1.0f},
        {"infinite direction", {}, {0.0f, inf, 1.0f}, {}, 1.0f},
        {"no direction", {}, {0.0f, 0.0f, 0.0f}, {}, 1.0f},
        {"far outside any city", {0.0f, 2.0e6f, 0.0f}, {0.0f, 0.0f, 1.0f}, {}, 1.0f},
        {"NaN muzzle", {}, {0.0f, 0.0f, 1.0f}, {0.0f, nan, 0.0f}, 1.0f},
        {"NaN damage", {}, {0.0f, 0.0f, 1.0f}, {}, nan},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            pool->SpawnWithTrail(shooter.GetHandle(), c.start, c.direction, c.trailStart, c.direction, false, c.scale),
            0);
    }
    EXPECT_EQ(pool->GetPool().GetCreatedCount(), 0);
    // A gun held on a broken point refuses every shot: the first was said, the repeats are counted, with a line
    // at each thousandth.
    qxLogCapture log(1);
    for (int32_t i = 0; i < 2 * qxRepeatCount::kSayEvery; ++i)
        pool->Spawn(shooter.GetHandle(), {nan, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, false, 1.0f);
    EXPECT_EQ(log.Count("qxBullet: refusing a shot"), 2);
    EXPECT_EQ(log.Count("times so far"), 2);
    // A direction of any length is made unit.
    const int32_t handle = pool->Spawn(shooter.GetHandle(), {}, {0.0f, 0.0f, 250.0f}, false, 1.0f);
    ASSERT_NE(handle, 0);
    EXPECT_FLOAT_EQ(pool->Find(handle)->rayDirection.z, 1.0f);
}

namespace
{

// The game world's own bullets over its city (the sample's flat ground square at height 0, 2000 across).
class qxBulletWorldTest : public qxWorldLoadTest
{
  protected:
    void SetUp() override
    {
        qxWorldLoadTest::SetUp();
        if (HasFatalFailure())
            return;
        WriteWorld(SampleMinimalWorld());
        LoadAll();
        geometry = World().GetWorldGeometry();
        ASSERT_NE(geometry, nullptr);
        pool = &world->GetBullets();
        pool->LoadAssets();
    }

    // Until the bullet is gone; false when it was still flying after two seconds.
    bool FlyOut(int32_t handle)
    {
        qxStepPayload step{kBulletStep};
        for (int32_t n = 0; n < 150 && pool->Find(handle) != nullptr; ++n)
            pool->Find(handle)->Handle(qxUpdate, &step, static_cast<int32_t>(sizeof step), 0);
        return pool->Find(handle) == nullptr;
    }

    qxWorldGeometry* geometry = nullptr;
    qxBulletPool* pool = nullptr;
};

} // namespace

TEST_F(qxBulletWorldTest, TheHoleLiesOnTheShootersSideOfTheCityMeshAndJoinsItsDecalList)
{
    qxDecalRenderer* const decals = world->GetDecalRenderer();
    ASSERT_NE(decals, nullptr);
    ASSERT_NE(pool->GetHoleBatch(), nullptr);
    const struct
    {
        const char* name;
        qxVector3 from;
        qxVector3 direction;
        bool hole;
        qxVector3 point; // the hole's centre
    } cases[] = {
        {"straight down", {100.0f, 50.0f, -200.0f}, {0.0f, -1.0f, 0.0f}, true, {100.0f, 1.0f, -200.0f}},
        // The offset follows the surface's normal, not the line of fire.
        {"slanting", {0.0f, 100.0f, 0.0f}, {1.0f, -1.0f, 0.0f}, true, {100.0f, 1.0f, 0.0f}},
        // From under the city the ground is seen from behind and not hit at all.
        {"from below", {0.0f, -50.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, false, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const size_t listed = geometry->GetDecalIds().size();
        const int32_t next = decals->GetCounter();
        const int32_t handle = pool->Spawn(0, c.from, c.direction, true, 1.0f);
        ASSERT_TRUE(FlyOut(handle));
        if (!c.hole)
        {
            EXPECT_EQ(geometry->GetDecalIds().size(), listed);
            EXPECT_EQ(decals->GetCounter(), next);
            continue;
        }
        ASSERT_EQ(geometry->GetDecalIds().size(), listed + 1);
        EXPECT_EQ(geometry->GetDecalIds().back(), next);
        const qxDecal* const hole = decals->GetDecal(next);
        ASSERT_NE(hole, nullptr);
        EXPECT_EQ(hole->batch, pool->GetHoleBatch());
        // A 4 x 4 square in the surface's plane, corners 0 and 3 opposite.
        qxVector3 centre;
        for (const qxVector3& corner : hole->corners)
        {
            EXPECT_NEAR(corner.y, c.point.y, 1e-4f);
            EXPECT_NEAR((corner - c.point).Length(), std::sqrt(8.0f), 1e-3f);
            centre += corner * 0.25f;
        }
        EXPECT_NEAR((centre - c.point).Length(), 0.0f, 1e-3f);
        EXPECT_NEAR((hole->corners[0] - hole->corners[3]).Length(), 4.0f * std::sqrt(2.0f), 1e-3f);
        EXPECT_FLOAT_EQ(hole->uv[1][1], 1.0f);
        EXPECT_FLOAT_EQ(hole->uv[2][0], 1.0f);
    }
}

TEST_F(qxBulletWorldTest, AResetOfTheSceneTakesTheBulletsInFlightBack)
{
    const int32_t handle = pool->Spawn(0, {0.0f, 50.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, true, 1.0f);
    ASSERT_NE(pool->Find(handle), nullptr);
    EXPECT_TRUE(pool->Find(handle)->GetRay().IsInWorld());
    world->ResetScene();
    EXPECT_EQ(pool->Find(handle), nullptr);
    EXPECT_EQ(pool->GetPool().GetLiveCount(), 0);
    EXPECT_FALSE(pool->GetPool().GetAll().front()->GetRay().IsInWorld());
}
