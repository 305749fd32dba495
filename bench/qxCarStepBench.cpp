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
    qxDrivingCity city("morvane-bench-cars", false);
    qxGameWorld& root = *city.root;
    {
        if (!city.IsUsable())
            state.SkipWithError("the sample city or car did not load");

        std::vector<std::unique_ptr<qxCar>> cars;
        for (int64_t i = 0; i < state.range(0) && city.IsUsable(); ++i)
            cars.push_back(city.MakeCar(static_cast<int32_t>(i), 40.0f));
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
}

} // namespace

BENCHMARK(CarsDriving)->Arg(0)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);
