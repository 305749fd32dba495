// The mine dropper and the chain gun across a real session on loopback, in one process: the host's weapons are
// on a car of the sample city, the client's copies under the same handles throw their mines and fire their
// bullets into pools of their own (the client's physics world), and the same records make the same projectiles.
#include "vehicles/tests/qxCarMineGunFixture.h"
#include "vehicles/tests/qxWeaponLoopback.h"

#include "effects/qxBouncingProjectile.h"
#include "effects/qxBullet.h"
#include "effects/qxShell.h"
#include "physics/qxPhysicsWorld.h"
#include "vehicles/qxCarWeaponMessages.h"

#include <gtest/gtest.h>

TEST_F(qxCarMineGunTest, AFireOnTheHostThrowsTheSameMineAndFiresAsManyBulletsOnTheClient)
{
    qxWeaponLoopback session;
    ASSERT_TRUE(session.Connect());
    qxCarWeaponPools hostGivers(world->GetEntityManager());
    hostGivers.AddKind(qxCarMine::kTypeId, [&] {
        return std::make_unique<qxCarMine>(qxCarMineServices{&session.hostNetwork, video, audio, &world->GetMines()});
    });
    hostGivers.AddKind(qxCarMiniGun::kTypeId, [&] {
        return std::make_unique<qxCarMiniGun>(qxCarMiniGunServices{&session.hostNetwork, video, audio, &World(),
                                                                   &world->GetBullets(), &world->GetShells()});
    });

    // The client's machine: its router is its scene, with projectile pools on a physics world of its own.
    qxClientRouter& clientRouter = session.clientRouter;
    qxPhysicsWorld clientPhysics;
    qxProjectileServices projectiles;
    projectiles.physics = &clientPhysics;
    qxBouncingProjectilePool clientMines(clientRouter, projectiles, qxBouncingProjectilePool::Kind::Mine);
    qxBulletServices bulletServices;
    bulletServices.physics = &clientPhysics;
    qxBulletPool clientBullets(clientRouter, bulletServices);
    qxShellServices shellServices;
    shellServices.physics = &clientPhysics;
    qxShellPool clientShells(clientRouter, shellServices);
    qxCarWeaponPools clientGivers(clientRouter);
    clientGivers.AddKind(qxCarMine::kTypeId, [&] {
        return std::make_unique<qxCarMine>(qxCarMineServices{&session.clientNetwork, nullptr, nullptr, &clientMines});
    });
    clientGivers.AddKind(qxCarMiniGun::kTypeId, [&] {
        return std::make_unique<qxCarMiniGun>(
            qxCarMiniGunServices{&session.clientNetwork, nullptr, nullptr, nullptr, &clientBullets, &clientShells});
    });

    // The client's copy stands for the same car seen on the client: it reads the host's car, which keeps the
    // host's weapon as its own.
    qxCar& car = SpawnDriven();
    const auto mirror = [&](qxCarWeapon& hostWeapon, int32_t kind) {
        qxCarWeapon* const copy = clientGivers.Give(kind, nullptr, 0, hostWeapon.GetHandle());
        EXPECT_NE(copy, nullptr);
        if (copy != nullptr)
            copy->Attach(&car, false);
        return copy;
    };

    auto& hostDropper = *static_cast<qxCarMine*>(hostGivers.GiveNewHandle(qxCarMine::kTypeId, &car, 1));
    auto* const clientDropper = static_cast<qxCarMine*>(mirror(hostDropper, qxCarMine::kTypeId));
    ASSERT_NE(clientDropper, nullptr);
    const int32_t hostMinesBefore = world->GetMines().GetPool().GetLiveCount();
    hostDropper.Control(true, true, true, false);
    ASSERT_EQ(world->GetMines().GetPool().GetLiveCount(), hostMinesBefore + 1);
    ASSERT_TRUE(session.Pump([&] { return clientMines.GetPool().GetLiveCount() == 1; }));
    const qxBouncingProjectile& hostMine = *world->GetMines().GetPool().GetAll().back();
    const qxBouncingProjectile& clientMine = *clientMines.GetPool().GetAll().back();
    EXPECT_NEAR((hostMine.GetPosition() - clientMine.GetPosition()).Length(), 0.0f, 1e-4f);
    EXPECT_NEAR((hostMine.GetVelocity() - clientMine.GetVelocity()).Length(), 0.0f, 1e-4f);
    EXPECT_EQ(hostMine.fuse, clientMine.fuse);
    EXPECT_EQ(clientMine.owner, car.GetHandle());

    auto& hostGun = *static_cast<qxCarMiniGun*>(hostGivers.GiveNewHandle(qxCarMiniGun::kTypeId, &car, 1));
    auto* const clientGun = static_cast<qxCarMiniGun*>(mirror(hostGun, qxCarMiniGun::kTypeId));
    ASSERT_NE(clientGun, nullptr);
    hostGun.Control(true, true, false, false);
    ASSERT_TRUE(session.Pump([&] { return clientGun->firing != 0; }));
    const int32_t hostBulletsBefore = world->GetBullets().GetPool().GetCreatedCount();
    for (int32_t i = 0; i < 100; ++i)
    {
        Run(kStep);
        qxStepPayload step{kStep};
        clientGun->Handle(qxUpdate, &step, static_cast<int32_t>(sizeof step), 0);
    }
    const int32_t fired = qxCarMiniGun::kRounds - hostGun.roundsLeft;
    EXPECT_GT(fired, 50);
    EXPECT_EQ(qxCarMiniGun::kRounds - clientGun->roundsLeft, fired) << "the client simulates the same stream";
    EXPECT_GT(world->GetBullets().GetPool().GetCreatedCount(), hostBulletsBefore);
    EXPECT_GT(clientBullets.GetPool().GetCreatedCount(), 0);
    hostGun.Control(false, false, true, false);
    ASSERT_TRUE(session.Pump([&] { return clientGun->firing == 0; }));
    EXPECT_TRUE(session.clientNetwork.sent.empty()) << "a client relays nothing";

    car.SetWeapon(nullptr);
    clientGun->Attach(nullptr, false);
    clientDropper->Attach(nullptr, false);
}
