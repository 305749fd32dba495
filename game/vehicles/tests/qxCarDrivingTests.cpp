// The car's driving simulation in the sample city, headless, on the real physics layer: the drive through
// the gears and the brakes, steering, grip, drift and the handbrake slide, the engine without load, the
// crash check, cars far from every player, the follow camera's field of view and the upside-down reset.
#include "vehicles/tests/qxCarFixture.h"

#include "physics/qxPhysicsSphere.h"
#include "physics/qxPhysicsTriMesh.h"
#include "vehicles/qxCarBoost.h"

#include <cmath>
#include <numbers>
#include <set>
#include <utility>

namespace
{
constexpr float kHalfPi = std::numbers::pi_v<float> / 2.0f;
// A quarter turn to the left of -z (the engine turns +z towards +x): the nose towards +x.
constexpr float kFacingPlusX = -kHalfPi;
// The street along x through z = 0: from x = -900 a car heading +x has 1,700 units before the city's edge.
const qxVector3 kStreetStart{-900, 0, 0};

// The type's top speed (km/h, as the front end shows it, on the HUD's scale: units a second x 0.18) in units a second.
float TopSpeedUnits(const qxCarType& type)
{
    return type.settings.topSpeed / 0.18f;
}

class qxCarDrivingTest : public qxCarTest
{
  protected:
    // Steps with the automatic gearbox as the human driver works it; a car nearing the city's edge is put back
    // to the start of the street with its velocity, as if the street went on.
    void Drive(qxCar& car, float seconds, std::vector<int32_t>* gears = nullptr)
    {
        for (int32_t i = 0; i < static_cast<int32_t>(seconds * 75.0f); ++i)
        {
            car.SetGear(car.ChooseGear(0.1f));
            if (gears != nullptr && (gears->empty() || gears->back() != car.GetControls().gear))
                gears->push_back(car.GetControls().gear);
            World().RunStep(kStep);
            if (car.GetPosition().x > 800.0f)
                car.SetPlacement({kStreetStart.x, 0, car.GetPosition().z}, Heading(kFacingPlusX), LocalVelocity(car));
        }
    }

