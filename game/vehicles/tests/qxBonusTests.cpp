// The pickups on real cars of the sample city: what each kind gives, on which machine, taking and coming back,
// the random pickup's draw shared with a client over loopback, and the sample city's pickup taken by driving
// through it.
#include "vehicles/tests/qxCarFixture.h"
#include "vehicles/tests/qxCarTestFixture.h"
#include "vehicles/tests/qxServerNetwork.h"

#include "characters/qxPlayer.h"
#include "core/qxMessages.h"
#include "effects/qxExplosion.h"
#include "effects/qxGameMessages.h"
#include "net/qxClientRouter.h"
#include "net/qxNetAllowList.h"
#include "net/qxNetClient.h"
#include "net/qxNetServer.h"
#include "net/qxServerRouter.h"
#include "physics/qxPhysicsBox.h"
#include "physics/qxPhysicsMessages.h"
#include "physics/qxPhysicsSphere.h"
#include "session/qxGame.h"
#include "session/qxGameWorld.h"
#include "vehicles/qxBonus.h"
#include "vehicles/qxCarAirStrike.h"
#include "vehicles/qxCarBoost.h"
#include "vehicles/qxCarFlamer.h"
#include "vehicles/qxCarMine.h"
#include "vehicles/qxCarMiniGun.h"
#include "vehicles/qxCarMissile.h"
#include "vehicles/qxCarRock.h"
#include "vehicles/qxCarRocket.h"
#include "vehicles/qxCarSpecial.h"
#include "world/qxWorldObject.h"

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Drives the pickups through messages and reads the results from recorders. Place puts a pickup in
// the scene with services that point at the fixture's audio, profile and network, Touch hands it a
// collision, and the tests then check the car, the counters, the sounds and the sent records. The
// network's client and hosting flags decide which machine the pickup believes it is on, so they
// are set before the touch. The loopback test joins two real routers instead, and the last test
// lets the physics world report the collision.
class qxCountingProfile : public qxScriptProfile
{
  public:
    void SavePlayedScript(const qxString&) override {}
    float GetEffectsVolume() const override { return 1.0f; }
    // Summed rather than overwritten, so a pickup that paid twice would show as twice the amount.
    void AddRespect(int32_t amount) override { respect += amount; }
    void AddMoney(int32_t amount) override { money += amount; }

    int32_t respect = 0;
    int32_t money = 0;
};

class qxBonusTest : public qxCarTest
{
  protected:
    void TearDown() override
    {
        // The pickups go while the world, whose entity manager holds them, still stands; the base
        // TearDown comes last.
        pickups.clear();
        // The scene's player would take the fixture's car along when the session ends.
        if (qxGame* const game = world != nullptr ? world->GetGame() : nullptr)
        {
            if (qxPlayer* const player = game->GetLocalPlayer())
                player->carHandle = 0;
        }
        qxCarTest::TearDown();
    }

    // Takes the world's own services and swaps in the recorders. The machine is a parameter
    // because the loopback test needs two different ones.
    qxBonusServices BonusFor(qxScriptNetwork* machine)
    {
        qxBonusServices services = BonusServices(world.get());
        services.audio = &audio;
        services.network = machine;
        services.profile = &profile;
        return services;
    }

    // A pickup of the kind in the scene, over a spot of its own far from the city's objects.
    template <typename Kind, typename... Args> Kind& Place(const qxVector3& at, Args... args)
    {
        // Held by pointer, so the address given to worldObject stays good when the vector grows.
        spots.push_back(std::make_unique<qxWorldObject>());
        spots.back()->position = at;
        auto pickup = std::make_unique<Kind>(BonusFor(&network), args...);
        // Taken before the move below; moving the unique_ptr leaves the pickup itself where it is.
        Kind& placed = *pickup;
        placed.worldObject = spots.back().get();
        world->GetEntityManager().AddObject(&placed);
        pickups.push_back(std::move(pickup));
        return placed;
    }

