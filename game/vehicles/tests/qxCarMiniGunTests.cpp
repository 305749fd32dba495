// The chain gun on a car of the sample city: start and stop, the spin and its sounds, the bullet stream with its
// cases and shell sensors, the aim shared with the peers, the last round, a wreck, and the world's givers.
#include "vehicles/tests/qxCarMineGunFixture.h"

#include "tools/SampleModels.h"
#include "world/tests/qxOnePassShader.h"

#include "audio/qxSoundInstance.h"
#include "base/qxRandom.h"
#include "core/qxMessages.h"
#include "effects/qxBullet.h"
#include "effects/qxShell.h"
#include "render/qxMeshInstance.h"
#include "vehicles/qxCarWeaponMessages.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A reading of the pool's creation counter. It is taken before and after a stretch of simulation,
// so that equal readings mean the pool made no new bullet in between.
int32_t BulletsMade(const qxBulletPool& bullets)
{
    return bullets.GetPool().GetCreatedCount();
}

// The engine's generator: state x 214013 + 2531011, values the state's bits 16 to 30.
uint32_t NextState(uint32_t state)
{
    return state * 214013u + 2531011u;
}
// Bit 31 and the low 16 bits are dropped, so a value lies in 0 to 32767: state 0x00010000 gives 1,
// and so does 0x80010000.
int32_t ValueOf(uint32_t state)
{
    return static_cast<int32_t>((state >> 16) & 0x7fffu);
}
// The generator's state after three values it gave (the only one that gives all three), so that its next value
// can be told in advance.
uint32_t StateAfter(int32_t first, int32_t second, int32_t third)
{
    // A value hides bit 31 and the low 16 bits of its state, so 2 x 65536 candidates are tried for
    // the state behind the first value.
    for (uint32_t top = 0; top < 2; ++top)
    {
        for (uint32_t low = 0; low < 0x10000u; ++low)
        {
            // Puts the known 15 bits back in their place, bits 16 to 30, between the guessed top
            // bit and the guessed low half.
            const uint32_t state = (top << 31) | (static_cast<uint32_t>(first) << 16) | low;
            const uint32_t next = NextState(state);
            // This state gave the first value by construction. The next two states must give the
            // second and the third, and the state behind the third is returned, so one more
            // NextState tells the value to come.
            if (ValueOf(next) == second && ValueOf(NextState(next)) == third)
                return NextState(next);
        }
    }
    // No state fits the three values, for instance if they did not come straight after one another
    // from this generator.
    return 0;
}
} // namespace

// Orders from the script and the driver's control take different paths: an order is sent to the
// peers even when it changes nothing, while the control is sent when it starts or stops the fire.
// The running count of sent records tells the two apart.
TEST_F(qxCarMineGunTest, RepeatedStartOrdersPlayTheStartSoundOnceAndTheStopEndsTheSpin)
{
    network.hosting = true;
    qxCar& car = SpawnDriven();
    qxCarMiniGun& gun = GiveGun(car);
    EXPECT_EQ(audio->Count("Chain_Active.WAV 100 250"), 1);
    ASSERT_NE(gun.GetStartSound(), nullptr);

    Order(gun, 1);
    EXPECT_EQ(gun.firing, 1);
    EXPECT_TRUE(gun.GetStartSound()->IsPlaying());
    // Silences the sound by hand while the gun still fires. If it were left playing, a second
    // order that started it again could not be told from one that did nothing.
    gun.GetStartSound()->StopAndRewind();
    Order(gun, 1);
    EXPECT_FALSE(gun.GetStartSound()->IsPlaying()) << "already firing: the start is not played again";
    // The driver's held control while firing sends nothing more.
    gun.Control(true, false, false, false);
    auto sent = SentWith(qxMiniGunFire::kMessageId);
    ASSERT_EQ(sent.size(), 2u) << "each of the script's orders goes to the peers";
    EXPECT_EQ(sent[1].payload, std::vector<uint8_t>{1});
    EXPECT_EQ(sent[1].handle, gun.GetHandle());

    // The stop order brings the count to three records. The control calls below add two, a start
    // at the first held call and a stop at the release, while the idle call and the repeated held
    // call add none.
    Order(gun, 0);
    EXPECT_EQ(gun.firing, 0);
    sent = SentWith(qxMiniGunFire::kMessageId);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].payload, std::vector<uint8_t>{0});
    // The driver's control sends a change only.
    gun.Control(false, false, false, false);
    gun.Control(true, true, false, false);
    gun.Control(true, false, false, false);
    gun.Control(false, false, true, false);
    EXPECT_EQ(SentWith(qxMiniGunFire::kMessageId).size(), 5u);
    // A client's record reaching the host is refused.
    uint8_t start = 1;
    // The last argument is the sender, here client 3. The gun has just been stopped, so a record
    // that was taken would show as firing 1.
    gun.Handle(qxMiniGunFire::kMessageId, &start, 1, 3);
    EXPECT_EQ(gun.firing, 0);
}

