// The car's messages beyond its controls: the state record and its packing, the host's send cadence, a
// client's copy following the host's car over real routers on loopback, hostile messages, the special's and
// the weapon's replication, the respawn, listeners, checkpoints and the answers to the follow camera.
#include "vehicles/tests/qxCarFixture.h"
#include "vehicles/tests/qxCarTestFixture.h"
#include "vehicles/tests/qxTestWeapon.h"

#include "base/tests/qxLogCapture.h"
#include "characters/qxPlayer.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxGameMessages.h"
#include "net/qxClientRouter.h"
#include "net/qxNetClient.h"
#include "net/qxNetServer.h"
#include "net/qxServerRouter.h"
#include "physics/qxRigidBody.h"
#include "session/qxGame.h"
#include "session/qxGameWorld.h"
#include "session/qxGameWorldNetwork.h"
#include "vehicles/qxCamMode.h"
#include "vehicles/qxCarBoost.h"
#include "vehicles/qxCarInput.h"
#include "vehicles/qxCarMessages.h"
#include "vehicles/qxCarSpecial.h"
#include "vehicles/qxCarWeaponPools.h"
#include "vehicles/qxEntityCamera.h"
#include "vehicles/qxEntityKilled.h"
#include "world/qxNavigationGraph.h"
#include "world/qxWorldGlobals.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numbers>

