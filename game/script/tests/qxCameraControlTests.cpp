// The script's camera action on the game's follow camera and the control item on real cars of the sample city:
// the blends and their ends, the camera handed from one action to the next, the look-at target, the editor's
// pose lines; the item's kinds on a driven, armed car, the cars it picks from what the triggers report, and the
// driver's target.
#include "vehicles/tests/qxCarMineGunFixture.h"

#include "base/tests/qxLogCapture.h"
#include "tools/SampleBuilder.h"
#include "tools/SampleDrivers.h"

#include "characters/qxDriver.h"
#include "characters/qxPlayer.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxGameMessages.h"
#include "script/actions/qxControlItem.h"
#include "script/actions/qxCreateCamera.h"
#include "script/actions/qxCreateCar.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "script/machinery/qxTriggerTarget.h"
#include "session/qxGame.h"
#include "session/qxGameWorld.h"
#include "session/qxScriptGame.h"
#include "vehicles/qxCamMode.h"
#include "vehicles/qxCarBoost.h"
#include "vehicles/qxCarSpecial.h"
#include "vehicles/qxCarTypeTable.h"
#include "vehicles/qxEntityCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace
{

// The session, its cars and the script's objects end on the scene reset; the camera is the program's.
void EndScene(qxGameWorld& world)
{
    world.ResetScene();
    if (qxEntityCamera* const camera = world.GetCamera())
    {
        world.SetCamera(nullptr);
        world.GetWorld().SetCurrentCamera(nullptr);
        camera->Destroy();
    }
    world.GetEntityManager().DeletePending();
}

// Answers qxGetTriggerTarget with a fixed list, as a creating action reports what it made.
class qxReporter : public qxTrigger
{
    QX_DECLARE_CLASS(qxReporter)
    QX_DECLARE_MESSAGE_MAP(qxReporter, qxTrigger)

  public:
    qxReporter() : qxTrigger(nullptr) { QX_ON_MESSAGE(OnGetTarget); }

    std::vector<int32_t> reported;

  private:
    void OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&)
    {
        auto& answer = query;
        answer.handles.insert(answer.handles.end(), reported.begin(), reported.end());
    }
};

// Notes the senders of the trigger messages it gets.
class qxFiredTarget : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxFiredTarget)
    QX_DECLARE_MESSAGE_MAP(qxFiredTarget, qxMessageReceiver)

  public:
    qxFiredTarget() { QX_ON_MESSAGE(OnTrigger); }

    std::vector<int32_t> senders;

  private:
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
    {
        senders.push_back(TriggerSender(message));
    }
};

class qxCameraControlTest : public qxCarMineGunTest
{
  protected:
    void SetUp() override
    {
        qxCarMineGunTest::SetUp();
        if (HasFatalFailure())
            return;
        scripts.stage = world->GetScriptStage();
        // The session makes the game's follow camera.
        GameWithPlayerAt({0.0f, 0.0f, 0.0f});
        ASSERT_NE(world->GetCamera(), nullptr);
        fired = std::make_unique<qxFiredTarget>();
        Scene().AddObject(fired.get());
    }

    void TearDown() override
    {
        for (auto& receiver : receivers)
            Scene().RemoveObject(receiver.get());
        receivers.clear();
        if (fired != nullptr)
            Scene().RemoveObject(fired.get());
        fired.reset();
        cars.clear();
        givers.reset();
        EndScene(*world);
        // The car types hold the video device's textures.
        world->SetCarTypes(nullptr);
        table.reset();
        scripts.stage = {};
        qxCarMineGunTest::TearDown();
    }

    qxEntityManager& Scene() { return world->GetEntityManager(); }
    qxEntityCamera& Camera() { return *world->GetCamera(); }

