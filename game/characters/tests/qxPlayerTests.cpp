// The player entity on a plain scene with recording bodies: forwarding to the body in use, the death news
// and its listeners, the game reset and the scene exit; the drivers' type-checked lookups; the tank's table.
#include "characters/qxCharacter.h"
#include "characters/qxDriver.h"
#include "characters/qxPlayer.h"
#include "characters/qxTank.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxDamageMessage.h"
#include "effects/qxGameMessages.h"
#include "effects/qxTargetMessage.h"
#include "net/qxServerRouter.h"
#include "vehicles/qxCamMode.h"
#include "vehicles/qxEntityKilled.h"
#include "world/qxVisibilityGrid.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

// A body (or a listener) that notes what reaches it, and what it was given.
class qxRecordingBody : public qxCharacter
{
    QX_DECLARE_CLASS(qxRecordingBody)
    QX_DECLARE_MESSAGE_MAP(qxRecordingBody, qxCharacter)

  public:
    // The payload is kept as an address and not as a copy, so a test may compare it after the call
    // but may read through it only while the sender's record still exists.
    struct Received
    {
        int32_t id;
        void* payload;
        int32_t size;
    };

    // Without a journal the body still fills its own lists; the journal matters to tests that
    // compare the order in which several listeners heard the same kill.
    explicit qxRecordingBody(std::vector<std::string>* journal = nullptr, std::string name = {})
        : m_journal(journal), m_name(std::move(name))
    {
        // The first seven handlers end up in `received`. The two listener messages go to
        // `listeners` instead, so a player joining or leaving does not disturb the counts of
        // forwarded questions.
        QX_ON_MESSAGE(OnCamOrientation);
        QX_ON_MESSAGE(OnOrientation);
        QX_ON_MESSAGE(OnTarget);
        QX_ON_MESSAGE(OnGeometry);
        QX_ON_MESSAGE(OnOverride);
        QX_ON_MESSAGE(OnCamMode);
        QX_ON_MESSAGE(OnKilled);
        QX_ON_MESSAGE(OnAddListener);
        QX_ON_MESSAGE(OnDelListener);
    }

    std::vector<Received> received;
    std::vector<int32_t> listeners;
    // Run when the kill arrives.
    std::function<void()> onKilled;

  private:
    // The size noted is that of the record type the handler takes, not the size the sender passed.
    // Comparing the two later shows that the sender and the handler agree on the type.
    template <typename Record> void Note(Record& record, const qxMessageContext& context)
    {
        received.push_back({context.id, &record, static_cast<int32_t>(sizeof record)});
    }
    void OnCamOrientation(qxCamOrientation& r, const qxMessageContext& c) { Note(r, c); }
    void OnOrientation(qxOrientation& r, const qxMessageContext& c) { Note(r, c); }
    void OnTarget(qxTargetMessage& r, const qxMessageContext& c) { Note(r, c); }
    void OnGeometry(qxGetGeometry& r, const qxMessageContext& c) { Note(r, c); }
    void OnOverride(qxCamModeOverride& r, const qxMessageContext& c) { Note(r, c); }
    void OnCamMode(qxCamMode& r, const qxMessageContext& c) { Note(r, c); }
    void OnKilled(qxEntityKilled& r, const qxMessageContext& c)
    {
        // The record and the journal entry come before the callback. A callback that sends more
        // messages therefore cannot change the order in which the names appear.
        Note(r, c);
        if (m_journal != nullptr)
            m_journal->push_back(m_name);
        if (onKilled)
            onKilled();
    }
    // A handle that joins twice is stored twice, while std::erase below drops all its copies at
    // once. A test that expects exactly one entry thus also notices a double join.
    void OnAddListener(const qxAddEntityListener& r, const qxMessageContext&) { listeners.push_back(r.handle); }
    void OnDelListener(const qxDelEntityListener& r, const qxMessageContext&) { std::erase(listeners, r.handle); }

    std::vector<std::string>* m_journal;
    std::string m_name;
};

// Notes its own end, so that a test sees when a deferred delete happened.
class qxWatchedPlayer : public qxPlayer
{
  public:
    // The flag is held by reference and written in the destructor, so it has to outlive the
    // player, including a player whose deletion the scene puts off.
    explicit qxWatchedPlayer(bool& deleted) : m_deleted(deleted) {}
    ~qxWatchedPlayer() override { m_deleted = true; }

  private:
    bool& m_deleted;
};

// Destroys itself as well when the game resets, after the player (a higher handle).
class qxResetWitness : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxResetWitness)
    QX_DECLARE_MESSAGE_MAP(qxResetWitness, qxMessageReceiver)

  public:
    // The witness looks at the flag that the watched player's destructor sets. It has to be added
    // to the scene after that player, or its reset handler would run too early to prove anything.
    explicit qxResetWitness(const bool& watched) : m_watched(watched)
    {
        QX_REGISTER_MESSAGE(qxGameReset::kMessageId, OnReset);
    }
    bool sawAlive = false;

  private:
    void OnReset() { sawAlive = !m_watched; }
    const bool& m_watched;
};

