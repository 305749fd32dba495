// A Rush in the sample city with the sample car types: the front end's player parameters, the slots that let them
// set up and fire their create-car actions and adopt the cars, the start that puts a human, race or remote driver
// in each car and releases them after the countdown, the radar colours, and the end that books the rewards and
// leaves for the front end or runs the game over (on the host, and on a client from the host's message).
#include "script/tests/qxLogicFixture.h"
#include "vehicles/tests/qxCarFixture.h"

#include "tools/SampleBuilder.h"

#include "characters/qxHumanDriver.h"
#include "characters/qxPlayer.h"
#include "characters/qxRaceDriver.h"
#include "characters/qxRemoteDriver.h"
#include "net/qxClientRouter.h"
#include "net/qxNetAllowList.h"
#include "net/qxNetClient.h"
#include "net/qxServerRouter.h"
#include "script/actions/qxCountTrigger.h"
#include "script/actions/qxCreateCar.h"
#include "script/actions/qxSpawnPedestrians.h"
#include "script/actions/qxStartTrigger.h"
#include "script/actions/qxTimeTrigger.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "script/machinery/qxSerializeSave.h"
#include "script/rush/qxCareerBook.h"
#include "script/rush/qxRushCreatePlayer.h"
#include "script/rush/qxRushCreatePlayerParameter.h"
#include "script/rush/qxRushEndGame.h"
#include "script/rush/qxRushMessages.h"
#include "script/rush/qxRushStart.h"
#include "session/qxGame.h"
#include "session/qxRushCommand.h"
#include "session/qxScriptGame.h"
#include "vehicles/qxCarTypeTable.h"
#include "vehicles/qxEntityCamera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

// The sender of a firing as a peer reads it from the wire; 0 for a payload of another size.
int32_t SentSender(const std::vector<uint8_t>& payload)
{
    qxTriggerMessage message;
    if (payload.size() == qxTriggerMessage::kWireSize)
        std::memcpy(&message.sender, payload.data(), sizeof message.sender);
    return message.sender;
}

// A career in memory that notes what the end asks of it.
class qxNotedCareer : public qxCareerBook
{
  public:
    bool BookRewards(const qxMissionReward& reward, bool networkClient) override
    {
        journal.push_back(std::string("book ") + NarrowString(reward.mission) + (networkClient ? " client" : ""));
        rewards.push_back(reward);
        money += reward.money;
        return bookable;
    }
    int32_t GetMoney() const override { return money; }
    void RecordEnd(const qxMissionReward&, bool booked) override
    {
        journal.push_back(booked ? "record booked" : "record");
    }
    void ReturnToFrontEnd(bool networkGame) override { journal.push_back(networkGame ? "return network" : "return"); }

    std::vector<std::string> journal;
    std::vector<qxMissionReward> rewards;
    int32_t money = 100;
    bool bookable = true;
};