    // A script object in the game's scene, which ends it with the script; its targets are the fired target.
    template <typename T> T& AddScript()
    {
        T* const object = new T(&scripts);
        Scene().AddObject(object);
        object->targets = {fired->GetHandle()};
        return *object;
    }
    qxReporter& Reporter(std::vector<int32_t> reported)
    {
        auto reporter = std::make_unique<qxReporter>();
        reporter->reported = std::move(reported);
        Scene().AddObject(reporter.get());
        qxReporter& added = *reporter;
        receivers.push_back(std::move(reporter));
        return added;
    }

    static void Trigger(qxTrigger& trigger, int32_t sender = 0)
    {
        qxTriggerMessage message(sender);
        trigger.Handle(qxTriggerMessage::kMessageId, &message, static_cast<int32_t>(sizeof message), 0);
    }
    // Steps of the camera action of dt seconds each.
    static void Steps(qxCreateCamera& action, int32_t count, float dt)
    {
        for (int32_t i = 0; i < count; ++i)
            action.Update(dt);
    }

    // A quarter turn about y.
    static qxQuaternion QuarterTurn()
    {
        const float half = std::sqrt(0.5f);
        return {0.0f, half, 0.0f, half};
    }

    // A camera move along x from 0 to 100, a quarter turn, and the FOV from 1.0 to 1.5, each over 5 seconds.
    qxCreateCamera& Move()
    {
        auto& action = AddScript<qxCreateCamera>();
        action.posA = {0.0f, 10.0f, 0.0f};
        action.posB = {100.0f, 10.0f, 0.0f};
        action.rotB = QuarterTurn();
        action.fovA = 1.0f;
        action.fovB = 1.5f;
        return action;
    }

    std::unique_ptr<qxFiredTarget> fired;
    qxScriptServices scripts;
    std::vector<std::unique_ptr<qxMessageReceiver>> receivers;
    std::unique_ptr<qxCarTypeTable> table;
};

TEST(qxCameraEase, TheCurveFollowsItsFlagsAndRestsAtItsEndsOutsideTheBlend)
{
    const struct
    {
        float x;
        bool smoothStart;
        bool smoothEnd;
        float expected;
    } kCases[] = {
        {0.25f, false, false, 0.25f},
        {0.5f, true, true, 0.5f},
        {0.25f, true, true, 0.14644661f},
        // One flag: from the start's curve to the end's, mixed by x.
        {0.25f, true, false, 0.14644661f * 0.75f + 0.25f * 0.25f},
        {0.25f, false, true, 0.25f * 0.75f + 0.14644661f * 0.25f},
        // Past the end the smooth end would swing back (to 0 at x = 2); before the start it would climb.
        {1.2f, false, true, 1.0f},
        {2.0f, true, true, 1.0f},
        {2.0f, false, true, 1.0f},
        {-0.5f, true, false, 0.0f},
    };
    for (const auto& c : kCases)
    {
        EXPECT_NEAR(qxCreateCamera::Ease(c.x, c.smoothStart, c.smoothEnd), c.expected, 1e-6f)
            << c.x << " " << c.smoothStart << c.smoothEnd;
    }
    EXPECT_EQ(qxCreateCamera::Ease(0.5f, true, true), 0.5f);
    // A blend of no length (or none at all in the file) is run at once, never a division by zero.
    for (const float blend : {0.0f, -1.0f, std::nanf("")})
    {
        EXPECT_GT(qxCreateCamera::BlendFraction(0.0f, blend), 1.0f) << blend;
        EXPECT_EQ(qxCreateCamera::Ease(qxCreateCamera::BlendFraction(0.0f, blend), true, true), 1.0f) << blend;
    }
}

