// The actions that make cars and characters and act on drivers and entities, in the sample city with the sample
// car types: the car action's handles per role, the host's message and a peer's replay of it (recorded, refused
// and over real routers on loopback), its start velocity, runtime flags, report, pre-cache and end; the
// character action's characters; putting the local player at the wheel, taking drivers out, destroying and
// hurting what triggers report.
#include "script/tests/qxLogicFixture.h"
#include "script/tests/qxLoopbackFixture.h"
#include "vehicles/tests/qxCarFixture.h"

#include "tools/SampleCharacters.h"
#include "tools/SampleDrivers.h"

#include "base/qxRandom.h"
#include "characters/qxAnimatedDriver.h"
#include "characters/qxCharacter.h"
#include "characters/qxDriver.h"
#include "characters/qxHumanDriver.h"
#include "characters/qxPlayer.h"
#include "core/qxMessageIds.h"
#include "effects/qxDamageMessage.h"
#include "net/qxNetAllowList.h"
#include "physics/qxPhysicsBox.h"
#include "physics/qxPhysicsWorld.h"
#include "render/qxMesh.h"
#include "render/qxMeshInstance.h"
#include "script/actions/qxCarPreviewTable.h"
#include "script/actions/qxCreateCar.h"
#include "script/actions/qxCreateCharacter.h"
#include "script/actions/qxCreateHumanDriver.h"
#include "script/actions/qxDestroyAIDriver.h"
#include "script/actions/qxDestroyEntity.h"
#include "script/actions/qxDummyTrigger.h"
#include "script/actions/qxHurtEntity.h"
#include "script/actions/qxModifyCharacter.h"
#include "script/machinery/qxCreationLimits.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "session/qxGameWorld.h"
#include "session/qxScriptGame.h"
#include "vehicles/qxCarTypeTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace
{

// Records the damage it takes.
class qxDamageNote : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxDamageNote)
    QX_DECLARE_MESSAGE_MAP(qxDamageNote, qxMessageReceiver)

  public:
    // OnDamage is registered in the constructor, so a note takes damage messages from the moment
    // it exists, whether or not it has been put in a scene yet.
    qxDamageNote() { QX_ON_MESSAGE(OnDamage); }

    // One copy per damage message, in order of arrival. Its size tells a test how often the note
    // was hit, so a victim reported twice but hit once shows up as a single entry.
    std::vector<qxDamageMessage> taken;

  private:
    void OnDamage(const qxDamageMessage& damage, const qxMessageContext&) { taken.push_back(damage); }
};

// A host's recording relay that also notes whether the car was already there when its message left.
class qxCarSendNetwork : public qxRecordingNetwork
{
  public:
    // Looks the car up first and only then lets the base class record the message. The order
    // matters little to the recording but the lookup has to happen while the sender is still
    // inside its send, since afterwards the car may have been built.
    void SendToPeers(int32_t handle, int32_t messageId, const void* payload, int32_t size) override
    {
        qxCreateCarMessage message;
        // Whether a message counts is left to Decode. The cars' own state messages come through
        // here too and must add no entry, because the first test compares builtBeforeSend with the
        // creations index by index.
        if (scene != nullptr && qxCreateCarMessage::Decode(payload, size, message))
            builtBeforeSend.push_back(scene->FindObjectByHandle(message.carHandle) != nullptr);
        qxRecordingNetwork::SendToPeers(handle, messageId, payload, size);
    }

    // Set by the fixture's SetUp to the world's entity manager. While it is null the relay records
    // messages but notes nothing about cars.
    qxEntityManager* scene = nullptr;
    // One entry per creation message sent, true if its car could already be found. A host that
    // announces before it builds leaves false in each place.
    std::vector<bool> builtBeforeSend;
};

// The fixture keeps three sets of services that share one stage and one car type table and differ
// in their network, so one scene can hold a host's action and a peer's action side by side. Script
// objects belong to the scene, while the plain receivers belong to the fixture, and TearDown
// depends on that split.
class qxCreateActionTest : public qxCarTest
{
  protected:
    void SetUp() override
    {
        // A fatal assertion in the base SetUp returns from that function only, so it is asked for
        // explicitly here. Without the check the lines below would use a world that may never have
        // been made.
        qxCarTest::SetUp();
        if (HasFatalFailure())
            return;
        // The stage comes from the world, so it has to be taken again whenever a test makes a new
        // world, and cleared before the old one goes.
        scripts.stage = hostServices.stage = peerServices.stage = world->GetScriptStage();
        table = std::make_unique<qxCarTypeTable>(qxCarTypeServices{video, nullptr});
        table->LoadCarTypes(false);
        // The tests use two types by name, Sample and SampleCop. A table with fewer would fail
        // later in ways that are harder to read, so it stops here.
        ASSERT_GE(table->GetCount(), 2);
        world->SetCarTypes(table.get());
        scripts.carTypes = hostServices.carTypes = peerServices.carTypes = table.get();
        hostNetwork.scene = &Scene();
    }

    // Takes things down in the order of who points at whom: fixture-owned receivers leave the
    // scene, the scene's objects end, the camera goes, and only then is the type table freed,
    // since cars and the world refer to it until that point.
    void TearDown() override
    {
        // These objects are owned by unique pointers, not by the scene. They must be out of the
        // scene before the clear below frees them, or the reset would walk over freed objects.
        for (auto& entity : entities)
            Scene().RemoveObject(entity.get());
        entities.clear();
        // The session, the cars and the script's objects end on the scene reset; the camera is the program's.
        world->ResetScene();
        if (qxEntityCamera* const camera = world->GetCamera())
        {
            // The camera is unhooked from both places that name it before it is destroyed, so
            // neither keeps a pointer to it while it waits for DeletePending.
            world->SetCamera(nullptr);
            world->GetWorld().SetCurrentCamera(nullptr);
            camera->Destroy();
        }
        // Destroy and the reset leave objects waiting to be deleted. This ends them now, while the
        // car types and the networks they may still use are alive.
        Scene().DeletePending();
        // The world's pointer is cleared before the table is freed on the next line, so that it
        // never names a freed table.
        world->SetCarTypes(nullptr);
        table.reset();
        scripts.stage = hostServices.stage = peerServices.stage = {};
        qxCarTest::TearDown();
    }

    qxEntityManager& Scene() { return world->GetEntityManager(); }

    // Makes a script object on the given services, or on the plain set when none are given. The
    // scene owns it afterwards: a test must not delete it, and the reference is good until the
    // object is destroyed or the scene is reset.
    template <typename T> T& AddScript(qxScriptServices* services = nullptr)
    {
        T* const object = new T(services != nullptr ? services : &scripts);
        Scene().AddObject(object);
        return *object;
    }
    // Makes a receiver that the fixture owns and the scene merely lists. The pointer is stored
    // before the object joins the scene, so TearDown finds it again. A test that lets the scene
    // delete such an object has to release it from the list first.
    template <typename T, typename... Args> T& AddEntity(Args&&... args)
    {
        auto entity = std::make_unique<T>(std::forward<Args>(args)...);
        T& added = *entity;
        entities.push_back(std::move(entity));
        Scene().AddObject(&added);
        return added;
    }
    // Gives a handle for use as a source, target or sender: asked for its trigger targets, that
    // entity answers with the given handles. It lets a test feed an action exact lists, including
    // repeats, 0 and handles that name nothing.
    int32_t Reporter(std::vector<int32_t> reports) { return AddEntity<qxReporter>(std::move(reports)).GetHandle(); }

