// Missions in the sample city, written with the project's dump writer and played headless by the scripted
// game: start, countdown, note and end; a car driving through a volume; a compare choosing its branch; the
// start pause; the key trigger on the world's input step. Also the entity detectors on the real physics
// world, with stand-in entities that own a box.
#include "script/tests/qxLogicFixture.h"
#include "vehicles/tests/qxCarFixture.h"
#include "world/tests/qxOnePassShader.h"

#include "tools/SampleCharacters.h"
#include "tools/SampleDrivers.h"
#include "tools/SampleModels.h"

#include "base/qxFormat.h"
#include "base/qxMemoryWriter.h"
#include "characters/qxAIDriver.h"
#include "characters/qxAnimatedDriver.h"
#include "characters/qxCharacter.h"
#include "characters/qxDriverDefinition.h"
#include "characters/qxHumanDriver.h"
#include "characters/qxPlayer.h"
#include "core/qxEngine.h"
#include "core/qxMessageIds.h"
#include "effects/qxDamageMessage.h"
#include "effects/qxGameMessages.h"
#include "effects/qxTargetMessage.h"
#include "net/qxClientRouter.h"
#include "net/qxNetClient.h"
#include "physics/qxPhysicsBox.h"
#include "physics/qxPhysicsMessages.h"
#include "physics/qxPhysicsSphere.h"
#include "physics/qxPhysicsWorld.h"
#include "render/qxShader.h"
#include "script/actions/qxCompareTrigger.h"
#include "script/actions/qxCountTrigger.h"
#include "script/actions/qxCreateAIDriver.h"
#include "script/actions/qxCreateCar.h"
#include "script/actions/qxCreateCharacter.h"
#include "script/actions/qxCreateHumanDriver.h"
#include "script/actions/qxDummyTrigger.h"
#include "script/actions/qxEndGame.h"
#include "script/actions/qxEnterEvent.h"
#include "script/actions/qxEntityDetector.h"
#include "script/actions/qxKeyTrigger.h"
#include "script/actions/qxLeaveEvent.h"
#include "script/actions/qxScreenImage.h"
#include "script/actions/qxScriptLink.h"
#include "script/actions/qxStartTrigger.h"
#include "script/actions/qxTextNote.h"
#include "script/actions/qxTimeTrigger.h"
#include "script/actions/qxVolumeTrigger.h"
#include "script/machinery/qxScriptServices.h"
#include "script/machinery/qxSerializeSave.h"
#include "script/machinery/qxTriggerTarget.h"
#include "session/qxGame.h"
#include "session/qxScriptGame.h"
#include "vehicles/qxCarAirStrike.h"
#include "vehicles/qxCarFlamer.h"
#include "vehicles/qxCarMine.h"
#include "vehicles/qxCarMiniGun.h"
#include "vehicles/qxCarMissile.h"
#include "vehicles/qxCarRock.h"
#include "vehicles/qxCarRocket.h"
#include "vehicles/qxCarTypeTable.h"
#include "vehicles/qxCarWeaponPools.h"
#include "vehicles/qxEntityCamera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{

// An entity of the physics world: a box that answers where it is and its geometry, and notes the contacts and
// collisions it is told of (a detector's test must tell it of none).
class qxBoxEntity : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxBoxEntity)
    QX_DECLARE_MESSAGE_MAP(qxBoxEntity, qxMessageReceiver)

  public:
    qxBoxEntity(qxPhysicsWorld& physics, const qxVector3& position)
        : m_box(std::make_unique<qxPhysicsBox>(qxVector3(1.0f, 1.0f, 1.0f))), m_physics(physics)
    {
        QX_ON_MESSAGE(OnOrientation);
        QX_ON_MESSAGE(OnGetGeometry);
        QX_REGISTER_MESSAGE(qxContact, OnContact);
        QX_REGISTER_MESSAGE(qxCollision, OnCollision);
        m_box->SetOwner(this);
        m_box->SetPosition(position);
        m_box->AddToWorld(physics);
    }
    ~qxBoxEntity() override
    {
        m_box->RemoveFromWorld(m_physics);
        m_box->SetOwner(nullptr);
    }

    void MoveTo(const qxVector3& position) { m_box->SetPosition(position); }

    std::vector<std::string> told;

  private:
    void OnOrientation(qxOrientation& pose, const qxMessageContext&) { pose.position = m_box->GetPosition(); }
    void OnGetGeometry(qxGetGeometry& query, const qxMessageContext&) { query.object = m_box.get(); }
    void OnContact() { told.push_back("contact"); }
    void OnCollision() { told.push_back("collision"); }

    std::unique_ptr<qxPhysicsBox> m_box;
    qxPhysicsWorld& m_physics;
};

} // namespace

namespace
{

constexpr int32_t kSpace = 57;

// Notes the volume reports it is passed.
class qxVolumeRecorder : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxVolumeRecorder)
    QX_DECLARE_MESSAGE_MAP(qxVolumeRecorder, qxMessageReceiver)

  public:
    qxVolumeRecorder()
    {
        QX_REGISTER_MESSAGE(qxVolumeReport::kEnterId, OnEnter);
        QX_REGISTER_MESSAGE(qxVolumeReport::kLeaveId, OnLeave);
    }

    std::vector<std::string> reports;

  private:
    void Note(const char* what, const qxVolumeReport& report)
    {
        reports.push_back(std::string(what) + " " + std::to_string(report.anchor) + " " +
                          std::to_string(report.entity));
    }
    void OnEnter(const qxVolumeReport& report, const qxMessageContext&) { Note("enter", report); }
    void OnLeave(const qxVolumeReport& report, const qxMessageContext&) { Note("leave", report); }
};

class qxCreditsPage : public qxMLP
{
};

