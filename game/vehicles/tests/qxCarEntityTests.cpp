// The car entity: what it is built of, how it enters and leaves the scene (and enters again), its
// placement, its weapon and special slots with what a host tells its peers, and the built-in specials.
#include "vehicles/tests/qxCarFixture.h"
#include "vehicles/tests/qxCarTestFixture.h"
#include "vehicles/tests/qxTestWeapon.h"

#include "core/qxMessages.h"
#include "effects/qxDamageMessage.h"
#include "effects/qxParticle.h"
#include "effects/qxTargetMessage.h"
#include "physics/qxPhysicsBox.h"
#include "physics/qxPhysicsSphere.h"
#include "render/qxMeshInstance.h"
#include "vehicles/qxCarBoost.h"
#include "vehicles/qxCarCop.h"
#include "vehicles/qxCarHorn.h"
#include "vehicles/qxCarLight.h"
#include "vehicles/qxCarWeaponPools.h"

#include <cstring>
#include <numbers>

namespace
{

// Counts the specials' On and Off.
class qxCountingSpecial : public qxCarSpecial
{
    QX_DECLARE_CLASS(qxCountingSpecial)

  public:
    using qxCarSpecial::qxCarSpecial;
    // Counts before forwarding to the base, so the special still behaves as usual while the test
    // can tell how often On ran, which the on flag alone cannot show.
    void On() override
    {
        ++ons;
        qxCarSpecial::On();
    }
    int32_t ons = 0;
};

// A geometry can exist without being in a space, and ODE then returns null from dGeomGetSpace.
// That is how the tests tell a car that has left the scene but kept its geometry from one that can
// still collide.
bool InSpace(const qxPhysicsObject& object)
{
    return object.GetGeom() != nullptr && dGeomGetSpace(object.GetGeom()) != nullptr;
}

// Copies the recorded bytes into a T instead of casting the buffer, so T must be trivially
// copyable. The copy takes the smaller of the two sizes: a payload of the wrong length fails the
// expectation but neither reads nor writes out of bounds, and the rest of the value stays zeroed.
template <typename T> T Payload(const std::vector<uint8_t>& bytes)
{
    T value{};
    EXPECT_EQ(bytes.size(), sizeof value);
    std::memcpy(&value, bytes.data(), std::min(bytes.size(), sizeof value));
    return value;
}

class qxCarEntityTest : public qxCarTest
{
};

TEST_F(qxCarEntityTest, PaintIndexIsHeldToThePaintJobsAndTypesACarCannotBeBuiltOfAreRefused)
{
    ASSERT_EQ(types[0]->paintJobs.size(), 2u);
    // With two paint jobs the valid indices are 0 and 1, so -1 is raised to 0 and 7 is lowered to
    // 1 instead of the car being refused.
    for (const auto& [asked, used] : std::vector<std::pair<int32_t, int32_t>>{{-1, 0}, {0, 0}, {1, 1}, {7, 1}})
        EXPECT_EQ(qxCar::Create(Services(), *types[0], asked)->GetPaint(), used) << asked;

    qxLogCapture log;
    qxCarType unusable;
    EXPECT_EQ(qxCar::Create(Services(), unusable, 0), nullptr);
    // A type without chassis models has no body model to build the hull of.
    types[0]->chassisModels.clear();
    EXPECT_EQ(qxCar::Create(Services(), *types[0], 0), nullptr);
    // Both refusals log the same line: one for the default-built type, one for the sample type
    // whose chassis models were just cleared.
    EXPECT_EQ(log.Count("qxCar: no car of the type"), 2);
}

TEST_F(qxCarEntityTest, TheBodyCarriesTheTypesMassAndTheChassisBoxSitsOnIt)
{
    // The capture has to start before Spawn, or complaints made while the car is being built would
    // be missed.
    qxLogCapture log;
    qxCar& car = Spawn();
    // The streamed message is only evaluated when the expectation fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text << ": every file the car asks for is there";
    const qxCarType& type = car.GetType();
    EXPECT_FLOAT_EQ(car.GetBody()->GetMass(), type.settings.mass);
    EXPECT_EQ(car.GetBody()->GetCenterOfMass().y, 0.0f);
    EXPECT_EQ(car.GetPhysicsObject()->GetCategoryBits(), 0x204u);
    EXPECT_EQ(car.GetPhysicsObject()->GetHalfExtents().z, type.bodyBox.halfExtents.z);
    const qxBox bounds = car.GetBounds();
    // The box is offset from the body's origin: the mass centre stays at height 0 of the body
    // while the bounds sit higher or lower by the type's box centre.
    EXPECT_NEAR(bounds.centre.y, car.GetPosition().y + type.bodyBox.centre.y, 1e-3f);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(car.GetWheel(i).sphere->IsProbe());
        EXPECT_EQ(car.GetWheel(i).sphere->GetRadius(), type.wheelRadii[i]);
        // The wheels start at different angles, each at its own index: 0, 1, 2 and 3.
        EXPECT_EQ(car.GetWheel(i).spinAngle, static_cast<float>(i));
    }
    qxOrientation orientation;
    // The message struct is both request and answer: the car writes into the buffer it is handed,
    // and Handle returns 1 when a handler took the message.
    EXPECT_EQ(car.Handle(qxOrientation::kMessageId, &orientation, sizeof orientation, 0), 1);
    EXPECT_EQ(orientation.position.y, car.GetPosition().y);
    qxGetGeometry geometry;
    car.Handle(qxGetGeometry::kMessageId, &geometry, sizeof geometry, 0);
    EXPECT_EQ(geometry.object, car.GetPhysicsObject());
    // No handler of the car takes this message, so 0 comes back. The geometry struct only serves
    // as a buffer to point at.
    EXPECT_EQ(car.Handle(HashName("qxTriggerMessage"), &geometry, 4, 0), 0) << "no fallback table";
}

