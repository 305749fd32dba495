// The car's damage: what a damage message takes off (distance, cap, air, blows), the crash sound it gathers,
// the wreck with its single explosion and the listeners' news, the wreck's clock, the doors and flaps that
// swing and come off, the pooled bits of bodywork, and how high blasts that follow the car throw it.
#include "vehicles/tests/qxCarFixture.h"

#include "core/qxEntityManager.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxDamageMessage.h"
#include "effects/qxDamageSpark.h"
#include "effects/qxExplosion.h"
#include "physics/qxPhysicsBox.h"
#include "render/qxMeshInstance.h"
#include "session/qxGame.h"
#include "vehicles/qxCarDamage.h"
#include "vehicles/qxEntityCamera.h"
#include "vehicles/qxEntityKilled.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace
{

// Notes the qxEntityKilled it hears.
class qxKillListener : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxKillListener)
    QX_DECLARE_MESSAGE_MAP(qxKillListener, qxMessageReceiver)

  public:
    qxKillListener() { QX_ON_MESSAGE(OnKilled); }
    std::vector<qxEntityKilled> heard;

  private:
    void OnKilled(const qxEntityKilled& killed, const qxMessageContext&) { heard.push_back(killed); }
};

class qxCarDamageTest : public qxCarTest
{
  protected:
    // A car resting on the ground, its wheels settled.
    qxCar& Grounded(const qxVector3& point = {0, 0, 0})
    {
        qxCar& car = Spawn(point);
        Run(0.5f);
        EXPECT_TRUE(car.IsOnGround());
        return car;
    }

    static void Hit(qxCar& car, float amount, int32_t kind, bool forced = false, int32_t attacker = 0)
    {
        qxDamageMessage damage;
        damage.amount = amount;
        damage.kind = kind;
        damage.forced = forced ? 1 : 0;
        damage.attacker = attacker;
        car.Handle(qxDamageMessage::kMessageId, &damage, static_cast<int32_t>(sizeof damage), 0);
    }

    qxKillListener& Listen(qxCar& car)
    {
        killListeners.push_back(std::make_unique<qxKillListener>());
        world->GetEntityManager().AddObject(killListeners.back().get());
        car.AddListener(killListeners.back()->GetHandle());
        return *killListeners.back();
    }

    std::vector<std::unique_ptr<qxKillListener>> killListeners;
};

TEST_F(qxCarDamageTest, UnforcedDamageIsCappedThirdedInTheAirAndIgnoredFarFromEveryPlayer)
{
    qxCar& car = Grounded();
    // 1000 against a maximum of 500: a fifth of the maximum at most.
    Hit(car, 1000.0f, qxDamageBlast);
    EXPECT_NEAR(car.GetHealth(), 400.0f, 1e-3f);
    // Forced: neither capped nor filtered.
    Hit(car, 150.0f, qxDamageBlast, true);
    EXPECT_NEAR(car.GetHealth(), 250.0f, 1e-3f);

    // In the air a third of it.
    car.SetHealth(500.0f);
    for (size_t i = 0; i < car.GetWheels().size(); ++i)
        car.SetWheelGroundTime(i, 1.0f);
    ASSERT_FALSE(car.IsOnGround());
    Hit(car, 1000.0f, qxDamageBlast);
    EXPECT_NEAR(car.GetHealth(), 500.0f - 100.0f / 3.0f, 1e-3f);

    // The only player is 2000 or more away: nothing happens unless forced.
    GameWithPlayerAt(car.GetPosition() + qxVector3{2000.0f, 0.0f, 0.0f});
    car.SetHealth(500.0f);
    const float gathered = car.GetCondition().GetImpactStrength();
    Hit(car, 50.0f, qxDamageBullet);
    EXPECT_EQ(car.GetHealth(), 500.0f);
    EXPECT_EQ(car.GetCondition().GetImpactStrength(), gathered);
    Hit(car, 50.0f, qxDamageBullet, true);
    EXPECT_LT(car.GetHealth(), 500.0f);
}