class qxRushTest : public qxCarTest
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
        ASSERT_GE(table->GetCount(), 2);
        world->SetCarTypes(table.get());
        scripts.carTypes = table.get();
        scripts.career = &career;
        scripts.audio = world->GetEngine().GetAudioDevice();
    }

    void TearDown() override
    {
        // The fixture's own cars go first: the scene's reset would end them too.
        cars.clear();
        for (auto& entity : entities)
            Scene().RemoveObject(entity.get());
        entities.clear();
        // The session, the cars, the drivers, the parameters and the script's objects end on the scene reset.
        world->EndGame();
        if (qxEntityCamera* const camera = world->GetCamera())
        {
            world->SetCamera(nullptr);
            world->GetWorld().SetCurrentCamera(nullptr);
            camera->Destroy();
        }
        Scene().DeletePending();
        engine.SetMLP(nullptr, false);
        world->SetCarTypes(nullptr);
        table.reset();
        scripts.stage = {};
        qxCarTest::TearDown();
    }

    qxEntityManager& Scene() { return world->GetEntityManager(); }

    template <typename T> T& AddScript()
    {
        T* const object = new T(&scripts);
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
    static void Trigger(qxMessageReceiver& object, int32_t sender)
    {
        qxTriggerMessage message(sender);
        object.Handle(qxTriggerMessage::kMessageId, &message, static_cast<int32_t>(sizeof message), 0);
    }
    qxCar* Car(int32_t handle) { return Scene().Find<qxCar>(handle); }

    qxRushCreatePlayerParameter& Parameter(int32_t number, uint8_t ai, uint8_t local, const char16_t* type)
    {
        qxRushCreatePlayerParameter* const made = qxRushCreatePlayerParameter::AddToSession(
            world->GetScriptStage(), world->GetNetwork(), FormatString("Player %d", number));
        made->driverName = FormatString("Driver %d", number);
        made->carType = type;
        made->colour = number;
        made->carFlag = static_cast<uint8_t>(number % 2);
        made->aiControlled = ai;
        made->localPlayer = local;
        made->ownerId = 10 + number;
        return *made;
    }
    qxCreateCar& CarAction(const char16_t* type, const qxVector3& at)
    {
        auto& action = AddScript<qxCreateCar>();
        action.carType = type;
        action.position = at;
        return action;
    }
    qxRushCreatePlayer& Slot(int32_t number, std::vector<int32_t> targets)
    {
        auto& slot = AddScript<qxRushCreatePlayer>();
        slot.playerName = FormatString("Player %d", number);
        slot.aiNameIndex = 500 + number;
        slot.targets = std::move(targets);
        return slot;
    }
    // The audio journal's sounds, in order.
    std::vector<std::string> Sounds() const
    {
        std::vector<std::string> sounds;
        for (const std::string& line : journal)
        {
            if (line.rfind("audio PlaySound ", 0) == 0)
                sounds.push_back(line.substr(16, line.find(' ', 16) - 16));
        }
        return sounds;
    }

    // The mission's file, written by the project's writer from objects in a scene of their own, played as the load
    // screen plays it: a scripted game that begins (loads) and starts (fires the roots).
    qxScriptGame& Play(const std::string& name, qxServerRouter& mission, const std::vector<int32_t>& roots)
    {
        qxMemoryWriter out(u"Scripts\\Mission.qxScript");
        qxSerializeSave(&mission).WriteDump(out, roots);
        folder.Write("Scripts/" + name + ".qxScript", out.Bytes());
        auto session =
            std::make_unique<qxScriptGame>(*world, scripts, FormatString("Scripts\\%s.qxScript", name.c_str()));
        qxScriptGame& game = *session;
        Scene().AddObject(session.release());
        world->SetGame(&game);
        game.Begin();
        game.Start();
        return game;
    }
    // "Scripts\GameOver.qxScript": one count trigger, marked by its start count.
    void WriteGameOver(int32_t marker)
    {
        qxServerRouter mission;
        qxCountTrigger count;
        count.startCount = marker;
        mission.AddObject(&count);
        qxMemoryWriter out(u"Scripts\\GameOver.qxScript");
        qxSerializeSave(&mission).WriteDump(out, {count.GetHandle()});
        folder.Write("Scripts/GameOver.qxScript", out.Bytes());
        mission.RemoveObject(&count);
    }
    bool HasMarker(int32_t marker)
    {
        std::vector<qxMessageReceiver*> found;
        Scene().CollectHandlers(found, qxTriggerMessage::kMessageId);
        return std::any_of(found.begin(), found.end(), [marker](qxMessageReceiver* object) {
            const auto* const count = dynamic_cast<const qxCountTrigger*>(object);
            return count != nullptr && count->startCount == marker;
        });
    }
    template <typename T> size_t CountOf()
    {
        std::vector<qxMessageReceiver*> found;
        Scene().CollectHandlers(found, qxTriggerMessage::kMessageId);
        return static_cast<size_t>(std::count_if(
            found.begin(), found.end(), [](qxMessageReceiver* object) { return dynamic_cast<T*>(object) != nullptr; }));
    }

    std::unique_ptr<qxCarTypeTable> table;
    qxNotedCareer career;
    qxRecordingNetwork role;
    qxScriptServices scripts;
    std::vector<std::unique_ptr<qxMessageReceiver>> entities;
};

