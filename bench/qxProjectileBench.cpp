// Projectile benchmark: one fixed step (75 Hz) of a small scene (a ground mesh, a wall and 50 boxes resting on
// the ground as cars) with 500 live bullets and 500 live shells, against the same scene's bare physics step
// in the same run (arguments: live bullets, live shells; 500 and 500, then each kind alone). Bullets are fired from
// above the ground, some down at it (they hit within a few steps and make smoke) and some along it (they fly their full
// second); each step tops them up to 500 again, as a long burst of chain-gun fire would. Shells fall and tumble for
// their 30 seconds. Reports microseconds per step; the projectiles' cost is the difference between the two, and their
// ratio says what they add to a step.
#include "core/qxMessageGroup.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "core/qxNullVideoDevice.h"
#include "effects/qxBullet.h"
#include "effects/qxParticleMakers.h"
#include "effects/qxShell.h"
#include "net/qxServerRouter.h"
#include "physics/qxPhysicsBox.h"
#include "physics/qxPhysicsLibrary.h"
#include "physics/qxPhysicsTriMesh.h"
#include "physics/qxPhysicsWorld.h"
#include "physics/qxRigidBody.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace
{

constexpr float kStep = 1.0f / 75.0f;
constexpr int32_t kCells = 20;
constexpr float kSize = 4000.0f; // ground side, units
constexpr int32_t kCars = 50;
constexpr int64_t kProjectiles = 500; // of each kind

struct Scene
{
    Scene()
    {
        physics.CreateSpace({{}, {kSize, 1000.0f, kSize}}, 5);
        physics.SetGravity({0.0f, -147.15f, 0.0f});
        for (int32_t z = 0; z <= kCells; ++z)
        {
            for (int32_t x = 0; x <= kCells; ++x)
            {
                const float step = kSize / static_cast<float>(kCells);
                ground.GetVertices().push_back(
                    {-kSize / 2.0f + step * static_cast<float>(x), 0.0f, -kSize / 2.0f + step * static_cast<float>(z)});
            }
        }
        for (int32_t z = 0; z < kCells; ++z)
        {
            for (int32_t x = 0; x < kCells; ++x)
            {
                const int32_t c = z * (kCells + 1) + x;
                ground.GetTriangles().push_back({{c, c + kCells + 1, c + 1}, 0});
                ground.GetTriangles().push_back({{c + 1, c + kCells + 1, c + kCells + 2}, 0});
            }
        }
        ground.Build();
        ground.SetCategoryBits(0x1);
        ground.SetCollideBits(0);
        ground.AddToWorld(physics);
        // A wall across +z that the level shots reach.
        wall.SetCategoryBits(0x1);
        wall.SetCollideBits(0);
        wall.SetPosition({0.0f, 200.0f, 1500.0f});
        wall.AddToWorld(physics);
        for (int32_t i = 0; i < kCars; ++i)
        {
            auto& box = boxes.emplace_back(std::make_unique<qxPhysicsBox>(qxVector3(10.0f, 6.0f, 20.0f)));
            auto& body = bodies.emplace_back(std::make_unique<qxRigidBody>(physics));
            body->SetMass(1000.0f);
            body->SetBoxInertia({10.0f, 6.0f, 20.0f});
            body->AttachGeom(box.get());
            body->SetPosition({-1000.0f + 40.0f * static_cast<float>(i), 6.0f, 300.0f});
            box->SetCategoryBits(0x204);
            box->SetCollideBits(0x1);
            box->AddToWorld(physics);
        }
    }

    void PhysicsStep()
    {
        physics.Collide();
        physics.Step(kStep);
    }

    qxPhysicsWorld physics;
    qxPhysicsTriMesh ground;
    qxPhysicsBox wall{{2000.0f, 200.0f, 5.0f}};
    std::vector<std::unique_ptr<qxPhysicsBox>> boxes;
    std::vector<std::unique_ptr<qxRigidBody>> bodies;
};

void Report(benchmark::State& state, std::chrono::steady_clock::time_point start)
{
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double n = static_cast<double>(state.iterations());
    state.counters["us_per_step"] = seconds / n * 1e6;
    state.counters["steps_per_second"] = n / seconds;
}

void BareSceneStep(benchmark::State& state)
{
    const qxPhysicsLibrary library;
    {
        Scene scene;
        for (int32_t i = 0; i < 75; ++i)
            scene.PhysicsStep();
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state)
            scene.PhysicsStep();
        Report(state, start);
    }
}

void BulletsAndShellsStep(benchmark::State& state)
{
    const qxPhysicsLibrary library;
    {
        Scene scene;
        qxServerRouter entities; // the game's scene
        entities.SetNextHandle(1000);
        qxMessageGroup updates;
        updates.AddMessageId(qxUpdate);
        entities.AddListener(&updates);
        qxNullVideoDevice device;
        SmokeMaker smoke(device, nullptr, u"Smoke.QXT");
        smoke.maximum = 2000;
        entities.AddObject(&smoke);
        qxBulletServices bulletServices;
        bulletServices.physics = &scene.physics;
        bulletServices.smoke = &smoke;
        qxBulletPool bullets(entities, bulletServices);
        qxShellServices shellServices;
        shellServices.physics = &scene.physics;
        qxShellPool shells(entities, shellServices);
        const int32_t bulletCount = static_cast<int32_t>(state.range(0));
        const int32_t shellCount = static_cast<int32_t>(state.range(1));
        qxShellSensor* const sensor = shells.SpawnSensor({0.0f, 50.0f, 0.0f}, {});
        int32_t fired = 0;
        int32_t ejected = 0;
        const auto topUp = [&] {
            while (bullets.GetPool().GetLiveCount() < bulletCount)
            {
                const float f = static_cast<float>(fired++ % 997);
                const qxVector3 from(-1500.0f + 3.0f * f, 20.0f, -1000.0f);
                // Two in three fly level towards the wall; the others go down into the ground.
                const qxVector3 direction = fired % 3 != 0 ? qxVector3(0.0f, 0.0f, 1.0f) : qxVector3(0.0f, -0.2f, 1.0f);
                bullets.Spawn(0, from, direction, fired % 5 == 0, 1.0f);
            }
            // Shells live 30 seconds; a run lasts longer.
            while (shells.GetPool().GetLiveCount() < shellCount)
            {
                const float f = static_cast<float>(ejected++ % 499);
                shells.Spawn({f - 250.0f, 50.0f, 0.0f}, qxQuaternion(), {30.0f, 60.0f, 10.0f}, {5.0f, -3.0f, 7.0f},
                             sensor);
            }
        };
        const auto step = [&] {
            topUp();
            qxStepPayload payload{kStep};
            updates.Send(qxUpdate, &payload, static_cast<int32_t>(sizeof payload), 0);
            scene.PhysicsStep();
        };
        for (int32_t i = 0; i < 75; ++i)
            step();
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state)
            step();
        Report(state, start);
        state.counters["live_bullets"] = bullets.GetPool().GetLiveCount();
        state.counters["live_shells"] = shells.GetPool().GetLiveCount();
        state.counters["bullets_fired"] = fired;
        state.counters["shells_ejected"] = ejected;
        shells.ReleaseSensor(sensor);
    }
}

} // namespace

BENCHMARK(BareSceneStep)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
// Bullets and shells: 500 of each together, then each kind alone.
BENCHMARK(BulletsAndShellsStep)
    ->Args({kProjectiles, kProjectiles})
    ->Args({kProjectiles, 0})
    ->Args({0, kProjectiles})
    ->Unit(benchmark::kMicrosecond)
    ->MinTime(2.0);