TEST_F(qxCarDamageTest, AKindFourHitMarksTheCarAndDamageToAnotherGeometryOrAWreckIsIgnored)
{
    qxCar& car = Grounded();
    qxPhysicsBox other({1.0f, 1.0f, 1.0f});
    qxDamageMessage elsewhere;
    elsewhere.amount = 50.0f;
    elsewhere.kind = qxDamageKill;
    elsewhere.hitGeometry = &other;
    car.Handle(qxDamageMessage::kMessageId, &elsewhere, static_cast<int32_t>(sizeof elsewhere), 0);
    EXPECT_EQ(car.GetHealth(), 500.0f);
    EXPECT_FALSE(car.GetCondition().WasHitByKindFour());

    Hit(car, 50.0f, qxDamageKill);
    EXPECT_TRUE(car.GetCondition().WasHitByKindFour());
    EXPECT_LT(car.GetHealth(), 500.0f);

    // The ext message is read through its plain part.
    qxExtDamageMessage ext;
    ext.damage.amount = 10.0f;
    ext.damage.kind = qxDamageBullet;
    const float before = car.GetHealth();
    EXPECT_EQ(SendExtDamageMessage(&car, ext, 0), 1);
    EXPECT_NEAR(car.GetHealth(), before - 10.0f, 1e-3f);

    car.SetHealth(0.0f);
    const float gathered = car.GetCondition().GetImpactStrength();
    Hit(car, 50.0f, qxDamageBullet, true);
    EXPECT_EQ(car.GetHealth(), 0.0f);
    EXPECT_EQ(car.GetCondition().GetImpactStrength(), gathered);
}

TEST_F(qxCarDamageTest, ABlowToASlowCarRattlesItWithoutHurtingIt)
{
    qxCar& car = Grounded();
    qxDamageMessage blow;
    blow.amount = 5.0f;
    blow.kind = qxDamageBlow;
    blow.direction = {1.0f, 0.0f, 0.0f};
    car.Handle(qxDamageMessage::kMessageId, &blow, static_cast<int32_t>(sizeof blow), 0);
    EXPECT_EQ(car.GetHealth(), 500.0f);
    EXPECT_GT(car.GetCondition().GetImpactStrength(), 0.0f);
    EXPECT_GT(car.GetCondition().GetImpactJolt(), 0.0f);

    // Fast, the same blow hurts, scaled by the mass: 5 x an eighth x 1000 / 1200 x 8, capped at 100.
    car.GetBody()->SetLinearVelocity({0.0f, 0.0f, -150.0f});
    car.Handle(qxDamageMessage::kMessageId, &blow, static_cast<int32_t>(sizeof blow), 0);
    EXPECT_NEAR(car.GetHealth(), 500.0f - 5.0f * 0.125f * 1000.0f / 1200.0f * 8.0f, 1e-3f);
}