    // Hands the message straight to the object, past the routers, so the firing and what follows
    // from it have run by the time this returns. Tests can therefore check results on the next
    // line, except for deletions, which wait for DeletePending.
    static void Trigger(qxMessageReceiver& object, int32_t sender)
    {
        qxTriggerMessage message(sender);
        object.Handle(qxTriggerMessage::kMessageId, &message, static_cast<int32_t>(sizeof message), 0);
    }
    // The same direct delivery for signals that need no values, such as the pre-cache, reset and
    // destroy signals. The signal's own type supplies both the id and the size.
    template <typename Signal> static void Send(qxMessageReceiver& object)
    {
        Signal signal;
        object.Handle(Signal::kMessageId, &signal, static_cast<int32_t>(sizeof signal), 0);
    }
    // The list in the message goes in and comes out: the object appends to what is there. Passing
    // some handles in already shows whether it appends or overwrites. With 99 passed in and live
    // cars 7 and 9, the answer is 99, 7, 9.
    static std::vector<int32_t> Reported(qxMessageReceiver& object, std::vector<int32_t> already = {})
    {
        qxGetTriggerTarget asked;
        asked.handles = std::move(already);
        object.Handle(qxGetTriggerTarget::kMessageId, &asked, static_cast<int32_t>(sizeof asked), 0);
        return asked.handles;
    }

    // Null when the handle names nothing or names an object of another kind, which the tests use
    // to show that a car was not made or has gone.
    qxCar* Car(int32_t handle) { return Scene().Find<qxCar>(handle); }

    // A car action of the type at the point.
    qxCreateCar& CarAction(const char16_t* type, const qxVector3& at, qxScriptServices* services = nullptr)
    {
        // The action is only set up here; no car exists until a test triggers it. Position and
        // type can still be changed between firings, and each firing uses the values of that
        // moment.
        auto& action = AddScript<qxCreateCar>(services);
        action.carType = type;
        action.position = at;
        return action;
    }

    // A player in the scene with a plain driver bound to it, driving the car.
    qxDriver& DriverOf(qxCar& car)
    {
        // The player joins the scene before anything is bound to it, because the links between
        // players, cars and characters are kept as handles. The driver is then attached to the
        // player and given the car, so that car, driver and player all lead to one another.
        auto* const player = new qxPlayer();
        Scene().AddObject(player);
        player->SetCar(car.GetHandle());
        auto* const driver = new qxDriver();
        Scene().AddObject(driver);
        driver->Attach(player, nullptr);
        driver->SetCar(&car);
        return *driver;
    }

    std::unique_ptr<qxCarTypeTable> table;
    // The roles outlive the cars, which keep them until the scene's reset.
    qxCarSendNetwork hostNetwork;
    // A peer's side of the conversation. Tests set its client flag, and its recording shows that a
    // peer does not pass the host's creation message on.
    qxRecordingNetwork peerRole;
    // SetUp gives this set no network. The loopback test lends it the session's network and takes
    // it back before the session closes.
    qxScriptServices scripts;
    qxScriptServices hostServices;
    qxScriptServices peerServices;
    // Owners of what AddEntity made. The scene holds plain pointers to the same objects, so
    // clearing this list without removing them from the scene would leave those pointers dangling.
    std::vector<std::unique_ptr<qxMessageReceiver>> entities;
};

// Each case fires a fresh action twice from sender 42 and compares three counts: cars made,
// creation messages sent and targets fired. The relay's notes then show that each message left
// before its car existed.
TEST_F(qxCreateActionTest, EachRoleTakesTwoHandlesPerFiringAndOnlyTheHostSendsBeforeItBuilds)
{
    // A role is given by the two network flags: neither is single player, hosting is the host,
    // client is a peer. The last two fields are what two firings must yield in that role.
    struct Case
    {
        const char* name;
        bool enabled;
        bool hosting;
        bool client;
        size_t cars;
        size_t sent;
    };
    for (const Case& c :
         {Case{"disabled host", false, true, false, 0, 0}, Case{"single player", true, false, false, 2, 0},
          Case{"host", true, true, false, 2, 2}, Case{"client's own firing", true, false, true, 0, 0}})
    {
        SCOPED_TRACE(c.name);
        // The relay is shared by the cases, so its flags are set anew and its recordings cleared.
        // Otherwise a case would count the messages of the one before it.
        hostNetwork.hosting = c.hosting;
        hostNetwork.client = c.client;
        hostNetwork.sent.clear();
        hostNetwork.builtBeforeSend.clear();
        hostServices.network = &hostNetwork;
        auto& action = CarAction(u"Sample", {0.0f, 0.0f, 0.0f}, &hostServices);
        auto& fired = AddEntity<qxTriggerNote>();
        action.targets = {fired.GetHandle()};
        action.enabled = c.enabled ? 1 : 0;
        // Read after the action and the note have taken their handles, so it is the very handle
        // the first car must get. If it reads 50, the first car is 50 and 51 is set aside for the
        // driver.
        const int32_t first = Scene().GetNextHandle();
        Trigger(action, 42);
        Trigger(action, 42);
        ASSERT_EQ(action.createdCars.size(), c.cars);
        // A firing that makes nothing must not use up handles either: the counter stands where it
        // stood before the two triggers.
        if (c.cars == 0)
            EXPECT_EQ(Scene().GetNextHandle(), first);
        else
            EXPECT_EQ(action.createdCars[0], first);
        for (const int32_t car : action.createdCars)
        {
            EXPECT_NE(Car(car), nullptr);
            // The driver body's handle is taken and left unused.
            EXPECT_EQ(Scene().FindObjectByHandle(car + 1), nullptr);
            // The lookup above shows that the driver's handle names nothing; this shows that it
            // was still handed out, as the counter has moved past it. Together they tell a
            // reserved handle from one that was never taken.
            EXPECT_LT(car + 1, Scene().GetNextHandle());
        }
        // The cars send their own state too; the creations are these.
        std::vector<qxRecordingNetwork::Sent> creations;
        for (const auto& sent : hostNetwork.sent)
        {
            if (sent.messageId == qxCreateCarMessage::kMessageId)
                creations.push_back(sent);
        }
        ASSERT_EQ(creations.size(), c.sent);
        ASSERT_EQ(hostNetwork.builtBeforeSend.size(), c.sent);
        for (size_t i = 0; i < c.sent; ++i)
        {
            const auto& sent = creations[i];
            EXPECT_EQ(sent.handle, action.GetHandle());
            EXPECT_EQ(sent.messageId, qxCreateCarMessage::kMessageId);
            // Four 32-bit integers in this order: the sender, the car's handle, the driver's
            // handle and the hash of the type's name. The bytes are read directly, without Decode,
            // so a changed layout fails here even if the encoder and decoder change together.
            ASSERT_EQ(sent.payload.size(), 16u);
            int32_t fields[4] = {};
            std::memcpy(fields, sent.payload.data(), sizeof fields);
            EXPECT_EQ(fields[0], 42);
            EXPECT_EQ(fields[1], action.createdCars[i]);
            EXPECT_EQ(fields[2], action.createdCars[i] + 1);
            EXPECT_EQ(fields[3], HashCarTypeName(u"Sample"));
            EXPECT_FALSE(hostNetwork.builtBeforeSend[i]);
        }
        // Targets fire once per car made, so neither the disabled action nor the client's own
        // firing passes the trigger on.
        EXPECT_EQ(fired.senders.size(), c.cars);
        // The action takes its cars with it, so the next case starts without them.
        Send<qxTriggerDestroy>(action);
        Scene().DeletePending();
    }
}

