// The flame thrower on cars of the sample city: fuel and intensity from the fire records, the script's order,
// the burning boxes at the mounts (the left one mirrored), what the flames burn and what they spare, and the
// same flames on a client of a real loopback session.
#include "vehicles/tests/qxArmedCarFixture.h"
#include "vehicles/tests/qxWeaponLoopback.h"

#include "audio/qxSoundInstance.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxDamageMessage.h"
#include "physics/qxPhysicsBox.h"
#include "physics/qxPhysicsMessages.h"
#include "physics/qxPhysicsSphere.h"
#include "render/qxMeshInstance.h"
#include "session/qxGameWorld.h"
#include "vehicles/qxCarFlamer.h"
#include "vehicles/qxCarType.h"
#include "vehicles/qxCarWeaponMessages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

// Arms cars with flamers from the pools of the armed car fixture. The flamers built through
// Services share one flame model, which the tests also read to know how large the burning boxes
// should be and where they belong.
class qxCarFlamerTest : public qxArmedCarTest
{
  protected:
    void SetUp() override
    {
        qxArmedCarTest::SetUp();
        if (HasFatalFailure())
            return;
        // The model needs the video device and the world, which exist only after the base SetUp
        // has succeeded. The factory below calls Services() when a flamer is built, so it picks up
        // the model set here.
        model = std::make_shared<qxCarFlamerModel>(video, &World());
        givers->AddKind(qxCarFlamer::kTypeId, [this] { return std::make_unique<qxCarFlamer>(Services()); });
    }

    void TearDown() override
    {
        // The reverse of SetUp: the pools and their flamers go first, then the model they were
        // built with, and last the world and devices under both. A test may already have reset the
        // pools, and a second reset does nothing.
        givers.reset();
        model.reset();
        qxArmedCarTest::TearDown();
    }

    qxCarFlamerServices Services() { return {&network, &audio, video, &World().GetPhysicsWorld(), model}; }

    // Takes a flamer from the pool under a new handle and gives it to the car. The cast holds
    // because SetUp registered a factory for this type id that builds nothing but qxCarFlamer.
    qxCarFlamer& Give(qxCar& car)
    {
        qxCarWeapon* const weapon = GiveCarFlamerNewHandle(*givers, &car, 0);
        EXPECT_NE(weapon, nullptr);
        return static_cast<qxCarFlamer&>(*weapon);
    }

    // Boxes exist as long as the flamer is on a car but burn only while enabled, so the number of
    // boxes alone does not tell whether the flames are burning.
    static int32_t EnabledBoxes(const qxCarFlamer& flamer)
    {
        int32_t count = 0;
        for (const auto& box : flamer.GetBoxes())
            count += box->IsEnabled() ? 1 : 0;
        return count;
    }

    std::shared_ptr<qxCarFlamerModel> model;
};

TEST_F(qxCarFlamerTest, FiringRaisesTheFlamesAndBurnsFuelAndStoppingLetsThemDie)
{
    network.hosting = true;
    qxCar& car = Spawn();
    qxCarFlamer& flamer = Give(car);
    EXPECT_EQ(flamer.hudIcon, qxString(u"Hud_Flamer.QXT"));
    EXPECT_NE(flamer.GetHudTexture(), nullptr);
    EXPECT_EQ(audio.oneShots, std::vector<std::string>{"Flamer_Active.WAV 100/250"});
    EXPECT_EQ(flamer.GetAmmoFraction(), 1.0f);
    ASSERT_EQ(flamer.GetPhases().size(), car.GetType().flamerMounts.size());
    for (const float phase : flamer.GetPhases())
        EXPECT_TRUE(phase >= 0.0f && phase <= 1.0f) << phase;
    ASSERT_EQ(flamer.GetBoxes().size(), 2u) << "one burning box per flamer mount";
    ASSERT_NE(flamer.GetFireLoop(), nullptr);

    // Pressing the trigger sets the first two flags, holding it only the first, and letting go
    // only the third.
    flamer.Control(true, true, false, false);
    EXPECT_EQ(Relayed(qxFlamerFire::kMessageId), (std::vector<std::vector<uint8_t>>{{1}}));
    EXPECT_EQ(flamer.firing, 1);
    EXPECT_TRUE(flamer.GetFireLoop()->IsPlaying());
    EXPECT_EQ(EnabledBoxes(flamer), 0) << "the flames have not caught yet";

    // A quarter second: the flames burn fully, the boxes are on.
    Run(0.25f);
    EXPECT_EQ(flamer.intensity, 1.0f);
    EXPECT_EQ(EnabledBoxes(flamer), 2);
    // Fuel is used at about one unit per second. Run rounds to whole steps, 19 of 1/75 s here or
    // about 0.253 s, which is well inside the tolerance.
    EXPECT_NEAR(flamer.fuel, qxCarFlamer::kFullFuel - 0.25f, 0.02f);
    // Holding the trigger, or a second start, sends nothing more.
    flamer.Control(true, false, false, false);
    flamer.StartFire();
    EXPECT_EQ(Relayed(qxFlamerFire::kMessageId).size(), 1u);

    flamer.Control(false, false, true, false);
    EXPECT_EQ(Relayed(qxFlamerFire::kMessageId), (std::vector<std::vector<uint8_t>>{{1}, {0}}));
    EXPECT_EQ(flamer.firing, 0);
    EXPECT_FALSE(flamer.GetFireLoop()->IsPlaying());
    // Read after the trigger is let go and compared exactly further down: the fading flames still
    // have intensity but must not use fuel.
    const float left = flamer.fuel;
    Run(0.1f);
    EXPECT_GT(flamer.intensity, 0.0f);
    // Flames burn only from kBurnIntensity up. About a tenth of a second after the stop they are
    // still visible but already below it, so the boxes are off before the intensity reaches 0.
    EXPECT_LT(flamer.intensity, qxCarFlamer::kBurnIntensity);
    EXPECT_EQ(EnabledBoxes(flamer), 0) << "dying flames burn nothing";
    Run(0.2f);
    EXPECT_EQ(flamer.intensity, 0.0f);
    EXPECT_EQ(flamer.fuel, left) << "no fuel is used while the flames are out";
    EXPECT_NEAR(flamer.GetAmmoFraction(), left / qxCarFlamer::kFullFuel, 1e-6f);
}

