// The team game's script objects in the sample city with the sample car types: a team's cars at its spawn points
// with their players and drivers, the respawn, the score and the events of qxMPAction, the score menu's end of
// the game and its table, and a host and a peer: the host's post, the peer's copy under the same handles over
// real loopback routers, and the posts a peer or the host refuses.
#include "script/tests/qxLogicFixture.h"
#include "script/tests/qxLoopbackFixture.h"
#include "vehicles/tests/qxCarFixture.h"

#include "characters/qxDriver.h"
#include "characters/qxHumanDriver.h"
#include "characters/qxPlayer.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "core/qxRecordingSpriteBatch.h"
#include "net/qxNetAllowList.h"
#include "net/qxServerRouter.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "script/multiplayer/qxMPAction.h"
#include "script/multiplayer/qxMPCreateCar.h"
#include "script/multiplayer/qxMPMessages.h"
#include "script/multiplayer/qxMPScoreMenu.h"
#include "session/qxGameWorld.h"
#include "vehicles/qxCarTypeTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

namespace
{

// A placed marker: answers qxTriggerOrientation with its pose.
class qxSpawnPoint : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxSpawnPoint)
    QX_DECLARE_MESSAGE_MAP(qxSpawnPoint, qxMessageReceiver)

  public:
    explicit qxSpawnPoint(const qxVector3& at) : position(at) { QX_ON_MESSAGE(OnOrientation); }

    qxVector3 position;

  private:
    void OnOrientation(qxTriggerOrientation& pose, const qxMessageContext&) { pose.position = position; }
};

// Notes every qxMPActionMessage it gets.
class qxEventNote : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxEventNote)
    QX_DECLARE_MESSAGE_MAP(qxEventNote, qxMessageReceiver)

  public:
    qxEventNote() { QX_ON_MESSAGE(OnEvent); }

    std::vector<qxMPActionMessage> events;

  private:
    void OnEvent(const qxMPActionMessage& event, const qxMessageContext&) { events.push_back(event); }
};

class qxMainMenuLayer : public qxMLP
{
};

class qxMPActionTest : public qxCarTest
{
  protected:
    void SetUp() override
    {
        qxCarTest::SetUp();
        if (HasFatalFailure())
            return;
        scripts.stage = world->GetScriptStage();
        table = std::make_unique<qxCarTypeTable>(qxCarTypeServices{video, nullptr});
        table->LoadCarTypes(false);
        ASSERT_GT(table->GetCount(), 1);
        world->SetCarTypes(table.get());
        scripts.carTypes = table.get();
        scripts.network = &role;
        frontEnd.mainMenu = &menu;
    }

    void TearDown() override
    {
        cars.clear();
        for (auto& entity : entities)
            entity->GetManager()->RemoveObject(entity.get());
        entities.clear();
        // The session, the cars, their players and drivers and the script's objects end on the scene reset; the
        // camera is the program's.
        world->ResetScene();
        if (qxEntityCamera* const camera = world->GetCamera())
        {
            world->SetCamera(nullptr);
            world->GetWorld().SetCurrentCamera(nullptr);
            camera->Destroy();
        }
        Scene().DeletePending();
        session.reset();
        world->SetCarTypes(nullptr);
        table.reset();
        scripts.stage = {};
        qxCarTest::TearDown();
    }

    qxEntityManager& Scene() { return world->GetEntityManager(); }

    template <typename T> T& AddScript(qxScriptServices& services)
    {
        T* const object = new T(&services);
        Scene().AddObject(object);
        return *object;
    }
    template <typename T, typename... Args> T& AddEntity(Args&&... args)
    {
        auto entity = std::make_unique<T>(std::forward<Args>(args)...);
        T& added = *entity;
        entities.push_back(std::move(entity));
        Scene().AddObject(&added);
        return added;
    }
    // A team object whose players have the client ids given, with the sample types by turns.
    qxMPTeam& Team(const std::vector<int32_t>& clients, const char16_t* name = u"Red Team")
    {
        auto& team = AddEntity<qxMPTeam>();
        team.teamName = name;
        for (size_t k = 0; k < clients.size(); ++k)
            team.players.push_back({clients[k], FormatString("Player %d", static_cast<int32_t>(k)),
                                    k % 2 == 0 ? u"Sample" : u"SampleCop"});
        return team;
    }
    qxCar* Car(int32_t handle) { return Scene().Find<qxCar>(handle); }