TEST_F(qxCarEntityTest, SetPlacementRestsTheModelOnThePointAndTurnsTheVelocityIntoTheWorld)
{
    qxCar& car = Spawn();
    const qxBox& box = car.GetBodyModel()->box;
    // Heading +x (a quarter turn to the left of -z): the car's forward (-z) is the world's +x, its x the world's
    // +z.
    car.SetPlacement({10, 20, 30}, Heading(-std::numbers::pi_v<float> / 2.0f), {5, 0, -100});
    // The point is where the underside of the model's box rests. The underside lies at position.y
    // + centre.y - halfExtents.y, so solving for 20 gives the expected height: a half height of 5
    // and a centre of 1 would put the position at 24.
    EXPECT_NEAR(car.GetPosition().y, 20.0f + box.halfExtents.y - box.centre.y, 1e-4f);
    EXPECT_NEAR(car.GetPosition().x, 10.0f, 1e-4f);
    // The velocity is given in the car's own axes. Its 100 along -z (forward) comes out as +100 on
    // the world's x, and its 5 along x as +5 on the world's z.
    EXPECT_NEAR(car.GetVelocity().x, 100.0f, 1e-3f);
    EXPECT_NEAR(car.GetVelocity().z, 5.0f, 1e-3f);

    // Asked as a target, the car answers with its chassis box, its body and its health.
    car.SetTargetPriority(0.75f);
    car.SetHealth(123.0f);
    qxTargetMessage target;
    ASSERT_EQ(SendTargetMessage(car.GetManager(), car.GetHandle(), target, 0), 1);
    EXPECT_EQ(target.geometry, car.GetPhysicsObject());
    EXPECT_EQ(target.position.x, car.GetPosition().x);
    EXPECT_EQ(target.orientation.w, car.GetOrientation().w);
    EXPECT_NEAR(target.velocity.x, 100.0f, 1e-3f);
    EXPECT_EQ(target.health, 123.0f);
    EXPECT_EQ(target.maxHealth, qxCar::kStartHealth);
    // The size is half the box's diagonal: half extents of 3, 4 and 12 would give 13.
    EXPECT_FLOAT_EQ(target.size, car.GetType().bodyBox.halfExtents.Length());
    EXPECT_EQ(target.priority, 0.75f);
}