class qxPlayerTest : public ::testing::Test
{
  protected:
    void TearDown() override
    {
        // The bodies are the fixture's: they leave first, so that the player's exit finds none to destroy.
        for (qxMessageReceiver* object :
             {static_cast<qxMessageReceiver*>(&car), static_cast<qxMessageReceiver*>(&character),
              static_cast<qxMessageReceiver*>(&player)})
            scene.RemoveObject(object);
    }

    // Registers the player and both bodies; the player takes them.
    void AddAll()
    {
        // The objects enter the scene before their handles are used, because SetCar and
        // SetCharacter have to find the body behind the handle to send it the join message.
        scene.AddObject(&player);
        scene.AddObject(&car);
        scene.AddObject(&character);
        player.SetCar(car.GetHandle());
        player.SetCharacter(character.GetHandle());
    }

    void Kill(int32_t victim)
    {
        // The news goes straight to the player and the victim is not told, so a body's own
        // `received` stays unchanged. The killer 7 is an arbitrary number that no test here looks
        // at.
        qxEntityKilled killed{7, victim};
        player.Handle(qxEntityKilled::kMessageId, &killed, static_cast<int32_t>(sizeof killed), 0);
    }

    void Listen(const qxMessageReceiver& listener)
    {
        qxAddEntityListener add{listener.GetHandle()};
        player.Handle(qxAddEntityListener::kMessageId, &add, static_cast<int32_t>(sizeof add), 0);
    }

    // Members are destroyed in reverse order, so the scene, declared first, outlasts the player
    // and both bodies.
    qxServerRouter scene;
    std::vector<std::string> journal;
    qxPlayer player;
    qxRecordingBody car;
    qxRecordingBody character;
};

} // namespace

TEST_F(qxPlayerTest, TheQuestionsGoToTheBodyInUseWithTheSamePayload)
{
    AddAll();
    qxCamOrientation camOrientation(0);
    qxOrientation orientation;
    qxTargetMessage target;
    qxGetGeometry geometry;
    qxCamModeOverride override(0);
    qxCamMode camMode;
    const struct
    {
        int32_t id;
        void* payload;
        int32_t size;
    } questions[] = {
        {qxCamOrientation::kMessageId, &camOrientation, static_cast<int32_t>(sizeof camOrientation)},
        {qxOrientation::kMessageId, &orientation, static_cast<int32_t>(sizeof orientation)},
        {qxTargetMessage::kMessageId, &target, static_cast<int32_t>(sizeof target)},
        {qxGetGeometry::kMessageId, &geometry, static_cast<int32_t>(sizeof geometry)},
        {qxCamModeOverride::kMessageId, &override, static_cast<int32_t>(sizeof override)},
        {qxCamMode::kMessageId, &camMode, static_cast<int32_t>(sizeof camMode)},
    };
    // The same six questions run twice, with the two bodies swapping roles, so a player that
    // forwards to a fixed body fails in one of the passes.
    for (const uint8_t inCar : {1, 0})
    {
        player.inCar = inCar;
        qxRecordingBody& used = inCar != 0 ? car : character;
        qxRecordingBody& parked = inCar != 0 ? character : car;
        used.received.clear();
        parked.received.clear();
        for (const auto& question : questions)
        {
            SCOPED_TRACE(NarrowString(GetMessageName(question.id)));
            EXPECT_EQ(player.Handle(question.id, question.payload, question.size, 0), 1);
            // This has to stop the test on failure, because back() on an empty vector is
            // undefined.
            ASSERT_FALSE(used.received.empty());
            EXPECT_EQ(used.received.back().id, question.id);
            // The same address means that the body writes its answer directly into the asker's
            // record, with no copy that would have to be carried back.
            EXPECT_EQ(used.received.back().payload, question.payload);
            EXPECT_EQ(used.received.back().size, question.size);
        }
        // The loop looks at the last entry after each question; the total of six adds that no
        // question was delivered twice.
        EXPECT_EQ(used.received.size(), std::size(questions));
        EXPECT_TRUE(parked.received.empty());
    }
}