TEST_F(qxRushTest, FourPlayersAdoptTheirCarsGetTheirDriversAndAreReleasedAfterTheCountdown)
{
    qxGame& game = GameWithPlayerAt({0.0f, 0.0f, 0.0f});
    const qxRushCreatePlayerParameter* parameters[] = {
        &Parameter(1, 0, 1, u"SampleCop"),                                 // this machine's human
        &Parameter(2, 1, 1, u"Sample"),                                    // computer racers
        &Parameter(3, 1, 1, u"SampleCop"), &Parameter(4, 0, 0, u"Sample"), // a player of another machine
    };
    std::vector<qxCreateCar*> actions;
    std::vector<int32_t> slots;
    for (int32_t i = 0; i < 4; ++i)
    {
        actions.push_back(&CarAction(u"Sample", {-30.0f + 20.0f * static_cast<float>(i), 0.0f, 300.0f}));
        slots.push_back(Slot(i + 1, {actions.back()->GetHandle()}).GetHandle());
    }
    auto& released = AddEntity<qxTriggerNote>();
    auto& start = AddScript<qxRushStart>();
    start.playerTriggers = slots;
    start.targets = {released.GetHandle()};

    for (size_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        auto& slot = *Scene().Find<qxRushCreatePlayer>(slots[i]);
        Trigger(slot, slot.GetHandle());
        const qxRushCreatePlayerParameter& p = *parameters[i];
        const qxCreateCar& action = *actions[i];
        EXPECT_EQ(action.lights, 1);
        EXPECT_EQ(action.allowSpot, 1);
        EXPECT_EQ(action.automaticGearbox, p.carFlag);
        EXPECT_EQ(action.noLock, p.aiControlled);
        EXPECT_EQ(action.carType, p.carType);
        EXPECT_EQ(action.colour, p.colour);
        ASSERT_EQ(action.createdCars.size(), 1u);
        EXPECT_EQ(slot.playerCar, action.createdCars[0]);
        qxCar* const car = Car(slot.playerCar);
        ASSERT_NE(car, nullptr);
        EXPECT_EQ(car->GetType().name, p.carType);
        EXPECT_EQ(car->GetOwnerParameter(), p.GetHandle());
        EXPECT_EQ(car->GetOwnerClientId(), p.ownerId);
        // A computer player shows the language text of the slot's number for it.
        EXPECT_EQ(car->GetPlayerName(),
                  p.aiControlled != 0 ? FormatString("Undefined key ^1%d^7", 501 + static_cast<int>(i)) : p.driverName);
    }
    // The human players (here and remote) became the game's focus, after the session's own.
    ASSERT_EQ(game.GetHumanPlayers().size(), 3u);
    EXPECT_EQ(game.GetHumanPlayers()[1].handle, actions[0]->createdCars[0]);
    EXPECT_EQ(game.GetHumanPlayers()[2].handle, actions[3]->createdCars[0]);

    Trigger(start, 9);
    ASSERT_EQ(start.drivers.size(), 4u);
    std::vector<qxDriver*> drivers;
    for (const int32_t handle : start.drivers)
        drivers.push_back(Scene().Find<qxDriver>(handle));
    ASSERT_NE(dynamic_cast<qxHumanDriver*>(drivers[0]), nullptr);
    ASSERT_NE(dynamic_cast<qxRaceDriver*>(drivers[1]), nullptr);
    ASSERT_NE(dynamic_cast<qxRaceDriver*>(drivers[2]), nullptr);
    ASSERT_NE(dynamic_cast<qxRemoteDriver*>(drivers[3]), nullptr);
    EXPECT_EQ(dynamic_cast<qxRaceDriver*>(drivers[1])->name, u"Player 2");
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(drivers[i]->GetCar(), Car(actions[i]->createdCars[0]));
        EXPECT_EQ(drivers[i]->enabled, 0);
    }
    ASSERT_NE(game.GetLocalPlayer(), nullptr);
    EXPECT_EQ(game.GetLocalPlayer()->GetCar(), Car(actions[0]->createdCars[0]));

    // A second trigger counts again but puts no second driver in any car.
    Trigger(start, 9);
    EXPECT_EQ(start.drivers.size(), 4u);

    // The count: "3" at once, then "2", "1" and "0" with the release; the texts 60002 .. 60000, then 60003.
    journal.clear();
    std::vector<std::string> texts;
    for (int32_t step = 0; step < 5 * 75; ++step)
    {
        start.Update(kStep);
        const qxString text = start.GetCountText();
        if (texts.empty() || texts.back() != NarrowString(text))
            texts.push_back(NarrowString(text));
        if (step == 0)
        {
            EXPECT_EQ(Sounds(), std::vector<std::string>{"3.WAV"});
        }
        if (start.countdown > 0.0f)
        {
            EXPECT_TRUE(released.senders.empty());
            EXPECT_EQ(drivers[1]->enabled, 0);
        }
    }
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"3.WAV", "2.WAV", "1.WAV", "0.WAV"}));
    EXPECT_EQ(texts, (std::vector<std::string>{"Undefined key ^160002^7", "Undefined key ^160001^7",
                                               "Undefined key ^160000^7", "Undefined key ^160003^7", ""}));
    for (qxDriver* const driver : drivers)
        EXPECT_EQ(driver->enabled, 1);
    EXPECT_EQ(released.senders, std::vector<int32_t>{start.GetHandle()});
}

TEST_F(qxRushTest, TheSlotRunsThePhasesItsRoleAllows)
{
    struct Case
    {
        const char* name;
        bool hosting;
        bool client;
        int32_t sender;
        bool applies;
        bool adopts;
        size_t mirrors;
    };
    const Case cases[] = {
        {"single player", false, false, 42, true, true, 0},
        {"host", true, false, 42, true, true, 2},
        {"client, mirrored phase 0", false, true, 0, true, false, 0},
        {"client, mirrored phase 1", false, true, 1, false, true, 0},
        {"client, other sender", false, true, 42, false, false, 0},
    };
    Parameter(1, 0, 1, u"SampleCop");
    qxCar& spawned = Spawn({0.0f, 0.0f, 300.0f});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        role.hosting = c.hosting;
        role.client = c.client;
        role.sent.clear();
        scripts.network = &role;
        qxCreateCar& action = CarAction(u"Sample", {0.0f, 0.0f, 330.0f});
        const int32_t reporter = AddEntity<qxReporter>(std::vector<int32_t>{spawned.GetHandle()}).GetHandle();
        qxRushCreatePlayer& slot = Slot(1, {action.GetHandle(), reporter});
        Trigger(slot, c.sender);
        EXPECT_EQ(action.lights, c.applies ? 1 : 0);
        EXPECT_EQ(action.carType, c.applies ? u"SampleCop" : u"Sample");
        // The car reported last is the one adopted.
        EXPECT_EQ(slot.playerCar, c.adopts ? spawned.GetHandle() : 0);
        std::vector<int32_t> mirrored;
        for (const auto& sent : role.sent)
        {
            if (sent.messageId == qxTriggerMessage::kMessageId && sent.handle == slot.GetHandle())
                mirrored.push_back(SentSender(sent.payload));
        }
        EXPECT_EQ(mirrored.size(), c.mirrors);
        if (c.mirrors == 2)
        {
            EXPECT_EQ(mirrored, (std::vector<int32_t>{0, 1}));
        }
    }
    scripts.network = nullptr;
}