TEST_F(qxCameraControlTest, AMoveReachesPoseBAtItsBlendTimeAndFiresOnTheFirstStepPastIt)
{
    qxCreateCamera& action = Move();
    Camera().view = 0;
    Trigger(action);
    EXPECT_EQ(Camera().view, kCamModeScripted);
    EXPECT_EQ(Camera().target, 0);
    EXPECT_EQ(Camera().scriptAction, action.GetHandle());
    // Pose A and FOV A at once.
    EXPECT_EQ(Camera().frustum.position.x, 0.0f);
    EXPECT_FLOAT_EQ(Camera().GetFov(), 1.0f);

    Steps(action, 5, 0.5f);
    EXPECT_NEAR(Camera().frustum.position.x, 50.0f, 1e-3f);
    Steps(action, 5, 0.5f);
    ASSERT_FLOAT_EQ(action.elapsed, 5.0f);
    EXPECT_NEAR(Camera().frustum.position.x, 100.0f, 1e-3f);
    EXPECT_NEAR(Camera().orientation.y, QuarterTurn().y, 1e-5f);
    EXPECT_NEAR(Camera().orientation.w, QuarterTurn().w, 1e-5f);
    EXPECT_NEAR(Camera().GetFov(), 1.5f, 1e-5f);
    EXPECT_TRUE(fired->senders.empty()) << "at the blend time the fractions are 1, not past it";
    EXPECT_EQ(action.active, 1);

    action.Update(1.0f / 75.0f);
    EXPECT_EQ(fired->senders, std::vector<int32_t>{action.GetHandle()});
    EXPECT_EQ(action.active, 0);
    Steps(action, 75, 1.0f / 75.0f);
    EXPECT_EQ(fired->senders.size(), 1u);
    // Nothing restores the camera: it stays at pose B in the scripted mode.
    EXPECT_EQ(Camera().view, kCamModeScripted);
    EXPECT_NEAR(Camera().frustum.position.x, 100.0f, 1e-3f);
}

TEST_F(qxCameraControlTest, BothSmoothFlagsPutTheCameraExactlyHalfwayAtHalfTime)
{
    qxCreateCamera& action = Move();
    action.smoothStartPos = 1;
    action.smoothEndPos = 1;
    Trigger(action);
    action.Update(1.25f);
    EXPECT_LT(Camera().frustum.position.x, 25.0f);
    action.Update(1.25f);
    EXPECT_EQ(Camera().frustum.position.x, 50.0f);
}

TEST_F(qxCameraControlTest, ASmoothEndRestsAtPoseBWhileALongerFovBlendRunsOn)
{
    // The position blend ends smoothly after 5 seconds; the FOV blend lasts 10. The camera must stay at B
    // instead of swinging back to A by the tenth second.
    qxCreateCamera& action = Move();
    action.smoothEndPos = 1;
    action.fovBlend = 10.0f;
    Trigger(action);
    for (const float until : {5.0f, 6.0f, 7.5f, 10.0f})
    {
        action.Update(until - action.elapsed);
        EXPECT_NEAR(Camera().frustum.position.x, 100.0f, 1e-3f) << until;
    }
    EXPECT_TRUE(fired->senders.empty());
    action.Update(0.1f);
    EXPECT_EQ(fired->senders.size(), 1u);
}

TEST_F(qxCameraControlTest, ZeroBlendsCutToPoseBAndFireOnTheTrigger)
{
    qxCreateCamera& action = Move();
    action.posBlend = 0.0f;
    action.rotBlend = 0.0f;
    action.fovBlend = 0.0f;
    action.smoothStartFov = 1;
    action.smoothEndFov = 1;
    Trigger(action);
    EXPECT_EQ(Camera().frustum.position.x, 100.0f);
    EXPECT_FALSE(std::isnan(Camera().orientation.w));
    EXPECT_NEAR(Camera().orientation.w, QuarterTurn().w, 1e-5f);
    EXPECT_NEAR(Camera().GetFov(), 1.5f, 1e-5f);
    EXPECT_EQ(fired->senders.size(), 1u);
    EXPECT_EQ(action.active, 0);
}