class qxMissionTest : public qxCarTest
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
        ASSERT_GT(table->GetCount(), 0);
        world->SetCarTypes(table.get());
        scripts.carTypes = table.get();
        frontEnd.creditsPage = &credits;
        engine.SetMLP(world.get(), false);
    }

    void TearDown() override
    {
        for (auto& entity : entities)
            Scene().RemoveObject(entity.get());
        entities.clear();
        // The session, its cars and the script's objects end on the scene reset; the camera is the program's.
        world->ResetScene();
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

    template <typename T, typename... Args> T& AddEntity(Args&&... args)
    {
        auto entity = std::make_unique<T>(std::forward<Args>(args)...);
        T& added = *entity;
        entities.push_back(std::move(entity));
        Scene().AddObject(&added);
        return added;
    }
    // A script object in the game's scene, which ends it with the script.
    template <typename T> T& AddScript()
    {
        T* const object = new T(&scripts);
        Scene().AddObject(object);
        return *object;
    }

    // The mission's file, written by the project's writer from objects in a scene of their own.
    class Mission
    {
      public:
        template <typename T> T& Add()
        {
            objects.push_back(std::make_unique<T>());
            scene.AddObject(objects.back().get());
            return static_cast<T&>(*objects.back());
        }
        std::vector<uint8_t> Bytes(const std::vector<int32_t>& roots)
        {
            qxMemoryWriter out(u"Scripts\\Mission.qxScript");
            qxSerializeSave(&scene).WriteDump(out, roots);
            return out.Bytes();
        }
        ~Mission()
        {
            for (auto& object : objects)
                scene.RemoveObject(object.get());
        }

        qxServerRouter scene;
        std::vector<std::unique_ptr<qxMessageReceiver>> objects;
    };

    // Writes the mission under the name, and plays it as the load screen would: a scripted game session that
    // begins (loads) and starts (fires the roots).
    qxScriptGame& Play(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        folder.Write("Scripts/" + name + ".qxScript", bytes);
        auto session =
            std::make_unique<qxScriptGame>(*world, scripts, FormatString("Scripts\\%s.qxScript", name.c_str()));
        qxScriptGame& game = *session;
        Scene().AddObject(session.release());
        world->SetGame(&game);
        game.Begin();
        game.Start();
        return game;
    }

    // The count triggers of the scene whose start count is the marker, by their count since.
    int32_t Counted(int32_t marker)
    {
        std::vector<qxMessageReceiver*> found;
        Scene().CollectHandlers(found, qxTriggerText::kMessageId);
        for (qxMessageReceiver* const object : found)
        {
            const auto* const count = dynamic_cast<const qxCountTrigger*>(object);
            if (count != nullptr && count->startCount == marker)
                return count->count - marker;
        }
        return -1;
    }
    // A count trigger that only counts (an operator that never passes), marked by its start count.
    static void Marker(qxCountTrigger& count, int32_t marker)
    {
        count.startCount = marker;
        count.count = marker;
        count.operation = 7;
    }

    // The frame's input step with the key pressed in it.
    void PressAndRunInput(int32_t code)
    {
        input.QueuePress(code);
        input.Update(kStep);
        world->Input();
        input.QueueRelease(code);
        input.Update(kStep);
    }

    qxScriptServices scripts;
    std::unique_ptr<qxCarTypeTable> table;
    qxCreditsPage credits;
    std::vector<std::unique_ptr<qxMessageReceiver>> entities;
};

TEST_F(qxMissionTest, StartCountdownNoteAndEndGame)
{
    Mission mission;
    auto& start = mission.Add<qxStartTrigger>();
    auto& timer = mission.Add<qxTimeTrigger>();
    auto& note = mission.Add<qxTextNote>();
    auto& end = mission.Add<qxEndGame>();
    auto& noted = mission.Add<qxCountTrigger>();
    Marker(noted, 100);
    start.targets = {timer.GetHandle()};
    timer.duration = 1.0f;
    timer.targets = {note.GetHandle()};
    note.text = u"Time is up";
    note.targets = {noted.GetHandle(), end.GetHandle()};
    Play("Countdown", mission.Bytes({start.GetHandle()}));

    frontEnd.calls.clear();
    Run(0.9f);
    EXPECT_EQ(Counted(100), 0);
    EXPECT_EQ(engine.GetCurrentMLP(), world.get());
    Run(0.2f);
    EXPECT_EQ(Counted(100), 1);
    // The end leads to the credits page over the game world and hides the menu's continue item.
    EXPECT_EQ(engine.GetCurrentMLP(), &credits);
    EXPECT_EQ(std::count(frontEnd.calls.begin(), frontEnd.calls.end(), "continue 0"), 1);
    Run(2.0f);
    EXPECT_EQ(Counted(100), 1);
}

TEST_F(qxMissionTest, TheWeaponCommandsArmThePlayersCarWhileTheScriptedGameLives)
{
    Mission mission;
    auto& start = mission.Add<qxStartTrigger>();
    qxScriptGame& game = Play("Armed", mission.Bytes({start.GetHandle()}));
    qxCar& car = Spawn({0, 0, 250});
    qxPlayer& player = *game.GetLocalPlayer();
    player.carHandle = car.GetHandle();

    // On foot nothing is given.
    player.inCar = 0;
    Type(u"MISSILE");
    EXPECT_EQ(car.GetWeapon(), nullptr);
    player.inCar = 1;

    struct Case
    {
        const char* command;
        int32_t typeId;
    };
    for (const Case& c : {Case{"AIRSTRIKE", qxCarAirStrike::kTypeId}, Case{"MISSILE", qxCarMissile::kTypeId},
                          Case{"ROCKET", qxCarRocket::kTypeId}, Case{"MINE", qxCarMine::kTypeId},
                          Case{"FLAMER", qxCarFlamer::kTypeId}, Case{"MINIGUN", qxCarMiniGun::kTypeId}})
    {
        const int32_t before = car.GetWeapon() != nullptr ? car.GetWeapon()->GetHandle() : 0;
        Type(qxString(c.command));
        qxCarWeapon* const weapon = car.GetWeapon();
        ASSERT_NE(weapon, nullptr) << c.command;
        EXPECT_EQ(weapon->GetTypeId(), c.typeId) << c.command;
        EXPECT_EQ(weapon->scriptFlag, 1);
        EXPECT_EQ(weapon->consoleFlag, 1);
        EXPECT_NE(weapon->GetHandle(), before) << "each gift is a weapon of its own";
        EXPECT_EQ(Scene().FindObjectByHandle(weapon->GetHandle()), weapon);
    }
    // A weapon the mission gives is not the console's.
    qxCarWeapon* const scripted = world->GetCarWeapons().GiveNewHandle(qxCarRocket::kTypeId, &car, 1);
    ASSERT_NE(scripted, nullptr);
    EXPECT_EQ(scripted->consoleFlag, 0);

    Type(u"ROCK");
    auto* const rock = dynamic_cast<qxCarRock*>(car.GetSpecial());
    ASSERT_NE(rock, nullptr);
    EXPECT_EQ(rock->flag, 1);

    // The commands end with the game: on the menu's world they are unknown. The car is the fixture's.
    player.carHandle = 0;
    cars.clear();
    world->ResetScene();
    Scene().DeletePending();
    for (const char* command : {"AIRSTRIKE", "MISSILE", "ROCKET", "MINE", "FLAMER", "MINIGUN", "ROCK"})
        EXPECT_FALSE(world->ExecuteCommand(qxString(command), u"")) << command;
}

