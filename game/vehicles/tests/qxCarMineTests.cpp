// The mine dropper on a car of the sample city: arming and dropping, the throw out of the car's back, the
// count, the script's order, the relay to the peers and the world's givers.
#include "vehicles/tests/qxCarMineGunFixture.h"

#include "effects/qxBouncingProjectile.h"
#include "vehicles/qxCarFrame.h"
#include "vehicles/qxCarType.h"
#include "vehicles/qxCarWeaponMessages.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// Mines stay in the world's pool from one drop to the next, so the tests compare this count before
// and after a drop rather than expect an absolute number.
int32_t LiveMines(const qxBouncingProjectilePool& mines)
{
    return mines.GetPool().GetLiveCount();
}
} // namespace

// The dropper comes from the world's givers here, while the other tests use the fixture's own,
// which send through the recording network.
TEST_F(qxCarMineGunTest, APressAndReleaseInOneStepThrowsAMineOutOfTheCarsBack)
{
    const float quarterTurn = 1.5707963f;
    // At yaw 0 the car's axes match the world's, so a throw wrongly made in world axes would still
    // pass; the quarter turn tells them apart. The second car stands at about x = 471, clear of
    // the first.
    for (const float yaw : {0.0f, quarterTurn})
    {
        qxCar& car = Spawn({yaw * 300.0f, 0, 0}, yaw);
        // The world's own givers know the kind.
        auto* const dropper = static_cast<qxCarMine*>(GiveCarMineNewHandle(world->GetCarWeapons(), &car, 1));
        ASSERT_NE(dropper, nullptr);
        ASSERT_EQ(car.GetWeapon(), dropper);
        // The sound list is not cleared between the two passes, so the count adds up: 1 after the
        // first car, 2 after the second.
        EXPECT_EQ(audio->Count("Mine_Active.WAV 100 250"), yaw == 0.0f ? 1 : 2) << "armed at each attachment";
        EXPECT_EQ(dropper->GetAmmoFraction(), 1.0f);

        const int32_t before = LiveMines(world->GetMines());
        // The arguments are held, pressed and released, so this single call both arms the dropper
        // and lets the mine go.
        dropper->Control(true, true, true, false);
        ASSERT_EQ(LiveMines(world->GetMines()), before + 1) << "yaw " << yaw;
        const qxBouncingProjectile& mine = *world->GetMines().GetPool().GetAll().back();
        const qxCarFrame frame = qxCarFrame::FromQuaternion(car.GetOrientation());
        // Taking the offset from the car and turning it into the car's frame lets one set of
        // expectations serve both yaws.
        const qxVector3 from = frame.ToLocal(mine.GetPosition() - car.GetPosition());
        const qxVector3 minePoint = car.GetType().minePoint;
        EXPECT_NEAR(from.x, minePoint.x, 0.01f);
        EXPECT_NEAR(from.z, minePoint.z, 0.01f) << "from the mine point behind the car";
        // The car's own velocity is taken off first, which leaves only what the throw added.
        const qxVector3 throwLocal = frame.ToLocal(mine.GetVelocity() - car.GetVelocity());
        EXPECT_NEAR(throwLocal.z, qxCarMine::kThrowSpeed, 0.01f) << "rearward, +z of the car";
        EXPECT_NEAR(throwLocal.x, 0.0f, 0.01f);
        EXPECT_GE(throwLocal.y, 26.0f - 0.01f);
        EXPECT_LE(throwLocal.y, 50.0f + 0.01f);
        EXPECT_GE(mine.fuse, 1.0f) << "the charge is the mine's fuse";
        EXPECT_LE(mine.fuse, 1.25f);
        EXPECT_EQ(mine.owner, car.GetHandle()) << "the dropper's own car does not set it off";
        EXPECT_EQ(audio->Count("MineFire.WAV 100 250"), yaw == 0.0f ? 1 : 2);
        EXPECT_EQ(dropper->minesLeft, 8);
        EXPECT_EQ(dropper->armed, 0);
        EXPECT_TRUE(network.sent.empty()) << "playing alone: nothing to relay";
    }
}