// Goes from the host's real message to a peer's replay of a chosen one, then to replays with one
// bad handle each. The replays are handed to the peer's action directly, so it is the action's own
// checks that are tested, not the network's filter.
TEST_F(qxCreateActionTest, APeerBuildsTheHostsTypeUnderFreeHostHandlesOnlyAndFiresNothing)
{
    // The host draws a type for a name it does not know and names the type it drew.
    hostNetwork.hosting = true;
    hostServices.network = &hostNetwork;
    auto& host = CarAction(u"NoSuchType", {0.0f, 0.0f, 0.0f}, &hostServices);
    Trigger(host, 7);
    ASSERT_EQ(host.createdCars.size(), 1u);
    ASSERT_GE(hostNetwork.sent.size(), 1u);
    EXPECT_EQ(hostNetwork.sent[0].messageId, qxCreateCarMessage::kMessageId);
    qxCreateCarMessage sent;
    ASSERT_TRUE(qxCreateCarMessage::Decode(hostNetwork.sent[0].payload.data(), 16, sent));
    // Compared with the type of the car that was really built. Sending the hash of the unknown
    // name would leave the peer to draw a type of its own, and the two games would show different
    // cars.
    EXPECT_EQ(sent.typeHash, HashCarTypeName(Car(host.createdCars[0])->GetType().name));

    // The peer's copy names another type, is disabled and has a target: the host's type is built, nothing fires.
    peerRole.client = true;
    peerServices.network = &peerRole;
    auto& peer = CarAction(u"SampleCop", {0.0f, 0.0f, 0.0f}, &peerServices);
    peer.enabled = 0;
    auto& fired = AddEntity<qxTriggerNote>();
    peer.targets = {fired.GetHandle()};
    peer.driverName = u"Nobody";
    // A handle well past the counter, so neither it nor the next one is in use. The peer must
    // build under exactly these numbers, not under the next ones of its own.
    const int32_t free = Scene().GetNextHandle() + 50;
    qxCreateCarMessage replay(7, free, free + 1, HashCarTypeName(u"Sample"));
    peer.Handle(qxCreateCarMessage::kMessageId, &replay, qxCreateCarMessage::kWireSize, 0);
    ASSERT_NE(Car(free), nullptr);
    EXPECT_EQ(Car(free)->GetType().name, qxString(u"Sample"));
    EXPECT_EQ(Car(free)->GetDependentHandle(), free + 1);
    EXPECT_EQ(peer.createdCars, std::vector<int32_t>{free});
    EXPECT_TRUE(fired.senders.empty());
    for (const auto& sent : peerRole.sent)
        EXPECT_NE(sent.messageId, qxCreateCarMessage::kMessageId);

    struct Case
    {
        const char* name;
        int32_t car;
        int32_t driver;
    };
    // Taken after the peer's car was built, so it stands clear of that car and of its driver's
    // handle. It serves as the good handle in the cases below, which leaves the other value as the
    // reason for the refusal.
    const int32_t next = Scene().GetNextHandle() + 100;
    for (const Case& c :
         {Case{"car 0", 0, next}, Case{"driver 0", next, 0}, Case{"a client's own range", kClientFirstHandle + 3, next},
          Case{"car in use", host.createdCars[0], next}, Case{"driver in use", next, free},
          Case{"the same handle twice", next, next}})
    {
        SCOPED_TRACE(c.name);
        qxLogCapture log;
        // The object count catches anything built under whatever handle, which a lookup of the
        // named handles alone would miss.
        const int32_t objects = Scene().GetObjectCount();
        qxCreateCarMessage hostile(7, c.car, c.driver, HashCarTypeName(u"Sample"));
        peer.Handle(qxCreateCarMessage::kMessageId, &hostile, qxCreateCarMessage::kWireSize, 0);
        EXPECT_EQ(Scene().GetObjectCount(), objects);
        EXPECT_EQ(log.Count("are refused"), 1);
    }
    // The same record one int short (the unchanged twelve-byte form) is not read.
    qxCreateCarMessage shortOne(7, next, next + 1, 0);
    peer.Handle(qxCreateCarMessage::kMessageId, &shortOne, 12, 0);
    // Still just the car of the good replay: neither the refused handles nor the short record
    // added an entry.
    EXPECT_EQ(peer.createdCars.size(), 1u);

    // What a peer takes from the host: the record at its size only.
    qxNetAllowList peers;
    AllowScriptMessages(peers);
    EXPECT_TRUE(peers.Accepts(qxCreateCarMessage::kMessageId, qxCreateCarMessage::kWireSize));
    EXPECT_FALSE(peers.Accepts(qxCreateCarMessage::kMessageId, 12));
}

// Fills the scene to the car limit and keeps firing. It follows four things apart: cars made,
// messages sent, targets fired and lines written. After that it tries ambient traffic, a peer's
// replay, and a car made in the place of one that has gone.
TEST_F(qxCreateActionTest, CarsPastTheLimitAreRefusedHereAndOnThePeersWithThinnedLinesAndTheMissionGoesOn)
{
    using Kind = qxCreationLimits::Kind;
    qxCreationLimits& limits = world->GetCreationLimits();
    const int32_t limit = qxCreationLimits::GetLimit(Kind::Car);
    // The cars that can still be made, measured and not assumed, so the counts below hold even if
    // cars are alive already. With a limit of 64 and 1 alive, room is 63.
    const int32_t room = limit - limits.GetLiveCount(Kind::Car);
    hostNetwork.hosting = true;
    hostServices.network = &hostNetwork;
    auto& action = CarAction(u"Sample", {0.0f, 0.0f, 0.0f}, &hostServices);
    auto& fired = AddEntity<qxTriggerNote>();
    action.targets = {fired.GetHandle()};
    // The relay holds the cars' own state messages as well, so the recording has to be filtered by
    // id before it is counted.
    const auto creations = [this] {
        return std::count_if(hostNetwork.sent.begin(), hostNetwork.sent.end(),
                             [](const auto& sent) { return sent.messageId == qxCreateCarMessage::kMessageId; });
    };
    {
        qxLogCapture log;
        // The first room firings each make a car and the last 20 are refused. The fired note still
        // gets room + 20 triggers, as a refusal stops the car but not the chain.
        for (int32_t i = 0; i < room + 20; ++i)
            Trigger(action, 42);
        EXPECT_EQ(action.createdCars.size(), static_cast<size_t>(room));
        EXPECT_EQ(limits.GetLiveCount(Kind::Car), limit);
        EXPECT_EQ(creations(), room) << "the peers are told of the cars made only";
        EXPECT_EQ(fired.senders.size(), static_cast<size_t>(room) + 20) << "the mission goes on past each refusal";
        // The action's first refusal says so; its repeats (a mission firing it at every step would write a line a
        // step) are counted, and said with the count at every thousandth.
        EXPECT_EQ(log.Count("qxCreateCar: " + std::to_string(limit) + " cars live already"), 1);
        EXPECT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(limits.GetRefusedCount(Kind::Car), 20);
        // Starts at 20 because that many refusals are counted already, so the total ends at
        // exactly twice kSayEvery. The three lines expected are the first refusal, the thousandth
        // and the two thousandth.
        for (int32_t i = 20; i < 2 * qxRepeatCount::kSayEvery; ++i)
            Trigger(action, 42);
        EXPECT_EQ(log.Count("cars live already, as many as the game allows at once; this one is not made"), 3);
        EXPECT_EQ(log.Count(" (1000 times so far)"), 1);
        EXPECT_EQ(log.Count(" (2000 times so far)"), 1);
        EXPECT_EQ(limits.GetRefusedCount(Kind::Car), 2 * qxRepeatCount::kSayEvery);
        // Another action's refusal is its own line.
        auto& another = CarAction(u"Sample", {0.0f, 0.0f, 0.0f}, &hostServices);
        Trigger(another, 42);
        // The limit is full for this action too, but its repeats are counted apart from the first
        // action's: its first refusal is written at once and makes the fourth line.
        EXPECT_EQ(log.Count("cars live already, as many as the game allows at once; this one is not made"), 4);
        Send<qxTriggerDestroy>(another);
    }

    {
        // The traffic asks again and again while the scene is full: its first refusal and its tenth are named.
        qxLogCapture log;
        // The question itself does the logging, so no car has to be attempted. Of twelve refusals
        // the first and the tenth are named, which gives the two lines expected.
        for (int32_t i = 0; i < 12; ++i)
            EXPECT_FALSE(limits.MayCreate(Kind::Car, "qxSpawnTraffic", qxCreationLimits::Asker::Ambient));
        EXPECT_EQ(log.Count("qxSpawnTraffic: " + std::to_string(limit) + " cars live already"), 2);
    }

    // A host's order past the limit is refused by a peer as well.
    peerRole.client = true;
    peerServices.network = &peerRole;
    auto& peer = CarAction(u"Sample", {0.0f, 0.0f, 0.0f}, &peerServices);
    const int32_t free = Scene().GetNextHandle() + 50;
    qxCreateCarMessage order(7, free, free + 1, HashCarTypeName(u"Sample"));
    peer.Handle(qxCreateCarMessage::kMessageId, &order, qxCreateCarMessage::kWireSize, 0);
    EXPECT_EQ(Car(free), nullptr);
    EXPECT_TRUE(peer.createdCars.empty());

    // The limit is on the cars alive: one gone, one more can be made.
    Car(action.createdCars[0])->Destroy();
    // The live count is read after the pending deletion, when the destroyed car has really gone
    // and its place is free.
    Scene().DeletePending();
    EXPECT_EQ(limits.GetLiveCount(Kind::Car), limit - 1);
    Trigger(action, 42);
    // One more than room, although one of those cars is dead: a firing appends and does not clear
    // out handles that have gone. That is done when the action is asked for its report.
    EXPECT_EQ(action.createdCars.size(), static_cast<size_t>(room) + 1);
    EXPECT_EQ(limits.GetLiveCount(Kind::Car), limit);
    Send<qxTriggerDestroy>(action);
    Scene().DeletePending();
    // The action's end takes its living cars and passes over the dead handle, which brings the
    // count back to what it was before the test fired anything.
    EXPECT_EQ(limits.GetLiveCount(Kind::Car), limit - room);
}

