// The homing-missile launcher on a driven car of the sample city, launching the world's real missiles: its
// targets, its one launch, the wrecked car's launch; and both launchers over real host and client routers on
// loopback, where the host's launch puts the same projectile into the client's own pools.
#include "vehicles/tests/qxLauncherFixture.h"

#include "net/qxClientRouter.h"
#include "net/qxNetClient.h"
#include "net/qxNetServer.h"
#include "net/qxServerRouter.h"
#include "render/qxShaderParams.h"
#include "script/machinery/qxScriptServices.h"
#include "session/qxGameWorld.h"
#include "session/qxGameWorldNetwork.h"
#include "tools/SampleModels.h"
#include "vehicles/qxCarWeaponMessages.h"
#include "world/tests/qxOnePassShader.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

TEST_F(qxLauncherTest, TheMissileHomesOnTheForcedTargetFirstThenOnTheDriversTargetElseFollowsTheAim)
{
    qxCar& car = DrivenCar();
    struct Case
    {
        int32_t forced;
        int32_t target;
        int32_t homesOn;
    };
    // A forced target wins over the driver's own, so 55 beats 66. Without a forced one the
    // driver's 66 is used, and with neither the missile has target 0 and is guided along the aim.
    const Case cases[] = {{55, 66, 55}, {0, 66, 66}, {0, 0, 0}};
    for (const Case& c : cases)
    {
        // A launcher is spent by its one missile, so each case is given a new one.
        qxCarMissile& launcher = GiveMissile(car);
        ASSERT_EQ(car.GetWeapon(), &launcher);
        EXPECT_EQ(launcher.GetAmmoFraction(), 1.0f);
        driver.forcedTarget = c.forced;
        driver.target = c.target;
        driver.aimPosition = {1.0f, 30.0f, -50.0f};
        launcher.Control(true, true, false, false);
        const std::vector<qxLaunched> missiles = Missiles();
        ASSERT_EQ(missiles.size(), 1u) << c.forced << " " << c.target;
        EXPECT_EQ(missiles[0].target, c.homesOn);
        // The start point is given in the car's own space. StartOf carries it into the world, so
        // the check also covers the car's pose.
        EXPECT_LT((missiles[0].position - StartOf(car, car.GetType().missileStart)).Length(), 1e-3f);
        if (c.homesOn == 0)
        {
            EXPECT_EQ(missiles[0].guideOrigin.y, 30.0f) << "along the driver's aim line";
        }
        EXPECT_EQ(launcher.GetAmmoFraction(), 0.0f);
        // Gone with its next step, and the missile with it for the next case.
        Run(kStep);
        EXPECT_EQ(car.GetWeapon(), nullptr);
        // With the last case's missile gone, the count of one above holds again. Just one is in
        // flight here, and the pool's first object is taken to be it.
        world->GetMissiles().Release(world->GetMissiles().GetPool().GetAll().front().get());
    }
    // One arming and one launch sound for each of the three cases.
    EXPECT_EQ(sounds.Count("Missile_Active.WAV"), 3);
    EXPECT_EQ(sounds.Count("Missile_Start.WAV"), 3);
}

TEST_F(qxLauncherTest, OneLauncherLaunchesOneMissileWhateverTheOrders)
{
    qxCar& car = DrivenCar();
    qxCarMissile& launcher = GiveMissile(car);
    network.hosting = true;
    // To a launcher every fire order is a fire, 0 included; the first one launches, the rest find it gone.
    Order(launcher, 0);
    Order(launcher, 1);
    launcher.Control(true, true, false, false);
    // Two orders and a press leave a single record, because the launcher sends when it launches
    // and not when it is asked to.
    ASSERT_EQ(network.sent.size(), 1u);
    EXPECT_EQ(network.sent[0].messageId, qxMissileFire::kMessageId);
    // The same record again (a repeated frame) launches nothing either.
    launcher.Handle(qxMissileFire::kMessageId, network.sent[0].payload.data(), qxLaunchFire::kWireSize, 0);
    EXPECT_EQ(Missiles().size(), 1u);
    EXPECT_EQ(sounds.Count("Missile_Start.WAV"), 1);
    EXPECT_EQ(launcher.launched, 1);
}

