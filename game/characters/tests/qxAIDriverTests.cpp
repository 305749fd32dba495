// The AI driver on real cars in the sample city (flat ground at height 0, a street along z through x = 0):
// target selection by priority, distance and line of sight, marker stops, the speed and stuck rules, and the
// weapon table with the game's own car weapons. Single updates are sent by hand where the test needs the car
// to stay where it was put; the world steps where the test watches the car drive.
#include "vehicles/tests/qxCarFixture.h"

#include "characters/qxAIDriver.h"
#include "characters/qxComputerDriving.h"
#include "characters/qxPlayer.h"
#include "core/qxEntityManager.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxTargetMessage.h"
#include "physics/qxPhysicsSphere.h"
#include "vehicles/qxCarAirStrike.h"
#include "vehicles/qxCarFlamer.h"
#include "vehicles/qxCarMine.h"
#include "vehicles/qxCarMiniGun.h"
#include "vehicles/qxCarMissile.h"
#include "vehicles/qxCarRocket.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace
{

// An entity that answers the target query with what the test sets.
class qxAITestTarget : public qxTypedObject, public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxAITestTarget)
    QX_DECLARE_MESSAGE_MAP(qxAITestTarget, qxMessageReceiver)

  public:
    qxAITestTarget() { QX_ON_MESSAGE(OnTarget); }
    qxTargetMessage answer;

  private:
    // The whole answer is copied over the query, so a field the test never set goes back with its
    // default value, not with what the driver sent.
    void OnTarget(qxTargetMessage& target, const qxMessageContext&) { target = answer; }
};

// A script object that reports a fixed list of entities.
class qxAITestSource : public qxTypedObject, public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxAITestSource)
    QX_DECLARE_MESSAGE_MAP(qxAITestSource, qxMessageReceiver)

  public:
    qxAITestSource() { QX_ON_MESSAGE(OnReport); }
    std::vector<int32_t> reported;

  private:
    void OnReport(qxGetTriggerTarget& query, const qxMessageContext&)
    {
        auto& handles = query.handles;
        // Appended, so handles already in the query stay, and the order of the list is the order
        // in which the driver gets the candidates.
        handles.insert(handles.end(), reported.begin(), reported.end());
    }
};

// Puts AI drivers on the fixture's cars and gives them targets to choose from. The entity manager
// owns the drivers, so only bare pointers are kept here; targets, sources and spheres belong to
// the fixture and the manager merely knows them by address. A test that ends a driver itself must
// also take it out of the list, or TearDown would touch a deleted object.
class qxAIDriverTest : public qxCarTest
{
  protected:
    void TearDown() override
    {
        // The cars are the fixture's: detached, so the drivers' players do not take them along.
        for (qxAIDriver* driver : drivers)
        {
            driver->SetCar(nullptr);
            driver->Destroy();
        }
        drivers.clear();
        for (const auto& car : cars)
            car->SetWeapon(nullptr);
        // Targets go before the spheres, since an answer may hold a bare pointer to one. Both go
        // before the base's TearDown, because targets and sources were added to the manager of its
        // world by address.
        targets.clear();
        sources.clear();
        spheres.clear();
        qxCarTest::TearDown();
    }

    // Puts a new driver on the car. The car is set first because registering hands the driver to
    // the manager and leaves the local pointer empty; handle 0 asks for a new one. The kept
    // pointer is what TearDown detaches and destroys.
    qxAIDriver& Driver(qxCar& car)
    {
        auto made = std::make_unique<qxAIDriver>(DriverServices(*world));
        made->SetCar(&car);
        qxAIDriver* const driver = qxAIDriver::Register(std::move(made), 0);
        drivers.push_back(driver);
        return *driver;
    }

    // Adds an entity that answers with this position and priority, at full health. A maximum
    // health of 0 makes it a marker to stop at, and a geometry makes the driver ray-test it.
    qxAITestTarget& Target(const qxVector3& position, float priority, float maxHealth = 100.0f,
                           qxPhysicsObject* geometry = nullptr)
    {
        targets.push_back(std::make_unique<qxAITestTarget>());
        qxAITestTarget& target = *targets.back();
        target.answer.position = position;
        target.answer.priority = priority;
        target.answer.health = target.answer.maxHealth = maxHealth;
        target.answer.geometry = geometry;
        world->GetEntityManager().AddObject(&target);
        return target;
    }

