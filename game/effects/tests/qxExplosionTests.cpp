// Explosions on ODE: the kinds and their sounds, growth and release, the push on a body and the damage to what
// has none, the cap on explosions taking part in physics, following a moving entity, the flash's own
// animation, and a game folder without explosion textures.
#include "base/tests/qxTestFolder.h"
#include "effects/tests/qxEffectsTestSupport.h"
#include "world/tests/qxSoundLog.h"

#include "audio/qxSoundFileLoaders.h"
#include "audio/qxSoundRequest.h"
#include "core/ResourceFactory.h"
#include "tools/SampleBuilder.h"

#include "core/qxMessageGroup.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "core/qxNullVideoDevice.h"
#include "effects/qxDamageMessage.h"
#include "effects/qxExplosion.h"
#include "effects/qxExplosionMaker.h"
#include "effects/qxGameMessages.h"
#include "effects/qxParticleMakers.h"
#include "effects/qxTargetMessage.h"
#include "physics/qxPhysicsBox.h"
#include "physics/qxPhysicsSphere.h"
#include "physics/qxPhysicsWorld.h"
#include "physics/qxRigidBody.h"
#include "render/qxMeshInstance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr float kExplosionStep = 1.0f / 75.0f;

// Something with no body that takes damage: a static box owned by a test entity.
struct qxStaticVictim
{
    qxStaticVictim(qxTestScene& scene, qxPhysicsWorld& world, const qxVector3& at) : box({2.0f, 2.0f, 2.0f})
    {
        entity.On(qxDamageMessage::kMessageId,
                  [this](void* payload, int32_t) { damage.push_back(*static_cast<qxDamageMessage*>(payload)); });
        scene.AddObject(&entity);
        box.SetOwner(&entity);
        box.SetPosition(at);
        box.AddToWorld(world);
    }

    float Total() const
    {
        float total = 0.0f;
        for (const qxDamageMessage& d : damage)
            total += d.amount;
        return total;
    }

    qxTestEntity entity;
    qxPhysicsBox box;
    std::vector<qxDamageMessage> damage;
};

// A dynamic crate owned by a test entity.
struct qxCrate
{
    qxCrate(qxTestScene& scene, qxPhysicsWorld& world, const qxVector3& at) : box({1.0f, 1.0f, 1.0f}), body(world)
    {
        entity.On(qxDamageMessage::kMessageId,
                  [this](void* payload, int32_t) { damage.push_back(*static_cast<qxDamageMessage*>(payload)); });
        scene.AddObject(&entity);
        body.SetMass(10.0f);
        body.SetBoxInertia({1.0f, 1.0f, 1.0f});
        body.AttachGeom(&box);
        body.SetPosition(at);
        box.SetOwner(&entity);
        box.AddToWorld(world);
        body.Disable();
    }

    qxTestEntity entity;
    qxPhysicsBox box;
    qxRigidBody body;
    std::vector<qxDamageMessage> damage;
};

class qxExplosionTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        updates.AddMessageId(qxUpdate);
        scene.AddListener(&updates);
        physics.CreateSpace({{}, {4000.0f, 4000.0f, 4000.0f}}, 4);
        physics.SetGravity({0.0f, 0.0f, 0.0f});
        scene.AddObject(&attacker);
    }

    // The kinds from the test folder, and a pool over them.
    void MakePool()
    {
        maker.LoadKinds(device);
        qxExplosionServices services;
        services.physics = &physics;
        services.flashes = &maker;
        services.smoke = &smoke;
        services.audio = &sounds;
        pool = std::make_unique<qxExplosionPool>(scene, std::move(services));
    }

    // One fixed step as the game runs it: the entities' update, the collision pass, the physics step.
    void Step()
    {
        qxStepPayload step{kExplosionStep};
        updates.Send(qxUpdate, &step, static_cast<int32_t>(sizeof step), 0);
        maker.Update(kExplosionStep);
        physics.Collide();
        physics.Step(kExplosionStep);
    }

    int32_t Spawn(const qxVector3& at, int32_t kind = qxExplosionGeneral, int32_t hit = 0)
    {
        return pool->Spawn(attacker.GetHandle(), at, {0.0f, 1.0f, 0.0f}, kind, hit);
    }

    // The entity in the scene, telling where it is (the place as it stands when asked) and how it moves.
    void AddMoving(qxTestEntity& entity, const qxVector3& at, const qxVector3& velocity)
    {
        entity.On(qxTargetMessage::kMessageId, [&at, &velocity](void* payload, int32_t) {
            auto& t = *static_cast<qxTargetMessage*>(payload);
            t.position = at;
            t.velocity = velocity;
        });
        entity.On(qxOrientation::kMessageId,
                  [&at](void* payload, int32_t) { static_cast<qxOrientation*>(payload)->position = at; });
        scene.AddObject(&entity);
    }

    qxTestFolder folder;
    qxTestScene scene;
    qxMessageGroup updates;
    qxPhysicsWorld physics;
    qxNullVideoDevice device;
    SmokeMaker smoke{device, nullptr, u"Smoke.QXT"};
    qxExplosionMaker maker{nullptr};
    qxSoundFactory soundFactory{u"SoundFactory", u"Sound"};
    qxSoundLog sounds;
    qxTestEntity attacker;
    std::unique_ptr<qxExplosionPool> pool;
};

} // namespace