TEST_F(qxPlayerTest, APlayerWithoutBodiesAnswersOrientationAndLeavesThePayloadAlone)
{
    scene.AddObject(&player);
    qxOrientation orientation;
    // The player reports the message as handled even with nobody to forward it to. The asker then
    // reads the record's own starting values, a zero position and a rotation with w = 1, so the
    // return value alone does not tell whether a body answered.
    EXPECT_EQ(player.Handle(qxOrientation::kMessageId, &orientation, static_cast<int32_t>(sizeof orientation), 0), 1);
    EXPECT_EQ(orientation.position.x, 0.0f);
    EXPECT_EQ(orientation.position.z, 0.0f);
    EXPECT_EQ(orientation.rotation.w, 1.0f);
    // A stale body handle is as good as none.
    player.SetCar(424242);
    EXPECT_EQ(player.Handle(qxOrientation::kMessageId, &orientation, static_cast<int32_t>(sizeof orientation), 0), 1);
    EXPECT_EQ(orientation.position.y, 0.0f);
}

TEST_F(qxPlayerTest, OnlyTheDeathOfTheBodyInUseReachesTheListeners)
{
    AddAll();
    qxRecordingBody listener(&journal, "listener");
    scene.AddObject(&listener);
    Listen(listener);
    // News is heard exactly when the dead body is the one in use: in the car (1) and the car dies,
    // or on foot (0) and the character dies. The two mixed rows must stay silent.
    const struct
    {
        uint8_t inCar;
        bool carDies;
        bool heard;
    } cases[] = {{1, true, true}, {1, false, false}, {0, true, false}, {0, false, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "in car " << int(c.inCar) << ", car dies " << c.carDies);
        journal.clear();
        player.inCar = c.inCar;
        Kill(c.carDies ? car.GetHandle() : character.GetHandle());
        EXPECT_EQ(journal.size(), c.heard ? 1u : 0u);
    }
    journal.clear();
    // The last row left the player on foot with both bodies set, so neither 0 nor an unknown
    // handle may match the body in use.
    Kill(0);
    Kill(999);
    EXPECT_TRUE(journal.empty());
    // The listener is a local of this test and dies before the fixture's scene, so it must leave
    // the scene first.
    scene.RemoveObject(&listener);
}

TEST_F(qxPlayerTest, ListenersKeepDuplicatesLeaveOneAtATimeAndHearInOrder)
{
    AddAll();
    qxRecordingBody first(&journal, "first");
    qxRecordingBody second(&journal, "second");
    scene.AddObject(&first);
    scene.AddObject(&second);
    Listen(second);
    Listen(first);
    Listen(first);
    qxDelEntityListener leave{first.GetHandle()};
    player.Handle(qxDelEntityListener::kMessageId, &leave, static_cast<int32_t>(sizeof leave), 0);
    qxDelEntityListener absent{31337};
    player.Handle(qxDelEntityListener::kMessageId, &absent, static_cast<int32_t>(sizeof absent), 0);
    // The list grows to second, first, first. One leave message removes a single first, and the
    // unknown handle 31337 changes nothing, which gives second, first.
    EXPECT_EQ(player.GetListeners(), (std::vector<int32_t>{second.GetHandle(), first.GetHandle()}));
    // This test does not set `inCar`, so it also relies on a new player starting in its car;
    // otherwise the car's death would go unreported.
    Kill(car.GetHandle());
    EXPECT_EQ(journal, (std::vector<std::string>{"second", "first"}));

    // A listener that makes the others leave while it hears the news: the rest still hear it this time.
    journal.clear();
    // The callback empties the player's list while the player is still delivering from it.
    // Delivery must therefore not walk the live list: first has to be told although it was already
    // removed, and the list is empty afterwards.
    second.onKilled = [&] {
        for (qxDelEntityListener leaving :
             {qxDelEntityListener{second.GetHandle()}, qxDelEntityListener{first.GetHandle()}})
            player.Handle(qxDelEntityListener::kMessageId, &leaving, static_cast<int32_t>(sizeof leaving), 0);
    };
    Kill(car.GetHandle());
    EXPECT_EQ(journal, (std::vector<std::string>{"second", "first"}));
    EXPECT_TRUE(player.GetListeners().empty());
    scene.RemoveObject(&first);
    scene.RemoveObject(&second);
}

TEST_F(qxPlayerTest, TheBodiesHearThePlayerJoinAndLeaveTheirListeners)
{
    AddAll();
    EXPECT_EQ(car.listeners, std::vector<int32_t>{player.GetHandle()});
    qxRecordingBody other;
    scene.AddObject(&other);
    // Changing cars takes two messages, a leave to the old car and a join to the new one. Without
    // the leave, the player would go on hearing about a car it no longer owns.
    player.SetCar(other.GetHandle());
    EXPECT_TRUE(car.listeners.empty());
    EXPECT_EQ(other.listeners, std::vector<int32_t>{player.GetHandle()});
    // Handle 0 means no car: the old one is left and nothing is joined.
    player.SetCar(0);
    EXPECT_TRUE(other.listeners.empty());
    EXPECT_EQ(player.carHandle, 0);
    scene.RemoveObject(&other);
}