// The host lets a player of another machine steer its car, from that machine's connection alone; the cars of
// its own players and of the computer racers, and every car on a client, take no input from the network.
TEST_F(qxRushTest, OnTheHostAPlayerOfAnotherMachineSteersItsCarFromItsConnection)
{
    struct Case
    {
        const char* name;
        bool hosting;
        uint8_t ai;
        uint8_t local;
        bool steered;
    };
    const Case cases[] = {
        {"host, another machine's player", true, 0, 0, true},
        {"host, its own player", true, 0, 1, false},
        {"host, a computer racer", true, 1, 1, false},
        {"client, another machine's player", false, 0, 0, false},
    };
    int32_t number = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ++number;
        role.hosting = c.hosting;
        role.client = !c.hosting;
        scripts.network = &role;
        const qxRushCreatePlayerParameter& parameter = Parameter(number, c.ai, c.local, u"Sample");
        qxCreateCar& action = CarAction(u"Sample", {-60.0f + 30.0f * static_cast<float>(number), 0.0f, 300.0f});
        qxRushCreatePlayer& slot = Slot(number, {action.GetHandle()});
        if (!c.hosting)
        {
            // A client makes the car from the host's record; here it is made as a single player would.
            scripts.network = nullptr;
            Trigger(slot, 0);
            scripts.network = &role;
        }
        Trigger(slot, 1);
        qxCar* const car = Car(slot.playerCar);
        ASSERT_NE(car, nullptr);
        EXPECT_EQ(car->GetOwnerClientId(), parameter.ownerId);
        EXPECT_EQ(car->GetNetState().GetPriorityConnection(), c.steered ? parameter.ownerId : 0);
    }
    scripts.network = nullptr;
}

TEST_F(qxRushTest, CarSelectAIPermissionAndTheLastReportedCarDecideWhatTheSlotTakes)
{
    struct Case
    {
        const char* name;
        uint8_t allowCarSelect;
        uint8_t allowAI;
        uint8_t ai;
        bool takes;
        const char16_t* type;
    };
    const Case cases[] = {
        {"car chosen in the front end", 1, 1, 0, true, u"SampleCop"},
        {"the action's own car", 0, 1, 0, true, u"Sample"},
        {"a computer player where one may race", 1, 1, 1, true, u"SampleCop"},
        {"a computer player where none may", 1, 0, 1, false, u"Sample"},
    };
    int32_t number = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ++number;
        Parameter(number, c.ai, 1, u"SampleCop");
        qxCreateCar& first = CarAction(u"Sample", {-20.0f, 0.0f, 300.0f + 40.0f * static_cast<float>(number)});
        qxCreateCar& second = CarAction(u"Sample", {20.0f, 0.0f, 300.0f + 40.0f * static_cast<float>(number)});
        first.colour = second.colour = 7;
        qxRushCreatePlayer& slot = Slot(number, {first.GetHandle(), second.GetHandle()});
        slot.allowCarSelect = c.allowCarSelect;
        slot.allowAI = c.allowAI;
        Trigger(slot, slot.GetHandle());
        for (const qxCreateCar* action : {&first, &second})
        {
            EXPECT_EQ(action->carType, c.type);
            EXPECT_EQ(action->colour, c.takes && c.allowCarSelect != 0 ? number : 7);
            EXPECT_EQ(action->lights, c.takes ? 1 : 0);
            EXPECT_EQ(action->allowSpot, c.takes ? 1 : 0);
            EXPECT_EQ(action->noLock, c.takes ? c.ai : 1);
            EXPECT_EQ(action->createdCars.size(), c.takes ? 1u : 0u);
        }
        // Of two create-car actions, the second one's car.
        EXPECT_EQ(slot.playerCar, c.takes ? second.createdCars.back() : 0);
        if (!c.takes)
        {
            // The start then makes no driver for the slot.
            auto& start = AddScript<qxRushStart>();
            start.playerTriggers = {slot.GetHandle()};
            Trigger(start, 9);
            EXPECT_TRUE(start.drivers.empty());
            EXPECT_EQ(start.countdown, 3.0f);
        }
    }
}