    static void Trigger(qxMessageReceiver& object, int32_t sender)
    {
        qxTriggerMessage message(sender);
        object.Handle(qxTriggerMessage::kMessageId, &message, qxTriggerMessage::kWireSize, 0);
    }
    static void Send(qxMessageReceiver& object, const qxMPActionMessage& event)
    {
        qxMPActionMessage copy = event;
        object.Handle(qxMPActionMessage::kMessageId, &copy, qxMPActionMessage::kWireSize, 0);
    }
    static void Destroy(qxMessageReceiver& object)
    {
        qxTriggerDestroy destroy;
        object.Handle(qxTriggerDestroy::kMessageId, &destroy, static_cast<int32_t>(sizeof destroy), 0);
    }
    static std::vector<int32_t> Reported(qxMessageReceiver& object, std::vector<int32_t> already = {})
    {
        qxGetTriggerTarget asked;
        asked.handles = std::move(already);
        object.Handle(qxGetTriggerTarget::kMessageId, &asked, static_cast<int32_t>(sizeof asked), 0);
        return asked.handles;
    }
    static void Step(qxMessageReceiver& object, float seconds)
    {
        qxStepPayload step{seconds};
        object.Handle(qxUpdate, &step, static_cast<int32_t>(sizeof step), 0);
    }
    // What the host sent its peers of the message (the cars' own messages aside).
    std::vector<qxRecordingNetwork::Sent> Sent(int32_t messageId) const
    {
        std::vector<qxRecordingNetwork::Sent> found;
        std::copy_if(role.sent.begin(), role.sent.end(), std::back_inserter(found),
                     [messageId](const auto& sent) { return sent.messageId == messageId; });
        return found;
    }
    static bool NearOnGround(const qxVector3& a, const qxVector3& b)
    {
        return std::abs(a.x - b.x) < 0.5f && std::abs(a.z - b.z) < 0.5f;
    }

    std::unique_ptr<qxCarTypeTable> table;
    // The cars keep their script's network role: the roles outlive them.
    qxRecordingNetwork role;
    qxRecordingNetwork peerRole;
    // Made by the loopback test; it ends after the scene, since the host's cars keep its network role.
    std::unique_ptr<qxLoopbackSession> session;
    qxScriptServices scripts;
    qxMainMenuLayer menu;
    std::vector<std::unique_ptr<qxMessageReceiver>> entities;
};