    qxCar& Settled(const qxVector3& point = kStreetStart, float yaw = kFacingPlusX)
    {
        qxCar& car = Spawn(point, yaw);
        Run(0.5f);
        return car;
    }
};

TEST_F(qxCarDrivingTest, FullThrottleClimbsThroughTheGearsToTopSpeedAndTheBrakesStopTheCar)
{
    qxCar& car = Settled();
    EXPECT_TRUE(car.IsOnGround());
    // The suspension holds the body up: the wheels' bottoms near the ground, the box clear of it.
    EXPECT_NEAR(car.GetPosition().y, 4.0f, 1.0f);

    car.SetThrottle(1.0f);
    std::vector<int32_t> gears;
    Drive(car, 40.0f, &gears);
    EXPECT_EQ(gears, (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_NEAR(ForwardSpeed(car), TopSpeedUnits(car.GetType()), 0.05f * TopSpeedUnits(car.GetType()));
    EXPECT_NEAR(car.GetPosition().z, 0.0f, 1.0f) << "drove straight";
    EXPECT_GE(car.GetTopSpeed(), ForwardSpeed(car) - 1.0f);

    car.SetThrottle(0.0f);
    car.SetBrake(1.0f);
    Drive(car, 5.0f);
    EXPECT_NEAR(ForwardSpeed(car), 0.0f, 0.5f);
    Drive(car, 2.0f);
    EXPECT_FALSE(car.GetBody()->IsEnabled()) << "a car at rest sleeps";

    // Any control wakes it again.
    car.SetBrake(0.0f);
    car.SetThrottle(1.0f);
    Drive(car, 1.0f);
    EXPECT_GT(ForwardSpeed(car), 20.0f);
}

// What the car tells drivers that plan ahead is what its step does: the slowing of the full brake (the real
// slowing falls a little short of the brake force's), and the radius of its tightest turn at a speed (from the
// turn rate of a car held at full lock, over a few steps).
TEST_F(qxCarDrivingTest, TheFullBrakeAndTheTightestTurnAreWhatTheCarSaysTheyAre)
{
    qxCar& car = Settled();
    // The sudden speeds the test gives are no crashes.
    car.SetCrashCheckDelay(100.0f);
    car.SetPlacement(car.GetPosition(), car.GetOrientation(), {0, 0, -300});
    car.SetBrake(1.0f);
    Run(kStep);
    const float before = ForwardSpeed(car);
    Run(0.4f);
    EXPECT_NEAR((before - ForwardSpeed(car)) / 0.4f, car.GetFullBrakeDeceleration(),
                0.2f * car.GetFullBrakeDeceleration());

    for (const float speed : {60.0f, 150.0f, 250.0f})
    {
        SCOPED_TRACE(speed);
        car.SetBrake(0.0f);
        car.SetPlacement({kStreetStart.x, car.GetPosition().y, 0}, Heading(kHalfPi), {0, 0, -speed});
        car.SetSteering(1.0f);
        // The wheels swing to the lock first.
        Run(0.5f);
        car.SetPlacement(car.GetPosition(), car.GetOrientation(), {0, 0, -speed});
        const qxVector3 heading = qxCarFrame::FromQuaternion(car.GetOrientation()).Forward();
        Run(5.0f * kStep);
        const qxVector3 turned = qxCarFrame::FromQuaternion(car.GetOrientation()).Forward();
        const float yawRate = std::acos(std::clamp(heading.Dot(turned), -1.0f, 1.0f)) / (5.0f * kStep);
        const float radius = ForwardSpeed(car) / yawRate;
        EXPECT_NEAR(radius, car.GetTightestTurnRadius(ForwardSpeed(car)), 0.15f * radius);
    }
}

TEST_F(qxCarDrivingTest, ReverseDrivesBackwards)
{
    qxCar& car = Settled();
    car.SetThrottle(1.0f);
    car.SetGear(-1);
    Run(2.0f);
    EXPECT_LT(ForwardSpeed(car), -30.0f);
}

TEST_F(qxCarDrivingTest, AClearedControlFlagCoastsWithTheBrakeOnWhateverTheDriverHolds)
{
    qxCar& car = Spawn(kStreetStart, kFacingPlusX, 0, {0, 0, -300});
    Run(0.2f);
    car.SetUnderControl(false);
    car.SetThrottle(1.0f);
    car.SetGear(1);
    Run(kStep);
    EXPECT_EQ(car.GetControls().throttle, 0.0f);
    EXPECT_EQ(car.GetControls().brake, 0.25f);
    Run(2.0f);
    EXPECT_LT(ForwardSpeed(car), 250.0f);
}

TEST_F(qxCarDrivingTest, WheelAngleFollowsTheSteeringAtOnceOrEasesTowardIt)
{
    qxCar& car = Settled();
    const float lock = car.GetType().settings.steeringAngle;
    car.SetSteering(0.5f);
    Run(kStep);
    EXPECT_FLOAT_EQ(car.GetWheelAngle(), 0.5f * lock);

    car.SetInstantSteering(false);
    car.SetSteering(1.0f);
    Run(kStep);
    // Outward at 5 per second, back toward the centre at 15.
    EXPECT_NEAR(car.GetWheelAngle(), Lerp(0.5f * lock, lock, 5.0f * kStep), 1e-5f);
    const float before = car.GetWheelAngle();
    car.SetSteering(0.0f);
    Run(kStep);
    EXPECT_NEAR(car.GetWheelAngle(), Lerp(before, 0.0f, 15.0f * kStep), 1e-5f);
}

TEST_F(qxCarDrivingTest, SteeringRightTurnsTheCarToItsRightAndTheLimitNarrowsWithSpeed)
{
    // Heading -z, the car's right is -x (the chase camera's screen right): a positive steering (the human
    // driver's right minus left) swings the nose, the front wheels and the drift that way, a negative one the
    // other way.
    for (const float steering : {1.0f, -1.0f})
    {
        cars.clear();
        qxCar& car = Settled({0, 0, 250}, 0.0f);
        car.SetGear(1);
        car.SetThrottle(1.0f);
        car.SetSteering(steering);
        Run(1.0f);
        const qxCarFrame frame = qxCarFrame::FromQuaternion(car.GetOrientation());
        EXPECT_LT(frame.Forward().x * steering, -0.2f) << steering;
        EXPECT_LT(car.GetPosition().x * steering, -1.0f) << steering << ": the car went that way";
        // The drawn front wheels point that way from the nose; the rear ones along it.
        for (int32_t i = 0; i < 4; ++i)
        {
            const qxMatrix w = car.GetWheelMatrix(i, false, qxMatrix());
            const qxCarFrame wheel{{w.m[0][0], w.m[0][1], w.m[0][2]},
                                   {w.m[1][0], w.m[1][1], w.m[1][2]},
                                   {w.m[2][0], w.m[2][1], w.m[2][2]}};
            const float across = wheel.Forward().Dot(qxCarFrame{}.Right()) * steering;
            if (i < 2)
                EXPECT_GT(across, 0.3f) << steering << " wheel " << i;
            else
                EXPECT_NEAR(across, 0.0f, 1e-3f) << steering << " wheel " << i;
        }
    }

    qxCar& car = Settled({0, 0, 250});
    struct Case
    {
        float speed;
        float pedal;
        float factor;
    };
    for (const Case& c : {Case{0, 0, 1.0f}, Case{29, 1, 1.0f}, Case{30, 0, 1.0f}, Case{167.5f, 0, 0.6f},
                          Case{305, 0, 0.15f}, Case{305, 1, 0.1f}, Case{1000, -1, 0.2f}})
    {
        car.SetSmoothedPedal(c.pedal);
        EXPECT_NEAR(car.SteerLimit({0, 0, -c.speed}), c.factor, 1e-5f) << c.speed << " " << c.pedal;
    }

    // Drivers steer toward a direction: to the right is a positive steering; at a factor of 0.4 no wish turns
    // the wheel past 0.9.
    car.SetGear(1);
    car.SetSteerLimit(0.4f);
    const qxCarFrame frame = qxCarFrame::FromQuaternion(car.GetOrientation());
    const float excess = car.SteerToward(frame.Right() + frame.Forward());
    EXPECT_FLOAT_EQ(car.GetControls().steering, 0.9f);
    EXPECT_NEAR(excess, std::atan(1.0f) / 0.4f - 0.9f, 1e-4f);
    car.SetSteerLimit(1.0f);
    car.SteerToward(frame.Right().Negated() + frame.Forward() * 10.0f);
    EXPECT_NEAR(car.GetControls().steering, -std::atan(0.1f), 1e-4f);
    car.SteerToward(frame.Forward().Negated() + frame.Right() * 0.1f);
    EXPECT_FLOAT_EQ(car.GetControls().steering, 1.0f) << "behind: full lock";
    car.SetGear(-1);
    car.SteerToward(frame.Right() + frame.Forward());
    EXPECT_LT(car.GetControls().steering, 0.0f) << "reversing steers the other way";
}

TEST(qxCarFrameTest, TheCarTurnsAboutItsRoofAsTheEngineTurnsAboutUp)
{
    // The car's own turns and the engine's (the wheels drawn, the cameras, the placements of missions) are one
    // rotation: a positive angle takes +z towards +x, so a car heading -z turns its nose to -x, its right.
    for (const float angle : {0.3f, -0.3f, 1.2f, -2.5f})
    {
        qxQuaternion engine;
        engine.RotateAxisPost({0.0f, 1.0f, 0.0f}, angle);
        const qxCarFrame expected = qxCarFrame::FromQuaternion(engine);
        const qxCarFrame yaw = qxCarFrame::Yaw(angle);
        for (const auto& [got, want] : {std::pair{yaw.x, expected.x}, {yaw.y, expected.y}, {yaw.z, expected.z}})
            EXPECT_LT((got - want).Length(), 1e-5f) << angle;
        const qxCarFrame turned = qxCarFrame{}.Yawed(angle);
        EXPECT_NEAR(turned.Forward().Dot(qxCarFrame{}.Right()), std::sin(angle), 1e-5f) << angle;
    }
    EXPECT_LT((qxCarFrame{}.Right() - qxVector3{-1.0f, 0.0f, 0.0f}).Length(), 1e-6f);
}

TEST_F(qxCarDrivingTest, ACarSteeredTowardAPointReachesItOnEitherSide)
{
    // The drivers' loop: each step the car steers at the point and drives. Heading -z up the street x = 0, a
    // point on the cross street z = 0 to either side is reached: the steering and the turn agree on the side.
    for (const float side : {-1.0f, 1.0f})
    {
        cars.clear();
        qxCar& car = Settled({0, 0, 250}, 0.0f);
        const qxVector3 target{side * 80.0f, car.GetPosition().y, -10.0f};
        car.SetGear(1);
        car.SetThrottle(1.0f);
        float closest = 1e9f;
        for (int32_t i = 0; i < 5 * 75; ++i)
        {
            qxVector3 way = target - car.GetPosition();
            way.y = 0.0f;
            closest = std::min(closest, way.Length());
            way.Normalize();
            car.SteerToward(way);
            World().RunStep(kStep);
        }
        EXPECT_LT(closest, 30.0f) << side;
    }
}

TEST_F(qxCarDrivingTest, TurningKeepsTheNoseLevelWhenTheAxlesStandAtDifferentHeights)
{
    // A type whose front axle sits higher than its rear one: the line between the axle points rises, and a
    // turn built on it unlevelled would tilt the nose a little more with every step.
    types[0]->frontAxleCentre.y += 4.0f;
    qxCar& car = Settled({0, 0, 250});
    car.SetGear(1);
    car.SetThrottle(0.5f);
    car.SetSteering(0.7f);
    Run(2.0f);
    const qxCarFrame frame = qxCarFrame::FromQuaternion(car.GetOrientation());
    EXPECT_NEAR(frame.Forward().y, 0.0f, 0.02f);
    EXPECT_NEAR(frame.x.Dot(frame.z), 0.0f, 1e-4f);
    EXPECT_TRUE(car.IsOnGround());
}

TEST_F(qxCarDrivingTest, SidewaysSpeedDecaysByGripOrSlidesUnderTheHandbrake)
{
    struct Case
    {
        float handbrake;
        float expected; // sideways speed after one step from 100
    };
    // Grip takes 10 per second of the sideways speed; the full handbrake at most 25 x 10 per second squared.
    for (const Case& c : {Case{0.0f, 100.0f * (1.0f - 10.0f * kStep)}, Case{1.0f, 100.0f - 250.0f * kStep}})
    {
        cars.clear();
        qxCar& car = Settled();
        car.SetPlacement(kStreetStart, Heading(kFacingPlusX), {100, 0, -300});
        car.SetHandbrake(c.handbrake);
        car.SetGear(1);
        World().RunStep(kStep);
        EXPECT_NEAR(LocalVelocity(car).x, c.expected, 2.0f) << c.handbrake;
    }
}

TEST_F(qxCarDrivingTest, FullLockWithTheHandbrakeDriftsAndTheDriftSettlesWhenReleased)
{
    qxCar& car = Settled({0, 0, 250});
    car.SetPlacement({0, 0, 250}, Heading(0), {0, 0, -300});
    car.SetGear(3);
    car.SetSteering(1.0f);
    car.SetHandbrake(1.0f);
    Run(0.3f);
    EXPECT_GT(car.GetDriftAngle(), 0.1f) << "the nose swings into the turn";
    EXPECT_LE(car.GetDriftAngle(), 2.0f * car.GetType().settings.steeringAngle + 1e-5f);
    car.SetSteering(0.0f);
    car.SetHandbrake(0.0f);
    Run(1.5f);
    EXPECT_NEAR(car.GetDriftAngle(), 0.0f, 0.01f);

    // Without the handbrake a full lock at low speed does not drift.
    car.SetPlacement({0, 0, 250}, Heading(0), {0, 0, -100});
    car.SetSteering(1.0f);
    Run(0.3f);
    EXPECT_NEAR(car.GetDriftAngle(), 0.0f, 0.01f);
}

TEST_F(qxCarDrivingTest, LowSpeedBrakingSetsTheSpeedWithoutAForce)
{
    qxCar& car = Settled();
    car.SetPlacement(kStreetStart, Heading(kFacingPlusX), {0, 0, -8});
    car.SetBrake(1.0f);
    car.SetGear(1);
    World().RunStep(kStep);
    EXPECT_NEAR(ForwardSpeed(car), 0.0f, 0.1f);
}

TEST_F(qxCarDrivingTest, TheEngineRevsFreelyInNeutralAndInTheAir)
{
    qxCar& car = Settled();
    const float top = static_cast<float>(car.GetType().settings.torqueCurve.size()) * 500.0f;
    struct Case
    {
        int32_t gear;
        float throttle;
        float start;
        float perSecond;
    };
    for (const Case& c : {Case{0, 1.0f, 2000, 6000}, Case{0, 0.0f, 6000, -4000}, Case{0, 1.0f, top - 10, 10 * 75},
                          Case{0, 0.0f, 1010, -10 * 75}})
    {
        car.SetGear(c.gear);
        car.SetThrottle(c.throttle);
        car.SetCurrentRpm(c.start);
        Run(kStep);
        EXPECT_NEAR(car.GetCurrentRpm(), c.start + c.perSecond * kStep, 0.5f) << c.start;
        EXPECT_EQ(car.GetWheelRpm(), car.GetCurrentRpm());
    }
    // Lifted into the air in gear: the wheels lose the ground, the gear is kept, the engine revs at 2000/s.
    car.SetGear(2);
    car.SetThrottle(1.0f);
    car.SetPlacement({kStreetStart.x, 300, 0}, Heading(kFacingPlusX), {});
    Run(0.2f);
    ASSERT_FALSE(car.IsOnGround());
    EXPECT_EQ(car.ChooseGear(0.1f), 2);
    const float before = car.GetCurrentRpm();
    Run(kStep);
    EXPECT_NEAR(car.GetCurrentRpm(), std::min(before + 2000.0f * kStep, top), 0.5f);
}

TEST_F(qxCarDrivingTest, TorqueCurveAndGearRatiosAreReadInsideTheirLists)
{
    qxCar& car = Settled();
    const qxCarSettings& s = car.GetType().settings;
    EXPECT_FLOAT_EQ(car.GetTorque(-100.0f), s.torqueCurve[0]);
    EXPECT_FLOAT_EQ(car.GetTorque(750.0f), (s.torqueCurve[1] + s.torqueCurve[2]) / 2.0f);
    EXPECT_FLOAT_EQ(car.GetTorque(1e30f), s.torqueCurve.back());
    EXPECT_FLOAT_EQ(car.GetGearRatio(-1), s.gearRatios[0]);
    EXPECT_FLOAT_EQ(car.GetGearRatio(1), s.gearRatios[2]);
    // Gears outside reverse .. n are held to the ends of the list.
    EXPECT_FLOAT_EQ(car.GetGearRatio(-7), s.gearRatios[0]);
    EXPECT_FLOAT_EQ(car.GetGearRatio(99), s.gearRatios.back());
    car.SetGear(99);
    car.SetThrottle(1.0f);
    Run(0.2f);
    EXPECT_TRUE(std::isfinite(car.GetVelocity().Length()));
}

TEST_F(qxCarDrivingTest, ThreeWheelsOnTheGroundMakeTheCarGroundedTwoDoNot)
{
    qxCar& car = Settled();
    struct Case
    {
        std::array<float, 4> times;
        float health;
        bool grounded;
    };
    for (const Case& c : {Case{{0, 0, 0, 0}, 500, true}, Case{{0, 0.15f, 0, 1}, 500, true},
                          Case{{0, 0.16f, 0, 1}, 500, false}, Case{{0, 0, 0, 0}, 0, false}})
    {
        for (size_t i = 0; i < 4; ++i)
            car.SetWheelGroundTime(i, c.times[i]);
        car.SetHealth(c.health);
        EXPECT_EQ(car.IsOnGround(), c.grounded) << c.times[1] << " " << c.health;
    }
}

TEST_F(qxCarDrivingTest, ChooseGearPicksTheBestTorqueAndHoldsTheCurrentGearByTheHysteresis)
{
    qxCar& car = Settled();
    car.SetPlacement(kStreetStart, Heading(kFacingPlusX), {0, 0, -300});
    Run(kStep);
    // At 300 units per second gear 2 gives the most torque at the wheels; a large hysteresis keeps gear 1.
    car.SetGear(3);
    EXPECT_EQ(car.ChooseGear(0.0f), 2);
    car.SetGear(1);
    EXPECT_EQ(car.ChooseGear(10.0f), 1);
}

TEST_F(qxCarDrivingTest, CrashDamageGrowsAboveThirtyAndABigCrashTakesTheControlsOnTheHostOnly)
{
    for (const auto& [dv, amount] :
         std::vector<std::pair<float, float>>{{30, 0}, {31, 0.125f}, {130, 12.5f}, {500, 25}})
        EXPECT_NEAR(qxCar::CrashDamage(dv), amount, 1e-4f) << dv;

    // Alone or on the host (which holds a client of its own too) the crash takes the controls; a client waits for
    // the host's word.
    struct Role
    {
        const char* name;
        bool hosting;
        bool client;
        bool keepsControl;
    };
    for (const Role& role :
         {Role{"alone", false, false, false}, Role{"host", true, true, false}, Role{"client", false, true, true}})
    {
        cars.clear();
        network.hosting = role.hosting;
        network.client = role.client;
        qxCar& car = Settled();
        // Flying into a wall at 150 units per second is a change of more than 100 in one step.
        car.SetCrashCheckVelocity(car.GetVelocity() + qxVector3{150, 0, 0});
        Run(kStep);
        EXPECT_EQ(car.IsUnderControl(), role.keepsControl) << role.name;
    }

    // In a game with human players, only a crash within 2000 of one of them counts.
    network.hosting = false;
    network.client = false;
    qxGame& game = GameWithPlayerAt({});
    for (const float away : {1500.0f, 2500.0f})
    {
        cars.clear();
        qxCar& car = Settled();
        game.GetHumanPlayers().front().position = car.GetPosition() + qxVector3{0, 0, away};
        car.SetCrashCheckVelocity(car.GetVelocity() + qxVector3{150, 0, 0});
        const float health = car.GetHealth();
        Run(kStep);
        EXPECT_EQ(car.IsUnderControl(), away >= 2000.0f) << away;
        EXPECT_EQ(car.GetHealth() < health, away < 2000.0f) << away;
    }

    // A car the check waits for (just respawned, or far from every player) that gets under way is no crash once
    // the check looks again: it compares one step, not the wait.
    for (const bool respawned : {true, false})
    {
        cars.clear();
        qxCar& car = Settled();
        game.GetHumanPlayers().front().position = car.GetPosition() + qxVector3{0, 0, respawned ? 0.0f : 2500.0f};
        car.SetCrashCheckDelay(respawned ? 0.5f : 0.0f);
        car.SetCrashCheckVelocity(car.GetVelocity());
        const float health = car.GetHealth();
        car.SetPlacement(car.GetPosition(), car.GetOrientation(), {0, 0, -150});
        Run(kStep);
        car.SetPlacement(car.GetPosition(), car.GetOrientation(), {0, 0, -150});
        game.GetHumanPlayers().front().position = car.GetPosition();
        Run(1.0f);
        EXPECT_TRUE(car.IsUnderControl()) << respawned;
        EXPECT_EQ(car.GetHealth(), health) << respawned;
    }
}

TEST_F(qxCarDrivingTest, CarsFarFromEveryHumanPlayerDriveThroughEachOther)
{
    // A car at rest, and one coming at it along the street at 300 units per second.
    qxGame& game = GameWithPlayerAt({});
    for (const float away : {0.0f, 2500.0f})
    {
        cars.clear();
        qxCar& standing = Settled({-500, 0, 0});
        qxCar& coming = Spawn(kStreetStart, kFacingPlusX, 0, {0, 0, -300});
        game.GetHumanPlayers().front().position = standing.GetPosition() + qxVector3{0, 0, away};
        const float stoodAt = standing.GetPosition().x;
        Run(2.0f);
        if (away == 0.0f)
        {
            EXPECT_LT(coming.GetPosition().x, standing.GetPosition().x) << "near a player the cars collide";
            EXPECT_GT(standing.GetPosition().x, stoodAt + 5.0f) << "near a player the car is pushed";
        }
        else
        {
            EXPECT_GT(coming.GetPosition().x, standing.GetPosition().x + 50.0f) << "far away the cars pass";
            EXPECT_NEAR(standing.GetPosition().x, stoodAt, 1.0f);
        }
    }
}

TEST_F(qxCarDrivingTest, TheFollowCameraWidensItsViewWithTheSpeedOfItsCar)
{
    // The camera follows the car's owner, a handle with no entity behind it: the camera's own blend toward a
    // view then stays out, and what the car sets shows alone.
    GameWithPlayerAt({});
    qxEntityCamera& camera = *world->GetCamera();
    constexpr float kDegree = std::numbers::pi_v<float> / 180.0f;
    struct Case
    {
        int32_t mode;
        float speed;
        bool followed;
    };
    for (const Case& c : {Case{0, 0.0f, true}, Case{0, 400.0f, true}, Case{3, 650.0f, true}, Case{0, 650.0f, false},
                          Case{10, 400.0f, true}, Case{13, 400.0f, true}, Case{16, 400.0f, true}})
    {
        cars.clear();
        qxCar& car = Settled();
        car.SetOwnerHandle(4242);
        camera.target = c.followed ? car.GetOwnerHandle() : 4343;
        camera.view = c.mode;
        car.GetBody()->SetLinearVelocity({c.speed, 0, 0});
        camera.SetFov(60.0f * kDegree);
        Run(kStep);
        const float speed = car.GetVelocity().Length() * 0.00144f;
        float expected = 60.0f * kDegree;
        if (c.followed && c.mode < 10)
            expected = Lerp(expected, Lerp(40.0f * kDegree, 100.0f * kDegree, speed * speed), 2.0f * kStep);
        else if (c.followed && c.mode != 16)
            expected = 75.0f * kDegree;
        EXPECT_NEAR(camera.GetFov(), expected, 1e-5f) << c.mode << " " << c.speed << " " << c.followed;
    }
    // Kept at 650 the view goes on opening toward 100 degrees.
    cars.clear();
    qxCar& car = Settled();
    car.SetOwnerHandle(4242);
    camera.target = car.GetOwnerHandle();
    camera.view = 0;
    camera.SetFov(75.0f * kDegree);
    for (int32_t i = 0; i < 75; ++i)
    {
        car.SetPlacement(kStreetStart, Heading(kFacingPlusX), {0, 0, -650});
        Run(kStep);
    }
    EXPECT_GT(camera.GetFov(), 85.0f * kDegree);
}

TEST_F(qxCarDrivingTest, AnUpsideDownCarIsSetUprightAgain)
{
    // On its back, wrecked by the crash check (the body's up points down): its timer runs four times as fast
    // at low speed while it touches the ground, but the controls are gone, so it stays.
    qxCar& car = Spawn(kStreetStart, 0.0f);
    qxQuaternion back = Heading(kFacingPlusX);
    back.RotateAxisPost(qxCarFrame::FromQuaternion(back).Forward(), std::numbers::pi_v<float>);
    car.SetUnderControl(false);
    car.SetPlacement({kStreetStart.x, 20, 0}, back, {});
    Run(2.0f);
    EXPECT_LT(qxCarFrame::FromQuaternion(car.GetOrientation()).y.y, -0.9f);
    EXPECT_GT(car.GetUpsideDownTime(), 5.0f);

    // Given back its controls (a respawn, the host's state), it stands on its wheels, heading as before.
    car.SetUnderControl(true);
    car.SetFullDetail(false);
    Run(kStep);
    const qxCarFrame frame = qxCarFrame::FromQuaternion(car.GetOrientation());
    EXPECT_GT(frame.y.y, 0.99f);
    EXPECT_NEAR(frame.Forward().x, 1.0f, 0.01f);
    EXPECT_EQ(car.GetUpsideDownTime(), 0.0f);
    Run(1.0f);
    EXPECT_TRUE(car.IsOnGround());

    // In the air the timer holds.
    car.SetUnderControl(false);
    car.SetPlacement({kStreetStart.x, 400, 0}, back, {});
    Run(0.2f);
    const float held = car.GetUpsideDownTime();
    Run(0.2f);
    EXPECT_EQ(car.GetUpsideDownTime(), held);
}

TEST_F(qxCarDrivingTest, BoostRaisesTheSpeedUntilTheGaugeIsEmpty)
{
    qxCar& plain = Settled();
    qxCar& boosted = Settled({kStreetStart.x, 0, 500});
    for (qxCar* car : {&plain, &boosted})
    {
        car->SetThrottle(1.0f);
        car->SetGear(1);
    }
    boosted.GetBoost()->SetActive(true);
    Run(1.0f);
    // About 0.26 of the gauge goes in the first second.
    EXPECT_NEAR(boosted.GetBoost()->gauge, 0.74f, 0.01f);
    EXPECT_GT(ForwardSpeed(boosted), ForwardSpeed(plain) * 1.5f);
    EXPECT_EQ(boosted.GetBoost()->fader, 1.0f);

    Run(4.8f);
    EXPECT_TRUE(boosted.GetBoost()->IsActive());
    Run(0.2f);
    // Empty after about 5.85 seconds, and the boost ends with it.
    EXPECT_EQ(boosted.GetBoost()->gauge, 0.0f);
    EXPECT_FALSE(boosted.GetBoost()->IsActive());
    boosted.GetBoost()->SetActive(true);
    EXPECT_FALSE(boosted.GetBoost()->IsActive()) << "an empty gauge refuses";
    boosted.GetBoost()->Add(0.5f);
    boosted.GetBoost()->SetActive(true);
    EXPECT_TRUE(boosted.GetBoost()->IsActive());

    // A wreck stops boosting.
    boosted.SetHealth(0.0f);
    Run(kStep);
    EXPECT_FALSE(boosted.GetBoost()->IsActive());
}

TEST_F(qxCarDrivingTest, ACarThatLeavesTheCityFallsUntilTheSafetyPlaneHoldsIt)
{
    qxCar& car = Spawn({900, 0, 0}, kFacingPlusX, 0, {0, 0, -300});
    car.SetThrottle(1.0f);
    car.SetGear(2);
    Run(1.0f);
    EXPECT_GT(car.GetPosition().x, 1000.0f);
    EXPECT_FALSE(car.IsOnGround());
    Run(5.0f);
    // Below the city the safety plane stops the fall (and would hurt the car, once cars take damage).
    EXPECT_NEAR(car.GetPosition().y, -360.0f, 20.0f);
    EXPECT_NEAR(car.GetVelocity().y, 0.0f, 5.0f);
}

TEST_F(qxCarDrivingTest, AValueThatIsNotANumberIsPutRightWithoutStoppingTheGame)
{
    qxCar& car = Settled();
    car.SetThrottle(1.0f);
    car.SetGear(1);
    Run(0.5f);
    car.GetBody()->SetLinearVelocity({NAN, 0, 0});
    Run(0.5f);
    EXPECT_TRUE(std::isfinite(car.GetPosition().x));
    EXPECT_TRUE(std::isfinite(car.GetVelocity().x));
}

TEST_F(qxCarDrivingTest, APlacedCarHasItsWheelsAndHullUnderItBeforeItsOwnFirstStep)
{
    // The world's step tests contacts before it hands the cars their update: a wheel or hull still where the
    // geometry was made (the city's origin) would touch the ground there, with values the solver cannot take,
    // and spin its wheel from there to the car in the car's first step.
    struct Case
    {
        qxVector3 point;
        float yaw;
        qxVector3 teleport;
    };
    for (const Case& c : {Case{{300, 0, 0}, kHalfPi, {-500, 0, 500}}, Case{{0, 0, 0}, 0.0f, {0, 0, 250}},
                          Case{{-300, 0, 445}, 1.0f, {55, 0, 380}}})
    {
        qxLogCapture log;
        qxCar& car = Spawn(c.point, c.yaw, 1);
        const auto expectUnderTheCar = [&car](const char* when) {
            const qxCarFrame frame = qxCarFrame::FromQuaternion(car.GetOrientation());
            for (const qxCar::Wheel& wheel : car.GetWheels())
            {
                const qxVector3 expected =
                    car.GetPosition() + frame.ToWorld(wheel.localPosition + qxVector3{0, wheel.offset, 0});
                EXPECT_LT((wheel.sphere->GetPosition() - expected).Length(), 0.01f) << when;
                EXPECT_LT((wheel.lastPosition - expected).Length(), 0.01f) << when;
            }
            EXPECT_LT((car.GetHull()->GetPosition() - car.GetPosition()).Length(), 0.01f) << when;
        };
        expectUnderTheCar("spawned");
        Run(kStep);
        EXPECT_EQ(log.Count("unusable values"), 0) << c.point.x << " " << c.point.z;
        for (const qxCar::Wheel& wheel : car.GetWheels())
            EXPECT_LT(std::fabs(wheel.spinRate), 1.0f) << c.point.x << " " << c.point.z;
        car.SetPlacement(c.teleport, Heading(c.yaw), {});
        expectUnderTheCar("teleported");
        Run(kStep);
        EXPECT_EQ(log.Count("unusable values"), 0) << c.teleport.x << " " << c.teleport.z;
        for (const qxCar::Wheel& wheel : car.GetWheels())
            EXPECT_LT(std::fabs(wheel.spinRate), 1.0f) << c.teleport.x << " " << c.teleport.z;
        cars.clear();
    }
}

} // namespace

// The select screen's sheet of each sample car says what the car does on the HUD's scale (units a second x 0.18):
// its seconds from a standstill to 50 and to 100 km/h and its top speed, with the throttle held and the gearbox
// worked as the player's driver works it, on a level street. Once at its top speed, the boost held until its gauge
// runs dry lifts it a few km/h higher. Each car's figures are printed for the record.
TEST_F(qxCarDrivingTest, EachSampleCarDoesWhatItsSheetSays)
{
    constexpr float kHudScale = 0.18f;
    const SampleCarKind kinds[] = {SampleCarKind::Everyday, SampleCarKind::Police, SampleCarKind::Small,
                                   SampleCarKind::Sports};
    for (size_t t = 0; t < std::size(kinds); ++t)
    {
        const SampleCarSheet sheet = SampleCarSheetOf(kinds[t]);
        SCOPED_TRACE(ToUtf8(types[t]->name));
        qxCar& car = Spawn(kStreetStart, kFacingPlusX, static_cast<int32_t>(t));
        Run(0.5f);
        car.SetThrottle(1.0f);
        float to50 = 0.0f;
        float to100 = 0.0f;
        float top = 0.0f;
        for (int32_t step = 1; step <= 60 * 75; ++step)
        {
            car.SetGear(car.ChooseGear(0.45f));
            World().RunStep(kStep);
            if (car.GetPosition().x > 800.0f)
                car.SetPlacement({kStreetStart.x, 0, car.GetPosition().z}, Heading(kFacingPlusX), LocalVelocity(car));
            const float hud = ForwardSpeed(car) * kHudScale;
            if (to50 == 0.0f && hud >= 50.0f)
                to50 = static_cast<float>(step) * kStep;
            if (to100 == 0.0f && hud >= 100.0f)
                to100 = static_cast<float>(step) * kStep;
            top = std::max(top, hud);
        }
        float boosted = top;
        qxCarBoost* const boost = car.GetBoost();
        ASSERT_NE(boost, nullptr);
        boost->gauge = 1.0f;
        while (boost->gauge > 0.0f)
        {
            boost->SetActive(true);
            car.SetGear(car.ChooseGear(0.45f));
            World().RunStep(kStep);
            if (car.GetPosition().x > 800.0f)
                car.SetPlacement({kStreetStart.x, 0, car.GetPosition().z}, Heading(kFacingPlusX), LocalVelocity(car));
            boosted = std::max(boosted, ForwardSpeed(car) * kHudScale);
        }
        std::printf("%s: 0-50 km/h %.1f s, 0-100 km/h %.1f s, top speed %.0f km/h, %.0f km/h with the boost\n",
                    ToUtf8(types[t]->name).c_str(), to50, to100, top, boosted);
        EXPECT_NEAR(to50, sheet.time0To100, 0.1f * sheet.time0To100);
        EXPECT_NEAR(to100, sheet.time0To160, 0.1f * sheet.time0To160);
        EXPECT_NEAR(top, sheet.topSpeed, 0.05f * sheet.topSpeed);
        EXPECT_EQ(types[t]->settings.topSpeed, sheet.topSpeed);
        EXPECT_GT(boosted, top + 3.0f);
        cars.clear();
    }
}