TEST_F(qxCameraControlTest, ALookAtTargetLeavesThePoseToTheCameraAndOnlyTheFovBlends)
{
    qxCar& car = Spawn({0.0f, 0.0f, 100.0f});
    qxReporter& looked = Reporter({7, car.GetHandle()});
    qxCreateCamera& action = Move();
    action.lookAtTrigger = looked.GetHandle();
    action.fovBlend = 2.0f;
    Camera().frustum.position = {1.0f, 2.0f, 3.0f};
    Trigger(action);
    EXPECT_EQ(Camera().view, kCamModeScripted);
    EXPECT_EQ(Camera().target, car.GetHandle()) << "the last reported entity";
    action.Update(1.0f);
    EXPECT_EQ(Camera().frustum.position.x, 1.0f);
    EXPECT_NEAR(Camera().GetFov(), 1.25f, 1e-5f);
    action.Update(1.01f);
    EXPECT_EQ(fired->senders.size(), 1u) << "done after the FOV blend alone";
    EXPECT_EQ(Camera().frustum.position.x, 1.0f);
}

TEST_F(qxCameraControlTest, WithoutALookAtReferenceTheSendersLastEntityIsTheTarget)
{
    qxCar& car = Spawn({0.0f, 0.0f, 100.0f});
    qxReporter& sender = Reporter({car.GetHandle()});
    qxCreateCamera& action = Move();
    Trigger(action, sender.GetHandle());
    EXPECT_EQ(Camera().target, car.GetHandle());
    // A sender that reports nothing leaves the camera without a target.
    qxCreateCamera& other = Move();
    Trigger(other, Reporter({}).GetHandle());
    EXPECT_EQ(Camera().target, 0);
}

TEST_F(qxCameraControlTest, TheFreeCameraKeepsItsModeWhileTheTargetIsSetAndTheFovBlends)
{
    qxCar& car = Spawn({0.0f, 0.0f, 100.0f});
    qxCreateCamera& action = Move();
    action.lookAtTrigger = Reporter({car.GetHandle()}).GetHandle();
    // The free camera keeps its own pose, which its step puts the eye at.
    Camera().view = kCamModeFree;
    Camera().freePosition = {1.0f, 2.0f, 3.0f};
    Trigger(action);
    EXPECT_EQ(Camera().view, kCamModeFree);
    EXPECT_EQ(Camera().target, car.GetHandle());
    action.Update(2.5f);
    EXPECT_NEAR(Camera().GetFov(), 1.25f, 1e-5f);
    EXPECT_EQ(Camera().frustum.position.x, 1.0f);
    action.Update(2.6f);
    EXPECT_EQ(fired->senders.size(), 1u);
}

TEST_F(qxCameraControlTest, ASecondActionTakesTheCameraOverAndTheFirstStopsSilently)
{
    qxCreateCamera& first = Move();
    qxCreateCamera& second = Move();
    second.posA = {0.0f, 50.0f, 0.0f};
    second.posB = {0.0f, 50.0f, 0.0f};
    Trigger(first);
    first.Update(2.0f);
    Trigger(second);
    EXPECT_EQ(Camera().scriptAction, second.GetHandle());
    // Both get the world's steps; only the second moves the camera.
    for (int32_t i = 0; i < 3; ++i)
    {
        first.Update(1.0f);
        second.Update(1.0f);
        EXPECT_EQ(Camera().frustum.position.y, 50.0f) << i;
    }
    EXPECT_EQ(first.active, 0);
    second.Update(3.0f);
    EXPECT_EQ(fired->senders, std::vector<int32_t>{second.GetHandle()});

    // The current action is known by its handle: once it is gone, no other action mistakes itself for it.
    Trigger(first);
    const int32_t firstHandle = first.GetHandle();
    first.Destroy();
    Scene().DeletePending();
    EXPECT_EQ(Scene().FindObjectByHandle(firstHandle), nullptr);
    Trigger(second);
    second.Update(10.0f);
    EXPECT_EQ(fired->senders.size(), 2u);
}