TEST_F(qxMissionTest, CreatedCharactersStandWhereTheyWereSpawnedAndAMissingOneIsOnlyALogLine)
{
    ASSERT_TRUE(WriteSamplePlayers());
    Mission mission;
    auto& start = mission.Add<qxStartTrigger>();
    auto& placed = mission.Add<qxCreateCharacter>();
    auto& waiting = mission.Add<qxCreateCharacter>();
    auto& missing = mission.Add<qxCreateCharacter>();
    auto& created = mission.Add<qxCountTrigger>();
    Marker(created, 100);
    start.targets = {placed.GetHandle(), waiting.GetHandle(), missing.GetHandle()};
    placed.characterName = u"Sample";
    placed.spawnAtPose = 1;
    // In the air above the street: it falls and lands there.
    placed.position = {200.0f, 40.0f, 0.0f};
    placed.health = 80.0f;
    placed.maxHealth = 90.0f;
    placed.weaponType = 2;
    // Disabled, it creates all the same; not spawned, it waits out of the world.
    waiting.characterName = u"Sample";
    waiting.enabled = 0;
    missing.characterName = u"Nobody";
    for (qxTrigger* action : std::initializer_list<qxTrigger*>{&placed, &waiting, &missing})
        action->targets = {created.GetHandle()};

    qxLogCapture log(0);
    Play("Walkers", mission.Bytes({start.GetHandle()}));
    Run(1.5f);

    std::vector<qxMessageReceiver*> found;
    Scene().CollectHandlers(found, qxDamageMessage::kMessageId);
    std::vector<qxCharacter*> characters;
    for (qxMessageReceiver* const object : found)
    {
        if (auto* const character = dynamic_cast<qxCharacter*>(object))
            characters.push_back(character);
    }
    ASSERT_EQ(characters.size(), 2u);
    qxCharacter& standing = *characters[0];
    EXPECT_EQ(standing.present, 1);
    EXPECT_NEAR(standing.GetPosition().x, 200.0f, 1e-3f);
    EXPECT_NEAR(standing.GetPosition().y, standing.GetHalfExtents().y, 0.5f);
    EXPECT_EQ(standing.health, 80.0f);
    EXPECT_EQ(standing.maxHealth, 90.0f);
    EXPECT_EQ(standing.weaponType, 2);
    EXPECT_EQ(characters[1]->present, 0);
    EXPECT_EQ(Counted(100), 3);
    int32_t told = 0;
    for (const auto& line : log.Lines())
        told += line.text == "qxCreateCharacter: no character definition \"Player\\Nobody\"" ? 1 : 0;
    EXPECT_EQ(told, 1);
}

TEST_F(qxMissionTest, ACarThatNamesADriverGetsItsAnimatedDriverWhichLeavesWithTheCar)
{
    ASSERT_TRUE(WriteSampleDriver(u"Sample"));
    Mission mission;
    auto& start = mission.Add<qxStartTrigger>();
    auto& driven = mission.Add<qxCreateCar>();
    auto& stranger = mission.Add<qxCreateCar>();
    auto& empty = mission.Add<qxCreateCar>();
    start.targets = {driven.GetHandle(), stranger.GetHandle(), empty.GetHandle()};
    driven.carType = u"Sample";
    driven.driverName = u"Sample";
    driven.position = {0.0f, 0.0f, 250.0f};
    // A definition that is not there still gives a body, with the skeleton's default joints (none here).
    stranger.carType = u"Sample";
    stranger.driverName = u"Nobody";
    stranger.position = {0.0f, 0.0f, -250.0f};
    empty.carType = u"Sample";
    empty.position = {250.0f, 0.0f, 0.0f};
    Play("Drivers", mission.Bytes({start.GetHandle()}));
    Run(0.5f);

    std::vector<qxMessageReceiver*> found;
    Scene().CollectHandlers(found, qxRespawnMessage::kMessageId);
    std::vector<qxCar*> cars;
    std::vector<qxAnimatedDriver*> drivers;
    for (qxMessageReceiver* const object : found)
    {
        if (auto* const car = dynamic_cast<qxCar*>(object))
            cars.push_back(car);
        if (auto* const driver = dynamic_cast<qxAnimatedDriver*>(object))
            drivers.push_back(driver);
    }
    ASSERT_EQ(cars.size(), 3u);
    ASSERT_EQ(drivers.size(), 2u);
    int32_t seated = 0;
    for (qxCar* const car : cars)
    {
        if (car->GetDependentHandle() == 0)
            continue;
        ++seated;
        // The driver's handle is the one taken after the car's.
        EXPECT_EQ(car->GetDependentHandle(), car->GetHandle() + 1);
        auto* const driver = Scene().Find<qxAnimatedDriver>(car->GetDependentHandle());
        ASSERT_NE(driver, nullptr);
        EXPECT_FALSE(driver->IsThrownOut());
        EXPECT_LT((driver->GetSeatPosition() - car->GetPosition()).Length(), 30.0f);
    }
    EXPECT_EQ(seated, 2);
    const auto named = [&drivers](const char16_t* name) {
        return std::count_if(drivers.begin(), drivers.end(), [name](const qxAnimatedDriver* driver) {
            return driver->GetDefinition().name == qxString(name);
        });
    };
    EXPECT_EQ(named(u"Sample"), 1);
    EXPECT_EQ(named(u"Nobody"), 1);

    // A car that leaves the scene takes its driver with it.
    for (qxCar* const car : cars)
    {
        if (car->GetDependentHandle() != 0)
        {
            const int32_t driverHandle = car->GetDependentHandle();
            car->Destroy();
            Scene().DeletePending();
            EXPECT_EQ(Scene().FindObjectByHandle(driverHandle), nullptr);
            break;
        }
    }
}

TEST_F(qxMissionTest, ACarDrivingThroughAVolumeFiresItsEnterThenItsLeaveTargetsAndTheCompareChooses)
{
    Mission mission;
    auto& start = mission.Add<qxStartTrigger>();
    auto& carA = mission.Add<qxCreateCar>();
    auto& carB = mission.Add<qxCreateCar>();
    auto& volume = mission.Add<qxVolumeTrigger>();
    auto& enter = mission.Add<qxEnterEvent>();
    auto& leave = mission.Add<qxLeaveEvent>();
    auto& entered = mission.Add<qxCountTrigger>();
    auto& left = mission.Add<qxCountTrigger>();
    auto& sameCar = mission.Add<qxCompareTrigger>();
    auto& otherCar = mission.Add<qxCompareTrigger>();
    auto& same = mission.Add<qxCountTrigger>();
    auto& notSame = mission.Add<qxCountTrigger>();
    auto& other = mission.Add<qxCountTrigger>();
    auto& notOther = mission.Add<qxCountTrigger>();
    Marker(entered, 100);
    Marker(left, 200);
    Marker(same, 300);
    Marker(notSame, 310);
    Marker(other, 400);
    Marker(notOther, 410);

    start.targets = {carB.GetHandle(), carA.GetHandle()};
    // Car A (66 units long) rolls north (-z) along the street, slowing down, and comes to rest near z = 80, past
    // the volume ahead of its nose.
    carA.carType = u"Sample";
    carA.position = {0.0f, 0.0f, 250.0f};
    carA.velocity = {0.0f, 0.0f, 400.0f};
    carA.targets = {volume.GetHandle()};
    carB.carType = u"Sample";
    carB.position = {0.0f, 0.0f, -250.0f};
    // Watched empty: the car its sender (car A's action) made.
    volume.position = {0.0f, 0.0f, 160.0f};
    volume.radius = 5.0f;
    volume.enterTargets = {enter.GetHandle()};
    volume.leaveTargets = {leave.GetHandle()};
    enter.targets = {entered.GetHandle(), sameCar.GetHandle(), otherCar.GetHandle()};
    leave.targets = {left.GetHandle()};
    // List A empty: the entering car, which the enter event reports as its sender.
    sameCar.listB = {carA.GetHandle()};
    sameCar.targets = {same.GetHandle()};
    sameCar.elseTargets = {notSame.GetHandle()};
    otherCar.listB = {carB.GetHandle()};
    otherCar.targets = {other.GetHandle()};
    otherCar.elseTargets = {notOther.GetHandle()};
    Play("Volume", mission.Bytes({start.GetHandle()}));

    // Outside at the first test: one leave.
    Run(kStep);
    EXPECT_EQ(Counted(100), 0);
    EXPECT_EQ(Counted(200), 1);
    Run(4.0f);
    EXPECT_EQ(Counted(100), 1);
    EXPECT_EQ(Counted(200), 2);
    EXPECT_EQ(Counted(300), 1);
    EXPECT_EQ(Counted(310), 0);
    EXPECT_EQ(Counted(400), 0);
    EXPECT_EQ(Counted(410), 1);
}

