// Rocket pods on a driven car of the sample city, launching the world's real rockets: pods in turn with their
// reload, the count and its end, the wrecked car's last shot, the script's fire order, the aim floor, the
// relay to the peers, and a type without rocket mounts.
#include "base/tests/qxLogCapture.h"
#include "vehicles/tests/qxLauncherFixture.h"

#include "vehicles/qxCarWeaponMessages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

constexpr float kNear = 1e-3f;

float Distance(const qxVector3& a, const qxVector3& b)
{
    return (a - b).Length();
}

} // namespace

TEST_F(qxLauncherTest, ThreeMountsGiveSixRocketsLaunchedFromThePodsInTurnOneSecondApart)
{
    const std::vector<qxWeaponMount> mounts = {{{-10.0f, 14.0f, 0.0f}, {0.0f, 0.0f, -1.0f}},
                                               {{0.0f, 16.0f, 2.0f}, {0.0f, 0.0f, -1.0f}},
                                               {{10.0f, 14.0f, 0.0f}, {0.6f, 0.0f, -0.8f}}};
    qxCar& car = DrivenCar(&mounts);
    qxCarRocket& pods = GiveRocket(car);
    ASSERT_EQ(car.GetWeapon(), &pods);
    EXPECT_EQ(pods.GetRocketsLeft(), 6);
    EXPECT_EQ(pods.GetAmmoFraction(), 1.0f);
    ASSERT_EQ(sounds.Count("Rocket_Active.WAV"), 1);
    EXPECT_EQ(sounds.played.front().nearDistance, 100.0f);
    EXPECT_EQ(sounds.played.front().farDistance, 250.0f);

    const std::vector<size_t> expectedPods = {0, 1, 2, 0, 1, 2};
    EXPECT_EQ(pods.GetShownPods(), (std::vector<size_t>{0, 1, 2}));
    for (size_t shot = 0; shot < expectedPods.size(); ++shot)
    {
        pods.Control(true, true, false, false);
        const std::vector<qxLaunched> rockets = Rockets();
        ASSERT_EQ(rockets.size(), shot + 1) << "shot " << shot;
        const qxWeaponMount& mount = mounts[expectedPods[shot]];
        // The newest rocket is the one at the pod's start (an older one may be reused later in the list).
        bool found = false;
        for (const qxLaunched& r : rockets)
            found = found || Distance(r.position, StartOf(car, mount.start)) < kNear;
        EXPECT_TRUE(found) << "shot " << shot << " leaves pod " << expectedPods[shot] + 1;
        EXPECT_EQ(pods.GetRocketsLeft(), static_cast<int32_t>(5 - shot));
        EXPECT_FLOAT_EQ(pods.GetAmmoFraction(), static_cast<float>(5 - shot) / 6.0f);
        // On the car: a rocket in each pod but the one reloading, from the next pod on, no more than are left.
        const std::vector<std::vector<size_t>> shownAfter = {{1, 2}, {2, 0}, {0, 1}, {1, 2}, {2}, {}};
        EXPECT_EQ(pods.GetShownPods(), shownAfter[shot]) << "shot " << shot;
        Tick(pods, 1.0f);
    }
    EXPECT_EQ(sounds.Count("Rocket_Start.WAV"), 6);
    EXPECT_EQ(sounds.played.back().nearDistance, 500.0f);
    EXPECT_EQ(sounds.played.back().farDistance, 2000.0f);
    EXPECT_EQ(pods.GetLaunchCount(), 6);

    // Empty: a press and the script's order launch nothing, and the car lets the pods go at its next step.
    pods.Control(true, true, false, false);
    Order(pods, 1);
    EXPECT_EQ(Rockets().size(), 6u);
    EXPECT_EQ(pods.GetRocketsLeft(), 0);
    Run(kStep);
    EXPECT_EQ(car.GetWeapon(), nullptr);
    EXPECT_TRUE(pods.IsInPool());
}