TEST_F(qxMPActionTest, ATeamMakesACarPerPlayerAtItsSpawnPointsInTurnWithTheLocalPlayersHumanDriver)
{
    GameWithPlayerAt({0.0f, 0.0f, 0.0f});
    auto& first = AddEntity<qxSpawnPoint>(qxVector3{0.0f, 0.0f, -500.0f});
    auto& second = AddEntity<qxSpawnPoint>(qxVector3{500.0f, 0.0f, 0.0f});
    auto& create = AddScript<qxMPCreateCar>(scripts);
    create.spawnLocations = {first.GetHandle(), second.GetHandle()};
    create.health = 600.0f;
    create.maxHealth = 800.0f;
    create.priority = 0.25f;
    create.lights = 0;
    auto& note = AddEntity<qxTriggerNote>();
    create.targets = {note.GetHandle()};
    // Player 0 plays on this machine (no connection: client id 0); the others on clients 7 and 8.
    auto& team = Team({7, 0, 8});

    Trigger(create, team.GetHandle());
    ASSERT_EQ(create.createdCars.size(), 3u);
    EXPECT_EQ(create.teamName, qxString(u"Red Team"));
    EXPECT_EQ(note.senders, std::vector<int32_t>{create.GetHandle()});
    const std::vector<qxVector3> expected = {first.position, second.position, first.position};
    for (size_t k = 0; k < 3; ++k)
    {
        qxCar* const car = Car(create.createdCars[k]);
        ASSERT_NE(car, nullptr);
        EXPECT_TRUE(NearOnGround(car->GetPosition(), expected[k])) << k;
        EXPECT_EQ(car->GetType().name, team.players[k].carType);
        EXPECT_EQ(car->GetPaint(), 0);
        EXPECT_EQ(car->GetPlayerName(), team.players[k].playerName);
        EXPECT_FLOAT_EQ(car->GetHealth(), 600.0f);
        EXPECT_FLOAT_EQ(car->GetMaxHealth(), 800.0f);
        EXPECT_FLOAT_EQ(car->GetTargetPriority(), 0.25f);
        EXPECT_FALSE(car->AreHeadlightsOn());
        qxDriver* const driver = car->GetDriver();
        ASSERT_NE(driver, nullptr);
        // Only this machine's own player gets the human driver and becomes the local player.
        EXPECT_EQ(dynamic_cast<qxHumanDriver*>(driver) != nullptr, k == 1) << k;
        EXPECT_EQ(world->GetGame()->GetLocalPlayer() == car->GetOwner(), k == 1) << k;
    }

    // The report appends the live cars to the asker's list, and drops a car that is gone.
    EXPECT_EQ(Reported(create, {5}),
              (std::vector<int32_t>{5, create.createdCars[0], create.createdCars[1], create.createdCars[2]}));
    const std::vector<int32_t> made = create.createdCars;
    Car(made[0])->GetDriver()->Destroy();
    Car(made[0])->Destroy();
    Scene().DeletePending();
    EXPECT_EQ(Reported(create), (std::vector<int32_t>{made[1], made[2]}));
    EXPECT_EQ(create.createdCars, (std::vector<int32_t>{made[1], made[2]}));
}