TEST_F(qxCarEntityTest, PoliceCarsGetTheSirenOtherCarsTheHorn)
{
    qxCar& plain = Spawn({0, 0, 0}, 0.0f, 0);
    qxCar& police = Spawn({0, 0, 500}, 0.0f, 1);
    EXPECT_NE(dynamic_cast<qxCarHorn*>(plain.GetBuiltInSpecial()), nullptr);
    EXPECT_NE(dynamic_cast<qxCarCop*>(police.GetBuiltInSpecial()), nullptr);
    EXPECT_EQ(NarrowString(static_cast<qxCarCop*>(police.GetBuiltInSpecial())->soundName),
              "Vehicles\\SampleCop\\Horn.wav");

    // The horn sounds while held; the siren switches on each press.
    qxCarSpecial& horn = *plain.GetBuiltInSpecial();
    qxCarSpecial& siren = *police.GetBuiltInSpecial();
    // Row two holds the button without a new press, so both stay on. Row three lets go: the horn
    // stops and the siren keeps going. Row four presses again: the horn sounds, while the siren,
    // on since row one, goes off although the button is held.
    const struct
    {
        bool held;
        bool pressed;
        uint8_t horn;
        uint8_t siren;
    } kSteps[] = {{true, true, 1, 1}, {true, false, 1, 1}, {false, false, 0, 1}, {true, true, 1, 0}};
    for (const auto& step : kSteps)
    {
        horn.Control(step.held, step.pressed);
        siren.Control(step.held, step.pressed);
        EXPECT_EQ(horn.on, step.horn);
        EXPECT_EQ(siren.on, step.siren);
    }
    // The last step left the horn on, and the boost is switched on here, so ReleaseControls has
    // both to turn off and the two checks cannot pass by default.
    plain.GetBoost()->SetActive(true);
    plain.ReleaseControls();
    EXPECT_EQ(horn.on, 0);
    EXPECT_FALSE(plain.GetBoost()->IsActive());
}

TEST_F(qxCarEntityTest, TurningASpecialOnWhileHostingTellsThePeersOnceAndItselfOnce)
{
    network.hosting = true;
    qxCountingSpecial special(&network);
    // The special lives on the stack, so it must be taken out of the manager again before the test
    // ends.
    world->GetEntityManager().AddObject(&special);
    special.TurnOn();
    EXPECT_EQ(special.ons, 1);
    ASSERT_EQ(network.sent.size(), 1u);
    EXPECT_EQ(network.sent[0].handle, special.GetHandle());
    EXPECT_EQ(network.sent[0].messageId, qxSpecialMessage::kMessageId);
    // The payload is a single byte, 1 for on.
    EXPECT_EQ(network.sent[0].payload, std::vector<uint8_t>{1});
    special.TurnOff();
    EXPECT_EQ(special.on, 0);
    world->GetEntityManager().RemoveObject(&special);
}

TEST_F(qxCarEntityTest, AnArmedCarLeavingAHostsSceneLetsGoOfItsWeaponWithoutAWordToThePeers)
{
    // The traffic and the parked cars tell the peers that a car goes before they take it out: a weapon message
    // for its handle afterwards reaches machines that no longer have the car.
    network.hosting = true;
    qxCar& car = Spawn();
    qxTestWeapon weapon;
    world->GetEntityManager().AddObject(&weapon);
    car.SetWeapon(&weapon);
    // Spawning and arming while hosting have already recorded messages. They are dropped here so
    // that whatever is found afterwards comes from the removal alone.
    network.sent.clear();
    world->GetEntityManager().RemoveObject(&car);
    EXPECT_EQ(car.GetWeapon(), nullptr);
    EXPECT_EQ(weapon.GetCar(), nullptr);
    EXPECT_TRUE(network.sent.empty()) << network.sent.front().messageId;
    world->GetEntityManager().RemoveObject(&weapon);
}