// Each case winds a gun up and down in steps of a chosen length and counts the edges of the loop's
// playing state, so a loop that flickers at the threshold fails as surely as one that never
// starts.
TEST_F(qxCarMineGunTest, TheFireLoopStartsAndStopsOnceAtEachCrossingOfTheThreshold)
{
    struct Step
    {
        float dt;
        int32_t count;
    };
    // The tap lasts 5/75 = 0.067 s, short of the 0.125 s that reach the threshold. Standing
    // exactly on the threshold does not start the loop yet; a second step of 0.125 s goes past it
    // and does.
    const struct
    {
        const char* what;
        Step spinUp;
        Step spinDown;
        int32_t loopsStarted; // 0 or 1, and as many ends
    } cases[] = {
        {"a second at 75 steps", {1.0f / 75.0f, 75}, {1.0f / 75.0f, 150}, 1},
        {"a tap that never crosses", {1.0f / 75.0f, 5}, {1.0f / 75.0f, 150}, 0},
        // 0.125 s steps land exactly on the threshold: neither crossing may then be missed.
        {"landing on the threshold", {0.125f, 1}, {0.125f, 20}, 0},
        {"through the threshold", {0.125f, 2}, {0.125f, 20}, 1},
    };
    qxCar& car = SpawnDriven();
    for (const auto& c : cases)
    {
        qxCarMiniGun& gun = GiveGun(car);
        qxSoundInstance& loop = *gun.GetFireLoop();
        int32_t starts = 0;
        int32_t stops = 0;
        bool playing = loop.IsPlaying();
        // Steps the gun alone, without the world, and compares the loop before and after. A start
        // and a stop within one step would cancel out, but each step makes at most one crossing
        // here.
        const auto step = [&](float dt) {
            qxStepPayload payload{dt};
            gun.Handle(qxUpdate, &payload, static_cast<int32_t>(sizeof payload), 0);
            const bool now = loop.IsPlaying();
            starts += !playing && now ? 1 : 0;
            stops += playing && !now ? 1 : 0;
            playing = now;
        };
        const int32_t endsBefore = gun.GetEndSound()->IsPlaying() ? 1 : 0;
        gun.StartFire();
        for (int32_t i = 0; i < c.spinUp.count; ++i)
            step(c.spinUp.dt);
        gun.StopFire();
        for (int32_t i = 0; i < c.spinDown.count; ++i)
            step(c.spinDown.dt);
        EXPECT_EQ(starts, c.loopsStarted) << c.what;
        EXPECT_EQ(stops, c.loopsStarted) << c.what;
        EXPECT_FALSE(loop.IsPlaying()) << c.what;
        EXPECT_LT(gun.spin, qxCarMiniGun::kFiringSpin) << c.what;
        EXPECT_EQ(endsBefore, 0);
        EXPECT_EQ(gun.GetEndSound()->IsPlaying(), c.loopsStarted == 1) << c.what << ": the end follows the loop";
        // The end sound may still be playing when the next case begins. It is silenced so that
        // endsBefore reads 0 there and a playing end sound belongs to that case's own loop.
        gun.GetEndSound()->StopAndRewind();
        car.SetWeapon(nullptr);
    }
}