TEST_F(qxCameraControlTest, AResetStopsTheMoveWhereItIsAndADisabledActionDoesNothing)
{
    qxCreateCamera& action = Move();
    Trigger(action);
    action.Update(2.5f);
    qxTriggerReset reset;
    action.Handle(qxTriggerReset::kMessageId, &reset, static_cast<int32_t>(sizeof reset), 0);
    action.Update(10.0f);
    EXPECT_NEAR(Camera().frustum.position.x, 50.0f, 1e-3f);
    EXPECT_TRUE(fired->senders.empty());

    qxCreateCamera& disabled = Move();
    disabled.enabled = 0;
    Camera().view = 0;
    Trigger(disabled);
    EXPECT_EQ(Camera().view, 0);
    EXPECT_EQ(disabled.active, 0);
    EXPECT_EQ(Camera().scriptAction, action.GetHandle());
}

TEST_F(qxCameraControlTest, AFollowModeHandsTheCameraBackToItsTargetFromWhereTheMoveLeftIt)
{
    qxCar& car = Spawn({0.0f, 0.0f, 100.0f});
    qxCreateCamera& flight = Move();
    flight.posB = {0.0f, 20.0f, 140.0f};
    qxCreateCamera& back = AddScript<qxCreateCamera>();
    back.cameraMode = 0;
    back.lookAtTrigger = Reporter({car.GetHandle()}).GetHandle();
    back.fovA = 1.5f;
    back.fovB = 1.2f;
    back.fovBlend = 0.0f;
    flight.targets = {back.GetHandle(), fired->GetHandle()};
    Trigger(flight);
    flight.Update(5.5f);
    // The move's end fired the hand-back, which finished at once (its own firing comes first).
    EXPECT_EQ(fired->senders, (std::vector<int32_t>{back.GetHandle(), flight.GetHandle()}));
    EXPECT_EQ(Camera().view, 0);
    EXPECT_EQ(Camera().target, car.GetHandle());
    EXPECT_NEAR(Camera().GetFov(), 1.2f, 1e-5f);
    // The follow step starts where the move ended and closes in on the car from there.
    EXPECT_NEAR((Camera().frustum.position - qxVector3(0.0f, 20.0f, 140.0f)).Length(), 0.0f, 1e-3f);
    Run(kStep);
    EXPECT_LT((Camera().frustum.position - qxVector3(0.0f, 20.0f, 140.0f)).Length(), 5.0f) << "no jump";
    // Then on to the car's chase view: 30 up and 110 behind.
    Run(3.0f);
    EXPECT_LT((Camera().frustum.position - (car.GetPosition() + qxVector3(0.0f, 30.0f, 110.0f))).Length(), 15.0f);
}

TEST_F(qxCameraControlTest, TheEditorDrawsEachPosesAxesAndTheLineBetweenThem)
{
    qxCreateCamera& action = AddScript<qxCreateCamera>();
    action.posA = {1.0f, 2.0f, 3.0f};
    action.posB = {21.0f, 2.0f, 3.0f};
    action.rotB = QuarterTurn();
    video->ClearCalls();
    qxTriggerRender render(nullptr, 0);
    action.Handle(qxTriggerRender::kMessageId, &render, static_cast<int32_t>(sizeof render), 0);
    std::vector<std::string> lines;
    for (const std::string& call : video->Calls())
    {
        if (call.rfind("DrawLine", 0) == 0)
            lines.push_back(call);
    }
    // z red, y green, x blue per pose (B turned a quarter about y: its z along +x, its x along -z), then white.
    EXPECT_EQ(lines, (std::vector<std::string>{"DrawLine 1 2 3 1 2 13 ffff0000", "DrawLine 1 2 3 1 12 3 ff00ff00",
                                               "DrawLine 1 2 3 11 2 3 ff0000ff", "DrawLine 21 2 3 31 2 3 ffff0000",
                                               "DrawLine 21 2 3 21 12 3 ff00ff00", "DrawLine 21 2 3 21 2 -7 ff0000ff",
                                               "DrawLine 1 2 3 21 2 3 ffffffff"}));
    qxTriggerOrientation pose;
    action.Handle(qxTriggerOrientation::kMessageId, &pose, static_cast<int32_t>(sizeof pose), 0);
    EXPECT_EQ(pose.position.x, 1.0f);
}