TEST_F(qxCarEntityTest, AHostTellsThePeersTheHandleTheCarGotAndEveryWeaponChange)
{
    network.hosting = true;
    qxCar& car = Spawn();
    ASSERT_NE(car.GetHandle(), 0);
    ASSERT_EQ(network.sent.size(), 1u);
    EXPECT_EQ(network.sent[0].handle, car.GetHandle()) << "not the 0 the spawn was asked for";
    EXPECT_EQ(network.sent[0].messageId, qxCarInit::kMessageId);
    // The init message carries the handle of the built-in special too, so the special must have
    // its handle by the time the message goes out.
    EXPECT_EQ(Payload<qxCarInit>(network.sent[0].payload).specialHandle, car.GetBuiltInSpecial()->GetHandle());

    qxTestWeapon first;
    qxTestWeapon second;
    qxOtherTestWeapon other;
    qxCarWeapon* const weapons[] = {&first, &second, &other};
    for (qxCarWeapon* weapon : weapons)
        world->GetEntityManager().AddObject(weapon);
    car.SetWeapon(&first);
    EXPECT_EQ(first.GetCar(), &car);
    // The flag tells a weapon whether it replaces one of its own class. The first replaces nothing
    // (0), the second takes over from another qxTestWeapon (1), and the third is of a different
    // class (0).
    EXPECT_EQ(first.attachedSameKind, 0);
    car.SetWeapon(&second);
    EXPECT_EQ(first.GetCar(), nullptr);
    EXPECT_EQ(second.attachedSameKind, 1);
    car.SetWeapon(&other);
    EXPECT_EQ(other.attachedSameKind, 0);
    car.SetWeapon(nullptr);
    // One init message from the spawn plus four weapon changes makes five. Index 3 is therefore
    // the change to the other weapon and index 4 the disarming, which is sent as type -1.
    ASSERT_EQ(network.sent.size(), 5u);
    const auto last = Payload<qxCarSetWeapon>(network.sent[3].payload);
    EXPECT_EQ(last.typeId, qxOtherTestWeapon::kTypeId);
    EXPECT_EQ(last.handle, other.GetHandle());
    EXPECT_EQ(Payload<qxCarSetWeapon>(network.sent[4].payload).typeId, -1);
    EXPECT_EQ(network.sent[4].handle, car.GetHandle());

    // A spent weapon is dropped in the next step.
    car.SetWeapon(&first);
    // SetWeapon is not called here: the car finds the empty weapon itself while it is stepped, so
    // one step is enough.
    first.ammunition = 0.0f;
    Run(kStep);
    EXPECT_EQ(car.GetWeapon(), nullptr);
    for (qxCarWeapon* weapon : weapons)
        world->GetEntityManager().RemoveObject(weapon);

    // A machine that does not host tells nobody.
    network.hosting = false;
    network.sent.clear();
    Spawn({0, 0, 500});
    EXPECT_TRUE(network.sent.empty());
}