    // Adds a script object that reports these handles and returns its own handle, which is what
    // goes into the driver's sources.
    int32_t Source(const std::vector<int32_t>& reported)
    {
        sources.push_back(std::make_unique<qxAITestSource>());
        sources.back()->reported = reported;
        world->GetEntityManager().AddObject(sources.back().get());
        return sources.back()->GetHandle();
    }

    qxPhysicsSphere& Sphere(const qxVector3& position)
    {
        // Each sphere is allocated on its own, so the reference returned here and the pointer in a
        // target's answer stay good when the vector grows.
        spheres.push_back(std::make_unique<qxPhysicsSphere>(5.0f));
        spheres.back()->SetPosition(position);
        return *spheres.back();
    }

    // One update of the driver alone: the car stays where it was put.
    static void Update(qxAIDriver& driver, float dt = kStep)
    {
        qxStepPayload step;
        step.seconds = dt;
        // The message goes straight to the driver's handler and the world does not step, so
        // controls can change but position and velocity cannot.
        driver.Handle(qxUpdate, &step, static_cast<int32_t>(sizeof step), 0);
    }

    std::vector<qxAIDriver*> drivers;
    std::vector<std::unique_ptr<qxAITestTarget>> targets;
    std::vector<std::unique_ptr<qxAITestSource>> sources;
    std::vector<std::unique_ptr<qxPhysicsSphere>> spheres;
};

} // namespace

TEST_F(qxAIDriverTest, ChoosesByPriorityThenDistanceAndOnlyWhatItCanSee)
{
    qxCar& car = Spawn({0.0f, 0.0f, 0.0f});
    qxAIDriver& driver = Driver(car);
    struct Candidate
    {
        float z;        // along the street ahead (-z)
        float y;        // -100: under the street, out of sight
        float priority; //
        bool geometry;  // answers with a geometry, so it is ray-tested
    };
    struct Case
    {
        const char* name;
        std::vector<Candidate> candidates;
        int32_t expected; // index of the winner, -1 for none
    };
    // The winner is listed second in some cases and first in others, so neither taking the first
    // candidate nor taking the last would pass. The two cases at height -100 differ in the
    // geometry alone: with it the top priority is skipped, without it the same spot wins.
    const Case cases[] = {
        {"equal priority: the nearer wins", {{-300, 10, 0.5f, false}, {-200, 10, 0.5f, false}}, 1},
        {"higher priority: the farther wins", {{-600, 10, 0.9f, false}, {-200, 10, 0.5f, false}}, 0},
        {"seen: a geometry in plain view counts", {{-300, 10, 0.9f, true}, {-200, 10, 0.5f, false}}, 0},
        {"hidden: skipped even at the top priority", {{-300, -100, 0.9f, true}, {-200, 10, 0.5f, false}}, 1},
        {"without geometry: never ray-tested", {{-300, -100, 0.9f, false}, {-200, 10, 0.5f, false}}, 0},
        {"priority 0: never a target", {{-100, 10, 0.0f, false}, {-900, 10, 0.1f, false}}, 1},
        {"nothing to choose", {{-100, 10, 0.0f, false}}, -1},
    };
    for (const Case& c : cases)
    {
        targets.clear();
        std::vector<int32_t> handles;
        for (const Candidate& candidate : c.candidates)
        {
            const qxVector3 at{0.0f, candidate.y, candidate.z};
            handles.push_back(
                Target(at, candidate.priority, 100.0f, candidate.geometry ? &Sphere(at) : nullptr).GetHandle());
        }
        // One source reports all candidates of the case. Sources of earlier cases still exist
        // until TearDown, but the driver no longer asks them.
        driver.sources = {Source(handles)};
        Update(driver);
        // Handle 0 stands for no target, which is what an expected index of -1 turns into.
        EXPECT_EQ(driver.currentTarget, c.expected < 0 ? 0 : handles[static_cast<size_t>(c.expected)]) << c.name;
    }

    // A source that does not report is itself the candidate; an unknown handle gives nothing.
    targets.clear();
    const int32_t itself = Target({0.0f, 10.0f, -400.0f}, 0.2f).GetHandle();
    // The unknown handle comes first, so the driver has to pass over it and go on to the next
    // source.
    driver.sources = {12345678, itself};
    Update(driver);
    EXPECT_EQ(driver.currentTarget, itself);
    EXPECT_EQ(driver.lastTargetPosition.z, -400.0f);
}