TEST_F(qxMissionTest, APausingStartWaitsForAKeyAndKeepsItsScreenImagesRunning)
{
    Mission mission;
    auto& start = mission.Add<qxStartTrigger>();
    auto& image = mission.Add<qxScreenImage>();
    auto& started = mission.Add<qxCountTrigger>();
    Marker(started, 100);
    start.pauseOnStart = 1;
    start.targets = {image.GetHandle(), started.GetHandle()};
    qxScriptGame& game = Play("Pause", mission.Bytes({start.GetHandle()}));

    EXPECT_EQ(Counted(100), 1);
    EXPECT_EQ(game.missionFlag, 1);
    EXPECT_TRUE(world->IsPaused());
    ASSERT_EQ(world->GetPauseHandles().size(), 1u);
    EXPECT_NE(Scene().Find<qxScreenImage>(world->GetPauseHandles()[0]), nullptr);
    // Input steps without a key keep the pause; the second mouse button (256) does not end it, Space does.
    world->Input();
    EXPECT_TRUE(world->IsPaused());
    PressAndRunInput(256);
    EXPECT_TRUE(world->IsPaused());
    PressAndRunInput(kSpace);
    EXPECT_FALSE(world->IsPaused());
    EXPECT_TRUE(world->GetPauseHandles().empty());

    // A start fires whether or not it is enabled.
    auto* const root = Scene().Find<qxStartTrigger>(game.GetRoots().at(0));
    ASSERT_NE(root, nullptr);
    root->Disable();
    root->pauseOnStart = 0;
    root->Start(5);
    EXPECT_EQ(Counted(100), 2);
    EXPECT_FALSE(world->IsPaused());
}

TEST_F(qxMissionTest, AKeyTriggerFiresOnTheWorldsInputStepOnceArmed)
{
    Mission mission;
    auto& start = mission.Add<qxStartTrigger>();
    auto& key = mission.Add<qxKeyTrigger>();
    auto& pressed = mission.Add<qxCountTrigger>();
    Marker(pressed, 100);
    start.targets = {key.GetHandle()};
    key.targets = {pressed.GetHandle()};
    key.keyCodes = {kSpace};
    Play("Key", mission.Bytes({start.GetHandle()}));

    world->Input();
    EXPECT_EQ(Counted(100), 0);
    PressAndRunInput(kSpace);
    EXPECT_EQ(Counted(100), 1);
    // Disarmed: the next press does nothing.
    PressAndRunInput(kSpace);
    EXPECT_EQ(Counted(100), 1);
}

TEST_F(qxMissionTest, AScriptLinkLoadsItsScriptAfterTellingThePeersTheNextHandle)
{
    {
        Mission linked;
        auto& start = linked.Add<qxStartTrigger>();
        auto& counted = linked.Add<qxCountTrigger>();
        Marker(counted, 500);
        start.targets = {counted.GetHandle()};
        folder.Write("Scripts/Linked.qxScript", linked.Bytes({start.GetHandle()}));
    }
    network.hosting = true;
    scripts.network = &network;
    struct Case
    {
        const char16_t* name;
        int32_t linkedRuns;
    };
    const Case cases[] = {{u"Linked", 1}, {u"Missing", 0}, {u"..\\Scripts\\Linked", 0}, {u"C:Linked", 0}};
    int32_t runs = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(NarrowString(c.name));
        qxScriptLink& link = AddScript<qxScriptLink>();
        qxCountTrigger& after = AddScript<qxCountTrigger>();
        Marker(after, 600 + static_cast<int32_t>(&c - cases));
        link.scriptName = c.name;
        link.targets = {after.GetHandle()};
        network.sent.clear();
        const int32_t next = Scene().GetNextHandle();
        link.Handle(qxTriggerMessage::kMessageId, nullptr, 0, 0);
        runs += c.linkedRuns;
        // The linked start ran its count; the link's own targets fire whether or not a script was loaded.
        EXPECT_EQ(Counted(500), runs > 0 ? 1 : -1);
        EXPECT_EQ(after.count - after.startCount, 1);
        // First, ahead of what the linked objects mirror.
        ASSERT_GE(network.sent.size(), 1u);
        const auto& sent = network.sent[0];
        EXPECT_EQ(sent.messageId, qxScriptLinkMessage::kMessageId);
        ASSERT_EQ(sent.payload.size(), 8u);
        int32_t posted = 0;
        std::memcpy(&posted, sent.payload.data(), 4);
        EXPECT_EQ(posted, next);
        if (c.linkedRuns != 0)
        {
            // The linked root took that handle.
            EXPECT_NE(Scene().Find<qxStartTrigger>(next), nullptr);
        }
    }
    scripts.network = nullptr;
}

TEST_F(qxMissionTest, AClientTakesTheHostsNextHandleForTheLinkOnlyWhenItIsFree)
{
    qxClientRouter router;
    world->SetClient(std::make_unique<qxNetClient>(), &router);
    qxScriptLink& link = AddScript<qxScriptLink>();
    qxCountTrigger& after = AddScript<qxCountTrigger>();
    Marker(after, 700);
    link.targets = {after.GetHandle()};
    link.scriptName = u"Missing";
    // A client's entities are the world's: the host's handle must be free there.
    qxEntityManager& scene = world->GetEntityManager();
    qxCountTrigger& taken = *new qxCountTrigger(&scripts);
    scene.AddObjectWithHandle(&taken, 5000);
    struct Case
    {
        int32_t nextHandle;
        bool runs;
    };
    const Case cases[] = {{0, false}, {kClientFirstHandle + 4, false}, {5000, false}, {6000, true}};
    int32_t runs = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nextHandle);
        scene.SetNextHandle(kClientFirstHandle);
        qxScriptLinkMessage message(c.nextHandle, 3);
        link.Handle(qxScriptLinkMessage::kMessageId, &message, qxScriptLinkMessage::kWireSize, 0);
        runs += c.runs ? 1 : 0;
        // The scripts here have no network role, so a link that ran fired its count.
        EXPECT_EQ(Counted(700), runs);
        EXPECT_EQ(scene.GetNextHandle(), kClientFirstHandle);
    }
    // The record a peer takes from the host, at its exact size only.
    qxNetAllowList peers;
    AllowScriptMessages(peers);
    EXPECT_TRUE(peers.Accepts(qxScriptLinkMessage::kMessageId, qxScriptLinkMessage::kWireSize));
    EXPECT_FALSE(peers.Accepts(qxScriptLinkMessage::kMessageId, 12));
    scene.RemoveObject(&taken);
    delete &taken;
    world->SetClient(nullptr, nullptr);
}

