// The human driver on a real car in the sample city, with scripted controls and the scripted input device's
// force effects: the gearbox rule, the send-on-change rule, the spring and boost effects, the dead player's
// idle path, the camera keys, the car placement and the HUD on the recording 2-D drawer. Also the car's side:
// what it takes of a qxCarInput and from whom, and the mission action that puts the player at the wheel.
#include "vehicles/tests/qxCarFixture.h"

#include "characters/qxCharacter.h"
#include "characters/qxDriverControls.h"
#include "characters/qxHumanDriver.h"
#include "characters/qxPlayer.h"
#include "core/qxRecordingSpriteBatch.h"
#include "script/actions/qxCreateHumanDriver.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "session/qxGame.h"
#include "vehicles/qxCarInput.h"
#include "vehicles/qxCarMessages.h"
#include "vehicles/qxEntityCamera.h"

#include <array>
#include <cmath>
#include <limits>

namespace
{

// Answers each query from plain arrays that a test writes. A value counts as held from 0.05 up,
// while a press has its own array, so setting one never implies the other. The action indexes the
// arrays unchecked and must lie below qxDriveActionCount.
class qxScriptedDriverControls : public qxDriverControls
{
  public:
    bool IsActive(int32_t action) const override { return values[static_cast<size_t>(action)] >= 0.05f; }
    bool WasPressed(int32_t action) const override { return pressed[static_cast<size_t>(action)]; }
    float GetValue(int32_t action) const override { return values[static_cast<size_t>(action)]; }
    bool GetDirectSteering() const override { return directSteering; }
    float GetForceFeedbackStrength() const override { return strength; }
    int32_t GetJoystick() const override { return joystick; }

    std::array<float, qxDriveActionCount> values{};
    // Reading a press does not clear it: it is reported at every Input until the test sets it back
    // to false.
    std::array<bool, qxDriveActionCount> pressed{};
    bool directSteering = true;
    float strength = 0.0f;
    int32_t joystick = -1;
};

// Counts what would go to the host.
class qxCountingDriver : public qxHumanDriver
{
  public:
    using qxHumanDriver::qxHumanDriver;
    int32_t posted = 0;

  protected:
    // The record is dropped here, so a change that a test sees in the car's controls did not come
    // through this call.
    void PostToHost(int32_t, const qxCarInput&) override { ++posted; }
};

class qxHumanDriverTest : public qxCarTest
{
  protected:
    // Set in the constructor so that the pointer is in place before any test body builds a driver.
    qxHumanDriverTest() { driverControls = &controls; }

    void TearDown() override
    {
        // The car and the character are the fixture's: the player's exit must not destroy them.
        player.carHandle = player.characterHandle = 0;
        // These objects are members of the fixture, so the scene must let go of them before they
        // are destroyed. Objects a test never added pass through here too, and the driver is null
        // in tests that never take the wheel. The fixture's own TearDown comes last because the
        // world is still needed here.
        for (qxMessageReceiver* object :
             {static_cast<qxMessageReceiver*>(driver.get()), static_cast<qxMessageReceiver*>(&player),
              static_cast<qxMessageReceiver*>(&camera), static_cast<qxMessageReceiver*>(&character)})
        {
            if (object != nullptr)
                world->GetEntityManager().RemoveObject(object);
        }
        driver.reset();
        qxCarTest::TearDown();
    }

    // A player in a car of the sample type (with a character waiting when asked), its human driver attached
    // to a camera of its own.
    qxCar& Drive(bool withCharacter = false) { return TakeWheel(Spawn({0, 0, 100}), withCharacter); }

    // Each object joins the scene before its handle is handed on, and the driver is attached last,
    // when the player already has its car and any character. It is separate from Drive so that a
    // test can prepare the car first, as the test with the gate armed beforehand does.
    qxCar& TakeWheel(qxCar& car, bool withCharacter = false)
    {
        qxEntityManager& scene = world->GetEntityManager();
        scene.AddObject(&player);
        scene.AddObject(&camera);
        player.SetCar(car.GetHandle());
        if (withCharacter)
        {
            scene.AddObject(&character);
            player.SetCharacter(character.GetHandle());
        }
        driver = std::make_unique<qxCountingDriver>(DriverServices(*world));
        scene.AddObject(driver.get());
        driver->Attach(&player, &camera);
        return car;
    }