TEST_F(qxExplosionTest, EachKindPlaysOneOfItsOwnSoundsAndAnUnknownKindTheGeneralOnes)
{
    // The game's sound folder, as the engine sets it up.
    soundFactory.AddSearchFolder(u"Audio");
    InstallSoundLoaders(soundFactory);
    sounds.SetSoundFactory(&soundFactory);
    const std::vector<uint8_t> bang = SampleWav(22050, {std::vector<float>(2205, 0.5f)});
    for (const char* name : {"Audio/Explosion1.WAV", "Audio/Explosion2.WAV", "Audio/Missile_Explosion1.WAV",
                             "Audio/Airstrike_Explosion1.WAV", "Audio/Airstrike_Explosion2.WAV"})
        folder.Write(name, bang);
    MountGameFolder();
    MakePool();

    const struct
    {
        int32_t kind;
        std::vector<std::string> family;
    } cases[] = {
        {qxExplosionAirstrike, {"Airstrike_Explosion1.WAV", "Airstrike_Explosion2.WAV"}},
        {qxExplosionMissile, {"Missile_Explosion1.WAV"}},
        {9, {"Explosion1.WAV", "Explosion2.WAV"}},
        // No file of the family: the pattern itself, which the audio device turns into its fallback.
        {qxExplosionRocket, {"Audio\\Rocket_Explosion*.WAV"}},
    };
    for (const auto& c : cases)
    {
        sounds.played.clear();
        Spawn({10.0f, 0.0f, 20.0f}, c.kind);
        ASSERT_EQ(sounds.played.size(), 1u) << c.kind;
        const qxSoundLog::Played& played = sounds.played[0];
        EXPECT_NE(std::find(c.family.begin(), c.family.end(), played.name), c.family.end())
            << c.kind << " played " << played.name;
        EXPECT_FLOAT_EQ(played.nearDistance, 2500.0f);
        EXPECT_FLOAT_EQ(played.farDistance, 10000.0f);
        EXPECT_FLOAT_EQ(played.position.z, 20.0f);
        // The silent output finds the file under the sound folder (the fallback pattern names none).
        qxSoundRequest request;
        const bool found = sounds.ResolveSound(qxString(played.name.c_str()), request) && !request.name.IsEmpty();
        EXPECT_EQ(found, c.kind != qxExplosionRocket) << played.name;
    }
    EXPECT_EQ(maker.GetKinds().size(), 5u);
    EXPECT_EQ(maker.FindKind(9), maker.FindKind(qxExplosionGeneral));
}

TEST_F(qxExplosionTest, WithoutExplosionTexturesAnExplosionHasNoFlashButEverythingElse)
{
    // A folder that holds no frames, and no other: kinds without animations.
    std::filesystem::create_directories(folder.Path() / "Textures" / "FX" / "Explosion1");
    MountGameFolder();
    MakePool();
    ASSERT_EQ(maker.GetKinds().size(), 5u);
    EXPECT_TRUE(maker.GetKinds()[0].animations.empty());
    EXPECT_FLOAT_EQ(maker.GetKinds()[0].duration, 0.0f);

    const int32_t handle = Spawn({0.0f, 0.0f, 0.0f});
    EXPECT_NE(pool->Find(handle), nullptr);
    EXPECT_TRUE(maker.GetLive().empty());
    EXPECT_EQ(smoke.GetLive().size(), 32u);
    EXPECT_EQ(sounds.played.size(), 1u);
}