TEST_F(qxRushTest, AStartWithoutPlayersStillCountsAndFiresAndTheDebugStartReleasesAtOnce)
{
    auto& released = AddEntity<qxTriggerNote>();
    auto& start = AddScript<qxRushStart>();
    start.targets = {released.GetHandle()};
    Trigger(start, 9);
    for (int32_t step = 0; step < 4 * 75; ++step)
        start.Update(kStep);
    EXPECT_EQ(Sounds(), (std::vector<std::string>{"3.WAV", "2.WAV", "1.WAV", "0.WAV"}));
    EXPECT_EQ(released.senders.size(), 1u);
    EXPECT_LT(start.countdown, -0.9f);

    // A car that is no Rush player's (no parameter) gets no driver; the debug start releases without a count.
    qxCar& stranger = Spawn({0.0f, 0.0f, 300.0f});
    auto& slot = AddEntity<qxReporter>(std::vector<int32_t>{stranger.GetHandle(), 0, 123456});
    start.playerTriggers = {slot.GetHandle()};
    start.Start();
    EXPECT_TRUE(start.drivers.empty());
    EXPECT_EQ(start.countdown, 0.0f);
    EXPECT_EQ(released.senders.size(), 2u);
}

TEST_F(qxRushTest, RadarColoursFollowTheLiveSlotsAndTheOwnCarIsNotDrawn)
{
    qxGame& game = GameWithPlayerAt({0.0f, 0.0f, 0.0f});
    std::vector<qxRushCreatePlayer*> slots;
    for (int32_t i = 1; i <= 5; ++i)
        slots.push_back(&Slot(i, {}));
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(slots[static_cast<size_t>(i)]->GetSlotIndex(), i);
    const auto rgba = [](int32_t index) {
        const qxColor colour = qxRushCreatePlayer::SlotColour(index);
        return std::vector<float>{colour.r, colour.g, colour.b, colour.a};
    };
    EXPECT_EQ(rgba(0), (std::vector<float>{0.0f, 1.0f, 0.0f, 1.0f}));
    EXPECT_EQ(rgba(1), (std::vector<float>{1.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(rgba(3), (std::vector<float>{1.0f, 1.0f, 0.0f, 1.0f}));
    EXPECT_EQ(rgba(4), (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f}));

    // A slot that goes (a reload, a reset) leaves no gap: the next one takes its colour.
    slots[1]->Destroy();
    Scene().DeletePending();
    EXPECT_EQ(slots[2]->GetSlotIndex(), 1);
    EXPECT_EQ(slots[4]->GetSlotIndex(), 3);
    // A slot in another scene (the editor's nodes) counts only there.
    qxServerRouter editor;
    qxRushCreatePlayer node;
    editor.AddObject(&node);
    EXPECT_EQ(node.GetSlotIndex(), 0);
    EXPECT_EQ(slots[0]->GetSlotIndex(), 0);
    editor.RemoveObject(&node);

    // Only a car that is not the local player's is drawn.
    qxCar& own = Spawn({0.0f, 0.0f, 300.0f});
    qxCar& other = Spawn({20.0f, 0.0f, 300.0f});
    game.GetLocalPlayer()->SetCar(own.GetHandle());
    EXPECT_FALSE(slots[0]->DrawsOnRadar());
    slots[0]->playerCar = own.GetHandle();
    slots[2]->playerCar = other.GetHandle();
    EXPECT_FALSE(slots[0]->DrawsOnRadar());
    EXPECT_TRUE(slots[2]->DrawsOnRadar());
    // Drawn without a device to speak of: the icon comes from the recording device.
    slots[2]->Render(qxRushCreatePlayer::kMapPass);
    slots[2]->Render(qxRushCreatePlayer::kMapPass - 1);
}

TEST_F(qxRushTest, TheEndBooksAndEitherLeavesForTheFrontEndOrRunsTheGameOver)
{
    struct Case
    {
        const char* name;
        bool enabled;
        bool hosting;
        bool client;
        int32_t reward;
        bool gameOver;
        std::vector<std::string> journal;
    };
    const Case cases[] = {
        {"single player", true, false, false, 50, false, {"book Scripts\\Rush.qxScript", "record booked", "return"}},
        {"single player, broke", true, false, false, -100, true, {"book Scripts\\Rush.qxScript"}},
        {"host, broke", true, true, false, -150, true, {"book Scripts\\Rush.qxScript"}},
        {"host", true, true, false, 0, false, {"book Scripts\\Rush.qxScript", "record booked", "return network"}},
    };
    int32_t marker = 900;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ++marker;
        WriteGameOver(marker);
        role.hosting = c.hosting;
        role.client = c.client;
        role.sent.clear();
        scripts.network = &role;
        career = {};
        frontEnd.calls.clear();
        qxServerRouter mission;
        qxStartTrigger start;
        qxRushEndGame end;
        qxCountTrigger after;
        after.startCount = marker + 1000;
        for (qxMessageReceiver* object :
             {static_cast<qxMessageReceiver*>(&start), static_cast<qxMessageReceiver*>(&end),
              static_cast<qxMessageReceiver*>(&after)})
            mission.AddObject(object);
        start.targets = {end.GetHandle()};
        end.targets = {after.GetHandle()};
        end.money = c.reward;
        end.enabled = c.enabled ? 1 : 0;
        const int32_t nextBefore = Scene().GetNextHandle();
        Play("Rush", mission, {start.GetHandle()});
        for (qxMessageReceiver* object :
             {static_cast<qxMessageReceiver*>(&start), static_cast<qxMessageReceiver*>(&end),
              static_cast<qxMessageReceiver*>(&after)})
            mission.RemoveObject(object);
        EXPECT_EQ(career.journal, c.journal);
        // The game over replaced the mission by the game-over script; the end left it in place.
        EXPECT_EQ(HasMarker(marker), c.gameOver);
        EXPECT_EQ(CountOf<qxRushEndGame>(), c.gameOver ? 0u : 1u);
        const bool ended = c.enabled && !c.gameOver;
        EXPECT_EQ(frontEnd.calls, ended ? std::vector<std::string>{"continue 0"} : std::vector<std::string>{});
        std::vector<int32_t> dead;
        std::vector<int32_t> mirrored;
        for (const auto& sent : role.sent)
        {
            qxDeadSequence message;
            if (sent.messageId == qxDeadSequence::kMessageId &&
                qxDeadSequence::Decode(sent.payload.data(), static_cast<int32_t>(sent.payload.size()), message))
            {
                EXPECT_EQ(message.sender, 0);
                dead.push_back(message.nextHandle);
            }
            if (sent.messageId == qxTriggerMessage::kMessageId && c.hosting)
                mirrored.push_back(SentSender(sent.payload));
        }
        // The host tells its peers the handle the game-over script starts from.
        EXPECT_EQ(dead.size(), c.hosting && c.gameOver ? 1u : 0u);
        if (!dead.empty())
        {
            EXPECT_GT(dead[0], nextBefore);
        }
        if (c.hosting && ended)
        {
            EXPECT_NE(std::find(mirrored.begin(), mirrored.end(), 1), mirrored.end());
        }
        world->ResetScene();
        Scene().DeletePending();
    }
    scripts.network = nullptr;
}

TEST_F(qxRushTest, TheSenderDecidesBetweenTheEndAndTheGameOver)
{
    struct Case
    {
        const char* name;
        bool enabled;
        bool client;
        int32_t sender;
        int32_t money;
        bool ends;
    };
    const Case cases[] = {
        {"a chain's sender, money left", true, false, 42, 100, true},
        {"the host's game over reaching a peer", true, false, 0, 100, false},
        {"a client mirrored the normal end though broke", true, true, 1, -5, true},
        {"a client's own chain, broke", true, true, 42, -5, false},
        {"disabled", false, false, 42, 100, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        role.client = c.client;
        scripts.network = &role;
        career = {};
        career.money = c.money;
        auto& end = AddScript<qxRushEndGame>();
        auto& after = AddEntity<qxTriggerNote>();
        end.targets = {after.GetHandle()};
        end.enabled = c.enabled ? 1 : 0;
        // No scripted game here: the game over stops at its load.
        Scene().HoldDeletes();
        Trigger(end, c.sender);
        Scene().ReleaseDeletes();
        // A client fires nothing of its own: the host's firings reach it.
        EXPECT_EQ(after.senders.size(), c.ends && !c.client ? 1u : 0u);
        ASSERT_EQ(career.rewards.size(), c.enabled ? 1u : 0u);
        if (c.enabled)
        {
            EXPECT_EQ(career.journal.back(),
                      c.ends ? (c.client ? "return network" : "return") : (c.client ? "book  client" : "book "));
        }
    }
    scripts.network = nullptr;
}

TEST_F(qxRushTest, AClientTakesTheHostsGameOverOnlyWithAFreeHostHandle)
{
    qxClientRouter router;
    world->SetClient(std::make_unique<qxNetClient>(), &router);
    auto& end = AddScript<qxRushEndGame>();
    // A client's entities are the world's: the host's handle must be free there.
    qxEntityManager& scene = world->GetEntityManager();
    auto* const taken = new qxCountTrigger(&scripts);
    scene.AddObjectWithHandle(taken, 5000);
    struct Case
    {
        int32_t nextHandle;
        int32_t size;
        bool runs;
    };
    const Case cases[] = {{0, 8, false},     {kClientFirstHandle + 4, 8, false},
                          {5000, 8, false},  {6000, 7, false},
                          {6000, 12, false}, {6000, 8, true}};
    size_t runs = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nextHandle);
        scene.SetNextHandle(kClientFirstHandle);
        uint8_t bytes[12] = {};
        const qxDeadSequence message(c.nextHandle, 0);
        std::memcpy(bytes, &message, sizeof message);
        end.Handle(qxDeadSequence::kMessageId, bytes, c.size, 0);
        runs += c.runs ? 1 : 0;
        // The client books its rewards and runs the game over; its own handles start again at the sign bit.
        EXPECT_EQ(career.rewards.size(), runs);
        EXPECT_EQ(scene.GetNextHandle(), kClientFirstHandle);
    }
    // The record a peer takes from the host, at its exact size only.
    qxNetAllowList peers;
    AllowScriptMessages(peers);
    EXPECT_TRUE(peers.Accepts(qxDeadSequence::kMessageId, qxDeadSequence::kWireSize));
    EXPECT_FALSE(peers.Accepts(qxDeadSequence::kMessageId, 12));
    scene.RemoveObject(taken);
    delete taken;
    world->SetClient(nullptr, nullptr);
}