TEST_F(qxAIDriverTest, StopsShortOfAMarkerAndStaysThere)
{
    qxCar& car = Spawn({0.0f, 0.0f, 500.0f});
    qxAIDriver& driver = Driver(car);
    // It brakes only once inside 250, so the speed decides how far short it stands.
    driver.maxSpeed = 150.0f;
    const qxVector3 marker{0.0f, 0.0f, -300.0f};
    driver.sources = {Target(marker, 1.0f, 0.0f).GetHandle()};
    float nearest = 1e9f;
    // 15 seconds at 75 steps each. The car starts 800 units from the marker and brakes in the last
    // 250, so the 550 before that take under 4 seconds at 150 units per second, which leaves ample
    // time to pull away and come to rest.
    for (int32_t i = 0; i < 75 * 15; ++i)
    {
        World().RunStep(kStep);
        // Taken at each step, because a car that ran in too far and rolled back would not show it
        // in its final position.
        nearest = std::min(nearest, (car.GetPosition() - marker).Length());
    }
    EXPECT_GT(nearest, 150.0f) << "it never runs the marker down";
    EXPECT_LT((car.GetPosition() - marker).Length(), 300.0f) << "it came near";
    EXPECT_LT(car.GetVelocity().Length(), 5.0f) << "and stands";
    const qxVector3 stood = car.GetPosition();
    Run(3.0f);
    EXPECT_LT((car.GetPosition() - stood).Length(), 5.0f) << "and stays";

    // Inside 250 the update ends with the car held.
    car.SetPlacement({0.0f, 0.0f, marker.z + 249.0f}, Heading(0.0f), {0.0f, 0.0f, -50.0f});
    // Steering is set to a value other than 0 first, so the 0 checked below can only come from the
    // update.
    car.SetSteering(0.5f);
    Update(driver);
    EXPECT_EQ(car.GetControls().throttle, 0.0f);
    EXPECT_EQ(car.GetControls().steering, 0.0f);
    EXPECT_EQ(car.GetControls().brake, 1.0f);
}

TEST_F(qxAIDriverTest, DrivesAtItsTargetUnderItsSpeedLimit)
{
    qxCar& hunter = Spawn({0.0f, 0.0f, 900.0f});
    qxCar& prey = Spawn({0.0f, 0.0f, 0.0f});
    // A car needs a priority above 0 to be chosen at all.
    prey.SetTargetPriority(0.5f);
    qxAIDriver& driver = Driver(hunter);
    driver.maxSpeed = 400.0f;
    driver.sources = {prey.GetHandle()};
    const float start = (hunter.GetPosition() - prey.GetPosition()).Length();
    float fastest = 0.0f;
    // Three seconds to get up to speed; the top speed is then measured over one further second. It
    // may reach 460, 15 percent over the limit.
    Run(3.0f);
    for (int32_t i = 0; i < 75; ++i)
    {
        World().RunStep(kStep);
        fastest = std::max(fastest, hunter.GetVelocity().Length());
    }
    EXPECT_EQ(driver.currentTarget, prey.GetHandle());
    EXPECT_LT((hunter.GetPosition() - prey.GetPosition()).Length(), start - 300.0f) << "it closes in";
    EXPECT_LT(fastest, 400.0f * 1.15f) << "it coasts at its limit";
    EXPECT_EQ(driver.target, prey.GetHandle());
    EXPECT_EQ(driver.forcedTarget, prey.GetHandle());

    // Above the limit: no throttle.
    driver.maxSpeed = 50.0f;
    // Placed at 200 units per second, four times the new limit, so a single update has to show the
    // throttle closed.
    hunter.SetPlacement({0.0f, 0.0f, 900.0f}, Heading(0.0f), {0.0f, 0.0f, -200.0f});
    Update(driver);
    EXPECT_EQ(hunter.GetControls().throttle, 0.0f);
}