// Builds the same number of cars twice, once spread out and once at a single point, and compares
// the physics work of the two. Cars stacked inside one another would collide in nearly every pair
// and push the second figure far up.
TEST_F(qxCreateActionTest, CarsAskedForAtOnePointAreMadeBesideEachOtherAndCostNoMoreThanCarsApart)
{
    // What the physics handles in a second of steps: the pairs it collides and the contacts they make.
    const auto secondOfWork = [this] {
        // Work is counted in pairs and contacts, not in time, so the result does not depend on the
        // speed or the load of the machine.
        int64_t work = 0;
        for (int32_t step = 0; step < 75; ++step)
        {
            World().RunStep(kStep);
            const qxPhysicsWorld::Statistics& done = World().GetPhysicsWorld().GetStatistics();
            work += done.pairsCollided + done.jointsWanted;
        }
        return work;
    };
    const qxCreationLimits& limits = world->GetCreationLimits();
    const int32_t room =
        qxCreationLimits::GetLimit(qxCreationLimits::Kind::Car) - limits.GetLiveCount(qxCreationLimits::Kind::Car);
    // Along the street through the city's middle, a car's width and more apart; then all at its crossing.
    std::vector<qxVector3> apart;
    // The points run along x in steps of 31: the first is at -992, the second at -961 and the
    // thirty-third at 0.
    for (int32_t i = 0; i < room; ++i)
        apart.push_back({-992.0f + 31.0f * static_cast<float>(i), 0.0f, 0.0f});
    const std::vector<qxVector3> onePoint(static_cast<size_t>(room), qxVector3{0.0f, 0.0f, 0.0f});
    int64_t work[2] = {};
    for (const int32_t placing : {0, 1})
    {
        qxLogCapture log;
        std::vector<qxCreateCar*> actions;
        for (const qxVector3& point : placing == 0 ? apart : onePoint)
        {
            actions.push_back(&CarAction(u"Sample", point));
            // Each point has its own action, and each must make its car at once. The quiet log
            // checked afterwards shows that no car was refused for the limit.
            Trigger(*actions.back(), 1);
            ASSERT_EQ(actions.back()->createdCars.size(), 1u) << placing;
        }
        EXPECT_EQ(log.Lines().size(), 0u) << placing;
        // No two bodies stand in one another.
        for (size_t a = 0; a < actions.size(); ++a)
        {
            // Starts at a + 1, so each pair is tested once and no car against itself. Four cars
            // give six pairs.
            for (size_t b = a + 1; b < actions.size(); ++b)
            {
                EXPECT_FALSE(qxPhysicsWorld::CollidePair(nullptr, *Car(actions[a]->createdCars[0])->GetPhysicsObject(),
                                                         *Car(actions[b]->createdCars[0])->GetPhysicsObject()))
                    << placing << ": cars " << a << " and " << b;
            }
        }
        // Measured after the overlap check, because the steps move the cars, and contacts would
        // part bodies that had been built inside one another.
        work[placing] = secondOfWork();
        for (qxCreateCar* const action : actions)
            Send<qxTriggerDestroy>(*action);
        // The first set has to be gone before the second is made. Its cars would otherwise fill
        // the limit and add their contacts to the second count.
        Scene().DeletePending();
    }
    RecordProperty("workApart", std::to_string(work[0]));
    RecordProperty("workAtOnePoint", std::to_string(work[1]));
    // Some extra work is accepted, as cars side by side come near each other more often than cars
    // far apart. With 1000 counted apart, up to 1300 passes.
    EXPECT_LE(static_cast<double>(work[1]), 1.3 * static_cast<double>(work[0])) << work[1] << " against " << work[0];
}

// One trigger at the head has to travel through thousands of targets to the action at the end. If
// each step called the next directly, the call stack would grow with the line.
TEST_F(qxCreateActionTest, ALineOfTriggersLongerThanTheStackBoundMakesItsCar)
{
    for (const int32_t length : {2000, 10000})
    {
        std::vector<qxDummyTrigger*> line;
        for (int32_t i = 0; i < length; ++i)
            line.push_back(&AddScript<qxDummyTrigger>());
        auto& action = CarAction(u"Sample", {0.0f, 0.0f, 0.0f});
        // Links each trigger to its successor and stops one short, as the last one gets the car
        // action. For 2000 triggers, number 0 fires 1 and so on until 1998 fires 1999, which fires
        // the action.
        for (size_t i = 0; i + 1 < line.size(); ++i)
            line[i]->targets = {line[i + 1]->GetHandle()};
        line.back()->targets = {action.GetHandle()};
        qxLogCapture log;
        Trigger(*line.front(), 1);
        EXPECT_EQ(action.createdCars.size(), 1u) << length;
        EXPECT_EQ(log.Count("passes"), 0) << length;
        // The depth must return to zero once the line has run out; a remainder would count against
        // the next firing.
        EXPECT_EQ(scripts.firing.GetDepth(), 0);
    }
}

