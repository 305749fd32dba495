// The car's strips in the sample city: sliding wheels take skid-mark strips from the game world's pool and
// give them back when the slide ends, a fast car streams one speed trail per trail point of its type, and
// a car leaving the scene gives everything back.
#include "vehicles/tests/qxCarFixture.h"

#include "effects/qxSkidMarks.h"
#include "effects/qxSpeedTrail.h"
#include "effects/qxStripPool.h"

#include <numbers>

namespace
{
constexpr float kQuarterTurn = std::numbers::pi_v<float> / 2.0f;
const qxVector3 kEffectsStreetStart{-900, 0, 0};

class qxCarEffectsTest : public qxCarTest
{
  protected:
    qxCar& Settled()
    {
        qxCar& car = Spawn(kEffectsStreetStart, kQuarterTurn);
        Run(0.5f);
        return car;
    }
    // Where the car stands on the street: placing it there again (SetPlacement raises the point to the body's
    // height) keeps its wheels on the ground rather than dropping them from above.
    static qxVector3 Ground(const qxCar& car) { return {car.GetPosition().x, 0.0f, car.GetPosition().z}; }
    qxStripPool<qxSkidMarks>& Skids() { return world->GetSkidMarks(); }
    qxStripPool<qxSpeedTrail>& Trails() { return world->GetSpeedTrails(); }
};
} // namespace

TEST_F(qxCarEffectsTest, SlidingWheelsMarkWhileTheySlideAndGiveTheirStripsBack)
{
    qxCar& car = Settled();
    for (const qxCar::Wheel& wheel : car.GetWheels())
        EXPECT_EQ(wheel.skid, nullptr);

    // The handbrake at speed slides: a full-detail car marks with wheels 0 and 2.
    car.SetPlacement(Ground(car), Heading(kQuarterTurn), {0, 0, -300});
    car.SetHandbrake(1.0f);
    car.SetGear(1);
    // Placed at its standing height over the settled suspension, it touches the road again a few steps on.
    Run(0.1f);
    EXPECT_NE(car.GetWheel(0).skid, nullptr);
    EXPECT_EQ(car.GetWheel(1).skid, nullptr);
    EXPECT_NE(car.GetWheel(2).skid, nullptr);
    EXPECT_EQ(car.GetWheel(3).skid, nullptr);
    EXPECT_NE(car.GetWheel(0).skid, car.GetWheel(2).skid);
    EXPECT_EQ(Skids().GetLiveCount(), 2);

    // Standing still in neutral without the handbrake: the strips go back to the pool.
    car.SetHandbrake(0.0f);
    car.SetGear(0);
    car.SetPlacement(Ground(car), Heading(kQuarterTurn), {0, 0, 0});
    Run(0.5f);
    for (const qxCar::Wheel& wheel : car.GetWheels())
        EXPECT_EQ(wheel.skid, nullptr);
    ASSERT_EQ(Skids().GetIdleCount(), 2);

    // The next slide takes them again, the one given back first first.
    const qxSkidMarks* const first = Skids().GetIdle().front();
    car.SetPlacement(Ground(car), Heading(kQuarterTurn), {0, 0, -300});
    car.SetHandbrake(1.0f);
    car.SetGear(1);
    Run(0.3f);
    EXPECT_EQ(Skids().GetIdleCount(), 0);
    EXPECT_EQ(Skids().GetLiveCount(), 2);
    EXPECT_TRUE(car.GetWheel(0).skid == first || car.GetWheel(2).skid == first);

    // Leaving the scene gives them back.
    EXPECT_TRUE(car.RemoveFromScene());
    EXPECT_EQ(Skids().GetIdleCount(), 2);
}

TEST_F(qxCarEffectsTest, AFastCarStreamsATrailFromEachTrailPointUntilItSlowsDown)
{
    qxCar& car = Settled();
    const size_t points = car.GetType().trailPoints.size();
    ASSERT_GT(points, 0u);
    EXPECT_TRUE(car.GetSpeedTrails().empty());

    car.SetPlacement(Ground(car), Heading(kQuarterTurn), {0, 0, -450});
    car.SetThrottle(1.0f);
    car.SetGear(4);
    World().RunStep(kStep);
    ASSERT_EQ(car.GetSpeedTrails().size(), points);
    for (const qxSpeedTrail* trail : car.GetSpeedTrails())
        EXPECT_NE(trail, nullptr);
    EXPECT_EQ(Trails().GetLiveCount(), static_cast<int32_t>(points));

    // At 400 and below every trail is broken and given back.
    car.SetThrottle(0.0f);
    car.SetPlacement(Ground(car), Heading(kQuarterTurn), {0, 0, -300});
    World().RunStep(kStep);
    for (const qxSpeedTrail* trail : car.GetSpeedTrails())
        EXPECT_EQ(trail, nullptr);
    EXPECT_EQ(Trails().GetIdleCount(), static_cast<int32_t>(points));
}