TEST_F(qxCarFlamerTest, TheScriptsOrderStartsOnOneAndStopsOnAnythingElse)
{
    qxCar& car = Spawn();
    qxCarFlamer& flamer = Give(car);
    // Each stopping order follows a start, so it has something to stop: 7 and -1 must end the fire
    // just as 0 does.
    const struct
    {
        int32_t command;
        uint8_t firing;
    } cases[] = {{1, 1}, {0, 0}, {1, 1}, {7, 0}, {1, 1}, {-1, 0}};
    for (const auto& c : cases)
    {
        auto order = EncodeInt32Record(c.command);
        flamer.Handle(qxCarWeaponFire::kMessageId, order.data(), 4, 0);
        EXPECT_EQ(flamer.firing, c.firing) << c.command;
    }
    // A fire record the host's router passes with a client's connection, or of the wrong size, changes nothing.
    uint8_t start = 1;
    // The last case left the flamer off, so a start accepted by mistake from either record would
    // show in the check at the end.
    flamer.Handle(qxFlamerFire::kMessageId, &start, 1, 4);
    uint8_t wide[2] = {1, 0};
    flamer.Handle(qxFlamerFire::kMessageId, wide, 2, 0);
    EXPECT_EQ(flamer.firing, 0);
}

TEST_F(qxCarFlamerTest, AnEmptyTankPutsTheFlamesOutAndTheCarDropsTheFlamer)
{
    network.hosting = true;
    qxCar& car = Spawn();
    qxCarFlamer& flamer = Give(car);
    // A tenth of a unit lasts about a tenth of a second, so the tank runs dry halfway through the
    // run. The fuel must stop at exactly 0 and not go below it.
    flamer.fuel = 0.1f;
    flamer.Control(true, true, false, false);
    Run(0.2f);
    EXPECT_EQ(flamer.fuel, 0.0f);
    EXPECT_EQ(flamer.firing, 0) << "every machine puts its own flames out";
    EXPECT_FALSE(flamer.GetFireLoop()->IsPlaying());
    // The tank is empty by the time the car looks again: it has dropped the flamer.
    EXPECT_EQ(car.GetWeapon(), nullptr);
    EXPECT_TRUE(flamer.IsInPool());
    EXPECT_TRUE(flamer.GetBoxes().empty()) << "the boxes leave the physics world with the flamer";
    // Running dry is not relayed: each copy counts its own fuel and stops by itself.
    EXPECT_EQ(Relayed(qxFlamerFire::kMessageId).size(), 1u) << "only the start went out";

    // An empty tank takes no orders and no records.
    flamer.fuel = 0.0f;
    flamer.Control(true, true, false, false);
    flamer.StartFire();
    uint8_t start = 1;
    // This record has the right size and the sender 0, so the empty tank is the only reason left
    // to refuse it. Trigger, StartFire and record are thus all tried on the same empty flamer.
    flamer.Handle(qxFlamerFire::kMessageId, &start, 1, 0);
    EXPECT_EQ(flamer.firing, 0);
    EXPECT_EQ(Relayed(qxFlamerFire::kMessageId).size(), 1u);

    // Given again, it is full and its flames are out.
    EXPECT_EQ(&Give(car), &flamer);
    EXPECT_EQ(flamer.fuel, qxCarFlamer::kFullFuel);
    EXPECT_EQ(flamer.intensity, 0.0f);
    EXPECT_EQ(flamer.GetBoxes().size(), 2u);
}