TEST_F(qxMissionTest, APlacedTargetDrawsItsPostAndPointerInEveryEditorPass)
{
    qxTriggerTarget& target = AddScript<qxTriggerTarget>();
    target.position = {1.0f, 2.0f, 3.0f};
    const float half = std::sqrt(0.5f);
    // A quarter turn about y: the pointer (the local z axis) lies along +x.
    target.rotation = {0.0f, half, 0.0f, half};
    for (const int32_t pass : {0, 17})
    {
        video->ClearCalls();
        qxTriggerRender render(nullptr, pass);
        target.Handle(qxTriggerRender::kMessageId, &render, sizeof(render), 0);
        std::vector<std::string> lines;
        for (const std::string& call : video->Calls())
        {
            if (call.rfind("DrawLine", 0) == 0)
                lines.push_back(call.substr(0, call.rfind(' ')));
        }
        EXPECT_EQ(lines, (std::vector<std::string>{"DrawLine 1 2 3 1 12 3", "DrawLine 1 2 3 11 2 3"})) << pass;
    }
}

TEST_F(qxMissionTest, VolumesDrawTheOneSharedSphereScaledToTheirRadiusUnturnedInItsPassOnly)
{
    folder.Write("Models/UnitSphere.QXM", SampleMeshBytes(SampleUnitSphereMesh(), 4));
    int32_t materials = 0;
    video->onLoadShader = [&materials](const qxString&) -> qxShader* {
        ++materials;
        return new qxOnePassShader;
    };
    // Each draw as "pass: diagonal | translation", or "turned" when the matrix holds more than a scale.
    int32_t pass = 0;
    std::vector<std::string> draws;
    const int32_t worldId = RegisterShaderParamName(u"World");
    video->onDrawIndexed = [&] {
        const qxShaderParam* const param = video->GetBoundShader()->FindParamInChain(worldId);
        ASSERT_NE(param, nullptr);
        const qxMatrix m = static_cast<const qxMatrix*>(param->value.pointer)->Transposed();
        bool turned = false;
        for (int32_t row = 0; row < 3; ++row)
            for (int32_t column = 0; column < 3; ++column)
                turned = turned || (row != column && std::fabs(m.m[row][column]) > 1e-5f);
        char text[128];
        std::snprintf(text, sizeof text, "%d: %g %g %g | %g %g %g", pass, m.m[0][0], m.m[1][1], m.m[2][2],
                      std::round(m.m[3][0] * 1000.0f) / 1000.0f, std::round(m.m[3][1] * 1000.0f) / 1000.0f,
                      std::round(m.m[3][2] * 1000.0f) / 1000.0f);
        draws.push_back(turned ? "turned" : text);
    };

    qxTriggerTarget& carrier = AddScript<qxTriggerTarget>();
    carrier.position = {100.0f, 0.0f, 0.0f};
    // A quarter turn about y: the carrier's local z lies along world +x.
    const float half = std::sqrt(0.5f);
    carrier.rotation = {0.0f, half, 0.0f, half};
    qxVolumeTrigger& alone = AddScript<qxVolumeTrigger>();
    alone.position = {1.0f, 2.0f, 3.0f};
    alone.radius = 4.0f;
    qxVolumeTrigger& carried = AddScript<qxVolumeTrigger>();
    carried.position = {0.0f, 0.0f, 5.0f};
    carried.radius = 2.0f;
    // A handle of nothing and 0 draw no sphere; the carrier's is drawn in its frame.
    carried.anchorTriggers = {0, 99999, carrier.GetHandle()};
    for (pass = 0; pass < 32; ++pass)
    {
        for (qxVolumeTrigger* const volume : {&alone, &carried})
        {
            qxTriggerRender render(nullptr, pass);
            volume->Handle(qxTriggerRender::kMessageId, &render, sizeof(render), 0);
        }
    }
    EXPECT_EQ(draws, (std::vector<std::string>{"4: 4 4 4 | 1 2 3", "4: 2 2 2 | 105 0 0"}));
    EXPECT_EQ(materials, 1);
    video->onDrawIndexed = nullptr;
    video->onLoadShader = nullptr;
}

TEST_F(qxMissionTest, AVolumeWhoseSphereFileIsMissingIsLoggedOnceAndDrawsNothing)
{
    qxLogCapture log;
    qxVolumeTrigger& volume = AddScript<qxVolumeTrigger>();
    video->ClearCalls();
    for (int32_t pass = 0; pass < 32; ++pass)
    {
        qxTriggerRender render(nullptr, pass);
        volume.Handle(qxTriggerRender::kMessageId, &render, sizeof(render), 0);
    }
    // Looked for once, not at every draw.
    EXPECT_EQ(log.Count("UnitSphere.QXM"), 1);
    for (const std::string& call : video->Calls())
        EXPECT_NE(call.rfind("DrawIndexed", 0), 0u) << call;
}

class qxDetectorTest : public qxMissionTest
{
  protected:
    qxBoxEntity& AddBox(const qxVector3& at) { return AddEntity<qxBoxEntity>(World().GetPhysicsWorld(), at); }

    // A volume at the point that watches what the reporter reports and passes its reports to the recorder.
    qxVolumeTrigger& AddVolume(const qxVector3& at, float radius, qxVolumeRecorder& recorder)
    {
        qxVolumeTrigger& volume = AddScript<qxVolumeTrigger>();
        volume.position = at;
        volume.radius = radius;
        volume.enterTargets = {recorder.GetHandle()};
        volume.leaveTargets = {recorder.GetHandle()};
        return volume;
    }
    void TriggerVolume(qxVolumeTrigger& volume, int32_t sender)
    {
        qxTriggerMessage message(sender);
        volume.Handle(qxTriggerMessage::kMessageId, &message, sizeof(message), 0);
    }
    static std::string Report(const char* what, int32_t anchor, const qxMessageReceiver& entity)
    {
        return std::string(what) + " " + std::to_string(anchor) + " " + std::to_string(entity.GetHandle());
    }
};