TEST_F(qxCarMineGunTest, AtFullSpinTheGunFiresAHundredBulletsAndCasesASecondAndFourShellSensors)
{
    qxCar& car = SpawnDriven();
    qxCarMiniGun& gun = GiveGun(car);
    qxShellPool& shells = world->GetShells();
    gun.Control(true, true, false, false);
    Run(1.0f);
    EXPECT_NEAR(gun.spin, 1.0f, 1e-5f);
    EXPECT_NEAR(gun.deploy, 1.0f, 1e-5f) << "risen in a second";
    // With the spin climbing evenly to 1 in the second and the threshold reached at 0.125 s, the
    // area is (1 - 0.125 x 0.125) / 2 = 0.492, hence 49 rounds. The margin of two allows for whole
    // steps and whole bullets.
    const int32_t firedInSpinUp = qxCarMiniGun::kRounds - gun.roundsLeft;
    // Between the threshold and full spin the stream grows with the spin: about 100 x the area under it.
    EXPECT_NEAR(firedInSpinUp, 49, 2);
    const int32_t casesBefore = shells.GetPool().GetCreatedCount();
    const int32_t sensorsBefore = shells.GetSensorCount() - shells.GetIdleSensorCount();
    const int32_t roundsBefore = gun.roundsLeft;
    qxShellSensor* sensor = gun.GetShellSensor();
    int32_t sensorChanges = 0;
    for (int32_t i = 0; i < 75; ++i)
    {
        Run(kStep);
        // Compares pointers from step to step, so a change is counted when the gun goes on to
        // another sensor. Four changes in about 100 cases come to one sensor for some 25 cases.
        sensorChanges += gun.GetShellSensor() != sensor ? 1 : 0;
        sensor = gun.GetShellSensor();
    }
    // The second measured here runs at full spin from start to end, so the 75 steps give the plain
    // rate, with one bullet of slack for the fraction carried over its two ends.
    EXPECT_NEAR(roundsBefore - gun.roundsLeft, 100, 1);
    // Rearranged, this is live + idle - casesBefore, the cases added to the pool since the
    // reading. With 49 made before, 149 live and none idle it gives 149 - 49 = 100.
    EXPECT_NEAR(shells.GetPool().GetLiveCount() - (casesBefore - shells.GetPool().GetIdleCount()), 100, 1)
        << "a case for every bullet";
    EXPECT_EQ(sensorChanges, 4);
    EXPECT_GE(shells.GetSensorCount() - shells.GetIdleSensorCount(), sensorsBefore) << "the cases keep theirs";

    // Released in the middle of the stream, the gun gives its sensor use back and stops its loop.
    sensor = gun.GetShellSensor();
    ASSERT_NE(sensor, nullptr);
    // The count is shared by the gun and the cases that use the sensor, so releasing the gun must
    // lower it by exactly one and leave the cases' share alone.
    const int32_t uses = sensor->useCount;
    car.SetWeapon(nullptr);
    EXPECT_EQ(sensor->useCount, uses - 1);
    EXPECT_EQ(gun.GetShellSensor(), nullptr);
    EXPECT_FALSE(gun.GetFireLoop()->IsPlaying());
}

TEST_F(qxCarMineGunTest, TheLastRoundEndsTheStreamAndTheCarGivesTheGunBackWhileTheControlIsHeld)
{
    qxCar& car = SpawnDriven();
    qxCarMiniGun& gun = GiveGun(car);
    gun.Control(true, true, false, false);
    Run(1.0f);
    // Set after the spin-up, so that the rounds run out at the full rate and in the middle of the
    // burst instead of during the slow start.
    gun.roundsLeft = 3;
    const int32_t liveBefore = world->GetBullets().GetPool().GetLiveCount();
    // Three steps would fire four bullets at full spin; the gun has three rounds.
    for (int32_t i = 0; i < 3; ++i)
    {
        gun.Control(true, false, false, false);
        Run(kStep);
    }
    EXPECT_EQ(gun.roundsLeft, 0);
    EXPECT_EQ(gun.GetAmmoFraction(), 0.0f);
    // Bullets fly a second: none of these has gone yet.
    EXPECT_EQ(world->GetBullets().GetPool().GetLiveCount() - liveBefore, 3) << "never one more than the rounds";
    gun.Control(true, false, false, false);
    Run(kStep);
    EXPECT_EQ(car.GetWeapon(), nullptr) << "released although the control is held";
    // The gun goes back to its pool and is not destroyed, which is why the old reference can still
    // be read here.
    EXPECT_TRUE(gun.IsInPool());
    EXPECT_FALSE(gun.GetFireLoop()->IsPlaying());
}