namespace
{
// The limit of the pump's rounds. At 0.01 s each it comes to 200 s of network time, enough for a
// message to arrive, and finite if one never does.
constexpr int32_t kBoundedUpdates = 20'000;

std::vector<uint8_t> Wire(const qxCarData& data)
{
    uint8_t bytes[qxCarData::kWireSize];
    EncodeCarData(data, bytes);
    return {bytes, bytes + sizeof bytes};
}

// A refused record marks the test as failed and the default record is returned, so the caller goes
// on without reading half-decoded values.
qxCarData Unwire(const std::vector<uint8_t>& bytes)
{
    qxCarData data;
    EXPECT_TRUE(DecodeCarData(bytes.data(), static_cast<int32_t>(bytes.size()), data));
    return data;
}

// Half a turn about the long axis: the car's up axis points straight down while it still faces the
// same way.
qxQuaternion OnItsRoof()
{
    qxQuaternion q;
    q.RotateAxisPost({0.0f, 0.0f, 1.0f}, std::numbers::pi_v<float>);
    return q;
}

// The height of the car's up axis: 1 when upright, 0 when lying on its side, -1 on its roof.
float UpY(const qxCar& car)
{
    return qxCarFrame::FromQuaternion(car.GetOrientation()).y.y;
}

// Adds stepping of a single car to the car fixture, so that a host's car and a client's copy of it
// can be moved on separately and in a chosen order.
class qxCarNetworkTest : public qxCarTest
{
  protected:
    void Update(qxCar& car, int32_t steps = 1)
    {
        for (int32_t i = 0; i < steps; ++i)
        {
            qxStepPayload step{kStep};
            car.Handle(qxUpdate, &step, static_cast<int32_t>(sizeof step), 0);
        }
    }
};

// Each case changes one field, packs the state, compares one byte of the 64 and then unpacks it
// again, so a wrong layout and a wrong way back are both caught.
TEST(qxCarData, PacksControlsHealthRpmAndBoostIntoTheirBytes)
{
    struct Case
    {
        const char* name;
        std::function<void(qxCarState&, float&)> set;
        int32_t offset;
        uint8_t byte;
        std::function<void(const qxCarState&)> check;
    };
    // Steering is a signed byte: -1 x 127 = -127, which is 0x81. Throttle and brake fill an
    // unsigned byte, 1 giving 255. Health of 1 out of 500 would be 0.25 of 127 and is raised to 1,
    // because 0 means a wreck. Wheel RPM has 15 bits, so 32773 - 32768 leaves 5.
    const std::vector<Case> cases = {
        {"full left", [](qxCarState& s, float&) { s.steering = -1.0f; }, 55, 0x81,
         [](const qxCarState& s) { EXPECT_EQ(s.steering, -1.0f); }},
        {"full throttle", [](qxCarState& s, float&) { s.throttle = 1.0f; }, 52, 255,
         [](const qxCarState& s) { EXPECT_EQ(s.throttle, 1.0f); }},
        {"full health", [](qxCarState&, float& h) { h = 500.0f; }, 60, 127,
         [](const qxCarState& s) { EXPECT_EQ(s.health, 1.0f); }},
        {"nearly dead is still alive", [](qxCarState&, float& h) { h = 1.0f; }, 60, 1,
         [](const qxCarState& s) { EXPECT_GT(s.health, 0.0f); }},
        {"wrecked", [](qxCarState&, float& h) { h = 0.0f; }, 60, 0,
         [](const qxCarState& s) { EXPECT_EQ(s.health, 0.0f); }},
        {"headlights",
         [](qxCarState& s, float& h) {
             // The lights are the top bit of the health byte. Health is set to 0 so that the byte
             // is 0x80 and nothing else.
             s.headlights = true;
             h = 0.0f;
         },
         60, 0x80, [](const qxCarState& s) { EXPECT_TRUE(s.headlights); }},
        {"reverse", [](qxCarState& s, float&) { s.gear = -1; }, 56, 0xFF,
         [](const qxCarState& s) { EXPECT_EQ(s.gear, -1); }},
        {"wheel RPM wraps at 32768", [](qxCarState& s, float&) { s.wheelRpm = 32768.0f + 5.0f; }, 58, 5,
         [](const qxCarState& s) { EXPECT_EQ(s.wheelRpm, 5.0f); }},
        {"instant steering is the RPM's top bit", [](qxCarState& s, float&) { s.instantSteering = true; }, 59, 0x80,
         [](const qxCarState& s) { EXPECT_TRUE(s.instantSteering); }},
        {"boost on with a full gauge",
         [](qxCarState& s, float&) {
             // The top bit says that the boost is on and the seven below hold the gauge: 0x80 +
             // 127 = 0xFF.
             s.boostActive = true;
             s.boostGauge = 1.0f;
         },
         61, 0xFF, [](const qxCarState& s) { EXPECT_TRUE(s.boostActive && s.boostGauge == 1.0f); }},
        {"control and teleported",
         [](qxCarState& s, float&) {
             // Two flags share this byte, so both set give 1 + 2 = 3.
             s.control = true;
             s.teleported = true;
         },
         62, 3, [](const qxCarState& s) { EXPECT_TRUE(s.control && s.teleported); }},
        {"controls out of range are held", [](qxCarState& s, float&) { s.brake = 7.0f; }, 53, 255,
         [](const qxCarState& s) { EXPECT_EQ(s.brake, 1.0f); }},
    };
    for (const Case& c : cases)
    {
        qxCarState state;
        // Control is cleared first, so the flag byte holds just what a case sets.
        state.control = false;
        float health = 250.0f;
        c.set(state, health);
        // The last argument is the car's full health. A case sets health in points, and the record
        // carries its share of 500.
        const std::vector<uint8_t> bytes = Wire(PackCarState(state, health, 500.0f));
        ASSERT_EQ(bytes.size(), 64u);
        EXPECT_EQ(bytes[static_cast<size_t>(c.offset)], c.byte) << c.name;
        c.check(UnpackCarState(Unwire(bytes)));
    }
}

TEST(qxCarData, TheWireFormIsLittleEndianAndHostileRecordsAreRefused)
{
    // The values differ from field to field, so a field read from the wrong place shows. Position
    // takes bytes 0 to 11, the rotation 12 to 27, the linear velocity 28 to 39 and the spin 40 to
    // 51.
    qxCarData data;
    data.position = {1.0f, 2.0f, 3.0f};
    data.orientation = {0.0f, 1.0f, 0.0f, 0.0f};
    data.linearVelocity = {4.0f, 5.0f, 6.0f};
    const std::vector<uint8_t> bytes = Wire(data);
    float y = 0.0f;
    std::memcpy(&y, &bytes[4], 4);
    EXPECT_EQ(y, 2.0f);
    float qy = 0.0f;
    std::memcpy(&qy, &bytes[16], 4);
    EXPECT_EQ(qy, 1.0f);
    EXPECT_EQ(Unwire(bytes).linearVelocity.z, 6.0f);

    struct Case
    {
        const char* name;
        int32_t offset;
        float value;
        int32_t size;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The first two cases rewrite x with the value it already has, so their size alone is wrong.
    // The last one clears the rotation's single non-zero part, which leaves a quaternion of length
    // 0 that cannot be a rotation.
    for (const Case& c :
         {Case{"short", 0, 1.0f, 63}, Case{"long", 0, 1.0f, 65}, Case{"NaN position", 0, nan, 64},
          Case{"infinite velocity", 28, inf, 64}, Case{"NaN spin", 48, nan, 64}, Case{"no rotation", 16, 0.0f, 64}})
    {
        std::vector<uint8_t> hostile = bytes;
        // The buffer is one byte longer than a record, so the case that claims 65 bytes really has
        // them.
        hostile.resize(65, 0);
        std::memcpy(&hostile[static_cast<size_t>(c.offset)], &c.value, 4);
        qxCarData out;
        // A marker that has to survive: a refused record may not leave part of itself in the
        // caller's data.
        out.position.x = 99.0f;
        EXPECT_FALSE(DecodeCarData(hostile.data(), c.size, out)) << c.name;
        EXPECT_EQ(out.position.x, 99.0f) << c.name;
    }
}

// Counts the states a car sends in ten seconds. Those to everyone carry client 0, those to the
// car's priority connection carry its id, 7. Speed doubles both rates, and low priority halves the
// general one alone.
TEST_F(qxCarNetworkTest, TheHostSendsStateAtTheCadenceOfItsSpeedAndPriority)
{
    network.hosting = true;
    struct Case
    {
        float speed;
        bool lowPriority;
        int32_t general; // per ten seconds
        int32_t priority;
    };
    for (const Case& c : {Case{0.0f, false, 50, 100}, Case{0.0f, true, 25, 100}, Case{500.0f, false, 100, 200},
                          Case{500.0f, true, 50, 200}})
    {
        qxCar& car = Spawn({0, 0, 0});
        car.SetLowPriority(c.lowPriority);
        car.SetPriorityConnection(7);
        network.unreliable.clear();
        // 750 steps at 75 a second are the ten seconds of the table.
        for (int32_t i = 0; i < 750; ++i)
        {
            // Set again before every step and the body kept awake, so the speed that picks the
            // cadence stays the same all through the case.
            car.GetBody()->SetLinearVelocity({0.0f, 0.0f, -c.speed});
            car.GetBody()->Enable();
            Update(car);
        }
        int32_t general = 0;
        int32_t priority = 0;
        for (const auto& sent : network.unreliable)
        {
            EXPECT_EQ(sent.messageId, qxCarData::kMessageId);
            EXPECT_EQ(sent.handle, car.GetHandle());
            ASSERT_EQ(sent.payload.size(), 64u);
            (sent.clientId == 0 ? general : priority) += 1;
        }
        // A timer that has just run out waits whole steps: a little under the nominal rate, never over.
        EXPECT_LE(general, c.general) << "speed " << c.speed << " low " << c.lowPriority;
        // Ten states a second ask for one every 7.5 steps. Waiting 8 steps gives about 93 in 750,
        // which lies between 90 and 100.
        EXPECT_GE(general, c.general * 9 / 10) << "speed " << c.speed << " low " << c.lowPriority;
        EXPECT_LE(priority, c.priority) << "speed " << c.speed << " low " << c.lowPriority;
        EXPECT_GE(priority, c.priority * 9 / 10) << "speed " << c.speed << " low " << c.lowPriority;
        // Takes the car out before the next case spawns another one at the same spot.
        car.RemoveFromScene();
    }
}

TEST_F(qxCarNetworkTest, TheTeleportedFlagGoesOutOnceAfterARespawn)
{
    network.hosting = true;
    qxCar& car = Spawn({0, 0, 0});
    // The respawn needs a road node to put the car on, and without one the flag would not be set.
    ASSERT_GT(World().GetGlobals().roadGraphA.GetCount(), 0);
    car.SetLastGrounded({120.0f, 0.0f, 40.0f}, car.GetLastGroundedDirection());
    qxRespawnMessage respawn;
    car.Handle(qxRespawnMessage::kMessageId, &respawn, static_cast<int32_t>(sizeof respawn), 0);
    EXPECT_TRUE(car.GetNetState().IsTeleported());
    // A car at rest sends five states a second, one every 15 steps, so 40 steps are enough for the
    // two that are compared.
    Update(car, 40);
    ASSERT_GE(network.unreliable.size(), 2u);
    // Byte 62 holds the flags. The first state after the respawn tells the peers to jump to the
    // new place; if the flag stayed on, they would jump at every state and never smooth.
    EXPECT_EQ(network.unreliable[0].payload[62] & qxCarData::kTeleported, qxCarData::kTeleported);
    EXPECT_EQ(network.unreliable[1].payload[62] & qxCarData::kTeleported, 0);
}

// The stages build on each other: the owner's controls go up to the host, then the host's states
// come down to the copy, first out of control, then smoothed, and last with the car turned over.
// Each begins with the poses and flags the one before left behind.
TEST_F(qxCarNetworkTest, AClientsCopyFollowsTheHostsCarOverLoopback)
{
    // The host: the game world's own router with a server; the client: a router of its own with a client.
    auto* const hostRouter = dynamic_cast<qxServerRouter*>(&world->GetEntityManager());
    ASSERT_NE(hostRouter, nullptr);
    // The world becomes the server's owner, while the test keeps a reference for updating it and
    // looking up connections.
    auto server = std::make_unique<qxNetServer>();
    qxNetServer& hostServer = *server;
    world->SetServer(std::move(server), hostRouter);
    hostRouter->SetServer(&hostServer);
    // The client joins after the world took the session, which a running game refuses: this host still admits.
    hostRouter->SetDefaultHandler(nullptr);
    ASSERT_TRUE(hostServer.Start(u"127.0.0.1", 0, false));
    qxGameWorldNetwork hostNetwork(world.get());

    qxClientRouter clientRouter;
    AllowCarMessagesFromHost(clientRouter.GetAllowList());
    qxNetClient client;
    clientRouter.SetClient(&client);
    ASSERT_TRUE(client.Connect(u"127.0.0.1", hostServer.GetPort()));
    qxRecordingNetwork clientNetwork;
    clientNetwork.client = true;

    std::unique_ptr<qxCar> hostCar = qxCar::Create(CarServices(*world, video, nullptr, &hostNetwork), *types[0], 0);
    hostCar->Spawn({0.0f, 0.0f, 0.0f}, Heading(0.0f), {}, 0);
    std::unique_ptr<qxCar> clientCar = qxCar::Create(CarServices(*world, video, nullptr, &clientNetwork), *types[0], 0);
    // Messages find their object by handle, so the copy has to be registered under the handle of
    // the host's car.
    clientRouter.AddObjectWithHandle(clientCar.get(), hostCar->GetHandle());
    clientCar->SetPlacement({300.0f, 0.0f, 300.0f}, Heading(1.0f), {});

    const auto pump = [&](const std::function<bool()>& done) {
        for (int32_t i = 0; i < kBoundedUpdates && !done(); ++i)
        {
            hostServer.Update(0.01f);
            client.Update(0.01f, true);
        }
        return done();
    };
    ASSERT_TRUE(pump([&] { return hostServer.GetConnectionCount() == 1 && client.IsConnected(); }));
    // The connection took its id from the router's handles and was the last to take one, so it is
    // the next handle less one. The lookup below confirms it.
    const int32_t clientId = hostRouter->GetNextHandle() - 1;
    ASSERT_NE(hostServer.FindConnection(clientId), nullptr);

    // The owner's controls reach the host's car; the host takes them from that connection alone.
    hostCar->SetPriorityConnection(clientId);
    qxCarInput input;
    input.throttle = 0.5f;
    uint8_t bytes[qxCarInput::kWireSize];
    EncodeCarInput(input, bytes);
    clientRouter.Send(hostCar->GetHandle(), qxCarInput::kMessageId, bytes, qxCarInput::kWireSize);
    ASSERT_TRUE(pump([&] { return hostCar->GetControls().throttle == 0.5f; }));
    // The same client sends again, but the car now belongs to another id, so the sender is the one
    // thing that changed.
    hostCar->SetPriorityConnection(clientId + 1);
    input.throttle = 0.75f;
    EncodeCarInput(input, bytes);
    clientRouter.Send(hostCar->GetHandle(), qxCarInput::kMessageId, bytes, qxCarInput::kWireSize);
    // There is no event to wait for when a message must have no effect. The pump therefore runs
    // all its rounds, which gives the record ample time to arrive.
    pump([] { return false; });
    EXPECT_EQ(hostCar->GetControls().throttle, 0.5f) << "another client's controls are not taken";

    // A car the crash check has taken out of control is set hard to the host's state.
    // The copy takes the flag from the first state it hears, and from then on is set hard.
    hostCar->SetUnderControl(false);
    // Some 400 from the copy, so a jump to the host's place cannot be mistaken for a small
    // correction.
    hostCar->GetBody()->SetPosition({50.0f, 30.0f, -20.0f});
    Update(*hostCar);
    ASSERT_TRUE(pump([&] { return !clientCar->IsUnderControl(); }));
    EXPECT_GT((clientCar->GetPosition() - hostCar->GetPosition()).Length(), 100.0f) << "the first state corrects";
    bool hard = false;
    // The host sends at its own cadence, not at each step, so it is stepped up to 100 times, with
    // 20 short network rounds after each step to let a state arrive.
    for (int32_t i = 0; i < 100 && !hard; ++i)
    {
        // Put back before each step, so the place the copy is compared with does not drift.
        hostCar->GetBody()->SetPosition({50.0f, 30.0f, -20.0f});
        Update(*hostCar);
        const qxVector3 sent = hostCar->GetPosition();
        for (int32_t k = 0; k < 20 && !hard; ++k)
        {
            hostServer.Update(0.002f);
            client.Update(0.002f, true);
            // A thousandth is too close for a smoothed correction to count as a jump.
            hard = (clientCar->GetPosition() - sent).Length() < 1e-3f;
        }
    }
    EXPECT_TRUE(hard);

    // In control, the copy is corrected a little each step toward where the host's car is.
    hostCar->SetUnderControl(true);
    // One step of both machines in a fixed order: the host's car is held still at the given place
    // and sends, the network delivers, and the copy then moves. Returns the distance left between
    // the two cars.
    const auto step = [&](const qxVector3& at) {
        hostCar->GetBody()->SetPosition(at);
        hostCar->GetBody()->SetLinearVelocity({});
        hostCar->GetBody()->Enable();
        Update(*hostCar);
        for (int32_t k = 0; k < 5; ++k)
        {
            hostServer.Update(0.002f);
            client.Update(0.002f, true);
        }
        // A sleeping body might not be moved by the step, so the copy is woken before it corrects
        // itself.
        clientCar->GetBody()->Enable();
        Update(*clientCar);
        return (clientCar->GetPosition() - hostCar->GetPosition()).Length();
    };
    // The flag travels with a state, so several steps can pass before the copy hears that the car
    // is in control again.
    for (int32_t i = 0; i < 100 && !clientCar->IsUnderControl(); ++i)
        step({50.0f, 30.0f, -20.0f});
    ASSERT_TRUE(clientCar->IsUnderControl());
    // The host's car now stands at x = 80 while the copy was left at x = 50, so the gap begins at
    // 30.
    float distance = 30.0f;
    bool partway = false;
    for (int32_t i = 0; i < 450; ++i)
    {
        const float now = step({80.0f, 30.0f, -20.0f});
        // The gap may close slowly but must not grow, which rules out a copy that overshoots and
        // swings about the target. The thousandth allows for rounding.
        EXPECT_LE(now, distance + 1e-3f) << "step " << i;
        // Seeing the copy somewhere between 1 and 29 away shows that it passed through the middle.
        // A jump would go from 30 to 0 in one step.
        partway = partway || (now > 1.0f && now < 29.0f);
        distance = now;
    }
    EXPECT_TRUE(partway) << "the copy is smoothed toward the host's car, not set";
    EXPECT_LT(distance, 1.0f);
    EXPECT_GT(UpY(*clientCar), 0.9f);

    // Rolled onto its roof on the host: the copy turns over at once instead of through the ground.
    hostCar->SetUnderControl(false);
    hostCar->GetBody()->SetOrientation(OnItsRoof());
    // The condition itself steps the host's car, so each round of the pump can send a new state
    // until the copy has turned.
    ASSERT_TRUE(pump([&] {
        Update(*hostCar);
        return UpY(*clientCar) < 0.0f;
    }));
    EXPECT_LT(UpY(*clientCar), -0.9f);

    // The copy leaves the client's router and the router lets go of the client while all three
    // still exist. The world gives up its server last, after the host's router has dropped its
    // pointer.
    clientRouter.RemoveObject(clientCar.get());
    clientRouter.SetClient(nullptr);
    hostCar->RemoveFromScene();
    hostRouter->SetServer(nullptr);
    world->SetServer(nullptr, nullptr);
}

TEST_F(qxCarNetworkTest, HostileCarMessagesAreRefused)
{
    qxCar& car = Spawn({0, 0, 0});
    const qxVector3 start = car.GetPosition();
    qxCarData data;
    // Far from the spawn point, so a record that was taken would show at once in x.
    data.position = {400.0f, 0.0f, 0.0f};
    std::vector<uint8_t> bytes = Wire(data);
    qxCarInput input;
    input.throttle = 1.0f;
    uint8_t inputBytes[qxCarInput::kWireSize];
    EncodeCarInput(input, inputBytes);
    std::vector<uint8_t> nanInput(inputBytes, inputBytes + sizeof inputBytes);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Steering lies at byte 8 of the input record. The throttle in the same record is valid, and
    // it must be refused along with the rest.
    std::memcpy(&nanInput[8], &nan, 4);

    struct Case
    {
        const char* name;
        bool hosting;
        int32_t id;
        std::vector<uint8_t> payload;
        int32_t size;
        int32_t sender;
    };
    car.SetPriorityConnection(5);
    // Each case breaks one rule: a host takes no state, a state has to come from sender 0,
    // controls have to come from the priority connection, 5 here, and both records need their full
    // size and finite numbers.
    for (const Case& c : {Case{"state to the host", true, qxCarData::kMessageId, bytes, 64, 0},
                          Case{"state from a client", false, qxCarData::kMessageId, bytes, 64, 5},
                          Case{"short state", false, qxCarData::kMessageId, bytes, 60, 0},
                          Case{"controls of another client's car", true, qxCarInput::kMessageId,
                               std::vector<uint8_t>(inputBytes, inputBytes + 56), 56, 6},
                          Case{"short controls", true, qxCarInput::kMessageId,
                               std::vector<uint8_t>(inputBytes, inputBytes + 56), 40, 5},
                          Case{"NaN steering", true, qxCarInput::kMessageId, nanInput, 56, 5}})
    {
        network.hosting = c.hosting;
        std::vector<uint8_t> payload = c.payload;
        // The buffer is always 64 bytes, so a short case is short by the size it states and not by
        // the memory behind it.
        payload.resize(64, 0);
        car.Handle(c.id, payload.data(), c.size, c.sender);
        EXPECT_EQ(car.GetPosition().x, start.x) << c.name;
        EXPECT_EQ(car.GetControls().throttle, 0.0f) << c.name;
        EXPECT_EQ(car.GetControls().steering, 0.0f) << c.name;
    }

    // A sound record from the host does move it.
    network.hosting = false;
    network.client = true;
    // Out of control, the car is set straight to the record's position. In control it would be
    // corrected step by step, and the exact comparison below would fail.
    car.SetUnderControl(false);
    // The same bytes that were refused above are taken now, which shows that the refusals came
    // from role, sender and size and not from a bad record.
    car.Handle(qxCarData::kMessageId, bytes.data(), 64, 0);
    EXPECT_EQ(car.GetPosition().x, 400.0f);
}

// The host's state for a car the local player drives gives its place and health, but the controls,
// lights and boost stay as the player has them. The second car gets the same record and shows what
// would be overwritten.
TEST_F(qxCarNetworkTest, AStateForTheLocalPlayersOwnCarMovesItButLeavesItsControls)
{
    network.client = true;
    qxCar& mine = Spawn({0, 0, 0});
    qxCar& other = Spawn({200, 0, 0});
    qxEntityManager& scene = world->GetEntityManager();
    auto session = std::make_unique<qxGame>(*world);
    qxGame& game = *session;
    // The scene takes the session over, so it is ended with Destroy later on and the reference
    // stays good until the pending objects are deleted.
    scene.AddObject(session.release());
    world->SetGame(&game);
    // The session's own player makes way for one in the car.
    if (qxPlayer* const own = game.GetLocalPlayer())
        own->Destroy();
    auto* const player = new qxPlayer();
    scene.AddObject(player);
    // This link makes the first car the local player's own; nothing else sets the two cars apart.
    player->SetCar(mine.GetHandle());
    game.SetLocalPlayer(player);

    qxCarState state;
    // Without control the position is set outright, so both cars can be compared with 400 after a
    // single record.
    state.control = false;
    state.position = {400.0f, 50.0f, 0.0f};
    state.throttle = 1.0f;
    state.headlights = false;
    state.boostActive = true;
    state.boostGauge = 1.0f;
    std::vector<uint8_t> bytes = Wire(PackCarState(state, 250.0f, 500.0f));
    for (qxCar* car : {&mine, &other})
    {
        car->SetUnderControl(false);
        // Throttle and lights begin at the opposite of what the record says, so a value kept and a
        // value taken cannot look alike.
        car->SetThrottle(0.25f);
        car->SetHeadlights(true);
        car->Handle(qxCarData::kMessageId, bytes.data(), qxCarData::kWireSize, 0);
        EXPECT_EQ(car->GetPosition().x, 400.0f) << "both move";
        // Half health packs into 63 or 64 of 127 steps, which unpacks to about 248 or 252; the
        // margin of 2 is that rounding.
        EXPECT_NEAR(car->GetHealth(), 250.0f, 2.0f) << "both take the host's health";
    }
    EXPECT_EQ(mine.GetControls().throttle, 0.25f);
    EXPECT_TRUE(mine.AreHeadlightsOn());
    EXPECT_FALSE(mine.GetBoost()->IsActive());
    EXPECT_EQ(other.GetControls().throttle, 1.0f);
    EXPECT_FALSE(other.AreHeadlightsOn());
    EXPECT_TRUE(other.GetBoost()->IsActive());

    // The cars are the fixture's: the player's exit must not destroy them.
    player->carHandle = 0;
    player->Destroy();
    // The world drops its pointer to the session before the session is destroyed, and the same
    // goes for the camera in both places that hold it.
    world->SetGame(nullptr);
    game.Destroy();
    if (qxEntityCamera* const camera = world->GetCamera())
    {
        world->SetCamera(nullptr);
        world->GetWorld().SetCurrentCamera(nullptr);
        camera->Destroy();
    }
    // Destroyed objects wait in the scene until this call, so they are deleted here while the
    // fixture's world still exists.
    scene.DeletePending();
}

// A player who left the game takes its car, with the car's player, out of the scene and out of the game's focus;
// the other players' cars stay, and so does a car no player of another machine drives.
TEST_F(qxCarNetworkTest, APlayerWhoLeftTakesItsCarAlong)
{
    qxGame& game = GameWithPlayerAt({0.0f, 0.0f, 0.0f});
    qxEntityManager& scene = world->GetEntityManager();
    struct Owned
    {
        int32_t car;
        int32_t player;
    };
    std::vector<Owned> owned;
    // Owners 7 and 8 are clients of other machines, while 0 stands for a car that no remote client
    // owns.
    for (const int32_t owner : {7, 8, 0})
    {
        // The scene owns these cars, as it owns a mission's.
        qxCar* const car = qxCar::Create(Services(), *types[0], 0).release();
        car->Spawn({100.0f * static_cast<float>(owned.size()), 0.0f, 0.0f}, Heading(0.0f), {}, 0);
        car->SetOwnerClientId(owner);
        auto* const player = new qxPlayer();
        scene.AddObject(player);
        player->SetCar(car->GetHandle());
        // The link runs both ways, from the player to its car and from the car to its owner, so
        // that either can be found from the other when one leaves.
        car->SetOwnerHandle(player->GetHandle());
        game.GetHumanPlayers().push_back({car->GetHandle(), car->GetPosition(), car->GetOrientation()});
        owned.push_back({car->GetHandle(), player->GetHandle()});
    }
    qxLogCapture log(1);
    // Client 0 is also reported as gone. It matches the owner id of the third car, which must stay
    // all the same, since 0 names no remote player.
    for (const int32_t client : {7, 0})
    {
        qxPlayerLeft left;
        left.clientId = client;
        scene.Broadcast(qxPlayerLeft::kMessageId, &left, static_cast<int32_t>(sizeof left), 0);
    }
    // Leaving marks the objects for deletion and this call carries it out, so the lookups below
    // have to come after it.
    scene.DeletePending();
    EXPECT_EQ(scene.FindObjectByHandle(owned[0].car), nullptr);
    EXPECT_EQ(scene.FindObjectByHandle(owned[0].player), nullptr);
    for (size_t i = 1; i < owned.size(); ++i)
    {
        EXPECT_NE(scene.FindObjectByHandle(owned[i].car), nullptr);
        EXPECT_NE(scene.FindObjectByHandle(owned[i].player), nullptr);
    }
    std::vector<int32_t> focus;
    for (const qxHumanPlayerRecord& record : game.GetHumanPlayers())
        focus.push_back(record.handle);
    // The leading 0 is the record that was there before the three were added. The car of client 7
    // is gone, and the others keep their order.
    EXPECT_EQ(focus, (std::vector<int32_t>{0, owned[1].car, owned[2].car}));
    EXPECT_EQ(log.Count("leaves the game with player 7"), 1);
}

TEST_F(qxCarNetworkTest, TheSpecialMovesToTheHostsHandleOnlyWhenItIsFree)
{
    network.client = true;
    qxCar& car = Spawn({0, 0, 0});
    qxCar& other = Spawn({100, 0, 0});
    qxCarSpecial* const special = car.GetBuiltInSpecial();
    ASSERT_NE(special, nullptr);
    const int32_t own = special->GetHandle();
    qxEntityManager& scene = world->GetEntityManager();

    qxLogCapture log;
    // One handle that another object holds and two that are not positive. The special has to keep
    // its own handle each time, and the refusal is logged.
    for (const int32_t taken : {other.GetHandle(), 0, -4})
    {
        qxCarInit init{taken};
        car.Handle(qxCarInit::kMessageId, &init, static_cast<int32_t>(sizeof init), 0);
        EXPECT_EQ(special->GetHandle(), own) << taken;
    }
    EXPECT_EQ(scene.FindObjectByHandle(other.GetHandle()), &other);
    EXPECT_EQ(log.Count("is not free"), 3);

    // Well beyond the next handle the scene would give out, so no object can have it yet.
    const int32_t hosts = scene.GetNextHandle() + 50;
    qxCarInit init{hosts};
    car.Handle(qxCarInit::kMessageId, &init, static_cast<int32_t>(sizeof init), 0);
    EXPECT_EQ(special->GetHandle(), hosts);
    EXPECT_EQ(scene.FindObjectByHandle(hosts), special);
    EXPECT_EQ(scene.FindObjectByHandle(own), nullptr) << "registered once, under the host's handle alone";

    // The host itself never takes a handle from a peer.
    network.client = false;
    network.hosting = true;
    qxCarInit again{hosts + 1};
    car.Handle(qxCarInit::kMessageId, &again, static_cast<int32_t>(sizeof again), 0);
    EXPECT_EQ(special->GetHandle(), hosts);
}

TEST_F(qxCarNetworkTest, NoWeaponFromTheHostTakesTheWeaponAway)
{
    network.client = true;
    qxCar& car = Spawn({0, 0, 0});
    qxTestWeapon weapon;
    car.SetWeapon(&weapon);
    // No weapon kind is registered under this number, so the car cannot build what is announced
    // and keeps what it has.
    qxCarSetWeapon unknown{12345, 0};
    car.Handle(qxCarSetWeapon::kMessageId, &unknown, static_cast<int32_t>(sizeof unknown), 0);
    EXPECT_EQ(car.GetWeapon(), &weapon) << "an unknown kind changes nothing";
    // A kind of -1 means no weapon, unlike an unknown number, and takes the weapon off the car.
    qxCarSetWeapon none{-1, 0};
    car.Handle(qxCarSetWeapon::kMessageId, &none, static_cast<int32_t>(sizeof none), 0);
    EXPECT_EQ(car.GetWeapon(), nullptr);
}

// Goes through the respawn from the easy case to the hard ones on a single car: a free node, that
// node taken, every node taken, no nodes at all, and last a client that may not respawn by itself.
// The order matters, as each step changes the road graph for the next.
TEST_F(qxCarNetworkTest, RespawnPutsTheCarOnTheRoadNearWhereItWasLostFacingItsWayAndKeepsItsHealth)
{
    qxCar& car = Spawn({0, 0, 0});
    qxRoadGraph& roads = World().GetGlobals().roadGraphA;
    ASSERT_GT(roads.GetCount(), 0);
    // Lost beside the street along x south of the centre, driving east.
    const qxVector3 lost{130.0f, 0.0f, 35.0f};
    car.SetLastGrounded(lost, {1.0f, 0.0f, 0.0f});
    car.SetHealth(120.0f);
    car.SetUnderControl(false);
    // Distance over the ground alone, since the car's height and a node's need not agree.
    const auto distance = [](const qxVector3& a, const qxVector3& b) { return std::hypot(a.x - b.x, a.z - b.z); };

    qxRespawnMessage respawn;
    car.Handle(qxRespawnMessage::kMessageId, &respawn, static_cast<int32_t>(sizeof respawn), 0);
    const int32_t at = roads.FindNearestNode(car.GetPosition(), false);
    ASSERT_GE(at, 0);
    const qxVector3 node = roads[at].position;
    EXPECT_LT(distance(car.GetPosition(), node), 1e-3f) << "on a road node";
    EXPECT_LT(distance(node, lost), 100.0f) << "near where it was lost";
    EXPECT_NEAR(qxCarFrame::FromQuaternion(car.GetOrientation()).Forward().x, 1.0f, 1e-4f) << "facing its way";
    // Asked for the opposite way, west, the node still answers east, so its lane runs one way and
    // the car does not face oncoming traffic.
    EXPECT_GT(roads.RoadHeading(at, {-1.0f, 0.0f, 0.0f}).x, 0.99f) << "in the lane that runs that way";
    EXPECT_EQ(car.GetHealth(), 120.0f);
    EXPECT_TRUE(car.IsUnderControl());
    // The crash check waits three seconds after a respawn, so the car is not judged before it has
    // settled.
    EXPECT_EQ(car.GetCrashCheckDelay(), 3.0f);

    // That node taken, another; every node occupied: the car still comes back near, with no complaint.
    roads[at].occupancy = 1;
    car.Handle(qxRespawnMessage::kMessageId, &respawn, static_cast<int32_t>(sizeof respawn), 0);
    EXPECT_GT(distance(car.GetPosition(), node), 1.0f);
    for (qxRoadNode& each : roads.GetNodes())
        each.occupancy = 1;
    car.SetUnderControl(false);
    // Moved far from where it was lost. Coming back within 100 of that place shows that the
    // respawn goes by the last grounded point and not by where the car is now.
    car.SetPlacement({2000.0f, 0.0f, 2000.0f}, car.GetOrientation(), {});
    qxLogCapture log;
    car.Handle(qxRespawnMessage::kMessageId, &respawn, static_cast<int32_t>(sizeof respawn), 0);
    EXPECT_LT(distance(car.GetPosition(), roads[roads.FindNearestNode(car.GetPosition(), false)].position), 1e-3f);
    EXPECT_LT(distance(car.GetPosition(), lost), 100.0f);
    EXPECT_TRUE(car.IsUnderControl());
    EXPECT_EQ(log.Count("road node"), 0);
    const qxVector3 before = car.GetPosition();

    // A graph with no node at all leaves the car where it is; asked again every step while the car waits, the
    // complaint is counted, with a line at each thousandth.
    std::vector<qxRoadNode> nodes;
    // Swapping the nodes out empties the graph without losing them; the second swap below puts
    // them back for the client's case.
    nodes.swap(roads.GetNodes());
    car.Handle(qxRespawnMessage::kMessageId, &respawn, static_cast<int32_t>(sizeof respawn), 0);
    EXPECT_EQ(car.GetPosition().x, before.x);
    EXPECT_EQ(log.Count("no road node"), 1);
    // With the call above this makes 2000 requests and three lines: the first, the thousandth and
    // the two thousandth.
    for (int32_t i = 1; i < 2 * qxRepeatCount::kSayEvery; ++i)
        car.Handle(qxRespawnMessage::kMessageId, &respawn, static_cast<int32_t>(sizeof respawn), 0);
    EXPECT_EQ(log.Count("no road node"), 3);
    EXPECT_EQ(log.Count("(2000 times so far)"), 1);
    nodes.swap(roads.GetNodes());

    // A pure client waits for the host's state.
    for (qxRoadNode& each : roads.GetNodes())
        each.occupancy = 0;
    // The nodes are free again, so the car stays where it is because of the client's role and not
    // for want of a road.
    network.client = true;
    car.Handle(qxRespawnMessage::kMessageId, &respawn, static_cast<int32_t>(sizeof respawn), 0);
    EXPECT_EQ(car.GetPosition().x, before.x);
}

// Where players lose their cars in the sample city (the street's end at the north edge, beside the east edge at the
// end of the street along x, at a crossing, on the east street): the car comes back on the road within 200 of where
// it was lost, facing along the street its way, and with a car standing where it came back, the next time clear of
// that car.
TEST_F(qxCarNetworkTest, ACarLostInTheCityComesBackNearOnTheRoadAlongTheStreetClearOfCars)
{
    const struct
    {
        const char* what;
        qxVector3 lost;
        qxVector3 heading;
    } cases[] = {
        {"the north edge", {-6.0f, 0.0f, -950.0f}, {0.0f, 0.0f, -1.0f}},
        {"the east edge", {948.0f, 0.0f, -64.0f}, {1.0f, 0.0f, 0.0f}},
        {"a crossing", {-499.0f, 0.0f, -519.0f}, {0.6f, 0.0f, 0.8f}},
        {"the east street", {509.0f, 0.0f, -333.0f}, {0.0f, 0.0f, -1.0f}},
    };
    const qxRoadGraph& roads = World().GetGlobals().roadGraphA;
    // The sample city's streets run along x and z at -500, 0 and 500. A point counts as on a
    // street within 50 of one of those lines and inside 980 of the centre, so x = 948 passes at
    // the edge and x = 990 does not.
    const auto onStreet = [](const qxVector3& p) {
        for (const float line : {-500.0f, 0.0f, 500.0f})
        {
            if (std::fabs(p.x - line) <= 50.0f || std::fabs(p.z - line) <= 50.0f)
                return std::fabs(p.x) < 980.0f && std::fabs(p.z) < 980.0f;
        }
        return false;
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        qxCar& car = Spawn({0, 0, 0});
        std::vector<qxCar*> standing;
        // The first round finds the road free. For the second, a car has been left where the first
        // round ended, so the respawn has to pick another node.
        for (int32_t round = 0; round < 2; ++round)
        {
            car.SetLastGrounded(c.lost, c.heading);
            car.SetUnderControl(false);
            qxRespawnMessage respawn;
            car.Handle(qxRespawnMessage::kMessageId, &respawn, static_cast<int32_t>(sizeof respawn), 0);
            const qxVector3 p = car.GetPosition();
            const qxVector3 forward = qxCarFrame::FromQuaternion(car.GetOrientation()).Forward();
            const qxRoadNode& node = roads[roads.FindNearestNode(p, false)];
            EXPECT_LT(std::hypot(p.x - node.position.x, p.z - node.position.z), 1e-3f) << round << ": on a node";
            EXPECT_LT(std::hypot(p.x - c.lost.x, p.z - c.lost.z), 200.0f) << round;
            EXPECT_TRUE(onStreet(p)) << round << ": at " << p.x << ", " << p.z;
            // The streets follow the axes, so a car in line with one has nearly all of its
            // direction in either x or z.
            EXPECT_GT(std::max(std::fabs(forward.x), std::fabs(forward.z)), 0.99f) << round << ": along a street";
            // More than zero is enough: at the crossing the heading is (0.6, 0.8), and going on
            // along +x or along +z would both be its way.
            EXPECT_GT(forward.Dot(c.heading), 0.0f) << round << ": its way";
            for (const qxCar* other : standing)
                EXPECT_GT((other->GetPosition() - p).Length(), 40.0f) << round << ": onto another car";
            // A car stands there now, across the lane.
            standing.push_back(&Spawn({p.x, 0.0f, p.z}, 1.5707964f, 1));
        }
        // Removes the standing cars and, through the <=, the respawned car as well: two standing
        // make three to pop. The next case then begins on an empty road.
        for (size_t i = 0; i <= standing.size(); ++i)
            cars.pop_back();
    }
}

// A car thrown spinning through the air comes back at rest: one long frame of a slow game (a second of steps at
// once) later it stands on its road node, upright, still and under control, not thrown off the road again.
TEST_F(qxCarNetworkTest, ARespawnPutsASpinningCarAtRestOnTheRoad)
{
    qxCar& car = Spawn({0, 0, 0});
    const qxVector3 lost{130.0f, 0.0f, 35.0f};
    car.SetLastGrounded(lost, {1.0f, 0.0f, 0.0f});
    // A turn to the side and then a roll of two radians, well past lying on its side, so the
    // respawn has to build the rotation anew and not just lift the car.
    qxQuaternion tumbling = qxCarTest::Heading(0.7f);
    tumbling.RotateAxisPre({0.0f, 0.0f, 1.0f}, 2.0f);
    car.SetPlacement({160.0f, 60.0f, 20.0f}, tumbling, {40.0f, 60.0f, -150.0f});
    car.GetBody()->SetAngularVelocity({7.5f, -6.0f, 7.0f});
    car.SetUnderControl(false);

    qxRespawnMessage respawn;
    car.Handle(qxRespawnMessage::kMessageId, &respawn, static_cast<int32_t>(sizeof respawn), 0);
    // Both velocities must be exactly zero: any remainder would be carried through the long frame
    // that follows.
    EXPECT_EQ(car.GetBody()->GetAngularVelocity().Length(), 0.0f);
    EXPECT_EQ(car.GetVelocity().Length(), 0.0f);
    const qxVector3 node = car.GetPosition();
    // The whole second is simulated in one call, so no car update from the test comes in between
    // to put things right.
    World().Simulate(1.0f);
    const qxVector3 p = car.GetPosition();
    EXPECT_LT(std::hypot(p.x - node.x, p.z - node.z), 2.0f) << "on its node";
    EXPECT_LT(std::fabs(p.y - node.y), 2.0f) << "on the road, not in the air";
    EXPECT_LT(car.GetVelocity().Length(), 5.0f);
    EXPECT_GT(qxCarFrame::FromQuaternion(car.GetOrientation()).y.y, 0.99f) << "upright";
    EXPECT_TRUE(car.IsUnderControl());
}

TEST_F(qxCarNetworkTest, ListenersAndCheckpointsAreKeptAsTheRaceTellsThem)
{
    qxCar& car = Spawn({0, 0, 0});
    // Handle 7 is added twice and kept once, so a single removal is enough to be rid of it.
    for (const int32_t handle : {7, 7, 9})
    {
        qxAddEntityListener add{handle};
        car.Handle(qxAddEntityListener::kMessageId, &add, static_cast<int32_t>(sizeof add), 0);
    }
    EXPECT_EQ(car.GetListeners(), (std::vector<int32_t>{7, 9}));
    qxDelEntityListener del{7};
    car.Handle(qxDelEntityListener::kMessageId, &del, static_cast<int32_t>(sizeof del), 0);
    EXPECT_EQ(car.GetListeners(), (std::vector<int32_t>{9}));

    // Two gates with ten seconds each put 20 s on the race clock.
    for (const int32_t gate : {30, 31})
    {
        qxAddCheckpoint add{gate, 10.0f};
        car.Handle(qxAddCheckpoint::kMessageId, &add, static_cast<int32_t>(sizeof add), 0);
    }
    // Gate 30 is pending and leaves the list, while 99 was never added. Both count as passed,
    // which makes two, and gate 31 remains.
    for (const int32_t gate : {30, 99})
    {
        qxDelCheckpoint passed{gate};
        car.Handle(qxDelCheckpoint::kMessageId, &passed, static_cast<int32_t>(sizeof passed), 0);
    }
    EXPECT_EQ(car.GetCheckpoints().GetGates(), (std::vector<int32_t>{31}));
    qxGetCheckpoint asked;
    car.Handle(qxGetCheckpoint::kMessageId, &asked, static_cast<int32_t>(sizeof asked), 0);
    EXPECT_EQ(asked.passed, 2) << "a gate that was not pending still counts";
    EXPECT_EQ(asked.time, 20.0f);
    // 75 steps are one second, which would show as 19 if the clock ran.
    Update(car, 75);
    EXPECT_EQ(car.GetCheckpoints().GetTime(), 20.0f) << "without a driver the race clock does not run";
}

TEST_F(qxCarNetworkTest, TheCarAnswersTheCamerasQuestions)
{
    qxCar& car = Spawn({0, 0, 0});
    qxCarType& type = *types[0];
    // View i gets the offset 10 x (i + 1), so the offset in an answer tells which view it came
    // from: 40 is view 3.
    for (int32_t i = 0; i < kCamModeViewCount; ++i)
        type.cameraViews[static_cast<size_t>(i)].eyeOffset = {0.0f, 0.0f, 10.0f * static_cast<float>(i + 1)};
    // Modes 0 and 3 answer with their own views. The others, the negative and the huge one
    // included, get view 0 and its offset of 10 instead of reading past the table, and the mode
    // asked for is handed back unchanged.
    for (const auto& [mode, z] : std::vector<std::pair<int32_t, float>>{
             {0, 10.0f}, {3, 40.0f}, {13, 10.0f}, {15, 10.0f}, {-2, 10.0f}, {1000, 10.0f}})
    {
        qxCamMode view;
        view.mode = mode;
        EXPECT_NE(car.Handle(qxCamMode::kMessageId, &view, static_cast<int32_t>(sizeof view), 0), 0);
        EXPECT_EQ(view.eyeOffset.z, z) << mode;
        EXPECT_EQ(view.mode, mode);
    }

    // A car with health left keeps the mode it is asked about. A wreck turns mode 2 into 9 but
    // leaves 13 as it is.
    for (const auto& [health, asked, answered] :
         std::vector<std::tuple<float, int32_t, int32_t>>{{100.0f, 2, 2}, {0.0f, 2, 9}, {0.0f, 13, 13}})
    {
        car.SetHealth(health);
        qxCamModeOverride mode(asked);
        car.Handle(qxCamModeOverride::kMessageId, &mode, static_cast<int32_t>(sizeof mode), 0);
        EXPECT_EQ(mode.mode, answered) << health << " " << asked;
    }

    // Slow, the camera heads along the car; reversing fast, it heads along the motion.
    car.SetPlacement({0, 0, 0}, Heading(0.0f), {});
    qxCamOrientation where(0);
    EXPECT_NE(car.Handle(qxCamOrientation::kMessageId, &where, static_cast<int32_t>(sizeof where), 0), 0);
    // A car at rest with heading 0 gives a frame in line with the world's axes, so its z and y
    // axes are compared with 1.
    const qxCarFrame heading = qxCarFrame::FromQuaternion(where.heading);
    EXPECT_NEAR(heading.z.z, 1.0f, 1e-3f);
    EXPECT_NEAR(heading.y.y, 1.0f, 1e-3f);
    EXPECT_NEAR(where.targetPosition.x, car.GetPosition().x, 1e-4f);
}

} // namespace

// Follows one car of a client through the host's announcements: a first weapon, its repetition, a
// replacement of the same kind, and none. The pool's live count at the end shows that no weapon
// was left behind on the way.
TEST_F(qxCarNetworkTest, APeerTakesTheAnnouncedWeaponUnderTheHostsHandleAndNeverInstallsItTwice)
{
    qxCarWeaponPools& givers = world->GetCarWeapons();
    // The kind has to be known to the world's givers first; the car builds an announced weapon
    // through them from the type id alone.
    givers.AddKind(qxTestWeapon::kTypeId, [] { return std::make_unique<qxTestWeapon>(); });
    qxEntityPool<qxCarWeapon>& pool = *givers.GetPool(qxTestWeapon::kTypeId);
    network.client = true;
    qxCar& car = Spawn({0, 0, 0});
    qxEntityManager& scene = world->GetEntityManager();

    const auto announce = [&](int32_t typeId, int32_t handle) {
        qxCarSetWeapon message{typeId, handle};
        car.Handle(qxCarSetWeapon::kMessageId, &message, static_cast<int32_t>(sizeof message), 0);
    };
    announce(qxTestWeapon::kTypeId, 5000);
    auto* const first = dynamic_cast<qxTestWeapon*>(car.GetWeapon());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetHandle(), 5000);
    // A weapon announced by the host does not come with the script's flag, whatever way it was
    // given there.
    EXPECT_EQ(first->scriptFlag, 0);
    EXPECT_EQ(first->GetCar(), &car);