    // Hands the message straight to the driver instead of stepping the world, so nothing else
    // moves and only the driver sees the time pass.
    void Input(float step = kStep)
    {
        qxUserInputPayload payload{step};
        driver->Handle(qxUserInput, &payload, static_cast<int32_t>(sizeof payload), 0);
    }

    // Advances the driver's own clocks, such as the pause between spring updates and the fading
    // flash. Tests that need both time and controls call this and then Input.
    void Update(float step)
    {
        qxStepPayload payload{step};
        driver->Handle(qxUpdate, &payload, static_cast<int32_t>(sizeof payload), 0);
    }

    // The journal holds other lines as well. Searching backwards from position 0 can match only at
    // the start of a line, so a line with "force " further in is left out.
    std::vector<std::string> ForceLines() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : journal)
        {
            if (line.rfind("force ", 0) == 0)
                lines.push_back(line);
        }
        return lines;
    }

    qxScriptedDriverControls controls;
    qxPlayer player;
    qxEntityCamera camera;
    qxCharacter character;
    std::unique_ptr<qxCountingDriver> driver;
};

} // namespace

TEST(qxGearboxTest, TheAutomaticAndManualRules)
{
    // The last three columns are the expected output. Fields that a row leaves out keep the
    // defaults of qxGearboxInput, so the automatic rows rely on those for automatic, enabled and
    // onGround; changing a default changes what these rows test.
    const struct Case
    {
        const char* what;
        qxGearboxInput in;
        float throttle;
        float brake;
        int32_t gear;
    } cases[] = {
        {"automatic, standing, brake held: reverse, the brake drives",
         {.forwardSpeed = 0.0f, .gear = 1, .gearCount = 5, .brake = 0.7f, .brakeActive = true},
         0.7f,
         0.0f,
         -1},
        {"automatic, rolling back faster than 5, accelerate: it brakes and keeps the gear",
         {.forwardSpeed = -8.0f,
          .gear = -1,
          .gearCount = 5,
          .chosenGear = 2,
          .accelerate = 0.9f,
          .accelerateActive = true},
         0.0f,
         0.9f,
         -1},
        {"automatic, rolling forward, accelerate: the chosen gear",
         {.forwardSpeed = 30.0f,
          .gear = 1,
          .gearCount = 5,
          .chosenGear = 3,
          .accelerate = 1.0f,
          .accelerateActive = true},
         1.0f,
         0.0f,
         3},
        {"automatic, rolling forward fast, brake: it brakes in the chosen gear",
         {.forwardSpeed = 30.0f, .gear = 3, .gearCount = 5, .chosenGear = 3, .brake = 1.0f, .brakeActive = true},
         0.0f,
         1.0f,
         3},
        {"automatic, airborne in reverse, accelerate: it brakes",
         {.onGround = false, .gear = -1, .gearCount = 5, .accelerate = 1.0f, .accelerateActive = true},
         0.0f,
         1.0f,
         -1},
        {"automatic, disabled: nothing at all",
         {.enabled = false,
          .gear = 3,
          .gearCount = 5,
          .accelerate = 1.0f,
          .brake = 1.0f,
          .accelerateActive = true,
          .brakeActive = true},
         0.0f,
         0.0f,
         0},
        {"manual: gear up at the top stays at the gear count",
         {.automatic = false, .gear = 5, .gearCount = 5, .accelerate = 0.5f, .gearUpPressed = true},
         0.5f,
         0.0f,
         5},
        {"manual: gear down from reverse stays at -1",
         {.automatic = false, .gear = -1, .gearCount = 5, .brake = 0.25f, .gearDownPressed = true},
         0.0f,
         0.25f,
         -1},
        {"manual: gear up from neutral",
         {.automatic = false, .gear = 0, .gearCount = 5, .gearUpPressed = true},
         0.0f,
         0.0f,
         1},
        {"manual, disabled: the keys change nothing",
         {.automatic = false, .enabled = false, .gear = 2, .gearCount = 5, .accelerate = 1.0f, .gearUpPressed = true},
         1.0f,
         0.0f,
         2},
    };
    // In reverse the pedals swap roles: standing still, a brake of 0.7 comes out as throttle 0.7
    // in gear -1, and rolling back at -8 an accelerator of 0.9 comes out as brake 0.9, with gear
    // -1 kept although gear 2 was chosen.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        qxCarInput out;
        // The two disabled rows differ: the automatic rule clears both pedals and goes to gear 0,
        // while the manual rule still passes the throttle of 1 through and ignores only the gear
        // key.
        ApplyGearbox(c.in, out);
        EXPECT_FLOAT_EQ(out.throttle, c.throttle);
        EXPECT_FLOAT_EQ(out.brake, c.brake);
        EXPECT_EQ(out.gear, c.gear);
    }
}