    // The game reset as the pickup hears it (the fixture's cars would end themselves on a scene-wide one).
    static void Reset(qxBonus& pickup)
    {
        qxGameReset reset(0);
        pickup.Handle(qxGameReset::kMessageId, &reset, sizeof reset, 0);
    }

    // The car drives into the pickup's sphere (the collision the physics world would report).
    static void Touch(qxBonus& pickup, qxCar& car)
    {
        // The pickup's own sphere comes first and the other body second. Handle works at once, so
        // a test can check right after the call, and the car need not be near.
        qxCollisionPayload collision{&pickup.GetSphere(), car.GetPhysicsObject(), 1};
        pickup.Handle(qxCollision, &collision, sizeof collision, 0);
    }

    // The local player's car: the session's own local player drives it.
    void MakeLocal(qxCar& car)
    {
        qxGame& game = GameWithPlayerAt(car.GetPosition());
        qxPlayer* const player = game.GetLocalPlayer();
        // An ASSERT needs a function that returns void, so this helper cannot hand the player
        // back.
        ASSERT_NE(player, nullptr);
        player->SetCar(car.GetHandle());
    }

    // One string for each one-shot, as name, near and far distance: "Fuel.WAV 100/250". The
    // distances are cut to whole numbers.
    std::vector<std::string> Sounds() const
    {
        std::vector<std::string> names;
        for (const qxCountingAudioDevice::OneShot& shot : audio.oneShots)
            names.push_back(shot.name + " " + std::to_string(static_cast<int>(shot.minDistance)) + "/" +
                            std::to_string(static_cast<int>(shot.maxDistance)));
        return names;
    }

    static int32_t WeaponKind(const qxCar& car)
    {
        // 0 stands for no weapon here and in the table of cases, so the two compare directly.
        return car.GetWeapon() != nullptr ? car.GetWeapon()->GetTypeId() : 0;
    }

    qxCountingAudioDevice audio;
    qxCountingProfile profile;
    // Declared before the pickups and so destroyed after them: each pickup points at its spot.
    std::vector<std::unique_ptr<qxWorldObject>> spots;
    std::vector<std::unique_ptr<qxBonus>> pickups;
};