TEST_F(qxLauncherTest, APressWhileThePodReloadsLaunchesNothingAndKeepsTheRocket)
{
    const std::vector<qxWeaponMount> one = {{{0.0f, 14.0f, 0.0f}, {0.0f, 0.0f, -1.0f}}};
    qxCar& car = DrivenCar(&one);
    qxCarRocket& pods = GiveRocket(car);
    network.hosting = true;
    pods.Control(true, true, false, false);
    ASSERT_EQ(Rockets().size(), 1u);
    const size_t sent = network.sent.size();

    struct Press
    {
        int32_t steps; // updates of 1/75 s before the press
        size_t rockets;
        int32_t left;
    };
    // Ready again after exactly one second: 75 steps, not 76 for the rounding of 75 x 1/75.
    const Press presses[] = {{37, 1, 1}, {37, 1, 1}, {1, 2, 0}};
    for (const Press& press : presses)
    {
        for (int32_t i = 0; i < press.steps; ++i)
            Tick(pods, kStep);
        pods.Control(true, true, false, false);
        EXPECT_EQ(Rockets().size(), press.rockets) << "after " << press.steps << " more steps";
        EXPECT_EQ(pods.GetRocketsLeft(), press.left);
    }
    EXPECT_EQ(network.sent.size(), sent + 1) << "a refused launch never crosses the network";
    EXPECT_EQ(sounds.Count("Rocket_Start.WAV"), 2);
}

TEST_F(qxLauncherTest, TheRocketsHomeOnTheDriversTargetOrFollowTheAimLevelledAboveTheGround)
{
    qxCar& car = DrivenCar();
    ASSERT_EQ(car.GetType().rocketMounts.size(), 2u) << "the sample type has two pods";
    qxCarRocket& pods = GiveRocket(car);
    network.hosting = true;

    // No target: along the aim line, which never points lower than -0.01.
    driver.aimDirection = {0.0f, -0.5f, -0.866f};
    driver.aimPosition = {5.0f, 20.0f, -30.0f};
    driver.forcedTarget = car.GetHandle();
    pods.Control(true, true, false, false);
    ASSERT_EQ(network.sent.size(), 1u);
    EXPECT_EQ(network.sent[0].handle, pods.GetHandle());
    EXPECT_EQ(network.sent[0].messageId, qxRocketFire::kMessageId);
    qxLaunchFire sent;
    ASSERT_TRUE(qxLaunchFire::Decode(network.sent[0].payload.data(), qxLaunchFire::kWireSize, sent));
    EXPECT_EQ(sent.aimDirection.y, -0.01f);
    EXPECT_EQ(sent.target, 0) << "the forced target is the missile's alone";
    EXPECT_EQ(sent.carPosition.x, car.GetPosition().x);
    std::vector<qxLaunched> rockets = Rockets();
    ASSERT_EQ(rockets.size(), 1u);
    EXPECT_EQ(rockets[0].target, 0);
    EXPECT_EQ(rockets[0].guideOrigin.z, -30.0f);
    EXPECT_EQ(rockets[0].guideDirection.y, -0.01f);
    EXPECT_EQ(rockets[0].owner, car.GetHandle()) << "the car's own box is the shooter";

    // A target: homing on it from the second pod.
    Tick(pods, 1.0f);
    driver.target = 4242;
    pods.Control(true, true, false, false);
    rockets = Rockets();
    ASSERT_EQ(rockets.size(), 2u);
    EXPECT_EQ(rockets[1].target, 4242);
    EXPECT_LT(Distance(rockets[1].position, StartOf(car, car.GetType().rocketMounts[1].start)), kNear);
}