TEST(qxSteeringSpringTest, OffsetAndGain)
{
    // These values fit twice the stick, limited to the strength: 0.3 gives 0.6, cut to 0.5, and
    // -0.1 gives -0.2. With the stick at only 0.04, the second argument of 0.25 comes out instead.
    EXPECT_FLOAT_EQ(SteeringSpringOffset(0.3f, 0.0f, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(SteeringSpringOffset(-0.1f, 0.0f, 1.0f), -0.2f);
    EXPECT_FLOAT_EQ(SteeringSpringOffset(0.04f, 0.25f, 1.0f), 0.25f);
    EXPECT_FLOAT_EQ(SteeringSpringOffset(0.0f, 0.0f, 1.0f), 0.0f);
    // In the air the jolt alone, at least 0.1; on the ground towards 0.5 .. 1 by the throttle with the speed.
    EXPECT_FLOAT_EQ(SteeringSpringGain(0.0f, false, 1.0f, 500.0f), 0.1f);
    // The sign of the jolt is dropped: -0.4 gives a gain of 0.4.
    EXPECT_FLOAT_EQ(SteeringSpringGain(-0.4f, false, 0.0f, 0.0f), 0.4f);
    EXPECT_FLOAT_EQ(SteeringSpringGain(0.0f, true, 0.0f, 0.0f), 0.1f);
    // Full throttle aims at 1, and a speed of 75 goes half of the way there from 0.1, which makes
    // 0.55.
    EXPECT_FLOAT_EQ(SteeringSpringGain(0.0f, true, 1.0f, 75.0f), 0.1f + (1.0f - 0.1f) * 0.5f);
    // Without throttle the aim is 0.5. A speed of 1000 ends exactly there, so the share taken from
    // the speed is capped.
    EXPECT_FLOAT_EQ(SteeringSpringGain(0.0f, true, 0.0f, 1000.0f), 0.5f);
}

TEST_F(qxHumanDriverTest, OnlyAChangedRecordIsSentAndOnceToTheHost)
{
    qxCar& car = Drive();
    // Nothing held, the steering option on: the record is the one the driver started with.
    Input();
    Input();
    EXPECT_EQ(driver->posted, 0);
    controls.values[qxDriveAccelerate] = 1.0f;
    controls.values[qxDriveSteerRight] = 0.5f;
    // Two controls changed since the last call, but they travel in one record, so the count rises
    // by one and not by two.
    Input();
    EXPECT_EQ(driver->posted, 1);
    EXPECT_FLOAT_EQ(car.GetControls().throttle, 1.0f);
    EXPECT_FLOAT_EQ(car.GetControls().steering, 0.5f);
    // The gear is only bounded from below because the automatic rule picks it; what matters is
    // that accelerating gives a forward gear.
    EXPECT_GE(car.GetControls().gear, 1);
    // The car's fields are not the driver's memory: while the controls stay, nothing is sent again.
    car.SetThrottle(0.0f);
    Input();
    EXPECT_EQ(driver->posted, 1);
    EXPECT_FLOAT_EQ(car.GetControls().throttle, 0.0f);
    // The steering option off clears flag bit 7: one more record.
    controls.directSteering = false;
    Input();
    EXPECT_EQ(driver->posted, 2);
    // Checked in the driver's record and then on the car, so both the making and the taking of the
    // flag are covered.
    EXPECT_EQ(driver->GetLastInput().flags & qxCarInput::kInstantSteering, 0u);
    EXPECT_FALSE(car.HasInstantSteering());
}

TEST_F(qxHumanDriverTest, ADeadPlayersCarGetsOneBrakeRecordAndTheViewOpens)
{
    qxCar& car = Drive(true);
    player.inCar = 1;
    // Zero health is what takes Input off its normal path: the accelerator is held at 1 below, yet
    // the car gets throttle 0 and brake 1.
    car.SetHealth(0.0f);
    camera.SetFov(0.5f);
    controls.values[qxDriveAccelerate] = 1.0f;
    Input(0.01f);
    EXPECT_FLOAT_EQ(car.GetControls().brake, 1.0f);
    EXPECT_FLOAT_EQ(car.GetControls().throttle, 0.0f);
    // The brake record reaches the car without passing through PostToHost, so the count stays at
    // zero.
    EXPECT_EQ(driver->posted, 0);
    // The view widens by 4 per second: 0.5 + 4 * 0.01 = 0.54.
    EXPECT_NEAR(camera.GetFov(), 0.54f, 1e-5f);
    // The same state sends nothing more.
    car.SetBrake(0.0f);
    // One second in all. The view must end exactly at kDeadFov however many steps follow, and the
    // brake cleared just above must stay at 0, which a repeated record would undo.
    for (int i = 0; i < 100; ++i)
        Input(0.01f);
    EXPECT_FLOAT_EQ(car.GetControls().brake, 0.0f);
    EXPECT_FLOAT_EQ(camera.GetFov(), qxHumanDriver::kDeadFov);
    // A view already wider is left as it is.
    camera.SetFov(1.2f);
    Input(0.01f);
    EXPECT_FLOAT_EQ(camera.GetFov(), 1.2f);
    // The held accelerator must not turn into walking for the character either.
    EXPECT_EQ(character.moveForward, 0.0f);
}

TEST_F(qxHumanDriverTest, TheSpringFollowsTheStickAtMostEveryTenthOfASecond)
{
    // The controller and the choice of joystick 0 must be in place before Drive, because the
    // effects are created while the driver is being set up: their lines are already in the journal
    // when Drive returns.
    input.AddControllers(1);
    input.SetControllerAxes(0, {0.3f, 0.0f, 0.0f});
    controls.joystick = 0;
    controls.strength = 0.5f;
    Drive();
    const std::vector<std::string> loaded = ForceLines();
    // Stops the test here if lines are missing, so that reading the first element below stays
    // within the vector.
    ASSERT_GE(loaded.size(), 3u);
    EXPECT_EQ(loaded[0], "force Misc\\SteerSpring.FFE created on 0");
    EXPECT_NE(std::find(loaded.begin(), loaded.end(), "force Misc\\SteerSpring.FFE SetGain 0 1"), loaded.end());
    EXPECT_NE(std::find(loaded.begin(), loaded.end(), "force Misc\\CollisionB.FFE created on 0"), loaded.end());

    // Drops the lines from loading, so that what follows shows only what the next steps send.
    journal.clear();
    // The first update is sent without waiting for a tenth of a second to pass. The stick at 0.3
    // with strength 0.5 gives the offset 0.5, as in the spring's own test.
    Update(0.01f);
    Input();
    std::vector<std::string> lines = ForceLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "force Misc\\SteerSpring.FFE SetOffset 0.5 1"), lines.end());
    journal.clear();
    // Nine steps of 0.01 come to 0.09, just short of the tenth. The step of 0.02 after them
    // reaches 0.11, so the test never depends on how a sum of exactly 0.1 is rounded.
    for (int i = 0; i < 9; ++i)
    {
        Update(0.01f);
        Input();
    }
    for (const std::string& line : ForceLines())
        EXPECT_EQ(line.find("SteerSpring"), std::string::npos) << line;
    Update(0.02f);
    Input();
    lines = ForceLines();
    // The same offset is sent again although the stick has not moved: the spring is paced by time,
    // unlike the control record, which is sent only on a change.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "force Misc\\SteerSpring.FFE SetOffset 0.5 1"), lines.end());
    // No boost running: the boost effect is stopped.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "force Misc\\Boost.FFE Stop"), lines.end());
}