TEST_F(qxCarFlamerTest, TheBoxesAndBladesStandAtTheMountsTheLeftOnesMirrored)
{
    const qxQuaternion turned = Heading(static_cast<float>(M_PI) / 2.0f);
    const qxVector3 at{100.0f, 2.0f, -50.0f};
    // The matrix has no translation, so this turns a direction, the car's rear (+z), without
    // moving it.
    const qxVector3 rear = qxVector3(0.0f, 0.0f, 1.0f).TransformPoint(qxMatrix(turned, {}));
    const qxVector3 centre{0.5f, 0.0f, -15.0f};
    for (const float side : {-1.0f, 1.0f})
    {
        // With side -1 the mount's x is -0.8 and the box's -1.3, with side 1 they are 0.8 and 1.3.
        // Along z the model's centre adds -15 to the mount's -33, giving the -48 expected on both
        // sides.
        const qxVector3 mount{0.8f * side, 5.0f, -33.0f};
        // The model's centre is mirrored with the left blade: both boxes sit 0.5 farther out than their mounts.
        const qxVector3 local{side * (0.8f + 0.5f), 5.0f, -48.0f};
        const qxVector3 expected = local.TransformPoint(qxMatrix(turned, at));
        const qxVector3 box = qxCarFlamer::BoxPosition(mount, centre, turned, at);
        EXPECT_NEAR((box - expected).Length(), 0.0f, 1e-3f) << side;

        // Blades 0, 3 and 9 stand 0, 1.5 and 4.5 units behind the mount.
        for (const int32_t k : {0, 3, 9})
        {
            const qxMatrix blade = qxCarFlamer::BladeMatrix(mount, k, turned, at);
            // The blade's origin: the mount, carried by the car, k half-units toward its rear.
            const qxVector3 origin = qxVector3(0.0f, 0.0f, 0.0f).TransformPoint(blade);
            const qxVector3 want = mount.TransformPoint(qxMatrix(turned, at)) + rear * (0.5f * static_cast<float>(k));
            EXPECT_NEAR((origin - want).Length(), 0.0f, 1e-3f) << side << " blade " << k;
            // Its x axis: the car's, reversed on the left.
            const qxVector3 xAxis = qxVector3(1.0f, 0.0f, 0.0f).TransformPoint(blade) - origin;
            // Subtracting the blade's origin above leaves a pure direction, which can be compared
            // with the car's x axis: equal on the right, opposite on the left.
            const qxVector3 carX = qxVector3(1.0f, 0.0f, 0.0f).TransformPoint(qxMatrix(turned, {}));
            EXPECT_NEAR((xAxis - carX * side).Length(), 0.0f, 1e-4f) << side << " blade " << k;
        }
    }

    // In the world: the sample car's mounts at x = -6 and 6, the boxes at their places once the flames burn.
    qxCar& car = Spawn({0, 0, 0}, 0.7f);
    qxCarFlamer& flamer = Give(car);
    qxMeshInstance* const blade = model->Get();
    ASSERT_NE(blade, nullptr);
    flamer.StartFire();
    // Half a second is twice what the flames need to burn fully, so the boxes are on and have
    // followed the mounts by the time they are compared.
    Run(0.5f);
    const std::vector<qxWeaponMount>& mounts = car.GetType().flamerMounts;
    ASSERT_EQ(mounts.size(), 2u);
    for (size_t i = 0; i < mounts.size(); ++i)
    {
        const qxVector3 want =
            qxCarFlamer::BoxPosition(mounts[i].start, blade->box.centre, car.GetOrientation(), car.GetPosition());
        EXPECT_NEAR((flamer.GetBoxes()[i]->GetPosition() - want).Length(), 0.0f, 0.05f) << i;
        const qxVector3 size = flamer.GetBoxes()[i]->GetHalfExtents();
        EXPECT_NEAR((size - blade->box.halfExtents).Length(), 0.0f, 1e-4f) << "sized as the flame model";
    }
}