TEST_F(qxCarEntityTest, LeavingTheSceneTakesEverythingOutAndTheCarComesBackWithoutItsCrash)
{
    qxCar& car = Spawn();
    // The spotlight stays asked for across the removal, and the light checked after the car enters
    // again depends on it.
    car.SetSpotlight(true);
    // It leaves in the middle of a crash, with a kind-four hit on it.
    qxDamageMessage hit;
    hit.amount = 10.0f;
    hit.kind = qxDamageKill;
    hit.forced = 1;
    car.Handle(qxDamageMessage::kMessageId, &hit, static_cast<int32_t>(sizeof hit), 0);
    // These three checks make sure the hit left its marks, so that the zeros found after the
    // return prove a reset and not a hit that never counted.
    ASSERT_GT(car.GetCondition().GetImpactStrength(), 0.0f);
    ASSERT_GT(car.GetCondition().GetCrashSoundTimer(), 0.0f);
    ASSERT_TRUE(car.GetCondition().WasHitByKindFour());
    car.SetSparkDelay(0.3f);
    ASSERT_TRUE(car.RemoveFromScene());
    qxEntityManager& scene = world->GetEntityManager();
    // Adding the car back without calling Spawn must be enough to clear the crash state and to
    // give it a light and a special.
    scene.AddObject(&car);
    EXPECT_EQ(car.GetCondition().GetImpactStrength(), 0.0f);
    EXPECT_EQ(car.GetCondition().GetCrashSoundTimer(), 0.0f);
    EXPECT_EQ(car.GetSparkDelay(), 0.0f);
    EXPECT_FALSE(car.GetCondition().WasHitByKindFour());
    ASSERT_NE(car.GetLight(), nullptr);
    // The handles are noted now because the car's pointers to both are null once it has left, and
    // only the handles can then show that the scene let them go.
    const int32_t lightHandle = car.GetLight()->GetHandle();
    const int32_t specialHandle = car.GetBuiltInSpecial()->GetHandle();
    EXPECT_EQ(scene.FindObjectByHandle(specialHandle), car.GetBuiltInSpecial());
    EXPECT_TRUE(InSpace(*car.GetPhysicsObject()));
    EXPECT_TRUE(InSpace(*car.GetWheel(0).sphere));

    qxTestWeapon weapon;
    scene.AddObject(&weapon);
    car.SetWeapon(&weapon);
    qxCarHorn pickup(u"", {});
    car.SetSpecial(&pickup);
    // The test keeps no owner for this light. It is tied to the car by its handle alone and has to
    // leave the scene together with the car.
    auto* dependent = new qxCarLight(car, Services());
    scene.AddObject(dependent);
    car.SetDependentHandle(dependent->GetHandle());

    ASSERT_TRUE(car.RemoveFromScene());
    EXPECT_EQ(car.GetWeapon(), nullptr);
    EXPECT_EQ(weapon.GetCar(), nullptr);
    EXPECT_EQ(car.GetSpecial(), nullptr);
    EXPECT_EQ(pickup.GetCar(), nullptr);
    EXPECT_EQ(car.GetBuiltInSpecial(), nullptr);
    EXPECT_EQ(car.GetLight(), nullptr);
    for (const int32_t handle : {specialHandle, lightHandle, car.GetDependentHandle()})
        EXPECT_EQ(scene.FindObjectByHandle(handle), nullptr) << handle;
    EXPECT_FALSE(InSpace(*car.GetPhysicsObject()));
    for (const qxCar::Wheel& wheel : car.GetWheels())
        EXPECT_FALSE(InSpace(*wheel.sphere));
    EXPECT_FALSE(car.GetBody()->IsEnabled());
    // The car is already out, so a second removal does nothing and says so.
    EXPECT_FALSE(car.RemoveFromScene());
    scene.RemoveObject(&weapon);

    // In again: a new special, the geometry back in the space, and it drives.
    car.SetDependentHandle(0);
    car.SetSpotlight(false);
    car.Spawn({-900, 0, 0}, Heading(-std::numbers::pi_v<float> / 2.0f), {}, 0);
    ASSERT_NE(car.GetBuiltInSpecial(), nullptr);
    EXPECT_TRUE(InSpace(*car.GetPhysicsObject()));
    car.SetThrottle(1.0f);
    car.SetGear(1);
    Run(1.0f);
    EXPECT_TRUE(car.IsOnGround());
    // The car starts at x = -900 facing +x, so one second of full throttle has to carry it more
    // than 20 units.
    EXPECT_GT(car.GetPosition().x, -880.0f);
}