// Runs the creation message through real routers. The host's action and its copy have the same
// handle, which is how a message sent by one reaches the other, and the copy builds into a second
// world, so equal car handles do not clash.
TEST_F(qxCreateActionTest, AClientOverLoopbackBuildsTheHostsCarsUnderTheSameHandles)
{
    qxLoopbackSession session(*world, engine, video);
    ASSERT_TRUE(session.Connect());
    scripts.network = session.hostNetwork;
    peerRole.client = true;
    peerServices.network = &peerRole;
    // The copy builds in the peer's world.
    peerServices.stage = session.peerWorld->GetScriptStage();

    auto& host = CarAction(u"SampleCop", {0.0f, 0.0f, 100.0f});
    host.driverName = u"Sample";
    // Lives on the stack and joins the client's router without belonging to a scene. It therefore
    // has to be taken out of the router by hand before this function ends.
    qxCreateCar copy(&peerServices);
    copy.carType = host.carType;
    copy.position = host.position;
    copy.driverName = host.driverName;
    session.clientRouter.AddObjectWithHandle(&copy, host.GetHandle());

    Trigger(host, 9);
    Trigger(host, 9);
    ASSERT_EQ(host.createdCars.size(), 2u);
    // The messages need time to cross, so the session is pumped until both cars have been built.
    // The result is false if that never happens, and the comparison below then shows what did
    // arrive.
    const bool built = session.Pump([&] { return copy.createdCars.size() == 2; });
    EXPECT_TRUE(built);
    EXPECT_EQ(copy.createdCars, host.createdCars);
    qxEntityManager& peerScene = session.peerWorld->GetEntityManager();
    for (const int32_t handle : copy.createdCars)
    {
        auto* const car = peerScene.Find<qxCar>(handle);
        ASSERT_NE(car, nullptr);
        EXPECT_EQ(car->GetType().name, qxString(u"SampleCop"));
        EXPECT_EQ(car->GetDependentHandle(), handle + 1);
        // These actions name a driver, so the handle after the car's names an animated driver
        // here. In the first test no driver is named and the same handle stays empty.
        EXPECT_NE(peerScene.Find<qxAnimatedDriver>(handle + 1), nullptr);
    }

    // A client cannot have the host build a car: the host takes no such message from a peer.
    const int32_t before = Scene().GetObjectCount();
    // Its two handles are free and differ, so the values give no ground for a refusal. What has to
    // stop it is that it comes from a client.
    const qxCreateCarMessage forged(9, Scene().GetNextHandle() + 10, Scene().GetNextHandle() + 11, 0);
    session.clientRouter.Send(host.GetHandle(), qxCreateCarMessage::kMessageId, &forged, qxCreateCarMessage::kWireSize);
    // The condition never holds, so the pump runs for its full time. That gives the message a real
    // chance to arrive before the counts are compared.
    session.Pump([] { return false; });
    EXPECT_EQ(host.createdCars.size(), 2u);
    EXPECT_EQ(Scene().GetObjectCount(), before);

    // The copy leaves the router first, then the peer's cars end, then the peer's world. The cars
    // of that world must not outlive it, and no late message may reach the copy after it has gone.
    session.clientRouter.RemoveObject(&copy);
    session.peerWorld->ResetScene();
    session.peerWorld->GetEntityManager().DeletePending();
    session.peerWorld.reset();
    // The host's cars send through the server: they end before it does.
    world->ResetScene();
    Scene().DeletePending();
    // The network belongs to the session, so the services let go of it before the session closes.
    scripts.network = nullptr;
    session.Close();
}

// First checks a car with default settings, then changes the settings and fires once for each bad
// driver name. A refused driver must cost neither the car nor its settings, so both are checked on
// the very cars whose driver was refused.
TEST_F(qxCreateActionTest, TheCarStartsWithItsVelocityFlagsAndSettingsAndADriverOutsideThePlayersFolderIsRefused)
{
    ASSERT_TRUE(WriteSampleDriver(u"Sample"));
    auto& action = CarAction(u"Sample", {0.0f, 0.0f, 100.0f});
    action.velocity = {0.0f, 0.0f, 10.0f};
    Trigger(action, 0);
    qxCar* const plain = Car(action.createdCars.at(0));
    ASSERT_NE(plain, nullptr);
    EXPECT_NEAR(plain->GetVelocity().x, 0.0f, 1e-4f);
    // A z of 10 in the action becomes -3.6 on the car: the sign turns and the value is multiplied
    // by 0.36. The x of 0 stays 0.
    EXPECT_NEAR(plain->GetVelocity().z, -3.6f, 1e-4f);
    EXPECT_TRUE(plain->HasAutomaticGearbox());
    EXPECT_FALSE(plain->IsHumanPlayerCar());
    EXPECT_FALSE(plain->IsLowPriority());

    // A Rush parameter's human car: both runtime flags clear.
    action.automaticGearbox = 0;
    // With this flag at 0 the car counts as a human player's, and with the gearbox flag at 0 it
    // has no automatic gearbox. The car made above with the defaults shows the opposite of both.
    action.noLock = 0;
    action.health = 300.0f;
    action.maxHealth = 400.0f;
    action.priority = 0.75f;
    action.allowSpot = 1;
    action.boost = 0.25f;
    // Three ways out of the folder: a step up to the parent, a path from the root and a drive
    // prefix. Each must be refused by its form, though a driver named Sample does exist.
    for (const char16_t* name : {u"..\\Sample", u"/Sample", u"C:Sample"})
    {
        SCOPED_TRACE(ToUtf8(qxString(name)));
        qxLogCapture log;
        action.driverName = name;
        Trigger(action, 0);
        qxCar* const car = Car(action.createdCars.back());
        ASSERT_NE(car, nullptr);
        EXPECT_FALSE(car->HasAutomaticGearbox());
        EXPECT_TRUE(car->IsHumanPlayerCar());
        EXPECT_EQ(car->GetHealth(), 300.0f);
        EXPECT_EQ(car->GetMaxHealth(), 400.0f);
        EXPECT_EQ(car->GetTargetPriority(), 0.75f);
        EXPECT_TRUE(car->HasSpotlight());
        // The car is made without a driver and says so with 0, so nothing later looks for a driver
        // under a handle that was never filled.
        EXPECT_EQ(car->GetDependentHandle(), 0);
        EXPECT_EQ(log.Count("is not a file of the players' folder"), 1);
    }
    // The plain name, with the other settings unchanged, gives a driver. This shows that the
    // refusals above came from the path alone.
    action.driverName = u"Sample";
    Trigger(action, 0);
    EXPECT_NE(Scene().Find<qxAnimatedDriver>(Car(action.createdCars.back())->GetDependentHandle()), nullptr);
}

TEST_F(qxCreateActionTest, TheReportAppendsTheLiveCarsInOrderThePreCacheBuildsNothingAndTheEndTakesThem)
{
    auto& action = CarAction(u"Sample", {0.0f, 0.0f, 0.0f});
    // Before any car: the pre-cache looks the type up once, without a car and without a draw.
    const int32_t objects = Scene().GetObjectCount();
    const int32_t next = Scene().GetNextHandle();
    Send<qxTriggerPreCache>(action);
    EXPECT_EQ(Scene().GetObjectCount(), objects);
    EXPECT_EQ(Scene().GetNextHandle(), next);
    {
        auto& unknown = CarAction(u"NoSuchType", {0.0f, 0.0f, 0.0f});
        qxLogCapture log;
        Send<qxTriggerPreCache>(unknown);
        // The second pre-cache writes no second line: the type found or drawn the first time is
        // kept by the action, so its later firings build the type that was prepared.
        Send<qxTriggerPreCache>(unknown);
        EXPECT_EQ(log.Count("drawn at random"), 1);
    }

    for (const float x : {-200.0f, 0.0f, 200.0f})
    {
        action.position = {x, 0.0f, 0.0f};
        Trigger(action, 0);
    }
    const std::vector<int32_t> made = action.createdCars;
    ASSERT_EQ(made.size(), 3u);
    Car(made[1])->Destroy();
    // The middle car is really gone from here on, while its handle is still in the action's list.
    Scene().DeletePending();
    EXPECT_EQ(Reported(action, {99}), (std::vector<int32_t>{99, made[0], made[2]}));
    // Being asked for the report also tidies the list: the dead car's handle has been dropped from
    // the action itself, not just left out of the answer.
    EXPECT_EQ(action.createdCars, (std::vector<int32_t>{made[0], made[2]}));
    const int32_t afterCars = Scene().GetObjectCount();
    Send<qxTriggerPreCache>(action);
    EXPECT_EQ(Scene().GetObjectCount(), afterCars);

    // A handle in the list that names another kind by now is not taken for a car.
    auto& other = AddEntity<qxDamageNote>();
    // Puts in a handle that names a note, as if a car's number now stood for something else. The
    // action's end must look each handle up as a car and leave this one alone, even though it is
    // on the list.
    action.createdCars.push_back(other.GetHandle());
    Send<qxTriggerDestroy>(action);
    Scene().DeletePending();
    EXPECT_EQ(Car(made[0]), nullptr);
    EXPECT_EQ(Car(made[2]), nullptr);
    EXPECT_EQ(Scene().FindObjectByHandle(other.GetHandle()), &other);
}