TEST_F(qxHumanDriverTest, TheKeyboardSetDrivesNoMotor)
{
    input.AddControllers(1);
    Drive();
    // Half a second is well past the spring's pause, so an update would be due. The journal was
    // not cleared after Drive either, so the check also covers the creation of effects.
    Update(0.5f);
    Input();
    EXPECT_TRUE(ForceLines().empty());
}

TEST_F(qxHumanDriverTest, AHeldFunctionKeyKeepsItsCameraMode)
{
    Drive();
    input.QueuePress(60);
    // Takes the queued key event into the input device before the driver looks at it; without this
    // step the driver would not see the key held.
    input.Update(kStep);
    // Left true for both of the next calls. With the key held the view stays at 1, and the same
    // press moves it on to 2 once the key is released.
    controls.pressed[qxDriveNextCamera] = true;
    Input();
    EXPECT_EQ(camera.view, 1);
    input.QueueRelease(60);
    input.Update(kStep);
    Input();
    EXPECT_EQ(camera.view, 2);
    // Cleared so that the look-back step does not change the view as well.
    controls.pressed[qxDriveNextCamera] = false;
    controls.values[qxDriveLookBack] = 1.0f;
    controls.values[qxDriveAccelerate] = 1.0f;
    Input();
    EXPECT_EQ(camera.lookBack, 1);
}