TEST_F(qxCameraControlTest, EachKindAndValueActsOnTheCarsBoostHornOrWeapon)
{
    qxCar& car = SpawnDriven();
    qxCarMiniGun& gun = GiveGun(car);
    qxControlItem& item = AddScript<qxControlItem>();
    item.carTriggers = {Reporter({car.GetHandle()}).GetHandle()};
    qxCarSpecial* const horn = car.GetBuiltInSpecial();
    ASSERT_NE(horn, nullptr);

    const struct
    {
        int32_t kind;
        int32_t value;
        bool boost;
        bool horn;
        uint8_t firing;
    } kSteps[] = {
        {0, 1, true, false, 0},  {0, 0, false, false, 0}, {0, 7, true, false, 0},  {0, 0, false, false, 0},
        {3, 1, false, true, 0},  {3, 0, false, false, 0}, {2, 1, false, false, 1}, {2, 0, false, false, 0},
        {1, 1, false, false, 0}, {9, 1, false, false, 0},
    };
    for (size_t i = 0; i < std::size(kSteps); ++i)
    {
        const auto& step = kSteps[i];
        item.controlKind = step.kind;
        item.controlValue = step.value;
        Trigger(item, 55);
        EXPECT_EQ(car.GetBoost()->IsActive(), step.boost) << i;
        EXPECT_EQ(horn->on != 0, step.horn) << i;
        EXPECT_EQ(gun.firing, step.firing) << i;
        EXPECT_EQ(fired->senders.size(), i + 1) << i;
        EXPECT_EQ(fired->senders.back(), 55) << "the sender is passed on";
    }
}

TEST_F(qxCameraControlTest, TheItemGoesToEveryCarASenderMadeOrItsLastAndSkipsWhatIsNoCar)
{
    table = std::make_unique<qxCarTypeTable>(qxCarTypeServices{video, nullptr});
    table->LoadCarTypes(false);
    ASSERT_GT(table->GetCount(), 0);
    world->SetCarTypes(table.get());
    scripts.carTypes = table.get();
    qxCreateCar& maker = AddScript<qxCreateCar>();
    maker.carType = u"Sample";
    maker.targets.clear();
    for (const float z : {-200.0f, 0.0f, 200.0f})
    {
        maker.position = {500.0f, 0.0f, z};
        Trigger(maker);
    }
    ASSERT_EQ(maker.createdCars.size(), 3u);
    const auto boosting = [this](const std::vector<int32_t>& handles) {
        std::vector<bool> on;
        for (const int32_t handle : handles)
            on.push_back(Scene().Find<qxCar>(handle)->GetBoost()->IsActive());
        return on;
    };

    qxControlItem& item = AddScript<qxControlItem>();
    item.controlKind = qxControlItem::kBoost;
    item.lastOnly = 1;
    Trigger(item, maker.GetHandle());
    EXPECT_EQ(boosting(maker.createdCars), (std::vector<bool>{false, false, true}));
    item.lastOnly = 0;
    Trigger(item, maker.GetHandle());
    EXPECT_EQ(boosting(maker.createdCars), (std::vector<bool>{true, true, true}));

    // Entities that are no cars (a placed target, an unknown handle) are passed over; with last only, a last
    // entity that is no car means no car at all. The car triggers, not the sender, then name the cars.
    qxCar& car = Spawn({-500.0f, 0.0f, 0.0f});
    car.GetBoost()->SetActive(true);
    auto& placed = AddScript<qxTriggerTarget>();
    item.controlValue = 0;
    item.lastOnly = 1;
    item.carTriggers = {Reporter({car.GetHandle(), placed.GetHandle()}).GetHandle()};
    Trigger(item, maker.GetHandle());
    EXPECT_TRUE(car.GetBoost()->IsActive());
    item.carTriggers = {Reporter({placed.GetHandle(), 123456, car.GetHandle()}).GetHandle()};
    Trigger(item, maker.GetHandle());
    EXPECT_FALSE(car.GetBoost()->IsActive());
    EXPECT_EQ(boosting(maker.createdCars), (std::vector<bool>{true, true, true}));
}