// The editor's 32 passes of one frame, to the action.
void DrawInEditor(qxCreateCar& action)
{
    for (int32_t pass = 0; pass < 32; ++pass)
    {
        qxTriggerRender render(nullptr, pass);
        action.Handle(qxTriggerRender::kMessageId, &render, static_cast<int32_t>(sizeof render), 0);
    }
}

// Draws nine type and paint requests twice each, then checks the preview table from outside: how
// many models it holds, which mesh each has, who owns them and when they go.
TEST_F(qxCreateActionTest, TheEditorDrawsOneSharedChassisPerTypeAndClampedPaintWithoutDrawingATypeAndTheWorldFreesThem)
{
    const int32_t sample = table->FindCarType(u"Sample", false);
    const int32_t cop = table->FindCarType(u"SampleCop", false);
    ASSERT_GE(sample, 0);
    ASSERT_GE(cop, 0);
    const auto lastPaint = static_cast<int32_t>(table->GetType(sample)->paintJobs.size()) - 1;
    // One case asks for paint 1 of this type, so it needs at least two paint jobs for that to be a
    // real choice and not a clamped one.
    ASSERT_GE(lastPaint, 1);
    const auto copLastPaint = static_cast<int32_t>(table->GetType(cop)->paintJobs.size()) - 1;
    ASSERT_GE(copLastPaint, 0);

    // A car made in the game makes no preview: only the editor's draw does.
    Trigger(CarAction(u"Sample", {0.0f, 0.0f, 0.0f}), 0);
    EXPECT_EQ(world->GetCarPreviews().GetCount(), 0);

    struct Case
    {
        const char16_t* type;
        // What the action asks for, on purpose sometimes out of range. With three paint jobs the
        // last is 2, so a request for 9 must show 2 and a request for -4 must show 0.
        int32_t colour;
        // This and the paint below are what must be shown for the request: the index in the type
        // table and the paint after clamping.
        int32_t typeIndex;
        int32_t paint;
    };
    // An unknown or empty name shows the table's first type.
    const Case cases[] = {{u"Sample", -4, sample, 0},
                          {u"Sample", 0, sample, 0},
                          {u"Sample", 1, sample, 1},
                          {u"Sample", lastPaint + 7, sample, lastPaint},
                          {u"Sample", lastPaint, sample, lastPaint},
                          {u"SampleCop", copLastPaint + 3, cop, copLastPaint},
                          {u"SampleCop", -1, cop, 0},
                          {u"NoSuchType", 0, 0, 0},
                          {u"", -2, 0, 0}};
    // Drawn on a thread of its own, whose generator starts afresh: a preview that drew a random type would
    // have taken the first number.
    int32_t nextRandom = 0;
    // The random generator keeps its state per thread, so a new thread makes its next number
    // predictable. The main thread joins at once and does not touch the scene meanwhile.
    std::thread editor([&] {
        for (const Case& c : cases)
        {
            auto& action = CarAction(c.type, {0.0f, 0.0f, 0.0f});
            action.colour = c.colour;
            DrawInEditor(action);
            // The second frame must find the model of the first. A table that made a model per
            // frame or per action would fail the count below.
            DrawInEditor(action);
        }
        nextRandom = RandomInt15();
    });
    editor.join();
    // 41 is what a fresh generator gives first, so getting it here means that none of the draws
    // took a number, not even those for an unknown type.
    EXPECT_EQ(nextRandom, 41);

    // One model per (type, clamped paint), each of the type's first chassis in that paint job: asking for the
    // cases' pairs again makes none.
    qxCarPreviewTable& previews = world->GetCarPreviews();
    // The distinct pairs are worked out from the cases, so the count holds for whatever the table
    // contains. If Sample is type 0 with three paints and SampleCop is type 1 with one, the nine
    // cases come down to four pairs: (0,0), (0,1), (0,2) and (1,0).
    std::vector<std::pair<int32_t, int32_t>> pairs;
    for (const Case& c : cases)
    {
        if (std::find(pairs.begin(), pairs.end(), std::pair{c.typeIndex, c.paint}) == pairs.end())
            pairs.emplace_back(c.typeIndex, c.paint);
    }
    ASSERT_EQ(previews.GetCount(), static_cast<int32_t>(pairs.size()));
    std::vector<qxString> meshes;
    for (const auto& [typeIndex, paint] : pairs)
    {
        const qxCarType& type = *table->GetType(typeIndex);
        qxMeshInstance* const model = previews.Get(typeIndex, type, paint);
        ASSERT_NE(model, nullptr);
        // The models hang under the world, which is why they are freed with it and not with the
        // actions that asked for them.
        EXPECT_EQ(model->GetParent(), &World());
        // The name is the resolved path of the type's first chassis with the paint job's suffix
        // behind it. It shows that the right paint was loaded, which the count alone cannot.
        const qxString expected = video->GetResources().models.Resolve(type.chassisModels.front(), true) +
                                  type.paintJobs[static_cast<size_t>(paint)].suffix;
        EXPECT_EQ(ToUtf8(model->GetMesh()->name), ToUtf8(expected));
        meshes.push_back(model->GetMesh()->name);
    }
    EXPECT_EQ(previews.GetCount(), static_cast<int32_t>(pairs.size()));
    // The table clamps for itself: paint -9 gives the very same model as paint 0, not a second one
    // that looks alike.
    EXPECT_EQ(previews.Get(sample, *table->GetType(sample), -9), previews.Get(sample, *table->GetType(sample), 0));

    // Without a video device nothing is made.
    qxCarPreviewTable headless(nullptr, &World());
    EXPECT_EQ(headless.Get(sample, *table->GetType(sample), 0), nullptr);
    EXPECT_EQ(headless.GetCount(), 0);

    // The models go with the world (the car made above shares one of them until the scene's reset).
    world->ResetScene();
    Scene().DeletePending();
    for (const qxString& mesh : meshes)
        EXPECT_NE(qxMesh::cache.Find(mesh), nullptr) << ToUtf8(mesh);
    // The stages refer to the old world, which MakeWorld replaces. They are cleared before and
    // taken from the new world after, so no services name a world that has gone.
    scripts.stage = hostServices.stage = peerServices.stage = {};
    MakeWorld();
    scripts.stage = hostServices.stage = peerServices.stage = world->GetScriptStage();
    for (const qxString& mesh : meshes)
        EXPECT_EQ(qxMesh::cache.Find(mesh), nullptr) << ToUtf8(mesh);
}

// Makes two characters, then tries names that lead out of the folder, then a client's own firing.
// The count of two has to stand through all the refusals.
TEST_F(qxCreateActionTest, CharactersComeInOrderFromTheCharacterFolderOnlyAndNeverOnAClient)
{
    ASSERT_TRUE(WriteSamplePlayers());
    auto& action = AddScript<qxCreateCharacter>();
    action.characterName = u"Sample";
    Trigger(action, 0);
    Trigger(action, 0);
    ASSERT_EQ(action.createdCharacters.size(), 2u);
    EXPECT_LT(action.createdCharacters[0], action.createdCharacters[1]);
    EXPECT_EQ(Reported(action), action.createdCharacters);

    for (const char16_t* name : {u"..\\Player\\Sample", u"\\Sample", u"C:Sample"})
    {
        SCOPED_TRACE(ToUtf8(qxString(name)));
        qxLogCapture log;
        action.characterName = name;
        Trigger(action, 0);
        // Unlike a car with a refused driver, a character with a refused name is not made at all,
        // so the list does not grow.
        EXPECT_EQ(action.createdCharacters.size(), 2u);
        EXPECT_EQ(log.Count("is not a folder of the character folder"), 1);
    }

    peerRole.client = true;
    peerServices.network = &peerRole;
    auto& copy = AddScript<qxCreateCharacter>(&peerServices);
    copy.characterName = u"Sample";
    Trigger(copy, 0);
    EXPECT_TRUE(copy.createdCharacters.empty());

    // A copy, because the action's own list need not survive its end, and the handles are needed
    // afterwards to show that the characters have gone.
    const std::vector<int32_t> made = action.createdCharacters;
    Send<qxTriggerDestroy>(action);
    Scene().DeletePending();
    for (const int32_t handle : made)
        EXPECT_EQ(Scene().FindObjectByHandle(handle), nullptr);
}