TEST_F(qxHumanDriverTest, PlacingTheCarSeatsAWaitingCharacterAndNeedsNone)
{
    qxCar& car = Drive();
    // The player has no character yet. The placement must still move the car and mark the player
    // as seated.
    driver->PlaceCar({50, 0, 100}, Heading(0.0f));
    EXPECT_NEAR(car.GetPosition().x, 50.0f, 1.0f);
    EXPECT_EQ(player.inCar, 1);

    world->GetEntityManager().AddObject(&character);
    player.SetCharacter(character.GetHandle());
    // The first placement left inCar at 1, so it is put back to 0, and health is lowered, to give
    // the second placement something visible to change.
    player.inCar = 0;
    character.health = 10.0f;
    driver->PlaceCar({0, 0, 100}, Heading(0.0f));
    EXPECT_EQ(character.present, 0);
    EXPECT_FLOAT_EQ(character.health, character.maxHealth);
    EXPECT_EQ(player.inCar, 1);
}

TEST_F(qxHumanDriverTest, TheHudShowsFlashDialsAndTheDamageLeft)
{
    qxCar& car = Drive();
    auto session = std::make_unique<qxGame>(*world);
    qxGame& game = *session;
    // The scene takes over the game object here; the reference taken before the release is what
    // the rest of the test uses.
    world->GetEntityManager().AddObject(session.release());
    world->SetGame(&game);
    car.SetHealth(car.GetMaxHealth() / 2.0f);

    driver->Flash(0.5f);
    batch->ClearDraws();
    qxRenderPayload pass{nullptr, qxHumanDriver::kHudPass, 0, 0};
    // The flash must be the first draw, so that the dials come on top of it. Its alpha for 0.5 is
    // sqrt(0.5) * 0.5, about 0.354.
    driver->Handle(qxRender, &pass, static_cast<int32_t>(sizeof pass), 0);
    const std::vector<qxRecordedDraw> draws = batch->Draws();
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws.front().call, "FillRect");
    EXPECT_FLOAT_EQ(draws.front().color.a, std::sqrt(0.5f) * 0.5f);
    EXPECT_FLOAT_EQ(draws.front().destination.right, 800.0f);
    int32_t texts = 0;
    bool damage = false;
    for (const qxRecordedDraw& draw : draws)
    {
        if (draw.call == "DrawTextAligned")
        {
            ++texts;
            EXPECT_EQ(draw.screenAnchor, qxAnchorBottom);
        }
        // The damage picture is recognised by a source that starts below the top of its image. At
        // half health the top edge lies at half the bottom edge, so only the lower half is drawn.
        if (draw.texture != nullptr && draw.call == "DrawSpriteAligned" && draw.source.top > 0.0f &&
            draw.screenAnchor == qxAnchorBottom)
        {
            damage = true;
            EXPECT_FLOAT_EQ(draw.source.top, (draw.source.bottom) / 2.0f);
        }
    }
    EXPECT_EQ(texts, 2); // the speed and the gear (neutral has no suffix)
    EXPECT_TRUE(damage);

    // Half a second later the flash is gone; another pass draws nothing.
    Update(0.5f);
    batch->ClearDraws();
    driver->Handle(qxRender, &pass, static_cast<int32_t>(sizeof pass), 0);
    ASSERT_FALSE(batch->Draws().empty());
    EXPECT_NE(batch->Draws().front().call, "FillRect");
    batch->ClearDraws();
    pass.pass = 2;
    driver->Handle(qxRender, &pass, static_cast<int32_t>(sizeof pass), 0);
    EXPECT_TRUE(batch->Draws().empty());

    // The player goes before the game, and the camera is taken out of both places that point at it
    // before it is destroyed. DeletePending then clears the scene of them while the world still
    // exists.
    if (qxPlayer* const local = game.GetLocalPlayer())
        local->Destroy();
    game.Destroy();
    if (qxEntityCamera* const own = world->GetCamera())
    {
        world->SetCamera(nullptr);
        world->GetWorld().SetCurrentCamera(nullptr);
        own->Destroy();
    }
    world->GetEntityManager().DeletePending();
}