TEST_F(qxMPActionTest, WithoutSpawnPointsEveryCarStartsAtTheOriginAndAnythingButATeamObjectMakesNothing)
{
    auto& create = AddScript<qxMPCreateCar>(scripts);
    auto& note = AddEntity<qxTriggerNote>();
    create.targets = {note.GetHandle()};
    auto& team = Team({3, 4});
    auto& reporter = AddEntity<qxReporter>(std::vector<int32_t>{team.GetHandle()});

    qxLogCapture log;
    // A start trigger, a relay or sender 0: no team records to read, so no car and no firing.
    for (const int32_t sender : {0, reporter.GetHandle(), create.GetHandle(), 999'999})
        Trigger(create, sender);
    EXPECT_TRUE(create.createdCars.empty());
    EXPECT_TRUE(note.senders.empty());
    EXPECT_TRUE(log.Count("no team object") > 0);

    // Disabled, even the team object makes nothing.
    create.Disable();
    Trigger(create, team.GetHandle());
    EXPECT_TRUE(create.createdCars.empty());
    create.Enable();

    Trigger(create, team.GetHandle());
    ASSERT_EQ(create.createdCars.size(), 2u);
    for (const int32_t handle : create.createdCars)
        EXPECT_TRUE(NearOnGround(Car(handle)->GetPosition(), {0.0f, 0.0f, 0.0f}));
    // Nobody on this machine plays the team: plain drivers only.
    for (const int32_t handle : create.createdCars)
        EXPECT_EQ(dynamic_cast<qxHumanDriver*>(Car(handle)->GetDriver()), nullptr);
}

TEST_F(qxMPActionTest, AWreckedCarComesBackAtItsSpawnPointAfterFourSecondsWithFullHealth)
{
    auto& first = AddEntity<qxSpawnPoint>(qxVector3{0.0f, 0.0f, -500.0f});
    auto& second = AddEntity<qxSpawnPoint>(qxVector3{500.0f, 0.0f, 0.0f});
    auto& create = AddScript<qxMPCreateCar>(scripts);
    create.spawnLocations = {first.GetHandle(), second.GetHandle()};
    create.maxHealth = 900.0f;
    auto& team = Team({3, 4});
    Trigger(create, team.GetHandle());
    ASSERT_EQ(create.createdCars.size(), 2u);
    qxCar* const car = Car(create.createdCars[1]);
    car->SetPlacement({0.0f, 0.0f, 500.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, {});

    struct Case
    {
        float health;
        float wreckTime;
        bool respawned;
    };
    for (const Case& c : {Case{0.0f, 4.0f, false}, Case{1.0f, 9.0f, false}, Case{0.0f, 4.1f, true}})
    {
        car->SetHealth(c.health);
        car->SetWreckTime(c.wreckTime);
        car->SetRespawnTimer(3.0f);
        Step(create, kStep);
        EXPECT_EQ(car->GetHealth() == 900.0f, c.respawned) << c.health << " " << c.wreckTime;
        // Car 1 of the list comes back at spawn point 1 % 2.
        EXPECT_EQ(NearOnGround(car->GetPosition(), second.position), c.respawned);
        EXPECT_EQ(car->GetCondition().GetRespawnTimer() == 0.0f, c.respawned);
    }
}

TEST_F(qxMPActionTest, EventsReachTheSendersTeamOrTheEntitiesAReceiverReportsAndTheHostRelaysThem)
{
    role.hosting = true;
    auto& create = AddScript<qxMPCreateCar>(scripts);
    auto& team = Team({3});
    Trigger(create, team.GetHandle());
    ASSERT_EQ(create.createdCars.size(), 1u);
    role.sent.clear();

    // Empty receivers: the sender (the team) takes the event; the host sends the same to its copy on the peers.
    auto& add = AddScript<qxMPAction>(scripts);
    add.action = 0;
    add.value = 5;
    auto& note = AddEntity<qxTriggerNote>();
    add.targets = {note.GetHandle()};
    Trigger(add, create.GetHandle());
    EXPECT_EQ(create.score, 5);
    EXPECT_EQ(note.senders, std::vector<int32_t>{add.GetHandle()});
    const auto events = Sent(qxMPActionMessage::kMessageId);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].handle, create.GetHandle());
    ASSERT_EQ(events[0].payload.size(), 12u);
    qxMPActionMessage sent;
    ASSERT_TRUE(qxMPActionMessage::Decode(events[0].payload.data(), 12, sent));
    EXPECT_EQ(sent.action, 0);
    EXPECT_EQ(sent.value, 5);

    // A team acts on 0 (add) and 1 (del) only.
    struct Case
    {
        int32_t action;
        int32_t value;
        int32_t score;
    };
    for (const Case& c : {Case{1, 2, 3}, Case{4, 9, 3}, Case{6, 1, 3}, Case{0, -4, -1}})
    {
        Send(create, qxMPActionMessage(c.action, c.value, 0));
        EXPECT_EQ(create.score, c.score) << c.action;
    }

    // A receiver that does not take the event: each entity it reports gets it here, and the cars on the peers
    // too (a local entity's handle means nothing there). The source's last entity goes into the event.
    qxCar& other = Spawn({0.0f, 0.0f, 500.0f});
    auto& local = AddEntity<qxEventNote>();
    const int32_t carHandle = create.createdCars[0];
    auto& cars = AddEntity<qxReporter>(std::vector<int32_t>{carHandle, local.GetHandle(), other.GetHandle()});
    auto& source = AddEntity<qxReporter>(std::vector<int32_t>{other.GetHandle(), carHandle});
    auto& kill = AddScript<qxMPAction>(scripts);
    kill.receivers = {cars.GetHandle()};
    kill.sourceTrigger = source.GetHandle();
    kill.action = 4;
    kill.value = 2;
    role.sent.clear();
    Trigger(kill, 1);
    ASSERT_EQ(local.events.size(), 1u);
    EXPECT_EQ(local.events[0].action, 4);
    EXPECT_EQ(local.events[0].value, 2);
    EXPECT_EQ(local.events[0].entity, carHandle);
    std::vector<int32_t> relayed;
    for (const auto& message : Sent(qxMPActionMessage::kMessageId))
        relayed.push_back(message.handle);
    EXPECT_EQ(relayed, (std::vector<int32_t>{carHandle, other.GetHandle()}));

    // The team took the event: its cars are not asked as well, and playing alone nothing is sent.
    role.hosting = false;
    role.sent.clear();
    auto& teamEvent = AddScript<qxMPAction>(scripts);
    teamEvent.receivers = {create.GetHandle(), local.GetHandle()};
    Trigger(teamEvent, 1);
    EXPECT_EQ(create.score, 0);
    EXPECT_EQ(local.events.size(), 2u);
    EXPECT_TRUE(Sent(qxMPActionMessage::kMessageId).empty());

    // Disabled: nothing at all.
    teamEvent.Disable();
    Trigger(teamEvent, 1);
    EXPECT_EQ(create.score, 0);
    EXPECT_EQ(local.events.size(), 2u);
}

TEST_F(qxMPActionTest, AnyEventEndsTheGameAndTheMainMenuComesBackOnceTenSecondsLater)
{
    engine.SetMLP(world.get(), false);
    auto& scores = AddScript<qxMPScoreMenu>(scripts);
    Trigger(scores, 1);
    EXPECT_EQ(scores.gameOver, 0);
    Send(scores, qxMPActionMessage(3, 0, 0));
    EXPECT_EQ(scores.gameOver, 1);
    const auto pushes = [&] {
        const auto& stack = engine.GetMLPStack();
        return std::count(stack.begin(), stack.end(), &menu) + (engine.GetCurrentMLP() == &menu ? 1 : 0);
    };
    for (int32_t i = 0; i < 99; ++i)
        Step(scores, 0.1f);
    EXPECT_EQ(pushes(), 0);
    // Past ten seconds, at every step for a while: the menu is pushed once.
    for (int32_t i = 0; i < 300; ++i)
        Step(scores, 0.1f);
    EXPECT_EQ(engine.GetCurrentMLP(), &menu);
    EXPECT_EQ(pushes(), 1);
    engine.SetMLP(nullptr, false);
}

TEST_F(qxMPActionTest, TheScoreTableShowsTwoOrMoreTeamsInAGridWhileTabIsHeldOrTheGameIsOver)
{
    std::vector<int32_t> teams;
    for (int32_t i = 0; i < 4; ++i)
    {
        auto& team = AddScript<qxMPCreateCar>(scripts);
        team.teamName = FormatString("Team %d", i);
        team.score = 10 * i;
        teams.push_back(team.GetHandle());
    }
    auto& scores = AddScript<qxMPScoreMenu>(scripts);
    const auto draw = [&](int32_t pass) {
        batch->ClearDraws();
        qxRenderPayload render;
        render.pass = pass;
        scores.Handle(qxRender, &render, static_cast<int32_t>(sizeof render), 0);
        return batch->Draws();
    };

    scores.teamTriggers = teams;
    EXPECT_TRUE(draw(31).empty()) << "neither held nor over";
    input.QueuePress(qxMPScoreMenu::kShowKey);
    input.Update(kStep);
    EXPECT_TRUE(draw(30).empty()) << "another pass";
    const std::vector<qxRecordedDraw> grid = draw(31);
    ASSERT_EQ(grid.size(), 8u);
    for (size_t i = 0; i < 4; ++i)
    {
        const float x = static_cast<float>((i % 2) * 400 + 100);
        const float y = static_cast<float>((i / 2) * 300 + 100);
        EXPECT_EQ(grid[2 * i].text, FormatString("Team %d", static_cast<int32_t>(i)));
        EXPECT_FLOAT_EQ(grid[2 * i].position.x, x - 20.0f);
        EXPECT_FLOAT_EQ(grid[2 * i].position.y, y);
        EXPECT_EQ(grid[2 * i + 1].text, FormatString("%d", static_cast<int32_t>(10 * i)));
        EXPECT_FLOAT_EQ(grid[2 * i + 1].position.x, x + 180.0f);
        EXPECT_EQ(grid[2 * i + 1].screenAnchor, 9u);
        EXPECT_TRUE(grid[2 * i + 1].shadow);
    }
    // One team: nothing, even held.
    scores.teamTriggers = {teams[0]};
    EXPECT_TRUE(draw(31).empty());

    // Released, the table stays once the game is over.
    input.QueueRelease(qxMPScoreMenu::kShowKey);
    input.Update(kStep);
    scores.teamTriggers = {teams[0], teams[1]};
    EXPECT_TRUE(draw(31).empty());
    Send(scores, qxMPActionMessage(0, 1, 0));
    EXPECT_EQ(draw(31).size(), 4u);
}

TEST_F(qxMPActionTest, TheDriverModelRidesInEveryCarUntilTheTeamGoesAndATeamBeyondThirtyTwoIsCapped)
{
    role.hosting = true;
    auto& create = AddScript<qxMPCreateCar>(scripts);
    create.driverName = u"Models\\Damage.QXM";
    auto& team = Team({3, 4});
    Trigger(create, team.GetHandle());
    ASSERT_EQ(create.createdCars.size(), 2u);
    const std::vector<int32_t> made = create.createdCars;
    for (const int32_t handle : made)
        ASSERT_NE(Car(handle)->GetDriverModel(), nullptr);
    EXPECT_NE(Car(made[0])->GetDriverModel(), Car(made[1])->GetDriverModel());

    // The cars stay in the game when the team goes, without the models it owned.
    Destroy(create);
    Scene().DeletePending();
    for (const int32_t handle : made)
    {
        ASSERT_NE(Car(handle), nullptr);
        EXPECT_EQ(Car(handle)->GetDriverModel(), nullptr);
    }

    // A model name from the mission file that leaves the game folder is not loaded.
    auto& outside = AddScript<qxMPCreateCar>(scripts);
    outside.driverName = u"..\\..\\Secret.QXM";
    qxLogCapture log;
    Trigger(outside, team.GetHandle());
    ASSERT_EQ(outside.createdCars.size(), 2u);
    EXPECT_EQ(Car(outside.createdCars[0])->GetDriverModel(), nullptr);
    EXPECT_GT(log.Count("not a file of the game folder"), 0);

    // 34 players: cars for the first 32, which the post holds, and a log line.
    std::vector<int32_t> clients(34);
    for (size_t k = 0; k < clients.size(); ++k)
        clients[k] = static_cast<int32_t>(k) + 1;
    auto& crowd = Team(clients);
    auto& big = AddScript<qxMPCreateCar>(scripts);
    role.sent.clear();
    Trigger(big, crowd.GetHandle());
    EXPECT_EQ(big.createdCars.size(), 32u);
    EXPECT_GT(log.Count("cars are made for the first 32"), 0);
    const auto posts = Sent(qxMPCreateCarMessage::kMessageId);
    ASSERT_EQ(posts.size(), 1u);
    qxMPCreateCarMessage post;
    ASSERT_TRUE(qxMPCreateCarMessage::Decode(posts[0].payload.data(), 260, post));
    EXPECT_TRUE(std::equal(post.car.begin(), post.car.end(), big.createdCars.begin()));
}

TEST_F(qxMPActionTest, TheHostPostsItsHandlesAfterBuildingAndAPeerRefusesHandlesItMustNotTake)
{
    role.hosting = true;
    auto& first = AddEntity<qxSpawnPoint>(qxVector3{0.0f, 0.0f, -500.0f});
    auto& create = AddScript<qxMPCreateCar>(scripts);
    create.spawnLocations = {first.GetHandle()};
    auto& team = Team({3, 4});
    Trigger(create, team.GetHandle());
    ASSERT_EQ(create.createdCars.size(), 2u);
    // Sent once, after the cars were made, whose own first messages to the peers come before it and again after
    // it, when the peers have the cars.
    ASSERT_EQ(Sent(qxMPCreateCarMessage::kMessageId).size(), 1u);
    const auto at = std::find_if(role.sent.begin(), role.sent.end(),
                                 [](const auto& sent) { return sent.messageId == qxMPCreateCarMessage::kMessageId; });
    EXPECT_EQ(at->handle, create.GetHandle());
    std::vector<int32_t> initsBefore;
    std::vector<int32_t> initsAfter;
    for (auto i = role.sent.begin(); i != role.sent.end(); ++i)
    {
        if (i->messageId == qxCarInit::kMessageId)
            (i < at ? initsBefore : initsAfter).push_back(i->handle);
    }
    EXPECT_EQ(initsBefore, create.createdCars);
    EXPECT_EQ(initsAfter, create.createdCars);
    qxMPCreateCarMessage post;
    ASSERT_TRUE(qxMPCreateCarMessage::Decode(at->payload.data(), static_cast<int32_t>(at->payload.size()), post));
    EXPECT_EQ(post.sender, team.GetHandle());
    EXPECT_EQ(post.location[0], first.GetHandle());
    EXPECT_EQ(post.location[1], first.GetHandle());
    EXPECT_EQ(post.location[2], 0);
    EXPECT_EQ(post.car[0], create.createdCars[0]);
    EXPECT_EQ(post.car[1], create.createdCars[1]);
    EXPECT_EQ(post.car[2], 0);

    // The host's own loopback connection hands the post back: no second car.
    std::vector<uint8_t> bytes = at->payload;
    create.Handle(qxMPCreateCarMessage::kMessageId, bytes.data(), static_cast<int32_t>(bytes.size()), 0);
    EXPECT_EQ(create.createdCars.size(), 2u);

    // A peer: 0, a client's range and a handle in use are refused; a free host handle is taken.
    peerRole.client = true;
    qxScriptServices peerScripts;
    peerScripts.network = &peerRole;
    peerScripts.carTypes = table.get();
    peerScripts.stage = world->GetScriptStage();
    auto& copy = AddScript<qxMPCreateCar>(peerScripts);
    auto& three = Team({3, 4, 5});
    const int32_t inUse = first.GetHandle();
    const int32_t free = 700'000;
    ASSERT_EQ(Scene().FindObjectByHandle(free), nullptr);
    qxMPCreateCarMessage hostile;
    hostile.sender = three.GetHandle();
    hostile.car = {};
    hostile.car[0] = 0;
    hostile.car[1] = static_cast<int32_t>(0x80000005u);
    hostile.car[2] = inUse;
    qxLogCapture log;
    copy.Handle(qxMPCreateCarMessage::kMessageId, &hostile, qxMPCreateCarMessage::kWireSize, 0);
    EXPECT_TRUE(copy.createdCars.empty());
    EXPECT_TRUE(log.Count("refused") > 0);
    // A short record is not read; a sender that is no team object makes nothing.
    hostile.car[0] = free;
    copy.Handle(qxMPCreateCarMessage::kMessageId, &hostile, qxMPCreateCarMessage::kWireSize - 4, 0);
    hostile.sender = first.GetHandle();
    copy.Handle(qxMPCreateCarMessage::kMessageId, &hostile, qxMPCreateCarMessage::kWireSize, 0);
    EXPECT_TRUE(copy.createdCars.empty());
    hostile.sender = three.GetHandle();
    copy.Handle(qxMPCreateCarMessage::kMessageId, &hostile, qxMPCreateCarMessage::kWireSize, 0);
    EXPECT_EQ(copy.createdCars, std::vector<int32_t>{free});
    // A client's own firing makes nothing: its cars come from the host's post alone.
    Trigger(copy, three.GetHandle());
    EXPECT_EQ(copy.createdCars, std::vector<int32_t>{free});

    // Only clients take the posts, at their exact sizes; the host's own list never has them.
    qxNetAllowList peers;
    AllowScriptMessages(peers);
    EXPECT_TRUE(peers.Accepts(qxMPCreateCarMessage::kMessageId, 260));
    EXPECT_TRUE(peers.Accepts(qxMPActionMessage::kMessageId, 12));
    EXPECT_FALSE(peers.Accepts(qxMPCreateCarMessage::kMessageId, 256));
    EXPECT_FALSE(peers.Accepts(qxMPActionMessage::kMessageId, 16));
    auto* const hostRouter = dynamic_cast<qxServerRouter*>(&Scene());
    ASSERT_NE(hostRouter, nullptr);
    EXPECT_FALSE(hostRouter->GetAllowList().Accepts(qxMPCreateCarMessage::kMessageId, 260));
    EXPECT_FALSE(hostRouter->GetAllowList().Accepts(qxMPActionMessage::kMessageId, 12));
}

TEST_F(qxMPActionTest, APeerOverLoopbackMakesTheHostsTeamCarsUnderTheSameHandlesAndFollowsTheScore)
{
    session = std::make_unique<qxLoopbackSession>(*world, engine, video);
    ASSERT_TRUE(session->Connect());
    scripts.network = session->hostNetwork;
    session->peerScripts.carTypes = table.get();
    qxGameWorld& peerWorld = *session->peerWorld;
    qxClientRouter& clientRouter = session->clientRouter;

    auto& first = AddEntity<qxSpawnPoint>(qxVector3{0.0f, 0.0f, -500.0f});
    auto& second = AddEntity<qxSpawnPoint>(qxVector3{500.0f, 0.0f, 0.0f});
    auto& create = AddScript<qxMPCreateCar>(scripts);
    create.spawnLocations = {first.GetHandle(), second.GetHandle()};
    auto& team = Team({3, 4, 5});
    // The peer's copies of the spawn points, the team and its object, under the host's handles.
    qxSpawnPoint firstCopy(first.position);
    qxSpawnPoint secondCopy(second.position);
    qxMPCreateCar copy(&session->peerScripts);
    copy.spawnLocations = create.spawnLocations;
    qxMPTeam teamCopy;
    teamCopy.teamName = team.teamName;
    teamCopy.players = team.players;
    clientRouter.AddObjectWithHandle(&firstCopy, first.GetHandle());
    clientRouter.AddObjectWithHandle(&secondCopy, second.GetHandle());
    clientRouter.AddObjectWithHandle(&copy, create.GetHandle());
    clientRouter.AddObjectWithHandle(&teamCopy, team.GetHandle());

    Trigger(create, team.GetHandle());
    ASSERT_EQ(create.createdCars.size(), 3u);
    ASSERT_TRUE(session->Pump([&] { return copy.createdCars.size() == 3; }));
    EXPECT_EQ(copy.createdCars, create.createdCars);
    EXPECT_EQ(copy.teamName, create.teamName);
    for (size_t k = 0; k < 3; ++k)
    {
        auto* const car = peerWorld.GetEntityManager().Find<qxCar>(copy.createdCars[k]);
        ASSERT_NE(car, nullptr);
        EXPECT_EQ(car->GetType().name, Car(create.createdCars[k])->GetType().name);
        EXPECT_TRUE(NearOnGround(car->GetPosition(), Car(create.createdCars[k])->GetPosition())) << k;
    }

    // A score change on the host reaches the peer's copy of the team.
    auto& add = AddScript<qxMPAction>(scripts);
    add.receivers = {create.GetHandle()};
    add.value = 7;
    Trigger(add, 1);
    EXPECT_EQ(create.score, 7);
    ASSERT_TRUE(session->Pump([&] { return copy.score == 7; }));

    // A client's forged post and event to the host's team make nothing there (last: the host may drop a peer
    // that sends what it does not take).
    qxMPCreateCarMessage forged;
    forged.sender = team.GetHandle();
    forged.car[0] = 650'000;
    clientRouter.Send(create.GetHandle(), qxMPCreateCarMessage::kMessageId, &forged, qxMPCreateCarMessage::kWireSize);
    const qxMPActionMessage event(0, 100, 0);
    clientRouter.Send(create.GetHandle(), qxMPActionMessage::kMessageId, &event, qxMPActionMessage::kWireSize);
    int32_t rounds = 0;
    session->Pump([&] { return ++rounds > 200; });
    EXPECT_EQ(create.createdCars.size(), 3u);
    EXPECT_EQ(create.score, 7);
    EXPECT_EQ(Scene().FindObjectByHandle(650'000), nullptr);

    // The peer's cars, players and drivers end with its scene.
    for (qxMessageReceiver* const object :
         std::initializer_list<qxMessageReceiver*>{&copy, &teamCopy, &firstCopy, &secondCopy})
        clientRouter.RemoveObject(object);
    peerWorld.ResetScene();
    peerWorld.GetEntityManager().DeletePending();
    session->Close();
}

} // namespace