// A wreck launches by itself at its next step, with no press of the control, as long as there is a
// driver whose aim it can use.
TEST_F(qxLauncherTest, AWreckedCarLaunchesItsMissileAndOneWithoutADriverDoesNot)
{
    qxCar& car = DrivenCar();
    qxCarMissile& launcher = GiveMissile(car);
    // The driver loses its player and the car its owner, so the wrecked launcher finds no aim
    // either in its step or at the press that follows.
    driver.SetPlayer(nullptr);
    car.SetOwnerHandle(0);
    car.SetHealth(0.0f);
    Tick(launcher, 0.5f);
    launcher.Control(true, true, false, false);
    EXPECT_TRUE(Missiles().empty()) << "no driver, no aim, no launch";
    EXPECT_EQ(launcher.GetAmmoFraction(), 1.0f);

    driver.SetPlayer(&player);
    // A step alone does it this time: the launcher kept its missile through the refused attempts
    // and fires as soon as the driver is back.
    Tick(launcher, kStep);
    EXPECT_EQ(Missiles().size(), 1u);
    EXPECT_EQ(launcher.launched, 1);
}

TEST_F(qxLauncherTest, ALaunchOnTheHostPutsTheSameProjectileIntoTheClientsPools)
{
    // The host: the game world's own router with a server; the client: its own router, projectile pools and
    // givers, its copy of the car under the host car's handle.
    auto* const hostRouter = dynamic_cast<qxServerRouter*>(&world->GetEntityManager());
    ASSERT_NE(hostRouter, nullptr);
    // The world takes ownership of the server in SetServer, so a plain reference is kept for
    // driving it from the test.
    auto server = std::make_unique<qxNetServer>();
    qxNetServer& hostServer = *server;
    world->SetServer(std::move(server), hostRouter);
    hostRouter->SetServer(&hostServer);
    // The client joins after the world took the session, which a running game refuses: this host still admits.
    hostRouter->SetDefaultHandler(nullptr);
    // Port 0 lets the system choose a free port, which the client then asks the server for. Runs
    // side by side do not collide.
    ASSERT_TRUE(hostServer.Start(u"127.0.0.1", 0, false));
    qxGameWorldNetwork hostNetwork(world.get());
    std::unique_ptr<qxCarWeaponPools> hostGivers = MakeGivers(world->GetEntityManager(), &hostNetwork);

    qxClientRouter clientRouter;
    // The client's router takes from the host what its allow list names, so the launch records
    // have to be listed before they arrive.
    AllowCarWeaponMessagesFromHost(clientRouter.GetAllowList());
    qxNetClient client;
    clientRouter.SetClient(&client);
    ASSERT_TRUE(client.Connect(u"127.0.0.1", hostServer.GetPort()));
    qxRecordingNetwork clientNetwork;
    clientNetwork.client = true;
    qxProjectileServices projectiles;
    projectiles.physics = &World().GetPhysicsWorld();
    qxGuidedProjectilePool clientRockets(clientRouter, projectiles, qxGuidedProjectilePool::Kind::Rocket);
    qxGuidedProjectilePool clientMissiles(clientRouter, projectiles, qxGuidedProjectilePool::Kind::Missile);
    qxCarWeaponPools clientGivers(clientRouter);
    // Declared after the projectile pools that its makers capture by reference, so it is destroyed
    // before them.
    clientGivers.AddKind(qxCarRocket::kTypeId, [&] {
        return std::make_unique<qxCarRocket>(qxCarLauncherServices{&clientNetwork, nullptr, nullptr, &clientRockets});
    });
    clientGivers.AddKind(qxCarMissile::kTypeId, [&] {
        return std::make_unique<qxCarMissile>(qxCarLauncherServices{&clientNetwork, nullptr, nullptr, &clientMissiles});
    });

    qxCar& hostCar = DrivenCar();
    std::unique_ptr<qxCar> clientCar = qxCar::Create(CarServices(*world, video, nullptr, &clientNetwork), *types[0], 0);
    clientRouter.AddObjectWithHandle(clientCar.get(), hostCar.GetHandle());
    // The client's copy stands about 424 away from the origin and is turned. A projectile launched
    // from the copy's own pose would fail the comparison; the pose has to come from the host's
    // record.
    clientCar->SetPlacement({300.0f, 0.0f, 300.0f}, Heading(1.0f), {});

    // Drives both ends by turns until the condition holds or 2000 rounds, 20 s of network time,
    // have passed, so a lost message fails the test instead of hanging it.
    const auto pump = [&](const std::function<bool()>& done) {
        for (int32_t i = 0; i < 2000 && !done(); ++i)
        {
            hostServer.Update(0.01f);
            client.Update(0.01f, true);
        }
        return done();
    };
    ASSERT_TRUE(pump([&] { return hostServer.GetConnectionCount() == 1 && client.IsConnected(); }));

    // Floats are compared exactly, since the client takes the values of the record and works
    // nothing out anew.
    const auto same = [](const qxLaunched& a, const qxLaunched& b) {
        EXPECT_EQ(a.position.x, b.position.x);
        EXPECT_EQ(a.position.y, b.position.y);
        EXPECT_EQ(a.position.z, b.position.z);
        EXPECT_EQ(a.direction.x, b.direction.x);
        EXPECT_EQ(a.direction.z, b.direction.z);
        EXPECT_EQ(a.speed, b.speed);
        EXPECT_EQ(a.target, b.target);
        EXPECT_EQ(a.guideOrigin.z, b.guideOrigin.z);
        EXPECT_EQ(a.guideDirection.y, b.guideDirection.y);
    };

    // Rocket pods under one handle on both machines; the host's press, then the script's order a second
    // later, launch from the host car's pose and its driver's aim on both.
    qxCarWeapon* const hostPods = GiveCarRocketNewHandle(*hostGivers, &hostCar, 0);
    ASSERT_NE(hostPods, nullptr);
    auto* const clientPods =
        static_cast<qxCarRocket*>(GiveCarRocket(clientGivers, clientCar.get(), 0, hostPods->GetHandle()));
    ASSERT_NE(clientPods, nullptr);
    driver.aimDirection = {0.0f, -0.3f, -1.0f};
    hostPods->Control(true, true, false, false);
    ASSERT_TRUE(pump([&] { return Live(clientRockets).size() == 1; }));
    // Both copies are stepped by the same second, so the client's pods have reloaded too when the
    // second launch arrives.
    Tick(*hostPods, 1.0f);
    Tick(*clientPods, 1.0f);
    driver.target = 777;
    Order(*hostPods, 1);
    ASSERT_TRUE(pump([&] { return Live(clientRockets).size() == 2; }));
    // The two lists are compared index by index, so they must hold the rockets in the same order
    // of launch.
    const std::vector<qxLaunched> onHost = Rockets();
    const std::vector<qxLaunched> onClient = Live(clientRockets);
    ASSERT_EQ(onHost.size(), 2u);
    for (size_t i = 0; i < onHost.size(); ++i)
        same(onHost[i], onClient[i]);
    EXPECT_EQ(onClient[1].target, 777);
    EXPECT_EQ(clientPods->GetRocketsLeft(), 2);
    EXPECT_EQ(clientPods->GetLaunchCount(), 2);

    // The missile launcher likewise.
    qxCarWeapon* const hostLauncher = GiveCarMissileNewHandle(*hostGivers, &hostCar, 0);
    ASSERT_NE(hostLauncher, nullptr);
    ASSERT_NE(GiveCarMissile(clientGivers, clientCar.get(), 0, hostLauncher->GetHandle()), nullptr);
    // The driver's target is still 777 from the rockets, so 888 on the client also shows that the
    // forced target goes first.
    driver.forcedTarget = 888;
    hostLauncher->Control(true, true, false, false);
    ASSERT_TRUE(pump([&] { return Live(clientMissiles).size() == 1; }));
    ASSERT_EQ(Missiles().size(), 1u);
    same(Missiles()[0], Live(clientMissiles)[0]);
    EXPECT_EQ(Live(clientMissiles)[0].target, 888);
    EXPECT_TRUE(clientNetwork.sent.empty()) << "a client relays nothing";

    // Undone from the users down to the server: weapons off the cars, the copy out of the client's
    // router, the routers' pointers cleared, and last the world's server, which the world owns and
    // lets go here.
    hostCar.SetWeapon(nullptr);
    clientCar->SetWeapon(nullptr);
    clientRouter.RemoveObject(clientCar.get());
    clientRouter.SetClient(nullptr);
    hostRouter->SetServer(nullptr);
    world->SetServer(nullptr, nullptr);
}