TEST_F(qxCameraControlTest, TheDriversTargetIsTheAimsLastEntityAskedPerCarAndNothingLeavesItAlone)
{
    qxCar& first = SpawnDriven({0.0f, 0.0f, 0.0f});
    qxCar& second = SpawnDriven({0.0f, 0.0f, 200.0f});
    qxCar& driverless = Spawn({0.0f, 0.0f, -200.0f});
    qxReporter& aim = Reporter({11, 12});
    qxControlItem& item = AddScript<qxControlItem>();
    item.controlKind = qxControlItem::kSpecial;
    item.carTriggers = {Reporter({first.GetHandle(), driverless.GetHandle(), second.GetHandle()}).GetHandle()};
    item.aimTrigger = aim.GetHandle();
    Trigger(item);
    for (qxCar* const car : {&first, &second})
    {
        ASSERT_NE(car->GetDriver(), nullptr);
        EXPECT_EQ(car->GetDriver()->target, 12);
        EXPECT_EQ(car->GetDriver()->forcedTarget, 12);
    }

    aim.reported.clear();
    Trigger(item);
    EXPECT_EQ(first.GetDriver()->target, 12) << "an aim that reports nothing changes nothing";
    EXPECT_EQ(first.GetDriver()->forcedTarget, 12);
    EXPECT_EQ(fired->senders.size(), 2u);
}

TEST_F(qxCameraControlTest, WithoutAWeaponNothingFiresButTheTargetsDoAndADisabledItemDoesNothing)
{
    qxCar& car = SpawnDriven();
    ASSERT_EQ(car.GetWeapon(), nullptr);
    qxControlItem& item = AddScript<qxControlItem>();
    item.carTriggers = {Reporter({car.GetHandle()}).GetHandle()};
    Trigger(item);
    EXPECT_EQ(fired->senders.size(), 1u);

    item.enabled = 0;
    item.controlKind = qxControlItem::kBoost;
    item.aimTrigger = Reporter({42}).GetHandle();
    Trigger(item);
    EXPECT_FALSE(car.GetBoost()->IsActive());
    EXPECT_EQ(car.GetDriver()->target, 0);
    EXPECT_EQ(fired->senders.size(), 1u);
}

// The sample mission as the load screen plays it: a scripted session that begins and starts.
class qxSampleFlightTest : public qxCarTest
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
        world->SetCarTypes(table.get());
        scripts.carTypes = table.get();
    }

    void TearDown() override
    {
        cars.clear();
        EndScene(*world);
        world->SetCarTypes(nullptr);
        table.reset();
        scripts.stage = {};
        qxCarTest::TearDown();
    }

    // The scene's cars, in handle order.
    std::vector<qxCar*> Cars()
    {
        std::vector<qxMessageReceiver*> found;
        world->GetEntityManager().CollectHandlers(found, qxRespawnMessage::kMessageId);
        std::vector<qxCar*> cars;
        for (qxMessageReceiver* const object : found)
        {
            if (auto* const car = dynamic_cast<qxCar*>(object))
                cars.push_back(car);
        }
        return cars;
    }

    // The sample mission in a scripted session of the scene (kept in sampleGame), begun and started.
    void StartSampleMission()
    {
        ASSERT_TRUE(WriteSampleDriver(u"Sample"));
        folder.Write("Scripts/Sample.qxScript", SampleMissionScript());
        auto session = std::make_unique<qxScriptGame>(*world, scripts, u"Scripts\\Sample.qxScript");
        qxScriptGame& game = *session;
        world->GetEntityManager().AddObject(session.release());
        world->SetGame(&game);
        sampleGame = &game;
        game.Begin();
        game.Start();
    }

    qxScriptServices scripts;
    qxScriptGame* sampleGame = nullptr; // the scene's
    std::unique_ptr<qxCarTypeTable> table;
};