// Runs the whole table twice, first alone and then as a client. Being taken, hidden and heard must
// come out the same both times; only the gift to the car differs.
TEST_F(qxBonusTest, EachKindGivesItsItemOnTheMachineWhoseWordCountsAndOnlySoundsOnAClient)
{
    struct Case
    {
        const char* name;
        // A function rather than a pickup, as each run needs a fresh one that has not been taken.
        std::function<qxBonus&()> place;
        int32_t weapon; // the type id the car carries afterwards (0: none)
        bool rock;      // the rock special is on the car afterwards
        bool repaired;  // health back to the maximum
        float boost;    // the gauge afterwards, from 0.5
        const char* sound;
    };
    const qxVector3 at{-300.0f, 0.0f, -300.0f};
    // Weapon numbers 0 to 5 each name a weapon. 6 names none: that pickup is still taken and
    // hidden, but the car ends up empty-handed.
    const Case cases[] = {
        {"repair", [&]() -> qxBonus& { return Place<qxRepairBonus>(at); }, 0, false, true, 0.5f, "Repair.WAV 100/250"},
        {"fuel", [&]() -> qxBonus& { return Place<qxFuelBonus>(at); }, 0, false, false, 0.75f, "Fuel.WAV 100/250"},
        {"special", [&]() -> qxBonus& { return Place<qxSpecialBonus>(at); }, 0, true, false, 0.5f, nullptr},
        {"mines", [&]() -> qxBonus& { return Place<qxWeaponBonus>(at, 0); }, qxCarMine::kTypeId, false, false, 0.5f,
         nullptr},
        {"missiles", [&]() -> qxBonus& { return Place<qxWeaponBonus>(at, 1); }, qxCarMissile::kTypeId, false, false,
         0.5f, nullptr},
        {"rockets", [&]() -> qxBonus& { return Place<qxWeaponBonus>(at, 2); }, qxCarRocket::kTypeId, false, false, 0.5f,
         nullptr},
        {"chain gun", [&]() -> qxBonus& { return Place<qxWeaponBonus>(at, 3); }, qxCarMiniGun::kTypeId, false, false,
         0.5f, nullptr},
        {"flamer", [&]() -> qxBonus& { return Place<qxWeaponBonus>(at, 4); }, qxCarFlamer::kTypeId, false, false, 0.5f,
         nullptr},
        {"air strike", [&]() -> qxBonus& { return Place<qxWeaponBonus>(at, 5); }, qxCarAirStrike::kTypeId, false, false,
         0.5f, nullptr},
        {"unknown weapon", [&]() -> qxBonus& { return Place<qxWeaponBonus>(at, 6); }, 0, false, false, 0.5f, nullptr},
    };
    for (const bool client : {false, true})
    {
        network.client = client;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (client ? " on a client" : " alone"));
            // A new car for each case, so no weapon or special is left over from the one before.
            qxCar& car = Spawn({-300.0f, 0.0f, -300.0f});
            car.SetHealth(100.0f);
            // Half full, so that both a gain and a wrongful loss would show; fuel brings it to
            // 0.75.
            car.GetBoost()->gauge = 0.5f;
            // Cleared just before the touch, so the list compared below holds this pickup's sounds
            // alone.
            audio.oneShots.clear();
            qxBonus& pickup = c.place();
            Touch(pickup, car);

            EXPECT_FALSE(pickup.IsAvailable());
            EXPECT_FALSE(pickup.GetSphere().IsEnabled());
            EXPECT_EQ(pickup.worldObject->hidden, 1);
            // The timer starts at minus the waiting time and counts up to 0.
            EXPECT_FLOAT_EQ(pickup.respawnTimer, -qxBonus::kRespawnTime);
            // A client plays what it hears but gives nothing: the host's car announces its weapon.
            EXPECT_EQ(WeaponKind(car), client ? 0 : c.weapon);
            EXPECT_EQ(car.GetSpecial() != nullptr && car.GetSpecial()->GetTypeId() == qxCarRock::kTypeId,
                      c.rock && !client);
            // Read as (repaired and not a client) ? maximum : 100, so a client's car keeps its
            // damage even at the repair pickup.
            EXPECT_FLOAT_EQ(car.GetHealth(), c.repaired && !client ? car.GetMaxHealth() : 100.0f);
            EXPECT_FLOAT_EQ(car.GetBoost()->gauge, client ? 0.5f : c.boost);
            // Checked on both machines alike. A null sound means that the list must be empty, not
            // that the check is skipped.
            EXPECT_EQ(Sounds(), c.sound != nullptr ? std::vector<std::string>{c.sound} : std::vector<std::string>{});

            // Taken once: a second car finds it gone.
            qxCar& second = Spawn({-300.0f, 0.0f, -290.0f});
            // This car would get the item if the pickup still answered, so finding it bare shows
            // that the first touch closed it.
            Touch(pickup, second);
            EXPECT_EQ(WeaponKind(second), 0);
            EXPECT_EQ(second.GetSpecial(), nullptr);
            // Ends the references car, second and pickup; nothing below may use them.
            cars.clear();
            pickups.clear();
        }
    }
}