// Notes the damage it hears, the ext message as well as the plain one.
class qxBurnRecorder : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxBurnRecorder)
    QX_DECLARE_MESSAGE_MAP(qxBurnRecorder, qxMessageReceiver)

  public:
    // With both handlers registered, a hit offered as the ext message is taken there, and the
    // plain list shows whether the same hit was sent twice.
    qxBurnRecorder()
    {
        QX_ON_MESSAGE(OnDamage);
        QX_ON_MESSAGE(OnExtDamage);
    }
    std::vector<qxExtDamageMessage> ext;
    std::vector<qxDamageMessage> plain;

  private:
    void OnDamage(const qxDamageMessage& damage, const qxMessageContext&) { plain.push_back(damage); }
    void OnExtDamage(const qxExtDamageMessage& hit, const qxMessageContext&) { ext.push_back(hit); }
};

// Hears the plain damage message only.
class qxPlainBurnRecorder : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxPlainBurnRecorder)
    QX_DECLARE_MESSAGE_MAP(qxPlainBurnRecorder, qxMessageReceiver)

  public:
    // Without a handler for the ext message it goes unanswered, which forces the flamer to fall
    // back on the plain one.
    qxPlainBurnRecorder() { QX_ON_MESSAGE(OnDamage); }
    std::vector<qxDamageMessage> plain;

  private:
    void OnDamage(const qxDamageMessage& damage, const qxMessageContext&) { plain.push_back(damage); }
};

TEST_F(qxCarFlamerTest, ContactsBurnThroughTheExtMessageOrThePlainOneAndNeverPushOrTouchTheOwnCar)
{
    qxCar& car = Spawn();
    qxCar& other = Spawn({200, 0, 0});
    qxCarFlamer& flamer = Give(car);
    qxBurnRecorder withExt;
    qxPlainBurnRecorder plainOnly;

    // Hands the flamer a contact between its first box and something of the given owner, without
    // running the physics. The flamer writes its verdict into the payload, so keep is read after
    // Handle; 0 means the contact is not kept and pushes nothing.
    const auto touch = [&](qxMessageReceiver* owner) {
        qxContactPayload contact;
        contact.self = flamer.GetBoxes()[0].get();
        contact.selfOwner = &flamer;
        contact.otherOwner = owner;
        contact.position = {1.0f, 2.0f, 3.0f};
        contact.normal = {0.0f, 1.0f, 0.0f};
        flamer.Handle(qxContact, &contact, static_cast<int32_t>(sizeof contact), 0);
        return contact.keep;
    };
    EXPECT_EQ(touch(&withExt), 0);
    ASSERT_EQ(withExt.ext.size(), 1u);
    EXPECT_TRUE(withExt.plain.empty()) << "the ext message was taken: no plain one";
    // The damage is credited to the car that carries the flamer, not to the flamer's own handle.
    EXPECT_EQ(withExt.ext[0].damage.attacker, car.GetHandle());
    EXPECT_EQ(withExt.ext[0].damage.amount, qxCarFlamer::kContactDamage);
    EXPECT_EQ(withExt.ext[0].damage.kind, qxDamageBurning);
    EXPECT_EQ((withExt.ext[0].hitPoint - qxVector3(1.0f, 2.0f, 3.0f)).Length(), 0.0f);
    // The contact's normal is passed on unchanged as the direction of the hit.
    EXPECT_EQ((withExt.ext[0].hitDirection - qxVector3(0.0f, 1.0f, 0.0f)).Length(), 0.0f);

    EXPECT_EQ(touch(&plainOnly), 0);
    ASSERT_EQ(plainOnly.plain.size(), 1u) << "an owner without the ext handler hears the plain message";
    EXPECT_EQ(plainOnly.plain[0].amount, qxCarFlamer::kContactDamage);
    EXPECT_EQ(plainOnly.plain[0].attacker, car.GetHandle());

    const float health = car.GetHealth();
    EXPECT_EQ(touch(&car), 0);
    EXPECT_EQ(touch(nullptr), 0) << "no owner: no damage, and still no push";
    EXPECT_EQ(car.GetHealth(), health);

    // The pair filter: every geometry of the carrying car is passed over, other cars are not.
    const auto collides = [&](qxPhysicsObject* other) {
        // Asks the flamer whether its first box may collide with the object. The answer comes back
        // in the payload: 0 passes the pair over before any contact is made.
        qxCollisionCullPayload cull;
        cull.self = flamer.GetBoxes()[0].get();
        cull.other = other;
        flamer.Handle(qxCollisionCull, &cull, static_cast<int32_t>(sizeof cull), 0);
        return cull.collide;
    };
    EXPECT_EQ(collides(car.GetPhysicsObject()), 0);
    // The wheels have geometries of their own, so checking the chassis alone would let the flames
    // touch the car's own wheels.
    EXPECT_EQ(collides(car.GetWheel(0).sphere.get()), 0);
    EXPECT_EQ(collides(other.GetPhysicsObject()), 1);
}