TEST_F(qxAIDriverTest, PedalsEaseOffForTurnsAboveTheSlowSpeed)
{
    struct Case
    {
        float speed;
        float excess;
        float throttle; // x level 0.5
        float brake;
    };
    // The throttle column is a share of the level: 0.4 at level 0.5 means a throttle of 0.2. The
    // same excess of 0.5 gives full brake at speed 30 and full throttle at speed 20, as the slow
    // speed lies between the two.
    const Case cases[] = {
        {30.0f, 0.1f, 0.4f, 0.0f}, {30.0f, 0.5f, 0.0f, 1.0f}, {30.0f, 0.25f, 0.0f, 0.5f}, {20.0f, 0.5f, 1.0f, 0.0f}};
    for (const Case& c : cases)
    {
        const qxPedals pedals = CruisePedals(c.speed, qxAIDriver::kSlowSpeed, c.excess, 0.5f);
        EXPECT_NEAR(pedals.throttle, c.throttle * 0.5f, 1e-5f) << c.speed << " " << c.excess;
        EXPECT_NEAR(pedals.brake, c.brake, 1e-5f) << c.speed << " " << c.excess;
    }
}

TEST_F(qxAIDriverTest, BacksOutAfterThreeSecondsStuckAndAgainWhileStillStuck)
{
    qxCar& car = Spawn({0.0f, 0.0f, 0.0f});
    qxAIDriver& driver = Driver(car);
    // Not the full level, so that the check on the throttle in reverse shows that the driver's own
    // level is used.
    driver.throttleLevel = 0.7f;
    driver.sources = {Target({0.0f, 10.0f, -500.0f}, 0.5f).GetHandle()};
    // The car never moves: only the driver runs.
    int32_t steps = 0;
    // The step limit only ends the loop should the driver never start to back out; 3 seconds are
    // 225 steps.
    while (driver.reverseTime <= 0.0f && steps < 1000)
    {
        Update(driver);
        ++steps;
    }
    EXPECT_NEAR(steps * kStep, 3.0f, 2.0f * kStep) << "stuck for more than 3 s";
    // The loop stops at the update that sets the reverse time; gear and pedals are checked after
    // one more.
    Update(driver);
    EXPECT_EQ(car.GetControls().gear, -1);
    EXPECT_EQ(car.GetControls().throttle, 0.7f);
    EXPECT_EQ(car.GetControls().brake, 0.0f);
    for (int32_t i = 0; i < 300 && driver.reverseTime > 0.0f; ++i)
        Update(driver);
    EXPECT_GT(driver.stuckTime, 3.0f) << "backing out does not clear the stuck time";
    Update(driver);
    // Exactly the full time: it has just been set and nothing has been taken off it yet.
    EXPECT_EQ(driver.reverseTime, qxAIDriver::kReverseTime) << "so it backs out again at once";
}