TEST_F(qxBonusTest, RespectAndCashCountOnlyForTheLocalPlayersCarAndAWreckIsNotRepaired)
{
    qxCar& local = Spawn({-300.0f, 0.0f, -300.0f});
    qxCar& other = Spawn({300.0f, 0.0f, -300.0f});
    MakeLocal(local);
    // All three share one spot, which is harmless as Touch names the pickup it means.
    qxBonus& respect = Place<qxRespectBonus>({0, 0, 0});
    qxBonus& cash = Place<qxCashBonus>({0, 0, 0});
    qxBonus& repair = Place<qxRepairBonus>({0, 0, 0});

    // Another car passes through: nothing counts, and the next update shows the pickups again.
    other.SetHealth(0.0f);
    // This car is refused for two reasons: respect and cash because it is not the local player's,
    // repair because its health is 0.
    for (qxBonus* pickup : {&respect, &cash, &repair})
        Touch(*pickup, other);
    EXPECT_EQ(profile.respect, 0);
    EXPECT_EQ(profile.money, 0);
    EXPECT_FLOAT_EQ(other.GetHealth(), 0.0f);
    EXPECT_TRUE(audio.oneShots.empty());
    // One step is enough only because a refused touch does not start the twenty seconds.
    Run(kStep);
    for (qxBonus* pickup : {&respect, &cash, &repair})
    {
        EXPECT_TRUE(pickup->IsAvailable());
        EXPECT_EQ(pickup->worldObject->hidden, 0);
    }

    // The order of these two touches is the order of the sounds expected below.
    Touch(respect, local);
    Touch(cash, local);
    // The exact amount also shows that the other car's touch added nothing earlier.
    EXPECT_EQ(profile.respect, qxBonus::kProfileAmount);
    EXPECT_EQ(profile.money, qxBonus::kProfileAmount);
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"Respect.WAV 100/250", "Cash.WAV 100/250"}));
}

TEST_F(qxBonusTest, APickupComesBackAfterTwentySecondsAndAResetShowsItWithoutTouchingTheTimer)
{
    qxCar& car = Spawn({-300.0f, 0.0f, -300.0f});
    qxBonus& pickup = Place<qxFuelBonus>({300.0f, 0.0f, 300.0f});
    Touch(pickup, car);
    // Just short of twenty seconds; the 0.3 below brings the total to 20.1, so the return must
    // fall between the two checks.
    Run(19.8f);
    EXPECT_FALSE(pickup.IsAvailable());
    EXPECT_EQ(pickup.worldObject->hidden, 1);
    Run(0.3f);
    EXPECT_TRUE(pickup.IsAvailable());
    EXPECT_TRUE(pickup.GetSphere().IsEnabled());
    EXPECT_EQ(pickup.worldObject->hidden, 0);
    // Back to exactly 0, not a fraction of a step beyond it.
    EXPECT_FLOAT_EQ(pickup.respawnTimer, 0.0f);

    // The random pickup's object starts hidden, as the loader leaves it; the first update shows it.
    qxBonus& random = Place<qxRandomBonus>({300.0f, 0.0f, -300.0f});
    // Hidden by hand, since a spot made by Place is not loaded from a city.
    random.worldObject->hidden = 1;
    Run(kStep);
    EXPECT_EQ(random.worldObject->hidden, 0);

    Touch(pickup, car);
    Run(5.0f);
    // About -15 by now, five seconds on from -20. The reset must bring the pickup back at once and
    // still leave this value.
    const float timer = pickup.respawnTimer;
    Reset(pickup);
    EXPECT_TRUE(pickup.IsAvailable());
    EXPECT_EQ(pickup.worldObject->hidden, 0);
    EXPECT_FLOAT_EQ(pickup.respawnTimer, timer);
}

TEST_F(qxBonusTest, TheExplosivePickupExplodesWhereItStandsAndFollowsTheCar)
{
    qxCar& car = Spawn({-300.0f, 0.0f, -300.0f});
    // Ten units from the car along z, so the check of the base point can tell the pickup's place
    // from the car's.
    qxBonus& pickup = Place<qxExplosiveBonus>({-300.0f, 0.0f, -310.0f});
    Touch(pickup, car);
    const std::vector<qxExplosion*>& active = world->GetExplosions().GetActive();
    // Stops the test here when the count is wrong, as the lines below index the first explosion.
    ASSERT_EQ(active.size(), 1u);
    EXPECT_NEAR(active[0]->basePoint.x, -300.0f, 1e-3f);
    EXPECT_NEAR(active[0]->basePoint.z, -310.0f, 1e-3f);
    // No attacker is named, even though the explosion follows the car that set it off.
    EXPECT_EQ(active[0]->attacker, 0);
    EXPECT_EQ(active[0]->followed, car.GetHandle());
}