// One action is fired several times with different sources and senders, and after each firing the
// local player's car and character handles are compared. A firing sets both: what it does not find
// becomes 0 and is not carried over from the one before.
TEST_F(qxCreateActionTest, TheHumanDriverTakesItsCarAndCharacterBySourceAndSender)
{
    ASSERT_TRUE(WriteSamplePlayers());
    qxGame& game = GameWithPlayerAt({0.0f, 0.0f, 0.0f});
    auto& walker = AddScript<qxCreateCharacter>();
    walker.characterName = u"Sample";
    auto& other = AddScript<qxCreateCharacter>();
    other.characterName = u"Sample";
    Trigger(walker, 0);
    Trigger(other, 0);
    auto& cars = CarAction(u"Sample", {0.0f, 0.0f, 200.0f});
    Trigger(cars, 0);
    cars.position = {200.0f, 0.0f, 200.0f};
    Trigger(cars, 0);
    qxCar& car = *Car(cars.createdCars.at(0));
    qxCar& taken = *Car(cars.createdCars.at(1));
    qxDriver& old = DriverOf(car);
    qxDriver& replaced = DriverOf(taken);
    const int32_t replacedHandle = replaced.GetHandle();
    ASSERT_EQ(car.GetDriver(), &old);

    // A car from a source, the character from the sender: both, and the car's driver stays.
    auto& action = AddScript<qxCreateHumanDriver>();
    action.sourceTriggers = {Reporter({car.GetHandle()})};
    auto& fired = AddEntity<qxTriggerNote>();
    action.targets = {fired.GetHandle()};
    // The source gives the car and the sender gives the character. The two are looked for
    // separately, so a source that reports no character does not keep the sender's from being
    // used.
    Trigger(action, walker.GetHandle());
    qxPlayer* const local = game.GetLocalPlayer();
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->carHandle, car.GetHandle());
    EXPECT_EQ(local->characterHandle, walker.createdCharacters[0]);
    EXPECT_TRUE(car.IsHumanPlayerCar()) << "a human's car: a race's player entry";
    EXPECT_FALSE(taken.IsHumanPlayerCar());
    EXPECT_EQ(Scene().FindObjectByHandle(old.GetHandle()), &old);
    EXPECT_EQ(Reported(action), std::vector<int32_t>{local->GetHandle()});

    // Two character sources: the later one wins. A firing again drives the same player, with a new driver.
    const int32_t firstDriver = action.humanDriver;
    action.sourceTriggers = {walker.GetHandle(), other.GetHandle()};
    Trigger(action, 0);
    EXPECT_EQ(game.GetLocalPlayer(), local);
    EXPECT_EQ(local->characterHandle, other.createdCharacters[0]);
    // Neither source reports a car, so the player is on foot now, and the car of the first firing
    // is no longer the player's.
    EXPECT_EQ(local->carHandle, 0);
    EXPECT_EQ(Scene().FindObjectByHandle(firstDriver), nullptr);
    EXPECT_NE(Scene().Find<qxHumanDriver>(action.humanDriver), nullptr);

    // No sources, the sender's car (the last it made): its driver lets go of it and ends, and the player drives
    // it alone.
    action.sourceTriggers.clear();
    // The sender reports both cars and the later one counts, the same rule as for the two
    // character sources. That car has a driver already, who has to let go of it before the player
    // takes the wheel.
    Trigger(action, cars.GetHandle());
    Scene().DeletePending();
    EXPECT_EQ(Scene().FindObjectByHandle(replacedHandle), nullptr);
    EXPECT_EQ(local->carHandle, taken.GetHandle());
    EXPECT_EQ(local->characterHandle, 0);
    EXPECT_EQ(Car(cars.createdCars[1]), &taken);
    // Three firings so far and three triggers passed on, whichever of car and character was found.
    EXPECT_EQ(fired.senders.size(), 3u);

    // Nothing found: nothing made, still fired; disabled: nothing at all.
    const int32_t driver = action.humanDriver;
    // An empty report leaves the current driver in place: the old one is retired only when there
    // is something to replace it with. The targets fire all the same, so the fourth trigger
    // arrives.
    Trigger(action, Reporter({}));
    EXPECT_EQ(action.humanDriver, driver);
    EXPECT_EQ(fired.senders.size(), 4u);
    action.enabled = 0;
    Trigger(action, cars.GetHandle());
    EXPECT_EQ(fired.senders.size(), 4u);
    action.enabled = 1;

    // The reset ends the driver and keeps the player, the car and the character.
    Send<qxTriggerReset>(action);
    Scene().DeletePending();
    EXPECT_EQ(Scene().FindObjectByHandle(driver), nullptr);
    EXPECT_EQ(game.GetLocalPlayer(), local);
    EXPECT_EQ(Car(cars.createdCars[1]), &taken);
}