TEST_F(qxCarEntityTest, ACarDeletedInTheSceneLetsGoOfWhatItTookFromThePools)
{
    qxEntityManager& scene = world->GetEntityManager();
    qxCarWeaponPools pools(scene);
    pools.AddKind(qxTestWeapon::kTypeId, [this] { return std::make_unique<qxTestWeapon>(&network); });
    qxCarHorn pickup(u"", {});
    // Adds up the live halos of the groups from 0 to kBlueHaloGroup, counting a group that does
    // not exist as empty. Comparing with a count from before the spawn keeps halos that are not
    // the car's out of the result.
    const auto liveHalos = [this] {
        size_t live = 0;
        for (int32_t group = 0; group <= qxCarCop::kBlueHaloGroup; ++group)
        {
            if (const qxParticleGroupImpl* const halos = world->GetHaloGroup(group))
                live += halos->GetLive().size();
        }
        return live;
    };
    const size_t halosBefore = liveHalos();

    Spawn({0, 0, 0}, 0.0f, 1);
    // The vector owns the car. This plain pointer is good only until the pop_back below.
    qxCar* const car = cars.back().get();
    qxCarWeapon* const weapon = pools.GiveNewHandle(qxTestWeapon::kTypeId, car, 0);
    ASSERT_NE(weapon, nullptr);
    ASSERT_EQ(weapon->GetCar(), car);
    car->SetSpecial(&pickup);
    qxCarSpecial* const siren = car->GetBuiltInSpecial();
    ASSERT_NE(siren, nullptr);
    ASSERT_GT(liveHalos(), halosBefore);

    // Deleted while a dispatch holds deletes: the siren's special stays allocated until the end and must not
    // point at the freed car meanwhile.
    scene.HoldDeletes();
    cars.pop_back();
    EXPECT_EQ(siren->GetCar(), nullptr);
    // The siren may be freed from here on, so its pointer had to be checked before. The weapon can
    // still be read because its pool keeps it.
    scene.ReleaseDeletes();
    EXPECT_EQ(weapon->GetCar(), nullptr);
    EXPECT_EQ(pools.GetPool(qxTestWeapon::kTypeId)->GetIdleCount(), 1);
    EXPECT_EQ(scene.FindObjectByHandle(weapon->GetHandle()), nullptr);
    EXPECT_EQ(pickup.GetCar(), nullptr);
    EXPECT_EQ(liveHalos(), halosBefore);

    // The pooled weapon serves the next car.
    qxCar& next = Spawn({0, 0, 500});
    EXPECT_EQ(pools.GiveNewHandle(qxTestWeapon::kTypeId, &next, 0), weapon);
    EXPECT_EQ(weapon->GetCar(), &next);
    // The car belongs to the fixture and outlives the local pools, so it has to give the weapon
    // back before they are destroyed.
    next.SetWeapon(nullptr);
}

TEST_F(qxCarEntityTest, TheGameResetDestroysTheCarWithItsEntities)
{
    qxCar* car = &Spawn();
    const int32_t handle = car->GetHandle();
    const int32_t special = car->GetBuiltInSpecial()->GetHandle();
    // Ownership passes to the scene. The empty pointer left in the vector keeps TearDown from
    // deleting the car a second time.
    cars.back().release(); // the scene deletes it now
    world->ResetScene();
    EXPECT_EQ(world->GetEntityManager().FindObjectByHandle(handle), nullptr);
    EXPECT_EQ(world->GetEntityManager().FindObjectByHandle(special), nullptr);
    Run(kStep);
}

TEST_F(qxCarEntityTest, TheCarMakesItsSoundsAndReleasesThemAll)
{
    // Declared outside the block so that it outlives the car: the releases are counted after the
    // car's destructor has run.
    qxCountingAudioDevice audio;
    {
        qxCarServices services = Services();
        services.audio = &audio;
        auto car = qxCar::Create(services, *types[0], 0);
        EXPECT_EQ(audio.created,
                  (std::vector<std::string>{"Vehicles\\Sample\\Engine_1.WAV 3-D", "Vehicles\\Sample\\Engine_2.WAV 3-D",
                                            "Vehicles\\Sample\\Skid.WAV 3-D", "Vehicles\\Sample\\Gear.WAV 3-D"}));
        // Its horn comes with the scene.
        car->Spawn({-900, 0, 0}, Heading(std::numbers::pi_v<float> / 2.0f), {}, 0);
        EXPECT_EQ(audio.created.back(), "Vehicles\\Sample\\Horn.wav 3-D");
        car->SetThrottle(1.0f);
        car->SetGear(1);
        Run(0.5f);
        car->RemoveFromScene();
    }
    // Four sounds from creation and the horn from entering the scene make five.
    EXPECT_EQ(audio.released, 5);
}

} // namespace