TEST_F(qxBonusTest, OnlyACarTakesAPickup)
{
    qxBonus& pickup = Place<qxFuelBonus>({300.0f, 0.0f, 300.0f});
    // A sphere of something else that shares the cars' bits.
    qxPhysicsSphere stranger(1.0f);
    qxWorldObject owner;
    // The owner is a plain world object, so the pickup has to look at what the sphere belongs to.
    stranger.SetOwner(&owner);
    qxCollisionPayload collision{&pickup.GetSphere(), &stranger, 1};
    pickup.Handle(qxCollision, &collision, sizeof collision, 0);
    EXPECT_TRUE(pickup.IsAvailable());
    EXPECT_TRUE(audio.oneShots.empty());
}

TEST_F(qxBonusTest, TheRandomPickupDrawsItsKindFromTheSharedSequenceAndTellsThePeers)
{
    qxCar& car = Spawn({-300.0f, 0.0f, -300.0f});
    car.SetHealth(100.0f);
    // Set before the touch: only a host sends its draw to the peers.
    network.hosting = true;
    auto& pickup = Place<qxRandomBonus>({300.0f, 0.0f, 300.0f});
    // A new thread's sequence starts at 41: kind 1, the repair.
    std::thread([&] { Touch(pickup, car); }).join();
    // The thread has been joined, so what it wrote can be read here without a lock.
    EXPECT_EQ(pickup.GetLastKind(), 1);
    EXPECT_FLOAT_EQ(car.GetHealth(), car.GetMaxHealth());
    EXPECT_FLOAT_EQ(pickup.respawnTimer, -qxBonus::kRespawnTime);
    std::vector<std::vector<uint8_t>> picks;
    // Other messages are passed over; only the draws are collected.
    for (const qxRecordingNetwork::Sent& sent : network.sent)
    {
        if (sent.messageId == qxBonusPick::kMessageId)
        {
            // Sent under the pickup's own handle, by which a peer finds its copy of the same
            // pickup.
            EXPECT_EQ(sent.handle, pickup.GetHandle());
            picks.push_back(sent.payload);
        }
    }
    qxBonusPick expected;
    expected.kind = 1;
    expected.car = car.GetHandle();
    std::vector<uint8_t> bytes(qxBonusPick::kWireSize);
    expected.Encode(bytes.data());
    // Compares the whole list, so a second record would fail as surely as a wrong byte.
    EXPECT_EQ(picks, std::vector<std::vector<uint8_t>>{bytes});
}