TEST_F(qxCarFlamerTest, TheFlamesBurnTheCarAheadAndSpareTheirOwn)
{
    qxCar& car = Spawn({0, 0, 0});
    // Nose to tail: the flames reach 30 units beyond the nose (the sample blade), the car ahead starts 24 out.
    qxCar& ahead = Spawn({0, 0, -90});
    qxCarFlamer& flamer = Give(car);
    // Both cars settle on the ground first, so the health noted next cannot change because of the
    // landing while the flames are on. The flames then overlap the car ahead by 30 - 24 = 6 units.
    Run(0.5f);
    const float ownHealth = car.GetHealth();
    const float aheadHealth = ahead.GetHealth();
    flamer.StartFire();
    Run(1.0f);
    EXPECT_LT(ahead.GetHealth(), aheadHealth) << "the car ahead burns";
    EXPECT_EQ(car.GetHealth(), ownHealth) << "the flames spare their own car";
    EXPECT_NEAR(ahead.GetPosition().z, -90.0f, 1.0f) << "and push nothing";
}

TEST_F(qxCarFlamerTest, AStartOnTheHostLightsTheClientsFlamesAlike)
{
    // Declared before the pools because they work on its routers and their factories refer to its
    // networks: locals are destroyed in reverse order, so the session goes last.
    qxWeaponLoopback session;
    givers.reset();
    qxCarWeaponPools hostGivers(session.hostRouter);
    hostGivers.AddKind(qxCarFlamer::kTypeId, [&] {
        // These flamers get no video device, physics world or flame model. The two copies are
        // compared by firing state, fire loop, intensity and fuel.
        return std::make_unique<qxCarFlamer>(
            qxCarFlamerServices{&session.hostNetwork, &audio, nullptr, nullptr, nullptr});
    });
    qxCarWeaponPools clientGivers(session.clientRouter);
    clientGivers.AddKind(qxCarFlamer::kTypeId, [&] {
        return std::make_unique<qxCarFlamer>(
            qxCarFlamerServices{&session.clientNetwork, &audio, nullptr, nullptr, nullptr});
    });
    ASSERT_TRUE(session.Connect());

    // Both copies belong to the one car of this process (the car keeps neither).
    qxCar& car = Spawn();
    auto* const host = static_cast<qxCarFlamer*>(GiveCarFlamerNewHandle(hostGivers, nullptr, 0));
    ASSERT_NE(host, nullptr);
    // The client's copy is created under the host's handle, since relayed records are addressed by
    // handle and have to find it.
    auto* const client = static_cast<qxCarFlamer*>(GiveCarFlamer(clientGivers, nullptr, 0, host->GetHandle()));
    ASSERT_NE(client, nullptr);
    host->SetCar(&car);
    client->SetCar(&car);
    // Sends both copies the same update by hand, as the world does not step them here. Equal steps
    // from equal states are what allow the exact comparisons below.
    const auto step = [&](int32_t steps) {
        for (int32_t i = 0; i < steps; ++i)
        {
            qxStepPayload update{kStep};
            host->Handle(qxUpdate, &update, static_cast<int32_t>(sizeof update), 0);
            client->Handle(qxUpdate, &update, static_cast<int32_t>(sizeof update), 0);
        }
    };

    host->StartFire();
    // The client's copy is never started directly: its firing can only change once the host's
    // record has crossed the session.
    ASSERT_TRUE(session.Pump([&] { return client->firing != 0; }));
    EXPECT_TRUE(client->GetFireLoop()->IsPlaying());
    // Thirty steps are 0.4 s, longer than the quarter second the flames need to reach full
    // intensity.
    step(30);
    EXPECT_EQ(client->intensity, host->intensity);
    EXPECT_EQ(client->fuel, host->fuel);
    EXPECT_EQ(client->intensity, 1.0f);

    host->StopFire();
    ASSERT_TRUE(session.Pump([&] { return client->firing == 0; }));
    EXPECT_FALSE(client->GetFireLoop()->IsPlaying());
    EXPECT_TRUE(session.clientNetwork.sent.empty()) << "a client relays nothing";
    // The car was set by hand on both copies, so it is cleared by hand too, before the local pools
    // are destroyed.
    host->SetCar(nullptr);
    client->SetCar(nullptr);
}

} // namespace
