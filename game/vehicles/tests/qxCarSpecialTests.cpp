// The car specials in the sample city: the siren with its sound and its halos, the horn, the rock with its
// givers and pool, the special message's checks and allow-lists, and the siren switched on the host and
// heard on a client over real routers on loopback; and the local player's boost blurring the screen.
#include "vehicles/tests/qxCarFixture.h"
#include "vehicles/tests/qxCarTestFixture.h"
#include "vehicles/tests/qxServerNetwork.h"

#include "audio/qxSoundInstance.h"
#include "characters/qxPlayer.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxGameMessages.h"
#include "effects/qxParticle.h"
#include "net/qxClientRouter.h"
#include "net/qxNetAllowList.h"
#include "net/qxNetClient.h"
#include "net/qxNetServer.h"
#include "net/qxServerRouter.h"
#include "session/qxGame.h"
#include "session/qxGameWorld.h"
#include "vehicles/qxCarBoost.h"
#include "vehicles/qxCarCop.h"
#include "vehicles/qxCarHorn.h"
#include "vehicles/qxCarMessages.h"
#include "vehicles/qxCarRock.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace
{

class qxCarSpecialTest : public qxCarTest
{
  protected:
    // A car of the type (0 plain, 1 police) with sounds, at rest at the point.
    qxCar& SpawnWithSounds(int32_t type, const qxVector3& point = {0, 0, 0}, float yaw = 0.0f)
    {
        qxCarServices services = Services();
        services.audio = &audio;
        cars.push_back(qxCar::Create(services, *types[static_cast<size_t>(type)], 0));
        qxCar& car = *cars.back();
        car.Spawn(point, Heading(yaw), {}, 0);
        return car;
    }

    static void Step(qxMessageReceiver& special, float dt = kStep)
    {
        qxStepPayload step{dt};
        special.Handle(qxUpdate, &step, static_cast<int32_t>(sizeof step), 0);
    }

    size_t LiveHalos(int32_t group) const { return world->GetHaloGroup(group)->GetLive().size(); }

    // Destroyed after the cars (the fixture clears them in TearDown).
    qxCountingAudioDevice audio;
};

TEST_F(qxCarSpecialTest, TheSirenTogglesPerPressFromARandomPointAndTheHornSoundsWhileHeld)
{
    qxCar& police = SpawnWithSounds(1);
    qxCar& plain = SpawnWithSounds(0, {0, 0, 500});
    auto* const siren = dynamic_cast<qxCarCop*>(police.GetBuiltInSpecial());
    auto* const horn = dynamic_cast<qxCarHorn*>(plain.GetBuiltInSpecial());
    ASSERT_NE(siren, nullptr);
    ASSERT_NE(horn, nullptr);
    ASSERT_NE(siren->GetSound(), nullptr);
    ASSERT_NE(horn->GetSound(), nullptr);
    for (const char* made : {"Vehicles\\SampleCop\\Horn.wav 3-D", "Vehicles\\Sample\\Horn.wav 3-D"})
        EXPECT_NE(std::find(audio.created.begin(), audio.created.end(), made), audio.created.end()) << made;

    struct Distances
    {
        qxCarSpecial* special;
        float near;
        float far;
    };
    for (const Distances& d : {Distances{siren, 1000.0f, 2500.0f}, Distances{horn, 500.0f, 1000.0f}})
    {
        float near = 0.0f;
        float far = 0.0f;
        d.special->GetSound()->Get3DDistances(near, far);
        EXPECT_EQ(near, d.near);
        EXPECT_EQ(far, d.far);
        EXPECT_EQ(d.special->GetSound()->GetVolume(), 1.0f);
        EXPECT_FALSE(d.special->GetSound()->IsPlaying());
    }

    // Held and pressed, held, let go, pressed again: the horn follows the hold, the siren each press.
    const struct
    {
        bool held;
        bool pressed;
        bool horn;
        bool siren;
    } kSteps[] = {{true, true, true, true},
                  {true, false, true, true},
                  {false, false, false, true},
                  {true, true, true, false},
                  {false, false, false, false}};
    for (size_t i = 0; i < std::size(kSteps); ++i)
    {
        const auto& step = kSteps[i];
        horn->Control(step.held, step.pressed);
        siren->Control(step.held, step.pressed);
        EXPECT_EQ(horn->on != 0, step.horn) << i;
        EXPECT_EQ(horn->GetSound()->IsPlaying(), step.horn) << i;
        EXPECT_EQ(siren->on != 0, step.siren) << i;
        EXPECT_EQ(siren->GetSound()->IsPlaying(), step.siren) << i;
    }

    // Switched on, the siren starts at the point of its sound the halos' phases start from (the first
    // halo's phase is the random fraction, the next one more by 1).
    siren->Control(false, true);
    ASSERT_EQ(siren->GetHalos().size(), 2u);
    const float r = siren->GetHalos()[0].phase;
    EXPECT_GE(r, 0.0f);
    EXPECT_LE(r, 1.0f);
    EXPECT_FLOAT_EQ(siren->GetHalos()[1].phase, r + 1.0f);
    EXPECT_NEAR(siren->GetSound()->GetPosition(), r * siren->GetSound()->GetLength(), 1e-3f);

    // Both sounds go where the car goes.
    Step(*siren);
    Step(*horn);
    EXPECT_LT((siren->GetSound()->Block3D()->position - police.GetPosition()).Length(), 1e-3f);
    EXPECT_LT((horn->GetSound()->Block3D()->position - plain.GetPosition()).Length(), 1e-3f);

    // The car going releases its special and the special its sound.
    const int32_t released = audio.released;
    ASSERT_TRUE(police.RemoveFromScene());
    EXPECT_EQ(audio.released, released + 1);
}

TEST_F(qxCarSpecialTest, EverySirenMountGetsAHaloOfItsColourLitOnlyWhileTheSirenShinesInView)
{
    // Two red and two blue mounts, of two sizes.
    std::vector<qxCopLightMount>& mounts = types[1]->sirenLights;
    mounts = {{{-5.0f, 15.0f, 0.0f}, 4.0f, 0},
              {{5.0f, 15.0f, 0.0f}, 4.0f, 1},
              {{-3.0f, 15.0f, 10.0f}, 2.0f, 0},
              {{3.0f, 15.0f, 10.0f}, 2.0f, 1}};
    const size_t red = LiveHalos(qxCarCop::kRedHaloGroup);
    const size_t blue = LiveHalos(qxCarCop::kBlueHaloGroup);
    qxCar& car = Spawn({0, 0, 0}, std::numbers::pi_v<float> / 2.0f, 1);
    auto* const siren = dynamic_cast<qxCarCop*>(car.GetBuiltInSpecial());
    ASSERT_NE(siren, nullptr);
    ASSERT_EQ(siren->GetHalos().size(), 4u);
    EXPECT_EQ(LiveHalos(qxCarCop::kRedHaloGroup), red + 2);
    EXPECT_EQ(LiveHalos(qxCarCop::kBlueHaloGroup), blue + 2);
    for (size_t i = 0; i < mounts.size(); ++i)
    {
        const qxCarCop::Halo& halo = siren->GetHalos()[i];
        EXPECT_EQ(halo.group, mounts[i].color == 1 ? qxCarCop::kBlueHaloGroup : qxCarCop::kRedHaloGroup) << i;
        EXPECT_EQ(halo.particle->flags & qxParticle::kVisible, 0) << "hidden at first";
    }

    const auto clearShown = [&] {
        for (const qxCarCop::Halo& halo : siren->GetHalos())
            halo.particle->flags &= static_cast<uint16_t>(~qxParticle::kVisible);
    };
    // On, the light comes up over a sixth of a second; each halo then flashes with its phase, sized by its
    // mount, and is shown whenever it has a size.
    car.SetVisible(true);
    siren->Control(false, true);
    for (int32_t i = 0; i < 12; ++i)
        Step(*siren);
    EXPECT_NEAR(siren->level, 12.0f * 6.0f * kStep, 1e-5f);
    for (int32_t i = 0; i < 3; ++i)
        Step(*siren);
    clearShown();
    Step(*siren);
    EXPECT_EQ(siren->level, 1.0f);
    bool anyShown = false;
    for (size_t i = 0; i < mounts.size(); ++i)
    {
        const qxCarCop::Halo& halo = siren->GetHalos()[i];
        const float size = std::fabs(std::sin(4.0f * halo.phase)) * std::fabs(std::sin(halo.phase));
        ASSERT_EQ(halo.particle->sprites.size(), 1u);
        EXPECT_NEAR(halo.particle->sprites[0].width, mounts[i].length * size, 1e-4f) << i;
        EXPECT_NEAR(halo.particle->sprites[0].x, -mounts[i].length * size / 2.0f, 1e-4f) << i;
        EXPECT_EQ((halo.particle->flags & qxParticle::kVisible) != 0, size != 0.0f) << i;
        anyShown = anyShown || size != 0.0f;
        // At the mount turned with the car (a quarter turn: not where the unturned mount would be).
        const qxVector3 offset = halo.particle->position - car.GetPosition();
        EXPECT_NEAR(offset.Length(), mounts[i].position.Length(), 1e-3f) << i;
        EXPECT_GT((offset - mounts[i].position).Length(), 1.0f) << i;
    }
    EXPECT_TRUE(anyShown);

    // Out of view nothing is shown.
    clearShown();
    car.SetVisible(false);
    Step(*siren);
    for (const qxCarCop::Halo& halo : siren->GetHalos())
        EXPECT_EQ(halo.particle->flags & qxParticle::kVisible, 0);

    // Off, the light fades over a quarter of a second and then shows nothing.
    car.SetVisible(true);
    siren->Control(false, true);
    for (int32_t i = 0; i < 19; ++i)
        Step(*siren);
    EXPECT_EQ(siren->level, 0.0f);
    clearShown();
    Step(*siren);
    for (const qxCarCop::Halo& halo : siren->GetHalos())
        EXPECT_EQ(halo.particle->flags & qxParticle::kVisible, 0);

    // The halos go back to their groups with the car.
    ASSERT_TRUE(car.RemoveFromScene());
    EXPECT_EQ(LiveHalos(qxCarCop::kRedHaloGroup), red);
    EXPECT_EQ(LiveHalos(qxCarCop::kBlueHaloGroup), blue);
}

TEST_F(qxCarSpecialTest, AWreckSwitchesItsSirenOff)
{
    qxCar& car = SpawnWithSounds(1);
    qxCarSpecial* const siren = car.GetBuiltInSpecial();
    siren->Control(false, true);
    Run(kStep);
    ASSERT_EQ(siren->on, 1);
    car.SetHealth(0.0f);
    Run(kStep);
    EXPECT_EQ(siren->on, 0);
    EXPECT_FALSE(siren->GetSound()->IsPlaying());
}

TEST_F(qxCarSpecialTest, TheSpecialMessageIsTakenWholeFromThisMachineOrTheHostOnly)
{
    qxCar& car = Spawn({0, 0, 0}, 0.0f, 1);
    qxCarSpecial& siren = *car.GetBuiltInSpecial();
    uint8_t bytes[2] = {1, 0};
    const struct
    {
        const char* name;
        void* payload;
        int32_t size;
        int32_t extra;
        uint8_t on;
    } kCases[] = {
        {"from a client's connection", bytes, 1, 7, 0},
        {"empty", bytes, 0, 0, 0},
        {"too long", bytes, 2, 0, 0},
        {"no bytes", nullptr, 1, 0, 0},
        {"whole, from here", bytes, 1, 0, 1},
    };
    for (const auto& c : kCases)
    {
        siren.Handle(qxSpecialMessage::kMessageId, c.payload, c.size, c.extra);
        EXPECT_EQ(siren.on, c.on) << c.name;
    }
    // Any byte but 1 is off.
    bytes[0] = 2;
    siren.Handle(qxSpecialMessage::kMessageId, bytes, 1, 0);
    EXPECT_EQ(siren.on, 0);

    qxNetAllowList fromHost;
    AllowCarMessagesFromHost(fromHost);
    EXPECT_TRUE(fromHost.Accepts(qxSpecialMessage::kMessageId, 1));
    EXPECT_FALSE(fromHost.Accepts(qxSpecialMessage::kMessageId, 2));
    qxNetAllowList fromClients;
    AllowCarMessagesFromClients(fromClients);
    EXPECT_FALSE(fromClients.Accepts(qxSpecialMessage::kMessageId, 1)) << "no client switches the host's specials";
}

TEST_F(qxCarSpecialTest, TheRockGiversTakeTheLastReleasedRockAndNeverInstallOneTwice)
{
    qxEntityManager& scene = world->GetEntityManager();
    qxCarRockPool pool(scene, [this] { return std::make_unique<qxCarRock>(&audio); });
    qxCar& car = Spawn({100, 0, 0});
    qxCarSpecial* const builtIn = car.GetBuiltInSpecial();

    qxCarRock* const first = GiveCarRock(pool, &car, 1, 7000);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(scene.FindObjectByHandle(7000), first);
    EXPECT_EQ(car.GetSpecial(), first);
    EXPECT_EQ(first->GetCar(), &car);
    EXPECT_EQ(first->flag, 1);
    EXPECT_EQ(car.GetBuiltInSpecial(), builtIn) << "the rock comes beside the built-in special";
    ASSERT_EQ(audio.oneShots.size(), 1u);
    EXPECT_EQ(audio.oneShots[0].name, "Rock.WAV");
    EXPECT_LT((audio.oneShots[0].position - car.GetPosition()).Length(), 1e-3f);
    EXPECT_EQ(audio.oneShots[0].minDistance, 100.0f);
    EXPECT_EQ(audio.oneShots[0].maxDistance, 250.0f);

    // A taken handle gives nothing, and the car keeps its rock.
    {
        qxLogCapture log;
        EXPECT_EQ(GiveCarRock(pool, &car, 1, 7000), nullptr);
        EXPECT_EQ(log.Count("handle 7000 is not free"), 1);
    }
    EXPECT_EQ(car.GetSpecial(), first);
    EXPECT_EQ(first->GetHandle(), 7000);
    EXPECT_EQ(audio.oneShots.size(), 1u);

    // A rock replacing a rock: the first goes back to the pool; the flag set keeps the second silent, a
    // pickup's (flag 0) is heard.
    qxCarRock* const second = GiveCarRockNewHandle(pool, &car, 1);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_EQ(car.GetSpecial(), second);
    EXPECT_EQ(scene.FindObjectByHandle(7000), nullptr);
    EXPECT_TRUE(first->IsInPool());
    EXPECT_EQ(first->GetCar(), nullptr);
    EXPECT_EQ(audio.oneShots.size(), 1u);
    qxCarRock* const third = GiveCarRockNewHandle(pool, &car, 0);
    EXPECT_EQ(third, first) << "the last released";
    EXPECT_EQ(audio.oneShots.size(), 2u);

    // Released twice, a rock is pooled once; the next giver takes it once.
    car.SetSpecial(nullptr);
    third->Attach(nullptr, false);
    EXPECT_EQ(pool.GetIdleCount(), 2);
    EXPECT_EQ(GiveCarRockNewHandle(pool, nullptr, 0), third);
    EXPECT_EQ(GiveCarRockNewHandle(pool, nullptr, 0), second);
    EXPECT_EQ(pool.GetCreatedCount(), 2);

    // The rock has no on state and no control.
    third->Control(true, true);
    third->TurnOn();
    EXPECT_EQ(third->on, 0);

    // A rock on no car goes back to its pool at the game reset.
    qxGameReset reset(0);
    for (qxCarRock* rock : {second, third})
        rock->Handle(qxGameReset::kMessageId, &reset, static_cast<int32_t>(sizeof reset), 0);
    EXPECT_EQ(pool.GetIdleCount(), 2);
    EXPECT_EQ(pool.GetLiveCount(), 0);

    // The game world keeps the game's rocks.
    qxCarRock* const given = GiveCarRockNewHandle(world->GetCarRocks(), &car, 0);
    ASSERT_NE(given, nullptr);
    EXPECT_EQ(car.GetSpecial(), given);
    car.SetSpecial(nullptr);
    EXPECT_TRUE(given->IsInPool());
}

TEST_F(qxCarSpecialTest, OnlyTheLocalPlayersBoostBlursTheScreenAndTheBlurClearsAfter)
{
    frontEnd.motionBlur = 1;
    world->OnDeviceReset(video);
    ASSERT_NE(world->GetBlurTarget(), nullptr);
    qxGame& game = GameWithPlayerAt({0, 0, 0});
    ASSERT_NE(game.GetLocalPlayer(), nullptr);
    qxCar& own = Spawn({0, 0, 0});
    qxCar& other = Spawn({0, 0, 500});
    game.GetLocalPlayer()->carHandle = own.GetHandle();
    ASSERT_EQ(game.GetLocalPlayer()->GetCar(), &own);

    other.GetBoost()->SetActive(true);
    Run(1.0f);
    EXPECT_EQ(world->GetMotionBlurAmount(), 1.0f) << "another car's boost";

    // Towards 0.2 at 2 x dt a step while boosting, back towards 1.0 at 3 x dt a step after.
    own.GetBoost()->SetActive(true);
    Run(1.0f);
    EXPECT_NEAR(world->GetMotionBlurAmount(), 0.2f + 0.8f * std::pow(1.0f - 2.0f * kStep, 75.0f), 1e-3f);
    EXPECT_TRUE(world->IsMotionBlurOn());
    const float blurred = world->GetMotionBlurAmount();
    own.GetBoost()->SetActive(false);
    Run(1.0f);
    EXPECT_NEAR(world->GetMotionBlurAmount(), 1.0f - (1.0f - blurred) * std::pow(1.0f - 3.0f * kStep, 75.0f), 1e-3f);

    // The player lets go of the fixture's car before the session ends.
    game.GetLocalPlayer()->carHandle = 0;
}

TEST_F(qxCarSpecialTest, TheHostsSirenSwitchesTheClientsCopyOverLoopback)
{
    auto* const hostRouter = dynamic_cast<qxServerRouter*>(&world->GetEntityManager());
    ASSERT_NE(hostRouter, nullptr);
    qxNetServer server;
    hostRouter->SetServer(&server);
    ASSERT_TRUE(server.Start(u"127.0.0.1", 0, false));
    qxServerNetwork hostNetwork(server);

    qxClientRouter clientRouter;
    AllowCarMessagesFromHost(clientRouter.GetAllowList());
    qxNetClient client;
    clientRouter.SetClient(&client);
    ASSERT_TRUE(client.Connect(u"127.0.0.1", server.GetPort()));
    qxRecordingNetwork clientNetwork;
    clientNetwork.client = true;

    const auto pump = [&](const std::function<bool()>& done) {
        for (int32_t i = 0; i < 20'000 && !done(); ++i)
        {
            server.Update(0.01f);
            client.Update(0.01f, true);
        }
        return done();
    };
    ASSERT_TRUE(pump([&] { return server.GetConnectionCount() == 1 && client.IsConnected(); }));

    // The client's copy of the police car is in its scene when the host spawns its car: the host's
    // qxCarInit moves the copy's siren to the handle of the host's.
    std::unique_ptr<qxCar> clientCar = qxCar::Create(CarServices(*world, video, nullptr, &clientNetwork), *types[1], 0);
    const int32_t carHandle = hostRouter->GetNextHandle() + 100;
    clientRouter.AddObjectWithHandle(clientCar.get(), carHandle);
    clientCar->SetPlacement({300.0f, 0.0f, 300.0f}, Heading(1.0f), {});
    std::unique_ptr<qxCar> hostCar = qxCar::Create(CarServices(*world, video, nullptr, &hostNetwork), *types[1], 0);
    hostCar->Spawn({0.0f, 0.0f, 0.0f}, Heading(0.0f), {}, carHandle);
    qxCarSpecial* const hostSiren = hostCar->GetBuiltInSpecial();
    qxCarSpecial* const clientSiren = clientCar->GetBuiltInSpecial();
    ASSERT_TRUE(pump([&] { return clientSiren->GetHandle() == hostSiren->GetHandle(); }));

    // Each press on the host switches both sirens; the host acts on it once.
    for (const uint8_t expected : {1, 0, 1})
    {
        hostSiren->Control(false, true);
        EXPECT_EQ(hostSiren->on, expected);
        ASSERT_TRUE(pump([&] { return clientSiren->on == expected; })) << int32_t{expected};
    }
    EXPECT_TRUE(clientNetwork.sent.empty()) << "a client relays nothing";

    clientRouter.SetClient(nullptr);
    hostCar->RemoveFromScene();
    hostRouter->SetServer(nullptr);
}

} // namespace