TEST_F(qxBonusTest, APickRecordIsTakenWholeFromTheHostOnly)
{
    qxCar& car = Spawn({-300.0f, 0.0f, -300.0f});
    network.client = true;
    auto& pickup = Place<qxRandomBonus>({300.0f, 0.0f, 300.0f});
    // The buffer is four bytes longer than a record, so the size that is one too long still lies
    // inside it. The extra value says whose connection the bytes came by; 0 is the host's.
    const auto send = [&](int32_t kind, int32_t carHandle, int32_t size, int32_t extra) {
        qxBonusPick pick;
        pick.kind = kind;
        pick.car = carHandle;
        std::vector<uint8_t> bytes(qxBonusPick::kWireSize + 4);
        pick.Encode(bytes.data());
        pickup.Handle(qxBonusPick::kMessageId, bytes.data(), size, extra);
    };
    struct Refused
    {
        const char* why;
        int32_t kind;
        int32_t car;
        int32_t size;
        int32_t extra;
    };
    // Each row spoils one thing and keeps the rest valid, so a refusal can only come from that.
    // Valid kinds run from 0 to kKinds - 1, which makes -1 and kKinds the nearest wrong ones.
    const Refused refused[] = {
        {"short", 0, car.GetHandle(), qxBonusPick::kWireSize - 1, 0},
        {"long", 0, car.GetHandle(), qxBonusPick::kWireSize + 1, 0},
        {"kind below the table", -1, car.GetHandle(), qxBonusPick::kWireSize, 0},
        {"kind past the table", qxBonusPick::kKinds, car.GetHandle(), qxBonusPick::kWireSize, 0},
        {"no car", 0, 0, qxBonusPick::kWireSize, 0},
        {"a handle that is no car", 0, pickup.GetHandle(), qxBonusPick::kWireSize, 0},
        {"from another client's connection", 0, car.GetHandle(), qxBonusPick::kWireSize, 5},
    };
    for (const Refused& r : refused)
    {
        SCOPED_TRACE(r.why);
        send(r.kind, r.car, r.size, r.extra);
        // Still there after each refusal, so one pickup serves every row.
        EXPECT_TRUE(pickup.IsAvailable());
        EXPECT_TRUE(audio.oneShots.empty());
    }
    // The same call with nothing spoiled is taken, which shows that the rows above failed for
    // their own reasons. Kind 0 is the fuel.
    send(0, car.GetHandle(), qxBonusPick::kWireSize, 0);
    EXPECT_FALSE(pickup.IsAvailable());
    EXPECT_EQ(Sounds(), std::vector<std::string>{"Fuel.WAV 100/250"});

    // The host itself never takes a draw from anyone.
    network.client = false;
    network.hosting = true;
    audio.oneShots.clear();
    // The pickup was taken just above; it must be available again for a refusal to be seen.
    Reset(pickup);
    send(0, car.GetHandle(), qxBonusPick::kWireSize, 0);
    EXPECT_TRUE(pickup.IsAvailable());

    // Only the client's list is opened to the message. The other stays as it was made and must
    // refuse even a record of the right size.
    qxNetAllowList host;
    qxNetAllowList client;
    AllowBonusMessagesFromHost(client);
    EXPECT_TRUE(client.Accepts(qxBonusPick::kMessageId, qxBonusPick::kWireSize));
    EXPECT_FALSE(client.Accepts(qxBonusPick::kMessageId, qxBonusPick::kWireSize + 1));
    EXPECT_FALSE(host.Accepts(qxBonusPick::kMessageId, qxBonusPick::kWireSize));
}