// A character keeps a link to its driver and uses it when hit. The test retires the driver, hits
// the character again and so shows that the link was cleared and does not lead to a deleted
// driver.
TEST_F(qxCreateActionTest, ACharacterOutlivesTheDriverAFiringOrAResetRetired)
{
    ASSERT_TRUE(WriteSamplePlayers());
    qxGame& game = GameWithPlayerAt({0.0f, 0.0f, 0.0f});
    auto& walkers = AddScript<qxCreateCharacter>();
    walkers.characterName = u"Sample";
    Trigger(walkers, 0);
    Trigger(walkers, 0);
    auto* const first = Scene().Find<qxCharacter>(walkers.createdCharacters.at(0));
    auto* const second = Scene().Find<qxCharacter>(walkers.createdCharacters.at(1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Builds a hit at the character's own position and hands it over directly, so the reaction,
    // with any flash of the driver's screen, is complete when the call returns.
    const auto hurt = [](qxCharacter& character) {
        qxExtDamageMessage hit;
        hit.damage.amount = 10.0f;
        hit.damage.kind = qxDamageBlast;
        hit.hitPoint = character.GetPosition();
        character.Handle(qxExtDamageMessage::kMessageId, &hit, static_cast<int32_t>(sizeof hit), 0);
    };

    auto& action = AddScript<qxCreateHumanDriver>();
    action.sourceTriggers = {Reporter({first->GetHandle()})};
    Trigger(action, 0);
    const int32_t firstDriver = action.humanDriver;
    auto* const driving = Scene().Find<qxHumanDriver>(firstDriver);
    ASSERT_NE(driving, nullptr);
    EXPECT_EQ(first->GetDriver(), driving);
    EXPECT_EQ(first->GetPlayer(), game.GetLocalPlayer());
    hurt(*first);
    EXPECT_GT(driving->GetFlash(), 0.0f) << "the driver's own character flashes its screen";

    // Fired again with the other character: the first driver ends, and the first character, still in the world,
    // is hit after it has gone.
    action.sourceTriggers = {Reporter({second->GetHandle()})};
    Trigger(action, 0);
    // The old driver has to be really deleted before the next hit. If it were only marked, a
    // leftover link would still find an object and the test would prove little.
    Scene().DeletePending();
    ASSERT_EQ(Scene().FindObjectByHandle(firstDriver), nullptr);
    EXPECT_EQ(first->GetDriver(), nullptr);
    hurt(*first);
    auto* const now = Scene().Find<qxHumanDriver>(action.humanDriver);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(now->GetFlash(), 0.0f) << "another character's hit is not the new driver's";

    // The mission's reset retires the second driver: its character is hit after that too.
    Send<qxTriggerReset>(action);
    Scene().DeletePending();
    EXPECT_EQ(second->GetDriver(), nullptr);
    hurt(*second);
    // The hit still does its damage: losing the driver takes away the flash, not the harm to the
    // character.
    EXPECT_LT(second->health, second->maxHealth);
}

// Compares the two ways of removing a driver by what the player is left with: with keepCar its car
// handle is cleared, without it the handle stays. In both the car's player lives on.
TEST_F(qxCreateActionTest, DriversLeaveTheReportedCarsOnceAndOtherKindsAreSkipped)
{
    auto& cars = CarAction(u"Sample", {0.0f, 0.0f, 0.0f});
    Trigger(cars, 0);
    cars.position = {200.0f, 0.0f, 0.0f};
    Trigger(cars, 0);
    cars.position = {-200.0f, 0.0f, 0.0f};
    Trigger(cars, 0);
    qxCar& kept = *Car(cars.createdCars[0]);
    qxCar& lost = *Car(cars.createdCars[1]);
    qxDriver& keptDriver = DriverOf(kept);
    qxDriver& lostDriver = DriverOf(lost);
    // Handles are noted while the driver is alive, since the driver and its link to the player
    // cannot be asked after it has been deleted.
    const int32_t keptPlayer = keptDriver.GetPlayer()->GetHandle();
    const int32_t keptDriverHandle = keptDriver.GetHandle();
    auto& note = AddEntity<qxDamageNote>();

    auto& keep = AddScript<qxDestroyAIDriver>();
    keep.keepCar = 1;
    // The car twice, a driverless car, and another kind.
    keep.targets = {Reporter({kept.GetHandle(), kept.GetHandle(), cars.createdCars[2], note.GetHandle()})};
    keep.enabled = 0;
    Trigger(keep, 0);
    EXPECT_EQ(kept.GetDriver(), &keptDriver);
    keep.enabled = 1;
    Trigger(keep, 0);
    Scene().DeletePending();
    EXPECT_EQ(Scene().FindObjectByHandle(keptDriverHandle), nullptr);
    EXPECT_EQ(kept.GetDriver(), nullptr);
    auto* const player = Scene().Find<qxPlayer>(keptPlayer);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->carHandle, 0);
    EXPECT_EQ(Car(cars.createdCars[2]), Scene().FindObjectByHandle(cars.createdCars[2]));
    EXPECT_EQ(Scene().FindObjectByHandle(note.GetHandle()), &note);

    // Without keepCar the driver goes without letting go first.
    auto& plain = AddScript<qxDestroyAIDriver>();
    plain.targets = {Reporter({lost.GetHandle()})};
    const int32_t lostPlayer = lostDriver.GetPlayer()->GetHandle();
    Trigger(plain, 0);
    Scene().DeletePending();
    auto* const lostOwner = Scene().Find<qxPlayer>(lostPlayer);
    ASSERT_NE(lostOwner, nullptr);
    // The player still names the car, as the driver did not let go of it, but no longer has a
    // driver. This is the difference from the keepCar case above.
    EXPECT_EQ(lostOwner->carHandle, cars.createdCars[1]);
    EXPECT_EQ(lostOwner->GetDriver(), nullptr);
}

// Two sources overlap on purpose, and both contain handles that must not be acted on twice or at
// all. The host's recording then shows what the peers are told.
TEST_F(qxCreateActionTest, DestroyingTakesEachReportedEntityOnceAndAHostMirrorsIt)
{
    auto& a = AddEntity<qxDamageNote>();
    auto& b = AddEntity<qxDamageNote>();
    const int32_t aHandle = a.GetHandle();
    const int32_t bHandle = b.GetHandle();
    // The stand-ins are deleted by the destroy: they leave the fixture's list first.
    for (auto& entity : entities)
        entity.release();
    entities.clear();
    hostNetwork.hosting = true;
    hostServices.network = &hostNetwork;
    auto& action = AddScript<qxDestroyEntity>(&hostServices);
    // The first note is reported by both sources, and 0 and 12345 name nothing. The reporters are
    // made after the list was emptied, so the fixture owns them as usual.
    action.targets = {Reporter({aHandle, bHandle}), Reporter({aHandle, 0, 12345})};
    action.enabled = 0;
    Trigger(action, 5);
    EXPECT_NE(Scene().FindObjectByHandle(aHandle), nullptr);
    EXPECT_TRUE(hostNetwork.sent.empty());
    action.enabled = 1;
    Trigger(action, 5);
    Scene().DeletePending();
    EXPECT_EQ(Scene().FindObjectByHandle(aHandle), nullptr);
    EXPECT_EQ(Scene().FindObjectByHandle(bHandle), nullptr);
    // One message for the whole firing, not one per entity: the peers get the trigger itself,
    // addressed to the same action, and the disabled firing before it sent none.
    ASSERT_EQ(hostNetwork.sent.size(), 1u);
    EXPECT_EQ(hostNetwork.sent[0].handle, action.GetHandle());
    EXPECT_EQ(hostNetwork.sent[0].messageId, qxTriggerMessage::kMessageId);
}

// The source of the damage and its victims come from separate triggers, and each note keeps what
// it was sent, so a wrong victim, a double hit or a wrong source shows up in its list.
TEST_F(qxCreateActionTest, HurtingSendsOneDamagePerReportedEntityWithTheLastReportedAttacker)
{
    auto& a = AddEntity<qxDamageNote>();
    auto& b = AddEntity<qxDamageNote>();
    auto& c = AddEntity<qxDamageNote>();
    auto& attacker = AddEntity<qxDamageNote>();
    auto& hurt = AddScript<qxHurtEntity>();
    auto& fired = AddEntity<qxTriggerNote>();
    hurt.targets = {fired.GetHandle()};
    hurt.victimTriggers = {Reporter({a.GetHandle(), b.GetHandle(), c.GetHandle(), 777})};
    // Two handles are reported and the last is used. The first is also a victim, so if the wrong
    // one were taken, that note would be named as the source of its own damage.
    hurt.attackerTrigger = Reporter({a.GetHandle(), attacker.GetHandle()});
    hurt.damage = 12.5f;
    hurt.damageType = qxDamageBullet;
    Trigger(hurt, 0);
    for (qxDamageNote* const victim : {&a, &b, &c})
    {
        ASSERT_EQ(victim->taken.size(), 1u);
        const qxDamageMessage& taken = victim->taken[0];
        EXPECT_EQ(taken.attacker, attacker.GetHandle());
        EXPECT_EQ(taken.amount, 12.5f);
        EXPECT_EQ(taken.kind, qxDamageBullet);
        // The action marks its damage as forced, which the test never sets on it.
        EXPECT_EQ(taken.forced, 1);
    }
    EXPECT_TRUE(attacker.taken.empty());
    EXPECT_EQ(fired.senders, std::vector<int32_t>{hurt.GetHandle()});

    // No victim triggers: the sender's entities; an attacker trigger that reports nothing: no attacker.
    hurt.victimTriggers.clear();
    hurt.attackerTrigger = Reporter({});
    // With no victim triggers left, the sender's report supplies the victims. The note that caused
    // the damage before is now the one hit, and its source is 0, as the other trigger reports
    // nothing.
    Trigger(hurt, Reporter({attacker.GetHandle()}));
    ASSERT_EQ(attacker.taken.size(), 1u);
    EXPECT_EQ(attacker.taken[0].attacker, 0);
    EXPECT_EQ(a.taken.size(), 1u);

    // Disabled: no damage and nothing fired. The placeholder kind does nothing either.
    hurt.enabled = 0;
    Trigger(hurt, Reporter({a.GetHandle()}));
    EXPECT_EQ(a.taken.size(), 1u);
    // The two enabled firings account for both triggers, and the disabled one adds none.
    EXPECT_EQ(fired.senders.size(), 2u);
    auto& placeholder = AddScript<qxModifyCharacter>();
    placeholder.targets = {fired.GetHandle()};
    Trigger(placeholder, 0);
    // Unlike a car action that was refused, this kind does not even pass the trigger on, so the
    // count stays at two although its target is set.
    EXPECT_EQ(fired.senders.size(), 2u);
}

} // namespace