TEST_F(qxCarMineGunTest, OnlyAReleaseAfterAPressOrTheScriptsOrderOfOneDropsAMine)
{
    // The fields follow the order of the first three arguments of Control.
    struct Control
    {
        bool held, pressed, released;
    };
    const struct
    {
        const char* what;
        std::vector<Control> controls;
        int32_t order; // a qxCarWeaponFire command sent afterwards, or -1
        int32_t drops;
        uint8_t armed;
    } cases[] = {
        {"press, held", {{true, true, false}, {true, false, false}}, -1, 0, 1},
        {"press, then release", {{true, true, false}, {false, false, true}}, -1, 1, 0},
        {"release without a press", {{false, false, true}}, -1, 0, 0},
        {"held without a press", {{true, false, false}}, -1, 0, 0},
        {"two presses, one release", {{true, true, false}, {true, true, false}, {false, false, true}}, -1, 1, 0},
        {"the script's 1", {}, 1, 1, 0},
        {"the script's 0", {}, 0, 0, 0},
        {"the script's 2", {}, 2, 0, 0},
    };
    qxCar& car = Spawn();
    for (const auto& c : cases)
    {
        // Each case gets a newly given dropper, so the armed state left by "press, held" does not
        // carry over into the next case.
        qxCarMine& dropper = GiveMine(car);
        const int32_t before = LiveMines(world->GetMines());
        for (const Control& control : c.controls)
            dropper.Control(control.held, control.pressed, control.released, false);
        // The script's cases have no controls, so the order reaches an unarmed dropper: a drop by
        // order needs no press before it.
        if (c.order >= 0)
            Order(dropper, c.order);
        EXPECT_EQ(LiveMines(world->GetMines()) - before, c.drops) << c.what;
        EXPECT_EQ(dropper.minesLeft, qxCarMine::kMines - c.drops) << c.what;
        EXPECT_EQ(dropper.armed, c.armed) << c.what;
        if (c.order == 1)
        {
            EXPECT_EQ(world->GetMines().GetPool().GetAll().back()->fuse, 1.0f) << "the script drops with charge 1";
        }
    }
}

TEST_F(qxCarMineGunTest, NineMinesThenTheCarGivesTheDropperBackAtItsNextUpdate)
{
    qxCar& car = Spawn();
    qxCarMine& dropper = GiveMine(car);
    const int32_t before = LiveMines(world->GetMines());
    for (int32_t i = 0; i < qxCarMine::kMines; ++i)
    {
        // Read before each drop, the fraction runs 9/9, 8/9 and so on down to 1/9 on the last
        // pass; the zero is checked after the loop.
        EXPECT_NEAR(dropper.GetAmmoFraction(), static_cast<float>(qxCarMine::kMines - i) / 9.0f, 1e-6f);
        dropper.Control(true, true, true, false);
    }
    EXPECT_EQ(dropper.GetAmmoFraction(), 0.0f);
    // A tenth press, and the script's order, find none left.
    dropper.Control(true, true, true, false);
    Order(dropper, 1);
    // Calling Drop directly skips both the arming and the order, so the empty count has to hold
    // there as well.
    dropper.Drop(1.0f);
    EXPECT_EQ(LiveMines(world->GetMines()) - before, qxCarMine::kMines);
    EXPECT_EQ(dropper.minesLeft, 0);
    EXPECT_EQ(car.GetWeapon(), &dropper) << "kept until the car's update";
    // The car's step, not the last drop, detaches the empty dropper and returns it to its pool, so
    // code between the two still sees it as the car's weapon.
    Run(kStep);
    EXPECT_EQ(car.GetWeapon(), nullptr);
    EXPECT_TRUE(dropper.IsInPool());
    // The same address comes back because the pool reuses the object, which also keeps the
    // reference above usable.
    EXPECT_EQ(&GiveMine(car), &dropper) << "the next dropper is the one released, full again";
    EXPECT_EQ(dropper.minesLeft, qxCarMine::kMines);
}

TEST_F(qxCarMineGunTest, AHostSendsTheDropToItsPeersAndThrowsItOnceItselfWhileAClientsRecordIsRefused)
{
    // With hosting left off, as in the first test, a drop records nothing to send.
    network.hosting = true;
    qxCar& car = Spawn();
    qxCarMine& dropper = GiveMine(car, 4321);
    const int32_t before = LiveMines(world->GetMines());
    dropper.Control(true, true, true, false);
    const auto sent = SentWith(qxMineFire::kMessageId);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].handle, 4321) << "to the dropper's handle, the same on every machine";
    ASSERT_EQ(sent[0].payload.size(), static_cast<size_t>(qxMineFire::kWireSize));
    EXPECT_EQ(LiveMines(world->GetMines()) - before, 1) << "thrown here once";
    qxMineFire record;
    ASSERT_TRUE(qxMineFire::Decode(sent[0].payload.data(), qxMineFire::kWireSize, record));
    // The car stands at yaw 0, so the record's world z can be compared with the rearward speed
    // without a change of frame.
    EXPECT_NEAR(record.launchVelocity.z, qxCarMine::kThrowSpeed, 0.01f);

    // The host's router hands a client's record over with its connection: such a record throws nothing.
    std::vector<uint8_t> bytes = sent[0].payload;
    // The last argument is the sender's connection. With 2 there, neither the mine record nor the
    // script's order throws a mine or uses one up, so the count stays one below full.
    dropper.Handle(qxMineFire::kMessageId, bytes.data(), qxMineFire::kWireSize, 2);
    Order(dropper, 1, 2);
    EXPECT_EQ(LiveMines(world->GetMines()) - before, 1);
    EXPECT_EQ(dropper.minesLeft, qxCarMine::kMines - 1);
    // The host's own record reaches a client's copy with extra 0 and throws the same mine there.
    dropper.Handle(qxMineFire::kMessageId, bytes.data(), qxMineFire::kWireSize, 0);
    // One mine came from the host's own drop and one from the record with extra 0.
    EXPECT_EQ(LiveMines(world->GetMines()) - before, 2);
}