TEST_F(qxCarMineGunTest, WithoutADriverTheGunSpinsAndSoundsButFiresNothing)
{
    qxCar& car = Spawn();
    ASSERT_EQ(car.GetDriver(), nullptr);
    qxCarMiniGun& gun = GiveGun(car);
    // With the host's role on, an empty list of aim records below is due to the missing driver and
    // not to a gun that may not send.
    network.hosting = true;
    const int32_t bullets = BulletsMade(world->GetBullets());
    gun.StartFire();
    Run(2.0f);
    // The spin is compared exactly: a second after reaching full spin it must still be held at 1
    // and not have grown past it.
    EXPECT_EQ(gun.spin, 1.0f);
    EXPECT_TRUE(gun.GetFireLoop()->IsPlaying());
    EXPECT_EQ(gun.roundsLeft, qxCarMiniGun::kRounds);
    EXPECT_EQ(BulletsMade(world->GetBullets()), bullets);
    EXPECT_TRUE(SentWith(qxMiniGunData::kMessageId).empty()) << "no aim to share";
}

TEST_F(qxCarMineGunTest, TheAimGoesToThePeersEveryQuarterSecondAtMostAndToTheGunEveryStep)
{
    network.hosting = true;
    qxCar& car = SpawnDriven();
    qxDriver& driver = *car.GetDriver();
    qxCarMiniGun& gun = GiveGun(car);
    Run(kStep);
    EXPECT_TRUE(SentWith(qxMiniGunData::kMessageId).empty()) << "a still gun shares nothing";
    gun.StartFire();
    std::vector<int32_t> sentAt;
    for (int32_t i = 0; i < 75; ++i)
    {
        // The step number is written into the aim, so both the gun's copy and a sent record tell
        // which step they come from.
        driver.aimPosition = {static_cast<float>(i), 30.0f, 0.0f};
        driver.aimDirection = {0.0f, -0.1f * static_cast<float>(i % 3), -1.0f};
        const size_t before = SentWith(qxMiniGunData::kMessageId).size();
        Run(kStep);
        EXPECT_EQ(gun.aim.aimPosition.x, static_cast<float>(i)) << "step " << i;
        EXPECT_EQ(gun.aim.aimDirection.y, driver.aimDirection.y) << "step " << i;
        if (SentWith(qxMiniGunData::kMessageId).size() > before)
            sentAt.push_back(i);
    }
    // The records fall on steps 0, 19, 38 and 57; the next would be due at step 76, after the loop
    // has ended.
    ASSERT_EQ(sentAt.size(), 4u) << "at the first step, then every 19 steps (a quarter second, rounded up)";
    EXPECT_EQ(sentAt.front(), 0);
    for (size_t i = 1; i < sentAt.size(); ++i)
        EXPECT_EQ(sentAt[i] - sentAt[i - 1], 19);
    const auto sent = SentWith(qxMiniGunData::kMessageId);
    qxMiniGunData record;
    // The last record must hold the aim of the step it was sent at, x = 57, and not one kept from
    // when the wait began.
    ASSERT_TRUE(qxMiniGunData::Decode(sent.back().payload.data(), qxMiniGunData::kWireSize, record));
    EXPECT_EQ(record.aimPosition.x, static_cast<float>(sentAt.back()));
}

TEST_F(qxCarMineGunTest, AWreckStopsTheGunAndItsControl)
{
    qxCar& car = SpawnDriven();
    qxCarMiniGun& gun = GiveGun(car);
    gun.Control(true, true, false, false);
    // Half a second is well past the threshold, so the wreck stops a gun that is already firing.
    Run(0.5f);
    car.SetHealth(0.0f);
    Run(kStep);
    EXPECT_EQ(gun.firing, 0);
    gun.Control(true, true, false, false);
    EXPECT_EQ(gun.firing, 0) << "a wreck's control does nothing";
    Run(1.0f);
    EXPECT_LT(gun.spin, qxCarMiniGun::kFiringSpin);
    EXPECT_FALSE(gun.GetFireLoop()->IsPlaying());
}