TEST_F(qxHumanDriverTest, TheCarTakesFiniteInputFromItsOwnConnectionWithAGearItHas)
{
    qxCar& car = Spawn({0, 0, 100});
    const int32_t gears = car.GetType().settings.forwardGears;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The rows depend on their order, since the gear is not reset between them: both refused
    // connections expect the gear 2 that the first row left. A finite record is taken where the
    // sender equals the car's priority connection, with 0 on both sides for the local driver.
    const struct Case
    {
        const char* what;
        int32_t priority;
        int32_t from;
        float throttle;
        int32_t gear;
        bool taken;
        int32_t gearAfter;
    } cases[] = {
        {"the local driver", 0, 0, 0.5f, 2, true, 2},
        {"a connection when the car has no owner", 0, 5, 0.6f, 1, false, 2},
        {"another connection", 4, 5, 0.6f, 1, false, 2},
        {"the owning connection", 5, 5, 0.6f, 1, true, 1},
        {"a gear past the last", 0, 0, 0.5f, 99, true, gears},
        {"a gear below reverse", 0, 0, 0.5f, -40, true, -1},
        {"a throttle that is not a number", 0, 0, nan, 1, false, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        car.SetPriorityConnection(c.priority);
        // Cleared for each row so that a refused record shows as 0 and not as the throttle of the
        // row before.
        car.SetThrottle(0.0f);
        qxCarInput record;
        record.throttle = c.throttle;
        record.gear = c.gear;
        uint8_t bytes[qxCarInput::kWireSize];
        EncodeCarInput(record, bytes);
        car.Handle(qxCarInput::kMessageId, bytes, qxCarInput::kWireSize, c.from);
        // The row with NaN expects 0 and gear -1: one bad number refuses the whole record, so its
        // valid gear 1 is not taken either. Gears out of range are instead pulled to the nearest
        // gear the car has.
        EXPECT_EQ(car.GetControls().throttle, c.taken ? c.throttle : 0.0f);
        EXPECT_EQ(car.GetControls().gear, c.gearAfter);
    }
    // A record of another size is not one.
    uint8_t shorter[40] = {};
    car.Handle(qxCarInput::kMessageId, shorter, 40, 0);
    // Still the -1 that the table left, so the short message changed nothing.
    EXPECT_EQ(car.GetControls().gear, -1);
}

TEST(qxCarInputTest, TheWireFormRoundTripsAndComparesByteForByte)
{
    qxCarInput a;
    a.throttle = 0.25f;
    a.steering = -1.0f;
    a.gear = -1;
    a.flags = qxCarInput::kBoost | qxCarInput::kSpecialHeld;
    a.aimDirection = {0.0f, 1.0f, 0.0f};
    a.target = 1234;
    // Not zero, so that the round trip has to carry this field as well for the records to compare
    // equal.
    a.unused = -7;
    uint8_t bytes[qxCarInput::kWireSize];
    EncodeCarInput(a, bytes);
    EXPECT_EQ(bytes[16], 0xFF); // gear -1, little-endian
    // The two flags together make 0x28, and they follow directly after the four bytes of the gear.
    EXPECT_EQ(bytes[20], 0x28);
    qxCarInput b;
    ASSERT_TRUE(DecodeCarInput(bytes, qxCarInput::kWireSize, b));
    EXPECT_TRUE(SameCarInput(a, b));
    // -0.0 and 0.0 are different records to the send rule.
    b.steering = 0.0f;
    a.steering = -0.0f;
    // An ordinary float comparison would call the two zeros equal, so SameCarInput has to look at
    // the bits.
    EXPECT_FALSE(SameCarInput(a, b));
    EXPECT_TRUE(SameCarInput(qxCarInput(), qxCarInput()));
}

namespace
{
// Reports one entity, as a creating action reports what it made.
class qxReportingTrigger : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxReportingTrigger)
    QX_DECLARE_MESSAGE_MAP(qxReportingTrigger, qxMessageReceiver)

  public:
    explicit qxReportingTrigger(int32_t reported) : m_reported(reported) { QX_ON_MESSAGE(OnGetTarget); }

  private:
    // Adds to the list without clearing it, so one query can gather the entities of several
    // sources.
    void OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&) { query.handles.push_back(m_reported); }
    int32_t m_reported;
};
} // namespace