TEST_F(qxCarDamageTest, HitsCloseTogetherMakeOneCrashSoundOfTheirSum)
{
    qxCar& car = Grounded();
    Hit(car, 20.0f, qxDamageBullet);
    Run(0.03f);
    Hit(car, 30.0f, qxDamageBullet);
    EXPECT_NEAR(car.GetCondition().GetImpactStrength(), 50.0f, 1e-3f);
    // Once the gathering time is over, the sound is made and the strength starts afresh.
    Run(0.05f);
    EXPECT_EQ(car.GetCondition().GetImpactStrength(), 0.0f);
    Hit(car, 5.0f, qxDamageBullet);
    EXPECT_NEAR(car.GetCondition().GetImpactStrength(), 5.0f, 1e-3f);

    struct Case
    {
        float strength;
        float maximum;
        int32_t level; // -1: no sound
    };
    const Case cases[] = {{10.0f, 500.0f, -1},  {10.5f, 500.0f, 1},  {5.0f, 100.0f, 0},
                          {20.0f, 1000.0f, -1}, {26.0f, 500.0f, 2},  {61.0f, 500.0f, 3},
                          {101.0f, 500.0f, 4},  {251.0f, 500.0f, 5}, {0.0f, 0.0f, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(qxCar::CrashSoundLevel(c.strength, c.maximum), c.level) << c.strength << " of " << c.maximum;
}

TEST_F(qxCarDamageTest, TheWreckExplodesOnceTellsItsListenersAndItsClockRuns)
{
    qxCar& car = Grounded();
    qxCar& attacker = Spawn({200.0f, 0.0f, 0.0f});
    qxKillListener& listener = Listen(car);
    const int32_t explosions = world->GetExplosions().GetPool().GetLiveCount();
    car.SetHealth(40.0f);
    Hit(car, 50.0f, qxDamageBullet, true, attacker.GetHandle());
    EXPECT_EQ(car.GetHealth(), 0.0f);
    EXPECT_EQ(world->GetExplosions().GetPool().GetLiveCount(), explosions + 1);
    ASSERT_EQ(listener.heard.size(), 1u);
    EXPECT_EQ(listener.heard[0].killer, attacker.GetHandle());
    EXPECT_EQ(listener.heard[0].victim, car.GetHandle());

    // Further damage finds a wreck: no second explosion, no second news.
    Hit(car, 50.0f, qxDamageBullet, true, attacker.GetHandle());
    EXPECT_EQ(world->GetExplosions().GetPool().GetLiveCount(), explosions + 1);
    EXPECT_EQ(listener.heard.size(), 1u);

    // The wreck's clock runs, so that a multiplayer respawn can wait for it.
    Run(1.0f);
    EXPECT_NEAR(car.GetCondition().GetWreckTime(), 1.0f, 0.05f);

    // Given health again and wrecked again by an attacker that is gone: the car is its own killer.
    car.RestoreHealth();
    Run(0.1f);
    qxCar& gone = Spawn({-200.0f, 0.0f, 0.0f});
    const int32_t goneHandle = gone.GetHandle();
    gone.RemoveFromScene();
    car.SetHealth(10.0f);
    const int32_t live = world->GetExplosions().GetPool().GetLiveCount();
    Hit(car, 50.0f, qxDamageBullet, true, goneHandle);
    ASSERT_EQ(listener.heard.size(), 2u);
    EXPECT_EQ(listener.heard[1].killer, car.GetHandle());
    EXPECT_EQ(world->GetExplosions().GetPool().GetLiveCount(), live + 1);
}

TEST_F(qxCarDamageTest, AClientNeverWrecksACarItself)
{
    network.client = true;
    qxCar& car = Grounded();
    const int32_t explosions = world->GetExplosions().GetPool().GetLiveCount();
    car.SetHealth(10.0f);
    Hit(car, 50.0f, qxDamageBullet, true);
    EXPECT_LT(car.GetHealth(), 0.0f);
    EXPECT_EQ(world->GetExplosions().GetPool().GetLiveCount(), explosions);
}

TEST_F(qxCarDamageTest, TheBodyModelFollowsTheHealth)
{
    qxCar& car = Spawn();
    const qxMeshInstance* const healthy = car.ChooseModel();
    car.SetHealth(0.75f * car.GetMaxHealth() + 0.01f);
    EXPECT_EQ(car.ChooseModel(), healthy);
    car.SetHealth(0.75f * car.GetMaxHealth());
    const qxMeshInstance* const damaged = car.ChooseModel();
    EXPECT_NE(damaged, healthy);
    car.SetHealth(1.0f);
    EXPECT_EQ(car.ChooseModel(), damaged);
    car.SetHealth(0.0f);
    EXPECT_NE(car.ChooseModel(), damaged);
    EXPECT_NE(car.ChooseModel(), healthy);
}

TEST_F(qxCarDamageTest, ADoorLosesHealthAtItsStopsComesOffAndFallsWithItsBoxDisabled)
{
    qxCar& car = Grounded();
    qxMeshNode node;
    node.name = u"DAMAGE_DOOR_R";
    node.position = {14.0f, 7.0f, -10.0f};
    node.box = {{14.0f, 7.0f, -2.0f}, {0.6f, 4.0f, 8.0f}};
    qxCar::DamageObject door(car, 0, node, true);
    // On the right: it opens outward up to a right angle.
    EXPECT_EQ(door.minAngle, 0.0f);
    EXPECT_NEAR(door.maxAngle, std::numbers::pi_v<float> / 2.0f, 1e-6f);
    ASSERT_NE(door.box, nullptr);
    EXPECT_TRUE(door.box->IsOneWay());
    EXPECT_TRUE(door.box->IsProbe());
    EXPECT_EQ(door.box->GetCategoryBits(), 0x10u);
    EXPECT_EQ(door.box->GetCollideBits(), 1u);

    // Flung against its stop at 10 radians a second: it loses 10^2 x 0.01 and stops.
    door.angle = door.maxAngle - 0.01f;
    door.swingSpeed = 10.0f;
    const float step = 1.0f / 75.0f;
    door.Swing(step, {});
    EXPECT_EQ(door.angle, door.maxAngle);
    EXPECT_EQ(door.swingSpeed, 0.0f);
    const float lost = 2.0f - door.health;
    EXPECT_GT(lost, 0.9f);
    EXPECT_LT(lost, 1.0f);
    EXPECT_FALSE(door.IsDetached());
    EXPECT_TRUE(door.box->IsEnabled());

    // A second slam takes it past 2.0: it comes off and falls, and its box probes nothing any more.
    door.angle = door.maxAngle - 0.01f;
    door.swingSpeed = 15.0f;
    door.Swing(step, {});
    EXPECT_TRUE(door.IsDetached());
    EXPECT_FALSE(door.box->IsEnabled());
    door.position = {1.0f, 2.0f, 3.0f};
    door.velocity = {};
    door.Swing(0.5f, {});
    EXPECT_NEAR(door.velocity.y, -98.1f * 0.5f, 1e-3f);
    EXPECT_NEAR(door.position.y, 2.0f - 98.1f * 0.25f, 1e-3f);

    // A flap at the front opens upward; it bounces back from its stop and pays for the bounce.
    qxMeshNode bonnet;
    bonnet.name = u"DAMAGE_BONNET";
    bonnet.position = {0.0f, 14.5f, -12.0f};
    qxCar::DamageObject flap(car, 1, bonnet, false);
    EXPECT_EQ(flap.box, nullptr);
    EXPECT_EQ(flap.health, 0.5f);
    EXPECT_EQ(flap.minAngle, 0.0f);
    EXPECT_GT(flap.maxAngle, 0.0f);
    flap.angle = flap.maxAngle - 0.01f;
    flap.swingSpeed = 5.0f;
    flap.Swing(step, {});
    EXPECT_LT(flap.swingSpeed, 0.0f);
    EXPECT_LT(flap.health, 0.5f);
}

TEST_F(qxCarDamageTest, ASparkGoesBackToThePoolOnceWhenItsCarIsGoneOrItsTimeIsUp)
{
    qxCar& car = Spawn();
    qxDamageSparkPool& pool = world->GetDamageSparks();
    const int32_t handle = pool.Spawn(car.GetHandle(), nullptr, {0.0f, 50.0f, 0.0f}, {0.0f, 0.0f, -100.0f});
    qxDamageSpark* const spark = pool.Find(handle);
    ASSERT_NE(spark, nullptr);
    EXPECT_EQ(spark->life, qxDamageSpark::kLife);
    EXPECT_NEAR(spark->spin.Length(), 1.0f, 1e-5f);

    // It slows, falls and tumbles.
    qxStepPayload step{0.1f};
    const qxQuaternion start = spark->orientation;
    spark->Handle(qxUpdate, &step, static_cast<int32_t>(sizeof step), 0);
    EXPECT_NEAR(spark->velocity.z, -100.0f * 0.99f, 1e-3f);
    EXPECT_LT(spark->velocity.y, 0.0f);
    EXPECT_NE(spark->orientation.w, start.w);

    // While its car lives, a draw keeps it.
    qxRenderPayload render;
    render.passMask = -1;
    spark->Handle(qxRender, &render, static_cast<int32_t>(sizeof render), 0);
    ASSERT_EQ(pool.Find(handle), spark);

    // The car goes; the next draw releases the spark, and its time running out in the same frame does not
    // put it in the free list a second time.
    car.RemoveFromScene();
    const int32_t idle = pool.GetPool().GetIdleCount();
    spark->Handle(qxRender, &render, static_cast<int32_t>(sizeof render), 0);
    EXPECT_EQ(pool.GetPool().GetIdleCount(), idle + 1);
    qxStepPayload late{10.0f};
    spark->Handle(qxUpdate, &late, static_cast<int32_t>(sizeof late), 0);
    qxGameReset reset(0);
    spark->Handle(qxGameReset::kMessageId, &reset, 1, 0);
    EXPECT_EQ(pool.GetPool().GetIdleCount(), idle + 1);

    // The next spawn reuses it, under a new handle.
    const int32_t again = pool.Spawn(car.GetHandle(), nullptr, {}, {});
    EXPECT_NE(again, handle);
    EXPECT_EQ(pool.Find(again), spark);
    EXPECT_EQ(pool.GetPool().GetIdleCount(), idle);

    // Its life runs out after five seconds.
    qxStepPayload tick{1.0f};
    for (int32_t i = 0; i < 5; ++i)
        spark->Handle(qxUpdate, &tick, static_cast<int32_t>(sizeof tick), 0);
    EXPECT_EQ(pool.Find(again), spark);
    spark->Handle(qxUpdate, &tick, static_cast<int32_t>(sizeof tick), 0);
    EXPECT_EQ(pool.Find(again), nullptr);
}

} // namespace

TEST_F(qxCarDamageTest, RocketBlastsThatFollowTheCarTheyHitThrowItOnceNotOnAndOn)
{
    // A blast's sphere that rose with the car it follows pushed it up again every step of its second: one rocket
    // threw a car 400 and more, a second one on it 1000 and more (out of the city, over its edge houses).
    struct Case
    {
        float speed;  // forward, units per second, when the first rocket hits the car's nose
        bool follows; // whether the blasts follow the car
        float second; // seconds after the first when a second rocket hits its roof; 0 for none
        float highest;
    };
    const Case cases[] = {{0.0f, false, 0.0f, 150.0f},  {0.0f, true, 0.0f, 150.0f}, {100.0f, true, 0.0f, 150.0f},
                          {200.0f, true, 0.0f, 150.0f}, {0.0f, true, 0.3f, 250.0f}, {200.0f, true, 0.3f, 250.0f}};
    for (const Case& c : cases)
    {
        const std::string name = "at " + std::to_string(static_cast<int>(c.speed)) +
                                 (c.follows ? ", followed" : ", not followed") + ", a second rocket after " +
                                 std::to_string(static_cast<int>(c.second * 1000.0f)) + " ms";
        qxCar& car = Spawn({0.0f, 0.0f, 0.0f}, 0.0f, 0, {0.0f, 0.0f, -c.speed});
        Run(0.1f);
        // The blasts' damage is not what this looks at: the car outlives them.
        car.SetHealth(1e6f);
        const auto hit = [&](const qxVector3& offset) {
            world->GetExplosions().Spawn(0, car.GetPosition() + offset, {0.0f, 0.0f, 1.0f}, qxExplosionRocket,
                                         c.follows ? car.GetHandle() : 0);
        };
        hit({0.0f, 0.0f, -15.0f});
        float highest = car.GetPosition().y;
        const int32_t secondStep = static_cast<int32_t>(c.second / kStep + 0.5f);
        for (int32_t step = 0; step < static_cast<int32_t>(3.0f / kStep); ++step)
        {
            if (c.second > 0.0f && step == secondStep)
                hit({0.0f, 18.0f, -15.0f});
            World().RunStep(kStep);
            highest = std::max(highest, car.GetPosition().y);
        }
        EXPECT_LT(highest, c.highest) << name;
        EXPECT_GT(car.GetHealth(), 0.0f) << name;
        cars.pop_back();
        // The blasts are over before the next car comes.
        Run(1.0f);
        ASSERT_TRUE(world->GetExplosions().GetActive().empty()) << name;
    }
}