TEST_F(qxLauncherTest, AFireOrderOfAnyValueFiresButNotPastTheLastRocket)
{
    const std::vector<qxWeaponMount> one = {{{0.0f, 14.0f, 0.0f}, {0.0f, 0.0f, -1.0f}}};
    qxCar& car = DrivenCar(&one);
    qxCarRocket& pods = GiveRocket(car);
    // 1 fires, and so does any other value: to rocket pods it is never a stop.
    for (const int32_t command : {0, -7, 1})
    {
        Order(pods, command);
        Tick(pods, 1.0f);
    }
    EXPECT_EQ(Rockets().size(), 2u);
    EXPECT_EQ(pods.GetRocketsLeft(), 0) << "the third order found no rocket left and was refused";
    EXPECT_EQ(pods.GetAmmoFraction(), 0.0f) << "so the car's release test still meets exactly 0";

    // A launch record arriving on its own (a repeated frame) never takes the count below 0.
    qxRocketFire record;
    record.aimDirection = {0.0f, 0.0f, -1.0f};
    auto bytes = record.Encode();
    pods.Handle(qxRocketFire::kMessageId, bytes.data(), qxLaunchFire::kWireSize, 0);
    EXPECT_EQ(pods.GetRocketsLeft(), 0);
    EXPECT_EQ(pods.GetAmmoFraction(), 0.0f);
}

TEST_F(qxLauncherTest, PodsWithoutADriverOrOnAClientDecideNothing)
{
    qxCar& car = DrivenCar();
    qxCarRocket& pods = GiveRocket(car);
    network.hosting = true;
    driver.SetPlayer(nullptr);
    car.SetOwnerHandle(0);
    pods.Control(true, true, false, false);
    Order(pods, 1);
    EXPECT_TRUE(network.sent.empty());
    EXPECT_TRUE(Rockets().empty());
    EXPECT_EQ(pods.GetRocketsLeft(), 4);

    // A client with a driver: the host's relayed record launches, never the client's own press.
    driver.SetPlayer(&player);
    network.hosting = false;
    network.client = true;
    pods.Control(true, true, false, false);
    EXPECT_TRUE(Rockets().empty());
    qxRocketFire record;
    record.carPosition = car.GetPosition();
    record.aimDirection = {0.0f, 0.0f, -1.0f};
    auto bytes = record.Encode();
    pods.Handle(qxRocketFire::kMessageId, bytes.data(), qxLaunchFire::kWireSize, 0);
    EXPECT_EQ(Rockets().size(), 1u);
    // The host's next record may come before the client's own timer of that pod ran out: the host decided.
    Tick(pods, 0.5f);
    pods.Handle(qxRocketFire::kMessageId, bytes.data(), qxLaunchFire::kWireSize, 0);
    pods.Handle(qxRocketFire::kMessageId, bytes.data(), qxLaunchFire::kWireSize, 0);
    EXPECT_EQ(Rockets().size(), 3u);
    EXPECT_EQ(pods.GetRocketsLeft(), 1);
    EXPECT_TRUE(network.sent.empty());
}

TEST_F(qxLauncherTest, AWreckedCarLetsItsNextReadyPodGoAndEmptiesTheRest)
{
    qxCar& car = DrivenCar();
    qxCarRocket& pods = GiveRocket(car);
    pods.Control(true, true, false, false);
    ASSERT_EQ(pods.GetRocketsLeft(), 3);
    car.SetHealth(0.0f);
    Tick(pods, kStep);
    EXPECT_EQ(Rockets().size(), 2u) << "the second pod was ready";
    EXPECT_EQ(pods.GetRocketsLeft(), 0);
    Tick(pods, 2.0f);
    EXPECT_EQ(Rockets().size(), 2u) << "one last shot only";
}