TEST_F(qxAIDriverTest, FiresEachWeaponOnlyWhenItsSituationSuits)
{
    using Check = std::function<bool(qxCarWeapon&)>;
    struct Case
    {
        const char* name;
        int32_t kind;
        float targetZ; // relative to the hunter, whose nose points to -z
        float speed;   // the hunter's, forward
        bool fired;    //
        float delay;   // after the update; below 0 when nothing was used
        Check used;    //
    };
    // Each check casts to the class that the kind in the same row creates, so a row must never
    // pair a kind with another weapon's check.
    const Check rocket = [](qxCarWeapon& w) { return static_cast<qxCarRocket&>(w).GetLaunchCount() > 0; };
    const Check missile = [](qxCarWeapon& w) { return static_cast<qxCarMissile&>(w).launched != 0; };
    const Check strike = [](qxCarWeapon& w) { return static_cast<qxCarAirStrike&>(w).called != 0; };
    const Check gun = [](qxCarWeapon& w) { return static_cast<qxCarMiniGun&>(w).firing != 0; };
    const Check mine = [](qxCarWeapon& w) { return static_cast<qxCarMine&>(w).minesLeft < qxCarMine::kMines; };
    const Check flamer = [](qxCarWeapon& w) { return static_cast<qxCarFlamer&>(w).firing != 0; };
    // A refused row mostly differs from the row that fires in one condition. The mine drops at 300
    // behind and speed 150; it is refused at 45, at speed 90, and at 300 ahead. The chain gun
    // fires without setting a delay, hence its -1.
    const Case cases[] = {
        {"rocket ahead, under way, far", qxCarRocket::kTypeId, -500, 150, true, 5.0f, rocket},
        {"rocket too near", qxCarRocket::kTypeId, -140, 150, false, -1, rocket},
        {"rocket too slow", qxCarRocket::kTypeId, -500, 90, false, -1, rocket},
        {"rocket behind", qxCarRocket::kTypeId, 500, 150, false, -1, rocket},
        {"missile ahead", qxCarMissile::kTypeId, -500, 150, true, 10.0f, missile},
        {"missile too slow", qxCarMissile::kTypeId, -500, 50, false, -1, missile},
        {"air strike always", qxCarAirStrike::kTypeId, 100, 0, true, 10.0f, strike},
        {"chain gun ahead", qxCarMiniGun::kTypeId, -100, 0, true, -1, gun},
        {"chain gun behind", qxCarMiniGun::kTypeId, 100, 0, false, -1, gun},
        {"mine behind", qxCarMine::kTypeId, 300, 150, true, 5.0f, mine},
        {"mine behind but too near", qxCarMine::kTypeId, 45, 150, false, -1, mine},
        {"mine behind but too slow", qxCarMine::kTypeId, 300, 90, false, -1, mine},
        {"mine ahead", qxCarMine::kTypeId, -300, 150, false, -1, mine},
        {"flame thrower never", qxCarFlamer::kTypeId, -50, 0, false, -1, flamer},
    };
    for (const Case& c : cases)
    {
        // A fresh pair per case: one weapon each, and the target a car in plain view.
        qxCar& hunter = Spawn({0.0f, 0.0f, 0.0f});
        qxCar& prey = Spawn({0.0f, 0.0f, c.targetZ});
        prey.SetTargetPriority(0.5f);
        qxAIDriver& driver = Driver(hunter);
        driver.weaponsAllowed = 1;
        driver.sources = {prey.GetHandle()};
        qxCarWeapon* const weapon = world->GetCarWeapons().GiveNewHandle(c.kind, &hunter, 0);
        ASSERT_NE(weapon, nullptr) << c.name;
        // Placed again to give it the speed of the case; forward is -z, so 150 becomes a velocity
        // of -150 along z.
        hunter.SetPlacement({0.0f, 0.0f, 0.0f}, Heading(0.0f), {0.0f, 0.0f, -c.speed});
        Update(driver);
        EXPECT_EQ(driver.currentTarget, prey.GetHandle()) << c.name;
        EXPECT_EQ(c.used(*weapon), c.fired) << c.name;
        if (c.delay > 0.0f)
            EXPECT_EQ(driver.weaponDelay, c.delay) << c.name;
        else
            EXPECT_LT(driver.weaponDelay, 0.0f) << c.name << ": a failed condition leaves the delay";
        if (c.kind == qxCarMiniGun::kTypeId && c.fired)
        {
            auto& minigun = static_cast<qxCarMiniGun&>(*weapon);
            EXPECT_EQ(minigun.spread, 4.0f);
            EXPECT_EQ(minigun.slowBullets, 0.15f);
            // The target goes out of sight behind: the gun stops.
            prey.SetPlacement({0.0f, 0.0f, 100.0f}, Heading(0.0f), {});
            Update(driver);
            EXPECT_EQ(minigun.firing, 0);
        }
        // Weapon and driver let go of the hunter before it is deleted, and the driver leaves the
        // list so that TearDown does not meet it again. The two pops take the prey and then the
        // hunter; both references are dead afterwards.
        hunter.SetWeapon(nullptr);
        driver.SetCar(nullptr);
        driver.Destroy();
        drivers.pop_back();
        cars.pop_back();
        cars.pop_back();
    }
}

TEST_F(qxAIDriverTest, DropsMinesAtMostEveryFiveSecondsAndOnlyWhenAllowed)
{
    qxCar& hunter = Spawn({0.0f, 0.0f, 0.0f});
    qxCar& prey = Spawn({0.0f, 0.0f, 300.0f});
    prey.SetTargetPriority(0.5f);
    qxAIDriver& driver = Driver(hunter);
    driver.sources = {prey.GetHandle()};
    auto& mine = static_cast<qxCarMine&>(*world->GetCarWeapons().GiveNewHandle(qxCarMine::kTypeId, &hunter, 0));
    // Restores place and speed before each update, so the conditions for a mine hold throughout
    // and only the permission and the delay decide.
    const auto placeAndUpdate = [&] {
        hunter.SetPlacement({0.0f, 0.0f, 0.0f}, Heading(0.0f), {0.0f, 0.0f, -150.0f});
        Update(driver);
    };
    for (int32_t i = 0; i < 75; ++i)
        placeAndUpdate();
    EXPECT_EQ(mine.minesLeft, qxCarMine::kMines) << "weapons not allowed";
    driver.weaponsAllowed = 1;
    std::vector<int32_t> dropSteps;
    // 11 seconds: drops at about 0, 5 and 10 seconds make three, and a fourth would need 15.
    for (int32_t i = 0; i < 75 * 11; ++i)
    {
        const int32_t before = mine.minesLeft;
        placeAndUpdate();
        if (mine.minesLeft < before)
            dropSteps.push_back(i);
    }
    // Has to hold before the gaps between the drops mean anything, so a failure ends the test
    // here.
    ASSERT_EQ(dropSteps.size(), 3u);
    for (size_t k = 1; k < dropSteps.size(); ++k)
        EXPECT_NEAR((dropSteps[k] - dropSteps[k - 1]) * kStep, 5.0f, 2.0f * kStep);
}