TEST_F(qxHumanDriverTest, TheMissionActionPutsANewLocalPlayerAtTheWheelAndTakesTheDriverBack)
{
    qxEntityManager& scene = world->GetEntityManager();
    auto session = std::make_unique<qxGame>(*world);
    qxGame& game = *session;
    scene.AddObject(session.release());
    world->SetGame(&game);
    qxScriptServices scripts;
    scripts.stage = world->GetScriptStage();
    // The player the game starts with. It is kept to show that the action puts another in its
    // place, and because the test must destroy it at the end.
    qxPlayer* const first = game.GetLocalPlayer();
    qxCar& car = Spawn({0, 0, 100});
    qxReportingTrigger source(car.GetHandle());
    scene.AddObject(&source);
    qxCreateHumanDriver action(&scripts);
    action.sourceTriggers = {source.GetHandle()};
    scene.AddObject(&action);

    // Disabled, it does nothing.
    action.enabled = 0;
    // The same message is sent twice and only the enabled field differs, so the change of player
    // can come from nothing else.
    qxTriggerMessage fire(0);
    action.Handle(qxTriggerMessage::kMessageId, &fire, static_cast<int32_t>(sizeof fire), 0);
    EXPECT_EQ(game.GetLocalPlayer(), first);
    action.enabled = 1;
    action.Handle(qxTriggerMessage::kMessageId, &fire, static_cast<int32_t>(sizeof fire), 0);
    qxPlayer* const local = game.GetLocalPlayer();
    ASSERT_NE(local, nullptr);
    EXPECT_NE(local, first);
    EXPECT_EQ(local->GetCar(), &car);
    EXPECT_EQ(local->inCar, 1);
    auto* const made = scene.Find<qxHumanDriver>(action.humanDriver);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(car.GetDriver(), made);
    EXPECT_EQ(made->GetCamera(), world->GetCamera());
    qxGetTriggerTarget asked;
    // Asked in its turn, the action reports the new player and neither the car nor the driver, so
    // it can serve other actions as a source.
    action.Handle(qxGetTriggerTarget::kMessageId, &asked, static_cast<int32_t>(sizeof asked), 0);
    EXPECT_EQ(asked.handles, std::vector<int32_t>{local->GetHandle()});

    qxTriggerReset reset;
    // The reset takes the driver from the scene and undoes the link from both sides, the player's
    // handle of the car and the car's driver, while the player itself lives on.
    action.Handle(qxTriggerReset::kMessageId, &reset, static_cast<int32_t>(sizeof reset), 0);
    EXPECT_EQ(scene.FindObjectByHandle(action.humanDriver), nullptr);
    EXPECT_EQ(local->carHandle, 0);
    EXPECT_EQ(car.GetDriver(), nullptr);

    scripts.stage = {};
    // The action and the source live on the stack and must leave the scene before the test
    // returns. Both players need destroying, since replacing the first one did not do it.
    scene.RemoveObject(&action);
    scene.RemoveObject(&source);
    for (qxPlayer* const player : {first, local})
        player->Destroy();
    game.Destroy();
    if (qxEntityCamera* const own = world->GetCamera())
    {
        world->SetCamera(nullptr);
        world->GetWorld().SetCurrentCamera(nullptr);
        own->Destroy();
    }
    scene.DeletePending();
}