TEST_F(qxExplosionTest, AFlashPlaysItsOwnCopyOfAFlipBookAndLetsItGoWhenDone)
{
    for (const char* frame : {"Textures/FX/Explosion1/B.QXT", "Textures/FX/Explosion1/A.QXT",
                              "Textures/FX/Explosion1/C.QXT", "Textures/FX/explosion2/A.QXT"})
        folder.Write(frame, std::string("x"));
    // A file is no flip-book, whatever its name.
    folder.Write("Textures/FX/Explosion3.QXT", std::string("x"));
    MountGameFolder();
    MakePool();
    const qxExplosionKind& kind = *maker.FindKind(qxExplosionGeneral);
    ASSERT_EQ(kind.animations.size(), 2u);
    size_t three = kind.animations[0]->GetFrameCount() == 3 ? 0 : 1;
    ASSERT_EQ(kind.animations[three]->GetFrameCount(), 3);
    EXPECT_FLOAT_EQ(kind.duration, kind.animations[0]->GetDuration());

    // The flip-book: 20 frames a second, the last held one more period, then done.
    std::unique_ptr<qxExplosionAnimation> copy = kind.animations[three]->CloneAnimation();
    const struct
    {
        float time;
        int32_t frame;
        bool done;
    } table[] = {{0.02f, 0, false}, {0.06f, 1, false}, {0.11f, 2, false}, {0.149f, 2, false}, {0.16f, 2, true}};
    float played = 0.0f;
    for (const auto& row : table)
    {
        copy->Advance(row.time - played);
        played = row.time;
        EXPECT_EQ(copy->GetFrame(), row.frame) << row.time;
        EXPECT_EQ(copy->IsDone(), row.done) << row.time;
    }
    // The animation it was copied from has not moved.
    EXPECT_EQ(kind.animations[three]->GetFrame(), 0);

    Spawn({0.0f, 0.0f, 0.0f});
    ASSERT_EQ(maker.GetLive().size(), 1u);
    auto& flash = static_cast<qxExplosionFlash&>(*maker.GetLive()[0]);
    ASSERT_NE(flash.animation, nullptr);
    EXPECT_EQ(flash.texture, flash.animation.get());
    EXPECT_EQ(flash.renderMode, qxParticleAdditive);
    ASSERT_EQ(flash.sprites.size(), 1u);
    EXPECT_FLOAT_EQ(flash.sprites[0].width, 100.0f);
    EXPECT_FLOAT_EQ(flash.sprites[0].x, -50.0f + 0.078125f * 100.0f);
    EXPECT_FLOAT_EQ(flash.sprites[0].y, -50.0f - 0.1796875f * 100.0f);
    EXPECT_FLOAT_EQ(flash.position.y, 15.0f);

    // Done after its frames and one more period: the flash ends and its copy is freed with it; later flashes
    // reuse the particle.
    for (int32_t i = 0; i < 20; ++i)
        Step();
    EXPECT_TRUE(maker.GetLive().empty());
    for (qxParticle* particle : maker.GetFree())
        EXPECT_EQ(static_cast<qxExplosionFlash*>(particle)->animation, nullptr);
    for (int32_t i = 0; i < 10; ++i)
    {
        Spawn({0.0f, 0.0f, 0.0f});
        for (int32_t s = 0; s < 20; ++s)
            Step();
    }
    EXPECT_EQ(maker.GetCreatedCount(), 1u);
}

TEST_F(qxExplosionTest, TheRingGrowsFromFifteenToTwoHundredInAboutASecondThenTheExplosionIsReleased)
{
    MakePool();
    const int32_t handle = Spawn({0.0f, 0.0f, 0.0f});
    qxExplosion* const explosion = pool->Find(handle);
    ASSERT_NE(explosion, nullptr);
    EXPECT_FLOAT_EQ(explosion->GetVisualRadius(), 15.0f);
    EXPECT_TRUE(explosion->physical);
    int32_t steps = 0;
    while (pool->Find(handle) != nullptr && steps < 200)
    {
        Step();
        ++steps;
        if (pool->Find(handle) != nullptr)
        {
            EXPECT_LE(explosion->GetVisualRadius(), 200.0f);
        }
    }
    // (200^2 - 15^2) / 40000 = 0.994 s.
    EXPECT_NEAR(static_cast<float>(steps) * kExplosionStep, 0.994f, 2.0f * kExplosionStep);
    EXPECT_TRUE(pool->GetActive().empty());
    EXPECT_FALSE(explosion->GetSphere().IsInWorld());
    EXPECT_EQ(pool->GetPool().GetIdleCount(), 1);
}

