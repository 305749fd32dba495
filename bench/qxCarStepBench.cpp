// Cars driving in the sample city: one fixed step of the world (collisions, the physics step, every car's
// driving step) with 0, 1, 10 and 50 cars at full throttle on the streets, as microseconds per step and
// steps per second. The empty city's step is the baseline of the same run; the budget is 50 cars well under
// 1 ms per step on one core.
#include "qxDrivingCity.h"

#include "core/qxEngine.h"
#include "core/qxNullVideoDevice.h"
#include "physics/qxPhysicsLibrary.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarType.h"
#include "world/qxGameWorld.h"

#include <benchmark/benchmark.h>
#include <ode/ode.h>

#include <chrono>
#include <memory>
#include <vector>

namespace
{

void CarsDriving(benchmark::State& state)
{
    // ODE is started around the worlds of the run, as the program does around its game.
    const qxPhysicsLibrary physics;
    const qxDrivingCityFolder folder("morvane-bench-cars", false);
    qxEngine engine;
    engine.SetConsoleFileName(u"");
    engine.Startup(0);
    auto* const video = new qxNullVideoDevice(800, 600);
    engine.Init(std::unique_ptr<qxVideoDevice>(video), nullptr, nullptr, u"English");
    if (video->GetResources().textures.GetSearchFolders().empty())
        video->GetResources().textures.AddSearchFolder(u"Textures");
    dRandSetSeed(1);
    {
        qxGameWorldServices services;
        services.engine = &engine;
        services.video = video;
        qxGameWorld root(services);
        const bool loaded = LoadDrivingCity(root);
        qxCarType type;
        type.Load(u"Sample.QXC", false, {video, nullptr});
        if (!loaded || !type.IsUsable())
            state.SkipWithError("the sample city or car did not load");

        std::vector<std::unique_ptr<qxCar>> cars;
        for (int64_t i = 0; i < state.range(0) && type.IsUsable(); ++i)
        {
            cars.push_back(qxCar::Create({&root, video, nullptr, nullptr}, type, 0));
            cars.back()->Spawn(DrivingLanePoint(static_cast<int32_t>(i), 40.0f), DrivingHeading(), {}, 0);
            cars.back()->throttle = 1.0f;
        }
        // Under way before the timing starts.
        const auto step = [&] { DriveStep(root, cars); };
        for (int32_t i = 0; i < 150; ++i)
            step();
        const auto start = std::chrono::steady_clock::now();
        for (auto _ : state)
            step();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double n = static_cast<double>(state.iterations());
        state.counters["us_per_step"] = seconds / n * 1e6;
        state.counters["steps_per_second"] = n / seconds;
        float slowest = 1e9f;
        for (const std::unique_ptr<qxCar>& car : cars)
            slowest = std::min(slowest, car->GetVelocity().Length());
        state.counters["slowest_car"] = cars.empty() ? 0.0 : slowest;
        cars.clear();
    }
    engine.Shutdown();
}

} // namespace

BENCHMARK(CarsDriving)->Arg(0)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);
