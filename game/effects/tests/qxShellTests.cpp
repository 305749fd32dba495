// Shells: flight under the world's gravity and the tumble that draws them upright, the release of shells long
// out of view (once, however many render passes reach them), the eight bounce-sound slots, the sensor's use
// count across a burst, the bounce on a sensor's ground plane, and spawn values refused.
#include "base/tests/qxLogCapture.h"
#include "base/tests/qxTestFolder.h"
#include "effects/tests/qxEffectsTestSupport.h"
#include "world/tests/qxForwardingAudioDevice.h"

#include "audio/qxSoundFileLoaders.h"
#include "audio/qxSoundInstance.h"
#include "core/qxMessageGroup.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "effects/qxGameMessages.h"
#include "effects/qxShell.h"
#include "physics/qxPhysicsWorld.h"
#include "render/qxCamera.h"
#include "tools/SampleBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{

constexpr float kStep = 1.0f / 75.0f;

// Notes the sounds made and played, and plays them through the silent output as the game would.
class qxSoundNotes : public qxForwardingAudioDevice
{
  public:
    qxSoundInstance* CreateSound(const qxString& name, bool is3D, bool streamed, bool flag) override
    {
        created.push_back(ToUtf8(name));
        made3D = made3D && is3D;
        return qxForwardingAudioDevice::CreateSound(name, is3D, streamed, flag);
    }

    std::vector<std::string> created;
    bool made3D = true;
};

class qxShellTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        updates.AddMessageId(qxUpdate);
        scene.AddListener(&updates);
        physics.SetGravity({0.0f, -300.0f, 0.0f});
        camera.SetViewportRect(0, 0, 160, 120);
        camera.SetFar(3000.0f);
        camera.Update();
        MakePool();
    }

    void MakePool(qxAudioDevice* audio = nullptr)
    {
        pool.reset();
        qxShellServices services;
        services.physics = &physics;
        services.audio = audio;
        pool = std::make_unique<qxShellPool>(scene, services);
    }

    void Step(int32_t steps = 1)
    {
        for (int32_t i = 0; i < steps; ++i)
        {
            qxStepPayload step{kStep};
            updates.Send(qxUpdate, &step, static_cast<int32_t>(sizeof step), 0);
        }
    }

    void Render(qxShell& shell, int32_t pass = 0)
    {
        qxRenderPayload render;
        render.camera = &camera;
        render.pass = pass;
        render.passMask = 1 << pass;
        shell.Handle(qxRender, &render, static_cast<int32_t>(sizeof render), 0);
    }

    int32_t Spawn(const qxVector3& at, qxShellSensor* sensor = nullptr, const qxVector3& velocity = {},
                  const qxVector3& spin = {})
    {
        return pool->Spawn(at, qxQuaternion(), velocity, spin, sensor);
    }

    qxTestFolder folder;
    qxTestScene scene;
    qxMessageGroup updates;
    qxPhysicsWorld physics;
    // At the origin looking down -z.
    qxCamera camera;
    std::unique_ptr<qxShellPool> pool;
};

} // namespace

TEST_F(qxShellTest, AShellFallsUnderTheWorldsGravityAndTumblesTowardsUpright)
{
    const qxQuaternion tilted(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)); // a quarter turn about y
    const int32_t handle = pool->Spawn({0.0f, 0.0f, -100.0f}, tilted, {75.0f, 0.0f, 0.0f}, {}, nullptr);
    qxShell* const shell = pool->Find(handle);
    ASSERT_NE(shell, nullptr);
    EXPECT_FLOAT_EQ(shell->life, 30.0f);
    EXPECT_EQ(shell->flags, qxShell::kSoundPending | qxShell::kHoldsSensor);

    Step();
    // The velocity first, then the position with it.
    EXPECT_FLOAT_EQ(shell->velocity.y, -4.0f);
    EXPECT_FLOAT_EQ(shell->position.x, 1.0f);
    EXPECT_NEAR(shell->position.y, -4.0f / 75.0f, 1e-6f);
    // No spin, yet w grew by the step: the quarter turn shrinks.
    float w = shell->orientation.w;
    EXPECT_GT(w, std::sqrt(0.5f));
    for (int32_t second = 1; second <= 4; ++second)
    {
        Step(75);
        EXPECT_GT(shell->orientation.w, w) << second;
        w = shell->orientation.w;
    }
    const qxQuaternion& q = shell->orientation;
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0f, 1e-5f);
    EXPECT_GT(q.w, 0.97f);
    EXPECT_FLOAT_EQ(q.x, 0.0f);
    EXPECT_FLOAT_EQ(q.z, 0.0f);
}