TEST_F(qxExplosionTest, SomethingWithoutABodyInTheSphereForHalfASecondTakesAbout125)
{
    MakePool();
    // Right at the sphere's centre, wherever the jitter put it.
    const int32_t handle = Spawn({0.0f, 20.0f, 0.0f});
    qxStaticVictim victim(scene, physics, pool->Find(handle)->GetSphere().GetPosition());
    for (int32_t i = 0; i < 38; ++i) // half a second of steps after the first pass
        Step();
    EXPECT_NEAR(victim.Total(), 125.0f, 5.0f);
    ASSERT_FALSE(victim.damage.empty());
    EXPECT_EQ(victim.damage.back().kind, qxDamageBlast);
    EXPECT_EQ(victim.damage.back().attacker, attacker.GetHandle());

    // An attacker that is gone is named as nobody.
    scene.RemoveObject(&attacker);
    victim.damage.clear();
    Step();
    ASSERT_FALSE(victim.damage.empty());
    EXPECT_EQ(victim.damage.back().attacker, 0);
}

TEST_F(qxExplosionTest, TheBlastPushesABodyAwayAndItsPushHurtsTheBodysOwner)
{
    MakePool();
    qxCrate crate(scene, physics, {40.0f, 0.0f, 0.0f});
    Spawn({0.0f, 20.0f, 0.0f});
    for (int32_t i = 0; i < 75; ++i)
        Step();
    EXPECT_TRUE(crate.body.IsEnabled());
    EXPECT_GT(crate.body.GetPosition().x, 40.5f);
    EXPECT_GT(crate.body.GetLinearVelocity().x, 0.0f);
    ASSERT_FALSE(crate.damage.empty());
    float total = 0.0f;
    for (const qxDamageMessage& d : crate.damage)
    {
        total += d.amount;
        EXPECT_EQ(d.kind, qxDamageBlast);
    }
    EXPECT_GT(total, 0.0f);
    // The first push is outwards, along +x.
    EXPECT_GT(crate.damage.front().direction.x, 0.5f);
}

TEST_F(qxExplosionTest, TheTwentyFirstExplosionAtOnceNeitherHurtsNorPushes)
{
    MakePool();
    for (int32_t i = 0; i < 20; ++i)
        Spawn({-2000.0f, 20.0f, static_cast<float>(i) * 100.0f - 1000.0f});
    qxStaticVictim victim(scene, physics, {0.0f, 0.0f, 0.0f});
    qxCrate crate(scene, physics, {10.0f, 0.0f, 0.0f});
    const int32_t last = Spawn({0.0f, 20.0f, 0.0f});
    ASSERT_EQ(pool->GetActive().size(), 21u);
    EXPECT_FALSE(pool->Find(last)->physical);
    for (int32_t i = 0; i < 30; ++i)
        Step();
    EXPECT_TRUE(victim.damage.empty());
    EXPECT_TRUE(crate.damage.empty());
    EXPECT_FALSE(crate.body.IsEnabled());
    // Still drawn and growing.
    EXPECT_GT(pool->Find(last)->GetVisualRadius(), 100.0f);

    // Once the others are over, a new one takes part again.
    while (!pool->GetActive().empty())
        Step();
    const int32_t next = Spawn({0.0f, 20.0f, 0.0f});
    EXPECT_TRUE(pool->Find(next)->physical);
    Step();
    Step();
    EXPECT_FALSE(victim.damage.empty());
}