TEST_F(qxBonusTest, TheHostsDrawReachesTheClientsPickupOverLoopback)
{
    // The fixture's world has to run on a server router for this test; the assertion stops it
    // otherwise.
    auto* const hostRouter = dynamic_cast<qxServerRouter*>(&world->GetEntityManager());
    ASSERT_NE(hostRouter, nullptr);
    qxNetServer server;
    hostRouter->SetServer(&server);
    // Port 0 lets the system choose a free one; the client asks the server for it below.
    ASSERT_TRUE(server.Start(u"127.0.0.1", 0, false));
    qxServerNetwork hostNetwork(server);

    qxClientRouter clientRouter;
    AllowBonusMessagesFromHost(clientRouter.GetAllowList());
    qxNetClient client;
    clientRouter.SetClient(&client);
    ASSERT_TRUE(client.Connect(u"127.0.0.1", server.GetPort()));
    qxRecordingNetwork clientNetwork;
    clientNetwork.client = true;
    // Turns both ends until the condition holds, for at most 20,000 rounds so that a lost message
    // cannot hang the test. The last call counts a success that came in the final round.
    const auto pump = [&](const std::function<bool()>& done) {
        for (int32_t i = 0; i < 20'000 && !done(); ++i)
        {
            server.Update(0.01f);
            client.Update(0.01f, true);
        }
        return done();
    };
    ASSERT_TRUE(pump([&] { return server.GetConnectionCount() == 1 && client.IsConnected(); }));

    // The same car and the same pickup under the same handles on both machines.
    qxCar& hostCar = Spawn({-300.0f, 0.0f, -300.0f});
    // Made outside the fixture's list of cars, with the client's network, as it belongs to the
    // other machine.
    std::unique_ptr<qxCar> clientCar = qxCar::Create(CarServices(*world, video, nullptr, &clientNetwork), *types[0], 0);
    // The record names the car by handle, so the client finds its car only under the host's
    // number.
    clientRouter.AddObjectWithHandle(clientCar.get(), hostCar.GetHandle());
    clientCar->SetPlacement({300.0f, 0.0f, -300.0f}, Heading(0.0f), {});
    // Declared before the pickups that point at them, so they are destroyed later.
    qxWorldObject hostSpot;
    qxWorldObject clientSpot;
    hostSpot.position = {-300.0f, 0.0f, 300.0f};
    clientSpot.position = {300.0f, 0.0f, 300.0f};
    qxBonusServices hostServices = BonusFor(&hostNetwork);
    hostServices.profile = nullptr;
    qxRandomBonus hostPickup(hostServices);
    hostPickup.worldObject = &hostSpot;
    // The scene hands out the handle here, and the client's copy is registered under it below; the
    // order matters.
    hostRouter->AddObject(&hostPickup);
    qxBonusServices clientServices = BonusFor(&clientNetwork);
    clientServices.profile = nullptr;
    qxRandomBonus clientPickup(clientServices);
    clientPickup.worldObject = &clientSpot;
    clientRouter.AddObjectWithHandle(&clientPickup, hostPickup.GetHandle());

    // Each round draws again, so the machines have to agree on more than one draw.
    for (int32_t round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        // Both sides are reset, or the client's pickup would still be gone from the last round and
        // the wait below would end at once.
        Reset(hostPickup);
        Reset(clientPickup);
        // Only the host's pickup is touched. The client's can change through the record alone.
        Touch(hostPickup, hostCar);
        ASSERT_FALSE(hostPickup.IsAvailable());
        ASSERT_TRUE(pump([&] { return !clientPickup.IsAvailable(); }));
        EXPECT_EQ(clientPickup.GetLastKind(), hostPickup.GetLastKind());
        // Still the full wait: the pump turns only the server and the client, so no update has
        // moved the timer.
        EXPECT_FLOAT_EQ(clientPickup.respawnTimer, -qxBonus::kRespawnTime);
    }
    EXPECT_TRUE(clientNetwork.sent.empty()) << "a client relays nothing";

    // The routers do not own these objects, so they are taken out before the locals are destroyed.
    clientRouter.RemoveObject(&clientPickup);
    clientRouter.RemoveObject(clientCar.get());
    hostRouter->RemoveObject(&hostPickup);
    // Each router outlives the local server or client it points at, so the pointers are cleared
    // while both ends still exist.
    clientRouter.SetClient(nullptr);
    hostRouter->SetServer(nullptr);
}

// The sample city's pickup stands on the street north of the player's start: driving up the street takes it.
TEST_F(qxBonusTest, TheSampleCitysPickupIsTakenByDrivingThroughIt)
{
    // Checked first, as the next line takes element 0.
    ASSERT_EQ(World().GetPickups().size(), 1u);
    qxBonus& pickup = dynamic_cast<qxBonus&>(*World().GetPickups()[0]);
    EXPECT_EQ(pickup.worldObject->takenOver, 1);
    EXPECT_TRUE(pickup.IsAvailable());
    EXPECT_EQ(pickup.worldObject->hidden, 0);
    // The city's pickup came with the world's own services; the recorders have to be in place
    // before the car arrives.
    pickup.SetServices(BonusFor(&network));

    // Moves at 40 units per second toward lower z, up the street.
    qxCar& car = Spawn({0.0f, 0.0f, 260.0f}, 0.0f, 0, {0.0f, 0.0f, -40.0f});
    // The pickup gives respect, which counts for the local player's car alone.
    MakeLocal(car);
    // Ends as soon as the pickup is taken, so it has no time to come back; the 300 steps only
    // bound a car that misses it.
    for (int32_t i = 0; i < 300 && pickup.IsAvailable(); ++i)
        Run(kStep);
    EXPECT_FALSE(pickup.IsAvailable());
    EXPECT_EQ(pickup.worldObject->hidden, 1);
    EXPECT_EQ(profile.respect, qxBonus::kProfileAmount);
    EXPECT_EQ(Sounds(), std::vector<std::string>{"Respect.WAV 100/250"});
}

} // namespace