TEST_F(qxShellTest, SpinTurnsAShellAboutItsAxis)
{
    const int32_t handle = Spawn({0.0f, 0.0f, -100.0f}, nullptr, {}, {0.0f, 0.0f, 10.0f});
    qxShell* const shell = pool->Find(handle);
    Step();
    // Half the spin times the step on z, w grown by the step, then made unit.
    const float z = 0.5f * 10.0f * kStep;
    const float w = 1.0f + kStep;
    const float length = std::sqrt(z * z + w * w);
    EXPECT_NEAR(shell->orientation.z, z / length, 1e-6f);
    EXPECT_NEAR(shell->orientation.w, w / length, 1e-6f);
}

TEST_F(qxShellTest, AShellLongOutOfViewGoesAtItsNextRenderPassOnce)
{
    const struct
    {
        const char* name;
        float age; // seconds
        qxVector3 at;
        bool released;
    } cases[] = {
        {"out of view at 6 s", 6.0f, {0.0f, 0.0f, 100.0f}, true},
        {"out of view at 2 s", 2.0f, {0.0f, 0.0f, 100.0f}, false},
        {"in view at 6 s", 6.0f, {0.0f, 0.0f, -100.0f}, false},
        // Behind the far plane counts as out of view.
        {"beyond the far plane at 6 s", 6.0f, {0.0f, 0.0f, -5000.0f}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        qxShellSensor* const sensor = pool->SpawnSensor(c.at, {});
        const int32_t handle = Spawn(c.at, sensor);
        pool->ReleaseSensor(sensor); // the gun moves on to a new sensor
        qxShell* const shell = pool->Find(handle);
        ASSERT_NE(shell, nullptr);
        shell->life = qxShell::kLife - c.age;
        // Every pass of a frame reaches the always-rendered shells; the first one lets it go, the others find
        // nothing more to give back.
        for (int32_t pass = 0; pass < 3; ++pass)
            Render(*shell, pass);
        EXPECT_EQ(pool->Find(handle) == nullptr, c.released);
        EXPECT_EQ(sensor->useCount, c.released ? 0 : 1);
        EXPECT_EQ(pool->GetIdleSensorCount(), c.released ? 1 : 0);
        pool->Release(shell);
        EXPECT_EQ(pool->GetIdleSensorCount(), 1);
        EXPECT_EQ(sensor->useCount, 0);
    }
    EXPECT_EQ(pool->GetPool().GetCreatedCount(), 1);
    EXPECT_EQ(pool->GetSensorCount(), 1);
}

TEST_F(qxShellTest, AShellGoesWhenItsLifeIsOverOrTheGameIsReset)
{
    const int32_t old = Spawn({0.0f, 0.0f, -100.0f});
    Step(30 * 75 - 2);
    ASSERT_NE(pool->Find(old), nullptr);
    Step(3);
    EXPECT_EQ(pool->Find(old), nullptr);

    const int32_t young = Spawn({0.0f, 0.0f, -100.0f});
    qxGameReset reset(0);
    pool->Find(young)->Handle(qxGameReset::kMessageId, &reset, static_cast<int32_t>(sizeof reset), 0);
    EXPECT_EQ(pool->Find(young), nullptr);
    EXPECT_EQ(pool->GetPool().GetIdleCount(), 1);
}

TEST_F(qxShellTest, TheSensorGoesBackToItsPoolExactlyOnceWhenItsLastUseIsGivenBack)
{
    qxShellSensor* const sensor = pool->SpawnSensor({0.0f, 5.0f, 0.0f}, {0.0f, 0.0f, 100.0f});
    ASSERT_NE(sensor, nullptr);
    EXPECT_EQ(sensor->useCount, 1);
    std::vector<int32_t> shells;
    for (int32_t i = 0; i < 3; ++i)
        shells.push_back(Spawn({0.0f, 0.0f, -100.0f}, sensor));
    EXPECT_EQ(sensor->useCount, 4);
    pool->ReleaseSensor(sensor);
    for (size_t i = 0; i < shells.size(); ++i)
    {
        EXPECT_EQ(pool->GetIdleSensorCount(), 0) << i;
        qxShell* const shell = pool->Find(shells[i]);
        EXPECT_TRUE(pool->Release(shell));
        EXPECT_FALSE(pool->Release(shell));
    }
    EXPECT_EQ(sensor->useCount, 0);
    EXPECT_EQ(pool->GetIdleSensorCount(), 1);
    // A late give-back of an idle sensor, and a shell offered an idle one, change nothing.
    pool->ReleaseSensor(sensor);
    const int32_t late = Spawn({0.0f, 0.0f, -100.0f}, sensor);
    EXPECT_EQ(pool->Find(late)->sensor, nullptr);
    EXPECT_EQ(sensor->useCount, 0);
    EXPECT_EQ(pool->GetIdleSensorCount(), 1);

    // The next burst reuses it, fresh.
    sensor->planes.push_back(qxPlane({}, {0.0f, 1.0f, 0.0f}));
    qxShellSensor* const again = pool->SpawnSensor({10.0f, 0.0f, 0.0f}, {});
    EXPECT_EQ(again, sensor);
    EXPECT_EQ(again->useCount, 1);
    EXPECT_TRUE(again->planes.empty());
    EXPECT_FLOAT_EQ(again->GetPosition().x, 10.0f);
    EXPECT_EQ(pool->GetSensorCount(), 1);
    // Never part of the physics world: it only carries the ground planes.
    EXPECT_FALSE(again->IsInWorld());
}

TEST_F(qxShellTest, AShellBouncesOnItsSensorsGroundUntilItRests)
{
    // Under the city's gravity a shell's last hop never gets below the resting speed (each step adds g / 75 to
    // what the bounce halves); a lighter pull lets it settle.
    physics.SetGravity({0.0f, -30.0f, 0.0f});
    qxSoundNotes sounds;
    MakePool(&sounds);
    pool->LoadAssets();
    ASSERT_EQ(pool->GetSounds().size(), 8u);
    qxShellSensor* const sensor = pool->SpawnSensor({}, {});
    sensor->planes.push_back(qxPlane({0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}));
    const int32_t handle = Spawn({0.0f, 1.0f, -100.0f}, sensor, {0.0f, -150.0f, 0.0f});
    pool->ReleaseSensor(sensor);
    qxShell* const shell = pool->Find(handle);

    Step();
    // Below the ground after the step: reflected, halved and lifted out by 1.1 times the depth.
    EXPECT_GT(shell->velocity.y, 0.0f);
    EXPECT_NEAR(shell->velocity.y, 0.5f * (150.0f + 0.4f), 1e-3f);
    EXPECT_GT(shell->position.y, 0.0f);
    EXPECT_EQ(shell->flags & qxShell::kSoundPending, 0);
    EXPECT_EQ(sensor->useCount, 1);
    // It settles: the sensor use is given back once the shell is slow after a bounce.
    Step(10 * 75);
    EXPECT_EQ(shell->flags & qxShell::kHoldsSensor, 0);
    EXPECT_EQ(shell->sensor, nullptr);
    EXPECT_EQ(sensor->useCount, 0);
    EXPECT_EQ(pool->GetIdleSensorCount(), 1);
    // The sounds go back to the device before it goes.
    pool.reset();
}

TEST_F(qxShellTest, TheEightSoundSlotsTakeTheShellFilesInTurn)
{
    qxSoundFactory soundFactory{u"SoundFactory", u"Sound"};
    soundFactory.AddSearchFolder(u"Audio");
    InstallSoundLoaders(soundFactory);
    const std::vector<uint8_t> click = SampleWav(22050, {std::vector<float>(220, 0.5f)});
    const struct
    {
        const char* name;
        std::vector<std::string> files;
        std::vector<std::string> slots;
    } cases[] = {
        {"none", {}, std::vector<std::string>(8, "Audio\\Shell.WAV")},
        {"three",
         {"Shell1.WAV", "Shell2.WAV", "Shell3.WAV"},
         {"Audio\\Shell1.WAV", "Audio\\Shell2.WAV", "Audio\\Shell3.WAV", "Audio\\Shell1.WAV", "Audio\\Shell2.WAV",
          "Audio\\Shell3.WAV", "Audio\\Shell1.WAV", "Audio\\Shell2.WAV"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const std::string& file : c.files)
            folder.Write("Audio/" + file, click);
        MountGameFolder();
        qxSoundNotes sounds;
        sounds.SetSoundFactory(&soundFactory);
        MakePool(&sounds);
        pool->LoadAssets();
        pool->LoadAssets(); // once only
        EXPECT_EQ(sounds.created, c.slots);
        EXPECT_TRUE(sounds.made3D);
        EXPECT_EQ(pool->GetSounds().size(), 8u);
        pool.reset();
    }
}

TEST_F(qxShellTest, ShellsAndSensorsWithValuesNoGunMakesAreRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(Spawn({nan, 0.0f, 0.0f}), 0);
    EXPECT_EQ(Spawn({}, nullptr, {0.0f, 1.0e7f, 0.0f}), 0);
    EXPECT_EQ(Spawn({}, nullptr, {}, {0.0f, nan, 0.0f}), 0);
    EXPECT_EQ(pool->Spawn({}, qxQuaternion(nan, 0.0f, 0.0f, 1.0f), {}, {}, nullptr), 0);
    EXPECT_EQ(pool->SpawnSensor({0.0f, 0.0f, std::numeric_limits<float>::infinity()}, {}), nullptr);
    EXPECT_EQ(pool->GetPool().GetCreatedCount(), 0);
    EXPECT_EQ(pool->GetSensorCount(), 0);
    // Refused every frame: said once, then a line at each thousandth.
    qxLogCapture log(1);
    for (int32_t i = 0; i < 2 * qxRepeatCount::kSayEvery; ++i)
        Spawn({nan, 0.0f, 0.0f});
    EXPECT_EQ(log.Count("qxShell: refusing a shell"), 2);
}