TEST_F(qxRushTest, TheEndHandsTheCareerItsRewardAsTheScriptHoldsIt)
{
    auto& end = AddScript<qxRushEndGame>();
    end.respect = -3;
    end.money = 20;
    end.contacts = 1;
    end.earnCars = {u"4", u" 12", u"x"};
    end.loseCars = {u"-2"};
    Trigger(end, 42);
    ASSERT_EQ(career.rewards.size(), 1u);
    const qxMissionReward& reward = career.rewards[0];
    EXPECT_EQ(reward.respect, -3);
    EXPECT_EQ(reward.money, 20);
    EXPECT_EQ(reward.contacts, 1);
    EXPECT_EQ(reward.earnCars, (std::vector<int32_t>{4, 12, 0}));
    EXPECT_EQ(reward.loseCars, std::vector<int32_t>{-2});
    EXPECT_TRUE(reward.Present());
    EXPECT_FALSE((qxMissionReward{u"", false, 0, -1, 0, {}, {4}}.Present()));
    EXPECT_TRUE((qxMissionReward{u"", false, 0, 0, 0, {4}, {}}.Present()));
}

TEST_F(qxRushTest, ParametersLiveInTheSessionUntilItEnds)
{
    const int32_t first =
        qxRushCreatePlayerParameter::AddToSession(world->GetScriptStage(), world->GetNetwork(), u"Player 1")
            ->GetHandle();
    const int32_t second =
        qxRushCreatePlayerParameter::AddToSession(world->GetScriptStage(), world->GetNetwork(), u"Player 2")
            ->GetHandle();
    EXPECT_EQ(world->GetPlayerRecords(), (std::vector<int32_t>{first, second}));
    qxRushCreatePlayerParameter::ClearSession(world->GetScriptStage());
    Scene().DeletePending();
    EXPECT_TRUE(world->GetPlayerRecords().empty());
    EXPECT_EQ(Scene().FindObjectByHandle(first), nullptr);
    EXPECT_EQ(Scene().FindObjectByHandle(second), nullptr);
}