TEST_F(qxDetectorTest, FirstTestsReportEveryoneThenOnlyChangesAndTheSubjectIsToldNothing)
{
    qxBoxEntity& inside = AddBox({0.0f, 50.0f, 0.0f});
    qxBoxEntity& outside = AddBox({0.0f, 50.0f, 40.0f});
    qxReporter& watched = AddEntity<qxReporter>(std::vector<int32_t>{inside.GetHandle(), outside.GetHandle()});
    qxVolumeRecorder& recorder = AddEntity<qxVolumeRecorder>();
    qxVolumeTrigger& volume = AddVolume({0.0f, 50.0f, 0.0f}, 5.0f, recorder);
    TriggerVolume(volume, watched.GetHandle());
    Run(kStep);
    EXPECT_EQ(recorder.reports, (std::vector<std::string>{Report("enter", 0, inside), Report("leave", 0, outside)}));

    // The outside box drives through: exactly one enter and one leave.
    recorder.reports.clear();
    for (float z = 40.0f; z >= -40.0f; z -= 2.0f)
    {
        outside.MoveTo({0.0f, 50.0f, z});
        Run(kStep);
    }
    EXPECT_EQ(recorder.reports, (std::vector<std::string>{Report("enter", 0, outside), Report("leave", 0, outside)}));
    // The test is the bare one: neither box heard of the sphere.
    EXPECT_TRUE(inside.told.empty());
    EXPECT_TRUE(outside.told.empty());

    // The volume reports its detector, over whatever the asker had.
    qxGetTriggerTarget asked;
    asked.handles = {1, 2, 3};
    Scene().SendGetTriggerTarget(volume.GetHandle(), &asked, 0);
    ASSERT_EQ(asked.handles.size(), 1u);
    auto* const detector = Scene().Find<qxEntityDetector>(asked.handles[0]);
    ASSERT_NE(detector, nullptr);
    // As a target: its sphere and place, health 1 of 0; the priority stays as the asker set it.
    qxTargetMessage target;
    target.priority = 0.25f;
    EXPECT_EQ(SendTargetMessage(&Scene(), detector->GetHandle(), target, 0), 1);
    EXPECT_EQ(target.geometry, static_cast<qxPhysicsObject*>(&detector->GetSphere()));
    EXPECT_EQ(target.position.y, 50.0f);
    EXPECT_EQ(target.health, 1.0f);
    EXPECT_EQ(target.maxHealth, 0.0f);
    EXPECT_EQ(target.priority, 0.25f);
}

TEST_F(qxDetectorTest, TriggeringTwiceDoublesReportsAndAGoneSubjectLeavesWithoutAReport)
{
    qxBoxEntity& box = AddBox({0.0f, 50.0f, 0.0f});
    qxReporter& watched = AddEntity<qxReporter>(std::vector<int32_t>{box.GetHandle()});
    qxVolumeRecorder& recorder = AddEntity<qxVolumeRecorder>();
    qxVolumeTrigger& volume = AddVolume({0.0f, 50.0f, 0.0f}, 5.0f, recorder);
    TriggerVolume(volume, watched.GetHandle());
    TriggerVolume(volume, watched.GetHandle());
    Run(kStep);
    EXPECT_EQ(recorder.reports, (std::vector<std::string>(2, Report("enter", 0, box))));
    qxGetTriggerTarget asked;
    Scene().SendGetTriggerTarget(volume.GetHandle(), &asked, 0);
    EXPECT_EQ(asked.handles.size(), 2u);

    // The box leaves the scene: its entries go, with no leave.
    recorder.reports.clear();
    Scene().RemoveObject(&box);
    Run(kStep);
    EXPECT_TRUE(recorder.reports.empty());
    for (const int32_t handle : asked.handles)
        EXPECT_TRUE(Scene().Find<qxEntityDetector>(handle)->GetSubjects().empty());

    // A disabled volume makes no detector.
    volume.enabled = 0;
    TriggerVolume(volume, watched.GetHandle());
    qxGetTriggerTarget again;
    Scene().SendGetTriggerTarget(volume.GetHandle(), &again, 0);
    EXPECT_EQ(again.handles.size(), 2u);
}

TEST_F(qxDetectorTest, AnAttachedSphereRidesOnTheLastReportedEntityAndOutlivesItWithoutAutoDestroy)
{
    for (const uint8_t autoDestroy : {uint8_t{0}, uint8_t{1}})
    {
        SCOPED_TRACE(static_cast<int>(autoDestroy));
        qxBoxEntity& first = AddBox({100.0f, 50.0f, 0.0f});
        qxBoxEntity& second = AddBox({200.0f, 50.0f, 0.0f});
        qxBoxEntity& carrier = AddBox({300.0f, 50.0f, 0.0f});
        qxBoxEntity& subject = AddBox({300.0f, 50.0f, 10.0f});
        qxReporter& carriers =
            AddEntity<qxReporter>(std::vector<int32_t>{first.GetHandle(), second.GetHandle(), carrier.GetHandle()});
        qxReporter& watched = AddEntity<qxReporter>(std::vector<int32_t>{subject.GetHandle()});
        qxVolumeRecorder& recorder = AddEntity<qxVolumeRecorder>();
        qxVolumeTrigger& volume = AddVolume({0.0f, 0.0f, 10.0f}, 3.0f, recorder);
        volume.autoDestroy = autoDestroy;
        volume.anchorTriggers = {carriers.GetHandle()};
        volume.watchedTriggers = {watched.GetHandle()};
        TriggerVolume(volume, 0);
        Run(kStep);
        EXPECT_EQ(recorder.reports, (std::vector<std::string>{Report("enter", carrier.GetHandle(), subject)}));
        qxGetTriggerTarget asked;
        Scene().SendGetTriggerTarget(volume.GetHandle(), &asked, 0);
        ASSERT_EQ(asked.handles.size(), 1u);
        auto* const detector = Scene().Find<qxEntityDetector>(asked.handles[0]);
        ASSERT_NE(detector, nullptr);
        qxOrientation where;
        Scene().SendOrientation(detector->GetHandle(), &where, 0);
        EXPECT_NEAR(where.position.x, 300.0f, 1e-3f);
        EXPECT_NEAR(where.position.z, 10.0f, 1e-3f);

        // The carrier goes: the sphere stays where it was (and keeps watching) or goes with it.
        recorder.reports.clear();
        Scene().RemoveObject(&carrier);
        Run(kStep);
        subject.MoveTo({300.0f, 50.0f, 40.0f});
        Run(kStep);
        Scene().DeletePending();
        if (autoDestroy == 0)
        {
            EXPECT_EQ(detector->GetAnchor(), 0);
            EXPECT_EQ(recorder.reports, (std::vector<std::string>{Report("leave", 0, subject)}));
        }
        else
        {
            EXPECT_EQ(Scene().FindObjectByHandle(asked.handles[0]), nullptr);
            EXPECT_TRUE(recorder.reports.empty());
        }
        // The next case's boxes stand elsewhere.
        subject.MoveTo({0.0f, -500.0f, 0.0f});
    }
}