TEST_F(qxLauncherTest, AWreckedCarWhoseDriverNeverAimedStillLetsItsLastRocketAndMissileGoAlongTheirMounts)
{
    // The human driver leaves the aim at zero: the last shot of its wrecked car leaves along the pod's line.
    qxCar& car = DrivenCar();
    qxCarRocket& pods = GiveRocket(car);
    driver.aimPosition = {};
    driver.aimDirection = {};
    qxLogCapture log(1);
    car.SetHealth(0.0f);
    Tick(pods, kStep);
    const std::vector<qxLaunched> rockets = Rockets();
    ASSERT_EQ(rockets.size(), 1u);
    EXPECT_EQ(pods.GetRocketsLeft(), 0);
    const qxMatrix turn(car.GetOrientation(), qxVector3());
    const qxVector3 pod = car.GetType().rocketMounts[0].direction.TransformPoint(turn);
    EXPECT_LT(Distance(rockets[0].direction, pod), kNear);
    EXPECT_LT(Distance(rockets[0].guideDirection, pod), kNear);
    EXPECT_LT(Distance(rockets[0].guideOrigin, StartOf(car, car.GetType().rocketMounts[0].start)), kNear);

    // The missile launcher of such a car, wrecked too.
    qxCar& other = Spawn({0.0f, 0.0f, 60.0f});
    other.SetOwnerHandle(car.GetOwnerHandle());
    ASSERT_EQ(other.GetCarDriver(), &driver);
    qxCarMissile& launcher = GiveMissile(other);
    other.SetHealth(0.0f);
    Tick(launcher, kStep);
    const std::vector<qxLaunched> missiles = Missiles();
    ASSERT_EQ(missiles.size(), 1u);
    EXPECT_EQ(missiles[0].target, 0);
    EXPECT_GT(missiles[0].guideDirection.Length(), 0.5f);
    EXPECT_EQ(log.Count("refusing"), 0);
}

TEST_F(qxLauncherTest, PodsOnATypeWithoutRocketMountsAreEmptyAndLetGo)
{
    const std::vector<qxWeaponMount> none;
    qxCar& car = DrivenCar(&none);
    qxCarRocket& pods = GiveRocket(car);
    EXPECT_EQ(pods.GetRocketsLeft(), 0);
    EXPECT_EQ(pods.GetAmmoFraction(), 0.0f) << "not 0/0";
    Order(pods, 1);
    EXPECT_TRUE(Rockets().empty());
    Run(kStep);
    EXPECT_EQ(car.GetWeapon(), nullptr);

    // A numbered slot without its tape is no pod.
    const std::vector<qxWeaponMount> gap = {{{-8.0f, 14.0f, 0.0f}, {0.0f, 0.0f, -1.0f}},
                                            {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
                                            {{8.0f, 14.0f, 0.0f}, {0.0f, 0.0f, -1.0f}}};
    types[0]->rocketMounts = gap;
    qxCarRocket& second = GiveRocket(car);
    EXPECT_EQ(second.GetPods().size(), 2u);
    EXPECT_EQ(second.GetRocketsLeft(), 4);
}

TEST_F(qxLauncherTest, TheWorldsGiversMakeBothLaunchers)
{
    qxCar& car = DrivenCar();
    qxCarWeaponPools& worldGivers = world->GetCarWeapons();
    qxCarWeapon* const pods = GiveCarRocketNewHandle(worldGivers, &car, 0);
    ASSERT_NE(dynamic_cast<qxCarRocket*>(pods), nullptr);
    EXPECT_EQ(pods->hudIcon, qxString(u"Hud_Rocket.QXT"));
    EXPECT_NE(static_cast<qxCarLauncher*>(pods)->GetHudTexture(), nullptr);
    qxCarWeapon* const launcher = GiveCarMissileNewHandle(worldGivers, &car, 0);
    ASSERT_NE(dynamic_cast<qxCarMissile*>(launcher), nullptr);
    EXPECT_EQ(car.GetWeapon(), launcher);
    EXPECT_TRUE(pods->IsInPool()) << "the pods went back to their pool";
    EXPECT_EQ(launcher->hudIcon, qxString(u"Hud_Missile.QXT"));
}