TEST_F(qxCarMineGunTest, ARepeatedScriptGiftOfTheChainGunIsArmedSilently)
{
    qxCar& car = Spawn();
    // The world's givers know the kind.
    ASSERT_NE(GiveCarMiniGunNewHandle(world->GetCarWeapons(), &car, 1), nullptr);
    EXPECT_EQ(audio->Count("Chain_Active.WAV 100 250"), 1);
    // A gift with the script flag is silent when the car already has a chain gun, and one without
    // the flag sounds every time. The first gift above had the flag too, yet it sounded because
    // the car had no gun.
    const struct
    {
        uint8_t scriptFlag;
        int32_t armingSounds;
    } gifts[] = {{1, 0}, {0, 1}, {1, 0}};
    for (const auto& gift : gifts)
    {
        const int32_t before = audio->Count("Chain_Active.WAV 100 250");
        auto* const gun =
            static_cast<qxCarMiniGun*>(GiveCarMiniGunNewHandle(world->GetCarWeapons(), &car, gift.scriptFlag));
        ASSERT_NE(gun, nullptr);
        // Silent or not, a repeated gift is a full gun again.
        EXPECT_EQ(gun->roundsLeft, qxCarMiniGun::kRounds);
        EXPECT_EQ(audio->Count("Chain_Active.WAV 100 250") - before, gift.armingSounds);
    }
    // After a mine dropper it is no longer the same kind.
    ASSERT_NE(GiveCarMineNewHandle(world->GetCarWeapons(), &car, 1), nullptr);
    const int32_t before = audio->Count("Chain_Active.WAV 100 250");
    ASSERT_NE(GiveCarMiniGunNewHandle(world->GetCarWeapons(), &car, 1), nullptr);
    EXPECT_EQ(audio->Count("Chain_Active.WAV 100 250") - before, 1);
}

TEST_F(qxCarMineGunTest, DrawingTheGunTurnsItsBarrelsAndTakesNoNumbersFromTheSimulation)
{
    ASSERT_TRUE(WriteSampleModels());
    video->onLoadShader = [](const qxString&) -> qxShader* { return new qxOnePassShader; };
    qxCar& car = SpawnDriven();
    qxCarMiniGun& gun = GiveGun(car);
    qxMeshInstance& model = *gun.GetModel();
    ASSERT_EQ(model.nodes.size(), 3u);
    gun.StartFire();
    Run(0.5f);
    car.SetVisible(true);
    car.SetHiddenFromOwnLight(false);
    qxRenderPayload render;
    render.pass = qxOnePassShader::kPass;
    render.passMask = 1 << qxOnePassShader::kPass;

    // Three values in a row are drawn to find the generator's state. Separate statements fix their
    // order, and nothing may draw a number between them or before the check after the loop.
    const int32_t first = RandomInt15();
    const int32_t second = RandomInt15();
    const uint32_t state = StateAfter(first, second, RandomInt15());
    std::vector<float> flameTurns;
    for (int32_t i = 0; i < 10; ++i)
    {
        gun.Handle(qxRender, &render, static_cast<int32_t>(sizeof render), 0);
        flameTurns.push_back(model.nodes[2].rotation.z);
    }
    // Had a draw taken even one number, the value here would be a later one of the sequence. A
    // peer that draws more frames would then simulate differently.
    EXPECT_EQ(RandomInt15(), ValueOf(NextState(state))) << "drawing took no number from the simulation's sequence";
    EXPECT_NE(flameTurns.front(), flameTurns.back()) << "the flame turns anew every frame";
    qxQuaternion barrels;
    barrels.SetRotationZ(gun.barrelAngle);
    EXPECT_NEAR(model.nodes[1].rotation.z, barrels.z, 1e-6f);
    EXPECT_NEAR(model.nodes[1].rotation.w, barrels.w, 1e-6f);

    // A car out of view draws no gun, and turns nothing.
    car.SetVisible(false);
    // Sets the barrels back to no rotation, so that a draw which turned them to the gun's angle
    // would show in w.
    model.nodes[1].rotation = {};
    gun.Handle(qxRender, &render, static_cast<int32_t>(sizeof render), 0);
    EXPECT_EQ(model.nodes[1].rotation.w, 1.0f);
    video->onLoadShader = nullptr;
}