TEST_F(qxSampleFlightTest, TheSampleMissionsPoliceCarAppearsShotUpByTheHurtActionItsCreationFires)
{
    qxLogCapture log;
    ASSERT_NO_FATAL_FAILURE(StartSampleMission());

    Run(0.1f);

    // The cars the mission places (the shot one among them) hand the physics only contacts it can take.
    EXPECT_EQ(log.Count("unusable values"), 0);
    qxCar* police = nullptr;
    for (qxCar* const car : Cars())
    {
        if (std::abs(car->GetPosition().x - 300.0f) < 1.0f && std::abs(car->GetPosition().z) < 1.0f)
            police = car;
    }
    ASSERT_NE(police, nullptr);
    EXPECT_EQ(police->GetType().name, qxString(u"SampleCop"));
    EXPECT_EQ(police->GetMaxHealth(), 1000.0f);
    EXPECT_LT(police->GetHealth(), police->GetMaxHealth());
    EXPECT_GT(police->GetHealth(), 0.0f);
}

TEST_F(qxSampleFlightTest, TheSampleMissionFliesTheCameraInHonksAndBoostsAndHandsTheCameraBack)
{
    ASSERT_NO_FATAL_FAILURE(StartSampleMission());
    qxScriptGame& game = *sampleGame;

    qxEntityCamera* const camera = world->GetCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->view, kCamModeScripted);
    EXPECT_EQ(camera->target, 0);
    // High behind the player's car at the start of the street.
    EXPECT_NEAR(camera->frustum.position.y, 80.0f, 1e-3f);
    EXPECT_NEAR(camera->frustum.position.z, 600.0f, 1e-3f);
    // The mission puts other cars in the street too: these two are found by where they start, the parked car
    // on the crossing street, off the player's street.
    qxCar* player = nullptr;
    qxCar* parked = nullptr;
    for (qxCar* const car : Cars())
    {
        const qxVector3 at = car->GetPosition();
        if (std::abs(at.x) < 1.0f && std::abs(at.z - 250.0f) < 1.0f)
            player = car;
        else if (std::abs(at.x - 150.0f) < 1.0f && std::abs(at.z) < 1.0f)
            parked = car;
    }
    ASSERT_NE(player, nullptr);
    ASSERT_NE(parked, nullptr);
    EXPECT_NE(parked->GetBuiltInSpecial()->on, 0) << "the parked car honks during the flight";

    Run(1.5f);
    EXPECT_EQ(camera->view, kCamModeScripted);
    EXPECT_GT(camera->frustum.position.y, 30.0f);
    EXPECT_LT(camera->frustum.position.y, 80.0f);

    Run(1.6f);
    // The flight ended: the camera follows the local player again from where the flight left it, the horns
    // are off and the parked car boosts.
    const qxPlayer* const local = game.GetLocalPlayer();
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->GetCar(), player);
    EXPECT_EQ(camera->view, 0);
    EXPECT_EQ(camera->target, local->GetHandle());
    EXPECT_LT((camera->frustum.position - (player->GetPosition() + qxVector3(0.0f, 30.0f, 110.0f))).Length(), 20.0f);
    EXPECT_EQ(parked->GetBuiltInSpecial()->on, 0);
    EXPECT_TRUE(parked->GetBoost()->IsActive());
    Run(2.1f);
    EXPECT_FALSE(parked->GetBoost()->IsActive());
}

} // namespace