TEST_F(qxLauncherTest, TheProjectilesStillOnTheCarAreDrawnOnTheirMountsUnfadedWhileTheCarIsSeen)
{
    folder.Write("Models/Rocket.QXM", SampleMeshBytes(SampleUnitSphereMesh(), 4));
    folder.Write("Models/HMissile.QXM", SampleMeshBytes(SampleUnitSphereMesh(), 4));
    video->onLoadShader = [](const qxString&) -> qxShader* { return new qxOnePassShader; };
    // Each draw: where it is put, and the mesh's "AlphaFader".
    struct Draw
    {
        qxVector3 at;
        float fader;
    };
    std::vector<Draw> draws;
    const int32_t worldId = RegisterShaderParamName(u"World");
    const int32_t faderId = RegisterShaderParamName(u"AlphaFader");
    // Records every draw by reading the bound shader's parameters at that moment. The matrix is
    // handed over transposed, so it is turned back before its fourth row is read as the position.
    video->onDrawIndexed = [&] {
        const qxShaderParam* const world = video->GetBoundShader()->FindParamInChain(worldId);
        const qxShaderParam* const fader = video->GetBoundShader()->FindParamInChain(faderId);
        ASSERT_NE(world, nullptr);
        ASSERT_NE(fader, nullptr);
        const qxMatrix m = static_cast<const qxMatrix*>(world->value.pointer)->Transposed();
        draws.push_back({{m.m[3][0], m.m[3][1], m.m[3][2]}, fader->value.number});
    };
    qxProjectileServices services;
    services.video = video;
    services.params = &World();
    qxGuidedProjectilePool rockets(world->GetEntityManager(), services, qxGuidedProjectilePool::Kind::Rocket);
    qxGuidedProjectilePool missiles(world->GetEntityManager(), services, qxGuidedProjectilePool::Kind::Missile);

    qxCar& car = DrivenCar();
    // Built on the stack without a network or sounds, with just the pool of projectiles. Both
    // weapons have to be detached before the function ends.
    qxCarRocket pods({nullptr, nullptr, nullptr, &rockets});
    qxCarMissile launcher({nullptr, nullptr, nullptr, &missiles});
    // Clears the list first, so the returned count belongs to this one draw, and the indexes into
    // draws start at 0 for each weapon.
    const auto render = [&](qxMessageReceiver& weapon) {
        draws.clear();
        qxRenderPayload payload;
        payload.pass = qxOnePassShader::kPass;
        payload.passMask = 1 << qxOnePassShader::kPass;
        weapon.Handle(qxRender, &payload, static_cast<int32_t>(sizeof payload), 0);
        return draws.size();
    };
    const auto at = [&](size_t draw, const qxVector3& mountStart) {
        return (draws[draw].at - StartOf(car, mountStart)).Length() < 1e-3f;
    };
    const std::vector<qxWeaponMount>& mounts = car.GetType().rocketMounts;
    ASSERT_EQ(mounts.size(), 2u);

    pods.Attach(&car, false);
    launcher.Attach(&car, false);
    car.SetVisible(false);
    EXPECT_EQ(render(pods), 0u) << "a car out of view shows nothing";
    car.SetVisible(true);
    car.SetHiddenFromOwnLight(true);
    EXPECT_EQ(render(launcher), 0u) << "nor does one hidden while its light draws";
    car.SetHiddenFromOwnLight(false);

    ASSERT_EQ(render(pods), 2u);
    EXPECT_TRUE(at(0, mounts[0].start) && at(1, mounts[1].start));
    EXPECT_EQ(draws[0].fader, 0.0f);
    // The first press launches from the first mount, so what is left to draw is the rocket on the
    // second.
    pods.Control(true, true, false, false);
    ASSERT_EQ(render(pods), 1u) << "the first pod reloads";
    EXPECT_TRUE(at(0, mounts[1].start));
    ASSERT_EQ(render(launcher), 1u);
    EXPECT_TRUE(at(0, car.GetType().missileStart));
    EXPECT_EQ(draws[0].fader, 0.0f);
    launcher.Control(true, true, false, false);
    EXPECT_EQ(render(launcher), 0u) << "gone once launched";

    // The car outlives these two weapons, so it must not keep pointers to them. The draw hook
    // below goes for the same reason: it refers to locals of this test.
    pods.Attach(nullptr, false);
    launcher.Attach(nullptr, false);
    video->onDrawIndexed = nullptr;
    video->onLoadShader = nullptr;
}
