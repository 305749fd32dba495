// Physics benchmark: 500 crates dropped onto a triangle-mesh ground and left to settle, stepped at
// the game's 75 Hz. Reports simulation steps per second and how many times faster than real time that is.
#include "qxPhysicsBox.h"
#include "qxPhysicsLibrary.h"
#include "qxPhysicsTriMesh.h"
#include "qxPhysicsWorld.h"
#include "qxRigidBody.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
constexpr float kStep = 1.0f / 75.0f;
constexpr int kStepsPerRun = 300; // four seconds: the fall, the impacts and the crates going to sleep
constexpr int kCrates = 500;

struct Scene
{
    qxPhysicsWorld world;
    qxPhysicsTriMesh ground;
    std::vector<std::unique_ptr<qxPhysicsBox>> boxes;
    std::vector<std::unique_ptr<qxRigidBody>> bodies;

    Scene()
    {
        world.CreateSpace({{}, {200, 100, 200}}, 4);
        world.SetGravity({0, -9.81f, 0});
        // A 40 x 40 grid of cells, two triangles each, over 80 x 80 metres with a gentle slope.
        constexpr int kCells = 40;
        constexpr float kSize = 80.0f;
        for (int z = 0; z <= kCells; ++z)
        {
            for (int x = 0; x <= kCells; ++x)
            {
                const float px = kSize * (static_cast<float>(x) / kCells - 0.5f);
                const float pz = kSize * (static_cast<float>(z) / kCells - 0.5f);
                ground.GetVertices().push_back({px, 0.02f * px, pz});
            }
        }
        for (int z = 0; z < kCells; ++z)
        {
            for (int x = 0; x < kCells; ++x)
            {
                const int32_t corner = z * (kCells + 1) + x;
                ground.GetTriangles().push_back({{corner, corner + kCells + 1, corner + 1}, 0});
                ground.GetTriangles().push_back({{corner + 1, corner + kCells + 1, corner + kCells + 2}, 0});
            }
        }
        ground.Build();
        ground.AddToWorld(world);
        // A 25 x 20 grid, dropped tilted from staggered heights so each lands on an edge and tumbles.
        for (int i = 0; i < kCrates; ++i)
        {
            const int column = i % 25;
            const int row = i / 25;
            auto box = std::make_unique<qxPhysicsBox>(qxVector3(0.5f, 0.5f, 0.5f));
            auto body = std::make_unique<qxRigidBody>(world);
            body->SetMass(20.0f);
            body->SetBoxInertia({0.5f, 0.5f, 0.5f});
            body->AttachGeom(box.get());
            qxQuaternion turn;
            turn.RotateAxisPost({0.3f, 1.0f, 0.2f}, 0.15f * static_cast<float>(1 + i % 7));
            turn.Normalize();
            body->SetOrientation(turn);
            body->SetPosition({(column - 12.0f) * 2.0f, 1.0f + 0.5f * static_cast<float>(i % 6), (row - 9.5f) * 2.0f});
            body->SetGuarded(true);
            body->Enable();
            box->AddToWorld(world);
            boxes.push_back(std::move(box));
            bodies.push_back(std::move(body));
        }
    }

    ~Scene()
    {
        bodies.clear();
        boxes.clear();
    }
};

void CratesSettlingOnAMesh(benchmark::State& state)
{
    StartPhysics();
    dRandSetSeed(1);
    int64_t steps = 0;
    int64_t asleep = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        state.ResumeTiming();
        for (int step = 0; step < kStepsPerRun; ++step)
        {
            scene->world.Collide();
            scene->world.Step(kStep);
        }
        steps += kStepsPerRun;
        state.PauseTiming();
        asleep = 0;
        for (const auto& body : scene->bodies)
        {
            asleep += body->IsEnabled() ? 0 : 1;
        }
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["steps_per_second"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
    state.counters["times_real_time"] =
        benchmark::Counter(static_cast<double>(steps) / 75.0, benchmark::Counter::kIsRate);
    state.counters["asleep_at_end"] = static_cast<double>(asleep);
}

BENCHMARK(CratesSettlingOnAMesh)->Unit(benchmark::kMillisecond)->MinTime(3.0);
} // namespace