TEST_F(qxExplosionTest, AnExplosionOnAMovingCarStartsAheadOfItAndIsDraggedWhenItDrivesAway)
{
    MakePool();
    qxTestEntity car;
    qxVector3 carAt(110.0f, 0.0f, 0.0f);
    const qxVector3 velocity(60.0f, 0.0f, 0.0f);
    AddMoving(car, carAt, velocity);

    const qxVector3 impact(100.0f, 0.0f, 0.0f);
    const int32_t handle = Spawn(impact, qxExplosionGeneral, car.GetHandle());
    qxExplosion& explosion = *pool->Find(handle);
    EXPECT_EQ(explosion.followed, car.GetHandle());
    EXPECT_FLOAT_EQ(explosion.followDistance, 10.0f);
    // A second of the car's travel ahead of the impact, give or take the jitter.
    const qxVector3 sphere = explosion.GetSphere().GetPosition();
    EXPECT_NEAR(sphere.x, 160.0f, 10.0f);
    EXPECT_NEAR(sphere.y, -20.0f, 1e-3f);

    // The car drives off faster than the follow distance allows: the explosion is dragged behind it.
    for (int32_t i = 0; i < 20; ++i)
    {
        carAt.x += 10.0f;
        Step();
        EXPECT_NEAR((carAt - explosion.basePoint).Length(), 10.0f, 1e-3f) << i;
    }
    // The sphere keeps the follow distance from the car, on the side the car's velocity put it.
    EXPECT_NEAR((explosion.GetSphere().GetPosition() + qxVector3(0.0f, 20.0f, 0.0f) - carAt).Length(), 10.0f, 1e-2f);

    // Thrown up, the car leaves the sphere at its height (it pushed the car up; rising after it, it would push it
    // again every step), though the sphere still follows it sideways and the explosion point with it.
    const qxVector3 before = explosion.GetSphere().GetPosition();
    carAt += qxVector3(40.0f, 300.0f, 0.0f);
    Step();
    const qxVector3 after = explosion.GetSphere().GetPosition();
    EXPECT_FLOAT_EQ(after.y, before.y);
    EXPECT_LE(std::hypot(after.x - carAt.x, after.z - carAt.z), 10.0f + 1e-3f);
    EXPECT_NEAR((carAt - explosion.basePoint).Length(), 10.0f, 1e-3f);

    // A car that is gone leaves the explosion where it is.
    scene.RemoveObject(&car);
    const qxVector3 left = explosion.basePoint;
    carAt.x += 500.0f;
    Step();
    EXPECT_FLOAT_EQ(explosion.basePoint.x, left.x);
}

TEST_F(qxExplosionTest, AnExplosionOnARisingCarFollowsItNoHigherThanWhereItWentOff)
{
    MakePool();
    qxTestEntity car;
    qxVector3 carAt(0.0f, 40.0f, 0.0f);
    const qxVector3 velocity(0.0f, 80.0f, 50.0f);
    AddMoving(car, carAt, velocity);

    const qxVector3 impact(0.0f, 30.0f, 0.0f);
    qxExplosion& explosion = *pool->Find(Spawn(impact, qxExplosionGeneral, car.GetHandle()));
    // A second of the car's travel ahead of the impact: above it.
    EXPECT_NEAR(explosion.GetSphere().GetPosition().y, 90.0f, 1e-3f);
    // Once it follows, no higher than the sink below the impact, however high the car climbs.
    for (int32_t i = 0; i < 10; ++i)
    {
        carAt += velocity * kExplosionStep;
        Step();
        EXPECT_LE(explosion.GetSphere().GetPosition().y, impact.y - qxExplosion::kSink) << i;
        EXPECT_NEAR((carAt - explosion.basePoint).Length(), 10.0f, 1e-3f) << i;
    }
}

TEST_F(qxExplosionTest, AGameResetReleasesEveryExplosionOnceAndTheyComeBackFromThePool)
{
    MakePool();
    const int32_t a = Spawn({0.0f, 0.0f, 0.0f});
    const int32_t b = Spawn({50.0f, 0.0f, 0.0f});
    qxExplosion* const first = pool->Find(a);
    qxGameReset reset(0);
    scene.Broadcast(qxGameReset::kMessageId, &reset, static_cast<int32_t>(sizeof reset), 0);
    EXPECT_EQ(pool->Find(a), nullptr);
    EXPECT_EQ(pool->Find(b), nullptr);
    EXPECT_TRUE(pool->GetActive().empty());
    EXPECT_EQ(pool->GetPool().GetIdleCount(), 2);
    // A second release of a pooled one does nothing.
    EXPECT_FALSE(pool->Release(first));
    EXPECT_EQ(pool->GetPool().GetIdleCount(), 2);
    const int32_t c = Spawn({0.0f, 0.0f, 0.0f});
    const int32_t d = Spawn({0.0f, 0.0f, 0.0f});
    EXPECT_NE(pool->Find(c), pool->Find(d));
    EXPECT_EQ(pool->GetPool().GetCreatedCount(), 2);
}