TEST(qxMineChargeTest, TheFuseIsTheTargetsTimeToTheMineWithinOneToTenSeconds)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        float distance;
        float targetSpeed;
        float charge;
    };
    // 300 / 100 gives 3 seconds; 300 / 1000 = 0.3 is raised to 1 and 300 / 10 = 30 is cut to 10.
    // An infinite speed would divide to 0 and end at 1, yet 10 is expected: a speed that is not
    // finite counts like standing still.
    const Case cases[] = {{300, 100, 3}, {300, 1000, 1}, {300, 10, 10}, {300, 0, 10}, {300, nan, 10}, {300, inf, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(MineCharge(c.distance, c.targetSpeed), c.charge) << c.distance << " / " << c.targetSpeed;
}

TEST_F(qxAIDriverTest, AimsAtItsTargetAndForgetsAForcedTargetThatIsGone)
{
    qxCar& hunter = Spawn({0.0f, 0.0f, 0.0f});
    cars.push_back(qxCar::Create(Services(), *types[0], 0));
    // The car is taken from the fixture because the test destroys it through the manager; a second
    // owner would delete it again. The emptied slot is popped, since TearDown calls every entry of
    // the list without a null check.
    qxCar* const prey = cars.back().release();
    cars.pop_back();
    prey->Spawn({0.0f, 0.0f, -400.0f}, Heading(0.0f), {}, 0);
    prey->SetTargetPriority(0.5f);
    qxAIDriver& driver = Driver(hunter);
    // Kept as a number, because the pointer is dead once the prey has been deleted.
    const int32_t handle = prey->GetHandle();
    driver.sources = {handle};
    Update(driver);
    EXPECT_EQ(driver.target, handle);
    EXPECT_EQ(driver.forcedTarget, handle);
    EXPECT_NEAR(driver.aimDirection.z, -1.0f, 1e-3f);

    // The target goes: nothing is aimed at, and the stale forced target is dropped with it.
    prey->Destroy();
    // Destroy alone does not remove the object; it is gone from the manager after this call, and
    // only then is the forced target stale.
    world->GetEntityManager().DeletePending();
    Update(driver);
    EXPECT_EQ(driver.currentTarget, 0);
    EXPECT_EQ(driver.target, 0);
    EXPECT_EQ(driver.forcedTarget, 0);
    EXPECT_NEAR(driver.aimDirection.z, -1.0f, 1e-3f) << "along the car's nose";
}

TEST_F(qxAIDriverTest, LeavingTheSceneEndsItsPlayerAndThePlayersCar)
{
    cars.push_back(qxCar::Create(Services(), *types[0], 0));
    qxCar* const car = cars.back().release();
    cars.pop_back();
    car->Spawn({0.0f, 0.0f, 0.0f}, Heading(0.0f), {}, 0);
    const int32_t carHandle = car->GetHandle();
    // Made without the Driver helper, so the list TearDown walks never holds a driver that this
    // test deletes.
    auto made = std::make_unique<qxAIDriver>(DriverServices(*world));
    made->SetCar(car);
    qxAIDriver* const driver = qxAIDriver::Register(std::move(made), 0);
    ASSERT_NE(driver, nullptr);
    const int32_t playerHandle = driver->GetPlayerHandle();
    EXPECT_EQ(car->GetDriver(), driver);
    // The car is still attached here, unlike in TearDown, and so it goes along with the player.
    // Both are looked up by handle below, as their pointers are no longer valid.
    driver->Destroy();
    world->GetEntityManager().DeletePending();
    EXPECT_EQ(world->GetEntityManager().FindObjectByHandle(playerHandle), nullptr);
    EXPECT_EQ(world->GetEntityManager().FindObjectByHandle(carHandle), nullptr);
}