TEST_F(qxDetectorTest, AVolumeRadiusFromAFileIsNeverNegativeOrNotANumber)
{
    for (const float radius : {-1.0f, std::numeric_limits<float>::quiet_NaN(), 4.0f})
    {
        SCOPED_TRACE(radius);
        qxDumpBytes dump;
        dump.Object(qxVolumeTrigger::kTypeId);
        dump.Int(0).Float(0).Float(50).Float(0).Float(radius).Byte(1);
        dump.Int(0).Int(0).Int(0).Int(0); // node rectangle
        dump.Int(0).Int(0).Int(0).Int(0); // enter, leave, watched, attach-to
        qxMemoryStream stream(u"Scripts\\Radius.qxScript", dump.bytes);
        qxSerializeLoad reader(&Scene(), &scripts);
        scripts.registry.PrimeReader(reader);
        std::vector<int32_t> roots;
        reader.ReadDump(stream, roots, true);
        ASSERT_EQ(roots.size(), 1u);
        auto* const volume = Scene().Find<qxVolumeTrigger>(roots[0]);
        ASSERT_NE(volume, nullptr);
        // A negative radius is taken as none; one that is not a number is refused by the reader, as every
        // number of a mission file that is not finite, and the default stays.
        EXPECT_EQ(volume->radius, radius == 4.0f ? 4.0f : (std::isnan(radius) ? qxVolumeTrigger().radius : 0.0f));
        // A sphere of that radius is made and tested without the physics library aborting.
        qxBoxEntity& box = AddBox({0.0f, 50.0f, 0.0f});
        qxReporter& watched = AddEntity<qxReporter>(std::vector<int32_t>{box.GetHandle()});
        TriggerVolume(*volume, watched.GetHandle());
        Run(kStep);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// The AI driver action on cars its car triggers made

class qxCreateAIDriverTest : public qxMissionTest
{
  protected:
    // A car action of the sample type, each trigger a car further along the street to the south.
    qxCreateCar& CarMaker()
    {
        auto& maker = AddScript<qxCreateCar>();
        maker.carType = u"Sample";
        maker.position = {250.0f, 0.0f, 0.0f};
        return maker;
    }
    static void Trigger(qxMessageReceiver& object, int32_t sender = 0)
    {
        qxTriggerMessage message(sender);
        object.Handle(qxTriggerMessage::kMessageId, &message, static_cast<int32_t>(sizeof message), 0);
    }
    void MakeCar(qxCreateCar& maker)
    {
        Trigger(maker);
        maker.position.z += 200.0f;
    }
    std::vector<int32_t> Report(qxMessageReceiver& object)
    {
        qxGetTriggerTarget asked;
        Scene().SendGetTriggerTarget(object.GetHandle(), &asked, 0);
        return asked.handles;
    }
    qxCar* CarOf(int32_t handle) { return Scene().Find<qxCar>(handle); }
    qxAIDriver* AIDriverOf(int32_t handle)
    {
        qxCar* const car = CarOf(handle);
        return car != nullptr ? dynamic_cast<qxAIDriver*>(car->GetDriver()) : nullptr;
    }
};

TEST_F(qxCreateAIDriverTest, EquipsTheLastReportedCarOfEachSourceWithTheActionsSettings)
{
    qxCreateCar& maker = CarMaker();
    for (int32_t i = 0; i < 3; ++i)
        MakeCar(maker);
    auto& hunted = AddScript<qxDummyTrigger>();
    auto& action = AddScript<qxCreateAIDriver>();
    auto& after = AddScript<qxCountTrigger>();
    Marker(after, 500);
    action.carTriggers = {maker.GetHandle()};
    action.route = {hunted.GetHandle(), maker.GetHandle()};
    action.maxVelocity = 300.0f;
    action.maxAcceleration = 0.8f;
    action.allowWeaponControl = 0;
    action.allowBoostControl = 2;
    action.respawnNearTarget = 3;
    action.crushTraffic = 4;
    action.priority = 0.7f;
    action.lights = 1;
    action.horn = 1;
    action.targets = {after.GetHandle()};
    Trigger(action);

    const std::vector<int32_t> made = maker.createdCars;
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(AIDriverOf(made[0]), nullptr);
    EXPECT_EQ(AIDriverOf(made[1]), nullptr);
    qxAIDriver* const driver = AIDriverOf(made[2]);
    ASSERT_NE(driver, nullptr) << "exactly one driver, in the third car";
    EXPECT_NE(driver->GetHandle(), 0);
    EXPECT_EQ(driver->maxSpeed, 300.0f);
    EXPECT_EQ(driver->throttleLevel, 0.8f);
    EXPECT_EQ(driver->sources, action.route);
    EXPECT_EQ(driver->weaponsAllowed, 0);
    EXPECT_EQ(driver->behaviour, (std::array<uint8_t, 3>{2, 3, 4}));
    qxCar& car = *CarOf(made[2]);
    EXPECT_EQ(car.GetTargetPriority(), 0.7f);
    EXPECT_TRUE(car.AreHeadlightsOn());
    ASSERT_NE(car.GetBuiltInSpecial(), nullptr);
    EXPECT_EQ(car.GetDriverModel(), nullptr) << "no driver model named: the car keeps its own";
    EXPECT_EQ(action.equippedCars, std::vector<int32_t>{made[2]});
    EXPECT_EQ(Report(action), std::vector<int32_t>{made[2]});
    EXPECT_EQ(Counted(500), 1) << "then it fires its targets";

    // Disabled: nothing is equipped and nothing fired.
    action.enabled = 0;
    MakeCar(maker);
    Trigger(action);
    EXPECT_EQ(AIDriverOf(maker.createdCars.back()), nullptr);
    EXPECT_EQ(action.equippedCars.size(), 1u);
    EXPECT_EQ(Counted(500), 1);
}

TEST_F(qxCreateAIDriverTest, ASourceThatMakesMoreCarsGetsOneMoreEachTriggerAndTheSenderServesWithoutSources)
{
    qxCreateCar& maker = CarMaker();
    auto& action = AddScript<qxCreateAIDriver>();
    MakeCar(maker);
    // No car triggers: the trigger's sender is asked.
    Trigger(action, maker.GetHandle());
    MakeCar(maker);
    Trigger(action, maker.GetHandle());
    ASSERT_EQ(maker.createdCars.size(), 2u);
    EXPECT_NE(AIDriverOf(maker.createdCars[0]), nullptr);
    EXPECT_NE(AIDriverOf(maker.createdCars[1]), nullptr);
    EXPECT_EQ(action.equippedCars, maker.createdCars);

    // The report appends to what the asker holds, and drops the cars that are gone.
    CarOf(maker.createdCars[0])->Destroy();
    Scene().DeletePending();
    qxGetTriggerTarget asked;
    asked.handles = {77};
    Scene().SendGetTriggerTarget(action.GetHandle(), &asked, 0);
    EXPECT_EQ(asked.handles, (std::vector<int32_t>{77, maker.createdCars.back()}));
    EXPECT_EQ(action.equippedCars.size(), 1u);
}

TEST_F(qxCreateAIDriverTest, ACarsOldDriverIsDetachedThenEndedAndTheCarStays)
{
    qxCreateCar& maker = CarMaker();
    MakeCar(maker);
    const int32_t carHandle = maker.createdCars[0];
    auto& action = AddScript<qxCreateAIDriver>();
    action.carTriggers = {maker.GetHandle()};
    Trigger(action);
    qxAIDriver* const first = AIDriverOf(carHandle);
    ASSERT_NE(first, nullptr);
    const int32_t firstHandle = first->GetHandle();
    const int32_t firstPlayer = first->GetPlayerHandle();
    Trigger(action);
    Scene().DeletePending();
    ASSERT_NE(CarOf(carHandle), nullptr) << "the car survives its old driver";
    qxAIDriver* const second = AIDriverOf(carHandle);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->GetHandle(), firstHandle);
    EXPECT_EQ(Scene().FindObjectByHandle(firstHandle), nullptr);
    EXPECT_EQ(Scene().FindObjectByHandle(firstPlayer), nullptr) << "the old driver's player went with it";
    EXPECT_EQ(action.equippedCars, (std::vector<int32_t>{carHandle, carHandle}));
    EXPECT_EQ(Report(action), (std::vector<int32_t>{carHandle, carHandle}));
}

TEST_F(qxCreateAIDriverTest, ANonCarReportStaysInTheListUntilItIsGone)
{
    auto& notACar = AddScript<qxDummyTrigger>();
    auto& source = AddScript<qxCreateAIDriver>();
    // A source that reports the dummy: another action that equipped it.
    source.equippedCars = {notACar.GetHandle()};
    auto& action = AddScript<qxCreateAIDriver>();
    action.carTriggers = {source.GetHandle(), 0, 987654};
    Trigger(action);
    EXPECT_EQ(action.equippedCars, std::vector<int32_t>{notACar.GetHandle()});
    EXPECT_EQ(Report(action), std::vector<int32_t>{notACar.GetHandle()});
    notACar.Destroy();
    Scene().DeletePending();
    EXPECT_TRUE(Report(action).empty());
}

TEST_F(qxCreateAIDriverTest, ADriverModelIsTheActionsAndLeavesTheCarWithIt)
{
    ASSERT_TRUE(WriteSampleModels());
    qxCreateCar& maker = CarMaker();
    MakeCar(maker);
    auto& action = AddScript<qxCreateAIDriver>();
    action.carTriggers = {maker.GetHandle()};
    action.driverName = u"Models\\Shell.QXM";
    Trigger(action);
    qxCar& car = *CarOf(maker.createdCars[0]);
    ASSERT_NE(car.GetDriverModel(), nullptr);
    qxMeshInstance* const first = car.GetDriverModel();
    Trigger(action);
    EXPECT_NE(car.GetDriverModel(), nullptr);
    EXPECT_NE(car.GetDriverModel(), first) << "the old one was replaced";
    // Outside the game's folders: refused, the car keeps what it had.
    qxMeshInstance* const kept = car.GetDriverModel();
    action.driverName = u"..\\..\\Secret.QXM";
    {
        qxLogCapture log;
        Trigger(action);
        EXPECT_EQ(log.Count("not a game path"), 1);
    }
    EXPECT_EQ(car.GetDriverModel(), kept);
    action.Destroy();
    Scene().DeletePending();
    EXPECT_EQ(car.GetDriverModel(), nullptr) << "the model went with the action";
}

TEST_F(qxCreateAIDriverTest, AMissionsAICarDrivesAtThePlayersCar)
{
    Mission mission;
    auto& start = mission.Add<qxStartTrigger>();
    auto& prey = mission.Add<qxCreateCar>();
    auto& hunter = mission.Add<qxCreateCar>();
    auto& ai = mission.Add<qxCreateAIDriver>();
    start.targets = {prey.GetHandle(), hunter.GetHandle()};
    prey.carType = u"Sample";
    prey.position = {0.0f, 0.0f, -200.0f};
    hunter.carType = u"Sample";
    hunter.position = {0.0f, 0.0f, 800.0f};
    hunter.targets = {ai.GetHandle()};
    ai.route = {prey.GetHandle()};
    ai.maxVelocity = 400.0f;
    Play("Hunt", mission.Bytes({start.GetHandle()}));
    Run(0.1f);

    std::vector<qxMessageReceiver*> found;
    Scene().CollectHandlers(found, qxUpdate);
    qxAIDriver* driver = nullptr;
    for (qxMessageReceiver* const object : found)
    {
        if (auto* const candidate = dynamic_cast<qxAIDriver*>(object))
            driver = candidate;
    }
    ASSERT_NE(driver, nullptr);
    qxCar* const hunterCar = driver->GetCar();
    ASSERT_NE(hunterCar, nullptr);
    const int32_t preyHandle = driver->currentTarget;
    qxCar* const preyCar = CarOf(preyHandle);
    ASSERT_NE(preyCar, nullptr) << "it hunts the car the other action made";
    const float before = (hunterCar->GetPosition() - preyCar->GetPosition()).Length();
    Run(4.0f);
    EXPECT_LT((hunterCar->GetPosition() - preyCar->GetPosition()).Length(), before - 300.0f);
}

// A mission as an author wires it in the editor: the player's car and its human driver, a second car for the
// computer. However the computer driver is linked to the cars, the player keeps the human driver's car: the keys,
// the camera and the HUD stay on it, and only the other car is driven by the computer.
TEST_F(qxCreateAIDriverTest, ThePlayerKeepsTheHumanDriversCarHoweverTheComputerDriverIsLinked)
{
    enum class Wiring
    {
        OwnCarAsSubject,
        BothCarsAsSubjects,
        FiredByThePlayersCar,
    };
    for (const Wiring wiring : {Wiring::OwnCarAsSubject, Wiring::BothCarsAsSubjects, Wiring::FiredByThePlayersCar})
    {
        SCOPED_TRACE(static_cast<int>(wiring));
        Mission mission;
        auto& start = mission.Add<qxStartTrigger>();
        auto& mine = mission.Add<qxCreateCar>();
        auto& human = mission.Add<qxCreateHumanDriver>();
        auto& rival = mission.Add<qxCreateCar>();
        auto& ai = mission.Add<qxCreateAIDriver>();
        start.targets = {mine.GetHandle(), rival.GetHandle()};
        mine.carType = u"Sample";
        mine.position = {0.0f, 0.0f, 250.0f};
        mine.targets = {human.GetHandle()};
        human.sourceTriggers = {mine.GetHandle()};
        rival.carType = u"Sample";
        rival.position = {60.0f, 0.0f, 250.0f};
        rival.targets = {ai.GetHandle()};
        if (wiring == Wiring::OwnCarAsSubject)
            ai.carTriggers = {rival.GetHandle()};
        if (wiring == Wiring::BothCarsAsSubjects)
            ai.carTriggers = {rival.GetHandle(), mine.GetHandle()};
        if (wiring == Wiring::FiredByThePlayersCar)
            mine.targets.push_back(ai.GetHandle());
        qxScriptGame& game = Play("Racer", mission.Bytes({start.GetHandle()}));
        Run(0.5f);

        const qxPlayer* const player = game.GetLocalPlayer();
        ASSERT_NE(player, nullptr);
        qxCar* const car = player->GetCar();
        ASSERT_NE(car, nullptr) << "the player has a car";
        EXPECT_NEAR(car->GetPosition().x, 0.0f, 20.0f) << "the human driver's car, not the computer's at 60";
        EXPECT_NE(car->GetDriver<qxHumanDriver>(), nullptr);
        EXPECT_EQ(car->GetDriver<qxAIDriver>(), nullptr);
        ASSERT_NE(world->GetCamera(), nullptr);
        EXPECT_EQ(world->GetCamera()->target, player->GetHandle());
        world->ResetScene();
        Scene().DeletePending();
    }
}