// The players of the console's games: the test start's (Player 1 at this machine's wheel, three computer racers) and
// PCPATH's four computer racers, of the first car type. Their handles lie below every mission's and the scene's count
// is left where it was; a network game's players (the lobby's) stay.
TEST_F(qxRushTest, TheConsolesPlayersTakeHandlesBelowEveryMissionsAndLeaveTheCountAlone)
{
    struct Case
    {
        qxConsolePlayers players;
        const char16_t* drivers[4];
        uint8_t ai[4];
    };
    const Case cases[] = {
        {qxConsolePlayers::TestStart, {u"Oskel", u"Oskel", u"Oskel", u"Oskel"}, {0, 1, 1, 1}},
        {qxConsolePlayers::Computers, {u"AI 1", u"AI 2", u"AI 3", u"AI 4"}, {1, 1, 1, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(NarrowString(qxString(c.drivers[0])));
        Scene().SetNextHandle(world->GetFirstFreeHandle() + 50);
        ASSERT_TRUE(MakeConsolePlayers(*world, c.players));
        EXPECT_EQ(Scene().GetNextHandle(), world->GetFirstFreeHandle() + 50);
        ASSERT_EQ(world->GetPlayerRecords().size(), 4u);
        for (size_t i = 0; i < 4; ++i)
        {
            const int32_t handle = world->GetPlayerRecords()[i];
            const auto* const player = Scene().Find<qxRushCreatePlayerParameter>(handle);
            ASSERT_NE(player, nullptr);
            EXPECT_LT(handle, world->GetFirstFreeHandle());
            EXPECT_EQ(player->name, FormatString("Player %d", static_cast<int32_t>(i) + 1));
            EXPECT_EQ(player->driverName, qxString(c.drivers[i]));
            EXPECT_EQ(player->carType, table->GetType(0)->name);
            EXPECT_EQ(player->aiControlled, c.ai[i]);
            EXPECT_EQ(player->localPlayer, 1);
        }
    }
    qxClientRouter router;
    world->SetClient(std::make_unique<qxNetClient>(), &router);
    const std::vector<int32_t> lobby = world->GetPlayerRecords();
    EXPECT_FALSE(MakeConsolePlayers(*world, qxConsolePlayers::Computers));
    EXPECT_EQ(world->GetPlayerRecords(), lobby);
    world->SetClient(nullptr, nullptr);
}

// The sample Rush, and the network games' free drive (the slots and the countdown with the crowd, and no end),
// run from the console: each slot adopts a car of the first type, four racers are released at once; the Rush's
// minute runs with a way round its gates for every racer, the free drive has its crowd.
TEST_F(qxRushTest, TheSampleRushesRunFromTheConsoleWithFourComputerRacers)
{
    struct Case
    {
        const char* name;
        SampleRushKind kind;
        bool timed;
        bool crowd;
        bool gates;
    };
    const Case cases[] = {
        {"Rush", SampleRushKind::Race, true, false, true},
        {"Drive", SampleRushKind::NetworkDrive, false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        folder.Write(std::string("Scripts/") + c.name + ".qxScript", SampleRushScript({}, c.kind));
        auto session = std::make_unique<qxScriptGame>(*world, scripts, FormatString("Scripts\\%s.qxScript", c.name));
        qxScriptGame& game = *session;
        Scene().AddObject(session.release());
        world->SetGame(&game);
        qxRushCommand command(game);
        // A name that could leave the scripts folder is refused before anything changes.
        command.Execute(u"..\\Rush");
        EXPECT_TRUE(world->GetPlayerRecords().empty());

        // A mission's objects count from the world's first free handle; PCPATH's players are below them all.
        Scene().SetNextHandle(world->GetFirstFreeHandle() + 100);
        command.Execute(qxString(c.name));
        ASSERT_EQ(world->GetPlayerRecords().size(), 4u);
        for (const int32_t handle : world->GetPlayerRecords())
            EXPECT_LT(handle, world->GetFirstFreeHandle()) << "the next mission's objects would meet it";
        std::vector<qxMessageReceiver*> found;
        Scene().CollectHandlers(found, qxTriggerMessage::kMessageId);
        std::vector<qxRushCreatePlayer*> slots;
        qxRushStart* start = nullptr;
        qxTimeTrigger* timer = nullptr;
        qxSpawnPedestrians* crowd = nullptr;
        for (qxMessageReceiver* const object : found)
        {
            if (auto* const slot = dynamic_cast<qxRushCreatePlayer*>(object))
                slots.push_back(slot);
            if (auto* const asStart = dynamic_cast<qxRushStart*>(object))
                start = asStart;
            if (auto* const asTimer = dynamic_cast<qxTimeTrigger*>(object))
                timer = asTimer;
            if (auto* const asCrowd = dynamic_cast<qxSpawnPedestrians*>(object))
                crowd = asCrowd;
        }
        ASSERT_EQ(slots.size(), 4u);
        ASSERT_NE(start, nullptr);
        for (size_t i = 0; i < slots.size(); ++i)
        {
            const qxCar* const car = Car(slots[i]->playerCar);
            ASSERT_NE(car, nullptr);
            EXPECT_EQ(car->GetOwnerParameter(), world->GetPlayerRecords()[i]);
            EXPECT_EQ(car->GetType().name, table->GetType(0)->name);
            EXPECT_FALSE(car->IsHumanPlayerCar());
        }
        // No car is made inside another: the physics would push them apart as the race starts.
        for (size_t i = 0; i < slots.size(); ++i)
        {
            for (size_t j = i + 1; j < slots.size(); ++j)
            {
                const qxBox a = Car(slots[i]->playerCar)->GetBounds();
                const qxBox b = Car(slots[j]->playerCar)->GetBounds();
                const qxVector3 apart = a.centre - b.centre;
                const qxVector3 reach = a.halfExtents + b.halfExtents;
                EXPECT_TRUE(std::abs(apart.x) >= reach.x || std::abs(apart.z) >= reach.z)
                    << "cars " << i << " and " << j << " overlap: centres " << apart.x << ", " << apart.z
                    << " apart, reaching " << reach.x << ", " << reach.z;
            }
        }
        // Released at once: four racers driving.
        ASSERT_EQ(start->drivers.size(), 4u);
        for (const int32_t handle : start->drivers)
        {
            const auto* const driver = Scene().Find<const qxRaceDriver>(handle);
            ASSERT_NE(driver, nullptr);
            EXPECT_EQ(driver->enabled, 1);
            // A racer without a gate to pass has no way to drive and stands on the grid.
            if (c.gates)
            {
                EXPECT_GE(driver->GetRoute().size(), 2u);
            }
        }
        EXPECT_EQ(start->countdown, 0.0f);
        // Nobody of this machine drives: the camera follows the first racer.
        ASSERT_NE(world->GetCamera(), nullptr);
        EXPECT_EQ(world->GetCamera()->target, slots[0]->playerCar);
        ASSERT_EQ(timer != nullptr, c.timed);
        if (timer != nullptr)
        {
            EXPECT_GT(timer->remaining, 59.0f);
        }
        ASSERT_EQ(crowd != nullptr, c.crowd);
        if (crowd != nullptr)
        {
            EXPECT_EQ(crowd->count, 16);
        }
        // The session, its cars, drivers, parameters and the script's objects end as a game's end ends them.
        world->SetGame(nullptr);
        world->EndGame();
        Scene().DeletePending();
    }
}

} // namespace