// A Rush start makes and arms the cars before it seats the drivers: the arrow still points at the car's gate.
TEST_F(qxHumanDriverTest, AGateTheCarWasArmedAtBeforeTheDriverTookItIsTheArrowsTarget)
{
    qxCar& car = Spawn({0, 0, 100});
    // A second car serves as the gate: the driver needs no more than an entity with a handle and a
    // position.
    qxCar& gate = Spawn({-100, 0, 100});
    qxAddCheckpoint add{gate.GetHandle(), 5.0f};
    // The car gets the gate while it has no driver, so TakeWheel has to pick it up from the car's
    // own list.
    car.Handle(qxAddCheckpoint::kMessageId, &add, static_cast<int32_t>(sizeof add), 0);
    TakeWheel(car);
    EXPECT_EQ(driver->GetTargets(), std::vector<int32_t>{gate.GetHandle()});
    qxVector3 where;
    EXPECT_EQ(driver->FindNearestTarget(car.GetPosition(), where), gate.GetHandle());
    EXPECT_NEAR(where.x, -100.0f, 1e-3f);
}

TEST_F(qxHumanDriverTest, TheCarsCheckpointsBecomeTargetsAndTheArrowTurnsToTheNearest)
{
    qxCar& car = Drive();
    qxCar& far = Spawn({300, 0, 100});
    qxCar& near = Spawn({-100, 0, 100});
    // The farther gate is added first. The targets keep this order, so the search must compare
    // distances, 300 against 100, and cannot simply take the first.
    for (const qxCar* gate : {&far, &near})
    {
        qxAddCheckpoint add{gate->GetHandle(), 5.0f};
        car.Handle(qxAddCheckpoint::kMessageId, &add, static_cast<int32_t>(sizeof add), 0);
    }
    EXPECT_EQ(driver->GetTargets(), (std::vector<int32_t>{far.GetHandle(), near.GetHandle()}));
    qxVector3 where;
    EXPECT_EQ(driver->FindNearestTarget(car.GetPosition(), where), near.GetHandle());
    EXPECT_NEAR(where.x, near.GetPosition().x, 1e-3f);

    // Passed: the gate leaves the driver too; a gate that is gone is skipped.
    qxDelCheckpoint passed{near.GetHandle()};
    car.Handle(qxDelCheckpoint::kMessageId, &passed, static_cast<int32_t>(sizeof passed), 0);
    EXPECT_EQ(driver->GetTargets(), std::vector<int32_t>{far.GetHandle()});
    far.RemoveFromScene();
    // Handle 0 means that there is no target left to point at.
    EXPECT_EQ(driver->FindNearestTarget(car.GetPosition(), where), 0);

    // The arrow turns about the vertical only; a gate dead ahead of an unturned eye leaves it unturned, and a
    // gate straight below the eye gives no NaN.
    struct Case
    {
        qxVector3 gate;
        bool straight;
    };
    // The eye is at (0, 0, 10) and looks along -z. The gate at (-10, 0, 10) needs a quarter turn,
    // with w about 0.71. The one at (30, 40, -20) is 30 across and 30 ahead, an eighth of a turn
    // with w about 0.92, its height ignored.
    for (const Case& c :
         {Case{{0, 0, 0}, true}, Case{{-10, 0, 10}, false}, Case{{0, -5, 10}, true}, Case{{30, 40, -20}, false}})
    {
        const qxQuaternion turn = qxHumanDriver::ArrowRotation({0, 0, 10}, qxQuaternion(), c.gate);
        EXPECT_NEAR(turn.x, 0.0f, 1e-5f);
        EXPECT_NEAR(turn.z, 0.0f, 1e-5f);
        EXPECT_TRUE(std::isfinite(turn.y) && std::isfinite(turn.w));
        // The magnitude is compared because a quaternion and its negative describe the same
        // rotation.
        if (c.straight)
            EXPECT_NEAR(std::fabs(turn.w), 1.0f, 1e-5f);
        else
            EXPECT_LT(std::fabs(turn.w), 0.99f);
    }
}