TEST_F(qxPlayerTest, AMissingBodyInUseCountsAsDead)
{
    scene.AddObject(&player);
    // Allocated with new because Destroy further down hands it over for deletion; the test does
    // not delete it itself.
    auto* const walker = new qxCharacter();
    scene.AddObject(walker);
    player.SetCharacter(walker->GetHandle());
    // In a car that is gone, with the character still there.
    player.inCar = 1;
    // The field is written directly, so no leave or join message is involved. The living character
    // must not stand in for the missing car, as IsDead asks about the body in use.
    player.carHandle = 0;
    EXPECT_TRUE(player.IsDead());
    player.inCar = 0;
    EXPECT_FALSE(player.IsDead());
    walker->health = 0.0f;
    EXPECT_TRUE(player.IsDead());
    walker->Destroy();
    EXPECT_TRUE(player.IsDead());
}

TEST_F(qxPlayerTest, AHandleThatNamesNoDriverGivesNoDriver)
{
    AddAll();
    // A new player names no driver: its handle starts at 0.
    EXPECT_EQ(qxPlayer().driverHandle, 0);
    EXPECT_EQ(player.GetDriver(), nullptr);
    // This handle names a live object of another class. The lookup has to check the type and give
    // null, where a plain cast would treat the car as a driver.
    player.driverHandle = car.GetHandle();
    EXPECT_EQ(player.GetDriver(), nullptr);
    qxDriver driver;
    scene.AddObject(&driver);
    // One call ties both ends: the player's `driverHandle`, which still named the car, now leads
    // to the driver, and the driver finds the player.
    driver.SetPlayer(&player);
    EXPECT_EQ(player.GetDriver(), &driver);
    EXPECT_EQ(driver.GetPlayer(), &player);
    scene.RemoveObject(&driver);
    // The player stores a handle and looks it up on demand, so a driver that left the scene gives
    // null and not a dangling pointer.
    EXPECT_EQ(player.GetDriver(), nullptr);
}

TEST_F(qxPlayerTest, SceneExitDestroysBothBodiesAndTheResetWaitsForTheIteration)
{
    bool deleted = false;
    // On the heap, because the reset makes the scene delete it; the two bodies below are allocated
    // with new for the same reason.
    auto* const watched = new qxWatchedPlayer(deleted);
    scene.AddObject(watched);
    auto* const body = new qxCharacter();
    auto* const walker = new qxCharacter();
    scene.AddObject(body);
    scene.AddObject(walker);
    const int32_t bodyHandle = body->GetHandle();
    watched->carHandle = bodyHandle;
    watched->characterHandle = walker->GetHandle();
    qxResetWitness witness(deleted);
    scene.AddObject(&witness);

    qxGameReset reset(1);
    // The player asks for its own destruction in the middle of this broadcast. Deleting it at once
    // would pull an object out from under the loop, so the deletion waits, yet it is complete when
    // Broadcast returns.
    scene.Broadcast(qxGameReset::kMessageId, &reset, 1, 0);
    // The witness came after the player in the same broadcast and still found it alive.
    EXPECT_TRUE(witness.sawAlive);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(scene.FindObjectByHandle(bodyHandle), nullptr);
    // Four objects were added and the witness alone remains, so the walker went with the player
    // too, although its handle is not looked up.
    EXPECT_EQ(scene.GetObjectCount(), 1);
    scene.RemoveObject(&witness);

    // Stale and zero handles leave the scene alone.
    qxPlayer lone;
    scene.AddObject(&lone);
    lone.carHandle = 12345;
    scene.RemoveObject(&lone);
    EXPECT_EQ(scene.GetObjectCount(), 0);
}

TEST(qxTankTest, TakesPartInTheFrameAndAnswersNoTargetQuestion)
{
    qxTank tank(nullptr);
    for (const int32_t id : {qxSceneAdd, qxSceneDel, qxUpdate, qxVisTestPayload::kMessageId, qxRender})
        EXPECT_TRUE(tank.CanHandle(id)) << NarrowString(GetMessageName(id));
    for (const int32_t id : {qxDamageMessage::kMessageId, qxTargetMessage::kMessageId, qxOrientation::kMessageId})
        EXPECT_FALSE(tank.CanHandle(id));
    qxVisTestPayload test;
    // The values 3 and 4 are marks that the handler must leave as they are; they show that the
    // tank does not reset the whole record.
    test.first = 3;
    test.count = 4;
    EXPECT_EQ(tank.Handle(qxVisTestPayload::kMessageId, &test, static_cast<int32_t>(sizeof test), 0), 1);
    EXPECT_EQ(test.visible, 0);
    EXPECT_EQ(test.second, 1);
    EXPECT_EQ(test.first, 3);
    EXPECT_EQ(test.count, 4);
}