    // The same announcement again, or a handle of the client range, changes nothing.
    announce(qxTestWeapon::kTypeId, 5000);
    announce(qxTestWeapon::kTypeId, -3);
    EXPECT_EQ(car.GetWeapon(), first);
    EXPECT_EQ(scene.FindObjectByHandle(5000), first);

    // The same kind under another handle: the first goes back to its pool, the second is attached as the same
    // kind with full ammunition.
    first->ammunition = 0.5f;
    // The first weapon was left at half its ammunition, so a full one here cannot be the old
    // weapon under a new handle.
    announce(qxTestWeapon::kTypeId, 5001);
    auto* const second = dynamic_cast<qxTestWeapon*>(car.GetWeapon());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(second->GetHandle(), 5001);
    EXPECT_EQ(second->attachedSameKind, 1);
    EXPECT_EQ(second->GetAmmoFraction(), 1.0f);
    // The old handle has to be free again. If it stayed registered, messages for 5000 would still
    // reach a weapon that lies in the pool.
    EXPECT_EQ(scene.FindObjectByHandle(5000), nullptr);
    EXPECT_TRUE(first->IsInPool());
    EXPECT_EQ(first->GetCar(), nullptr);

    announce(-1, 0);
    EXPECT_EQ(car.GetWeapon(), nullptr);
    EXPECT_EQ(pool.GetLiveCount(), 0);
}
