// Cars driving in the sample city: one fixed step of the world (collisions, the physics step, every car's
// driving step) with 0, 1, 10 and 50 cars at full throttle on the streets, as microseconds per step and
// steps per second. The empty city's step is the baseline of the same run; the budget is 50 cars well under
// 1 ms per step on one core.
//
// Traffic: 50 cars on the streets' lanes of road graph A, each under its traffic driver, against the same 50
// cars placed alike and left undriven in the same run: what the drivers add to a step, and the step with
// traffic that moves.
//
// AI: the same 50 lane cars, each under an AI driver that hunts the car next ahead in its lane (a target
// chosen by priority, distance and a line-of-sight ray every step), against the cars left undriven.
#include "bench/qxDrivingCity.h"

#include "characters/qxAIDriver.h"
#include "characters/qxComputerDriving.h"
#include "characters/qxPlayer.h"
#include "characters/qxTrafficDriver.h"
#include "core/qxEngine.h"
#include "core/qxEntityManager.h"
#include "core/qxNullVideoDevice.h"
#include "physics/qxPhysicsLibrary.h"
#include "session/qxGameWorld.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarType.h"
#include "world/qxNavigationGraph.h"
#include "world/qxWorld.h"
#include "world/qxWorldGlobals.h"

#include <benchmark/benchmark.h>
#include <ode/ode.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

namespace
{

// 150 steps under way first, then the timed steps: microseconds per step and steps per second.
template <typename Step> void TimeSteps(benchmark::State& state, const Step& step)
{
    for (int32_t i = 0; i < 150; ++i)
        step();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        step();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double n = static_cast<double>(state.iterations());
    state.counters["us_per_step"] = seconds / n * 1e6;
    state.counters["steps_per_second"] = n / seconds;
}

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
        TimeSteps(state, [&] { DriveStep(root, cars); });
        float slowest = 1e9f;
        for (const std::unique_ptr<qxCar>& car : cars)
            slowest = std::min(slowest, car->GetVelocity().Length());
        state.counters["slowest_car"] = cars.empty() ? 0.0 : slowest;
        cars.clear();
    }
}

// Argument 1: every car has its traffic driver; 0: the same cars, placed alike, undriven.
void TrafficDriving(benchmark::State& state)
{
    constexpr int32_t kCars = 50;
    const bool driven = state.range(0) != 0;
    qxDrivingCity run("morvane-bench-traffic", false);
    if (!run.IsUsable())
    {
        state.SkipWithError("the sample city or car did not load");
        return;
    }
    qxGameWorld& root = *run.root;
    qxRoadGraph& roadA = root.GetGlobals().roadGraphA;
    qxRoadGraph& roadB = root.GetGlobals().roadGraphB;
    std::vector<std::unique_ptr<qxCar>> cars;
    std::vector<qxTrafficDriver*> drivers;
    const int32_t nodes = roadA.GetCount();
    // Spread over the streets' one-way lanes (no car turns back to meet the cars behind it head-on): each car on a
    // node of its own, facing its lane.
    for (int32_t i = 0; i < kCars && nodes > 1; ++i)
    {
        qxRoadNode& from = roadA[i * nodes / kCars];
        if (from.links.empty())
            continue;
        const qxRoadNode& to = *from.GetLink(0);
        const qxVector3 point = from.position;
        cars.push_back(qxCar::Create(CarServices(root, run.video, nullptr, nullptr), *run.carType, 0));
        qxCar& car = *cars.back();
        car.Spawn(point, FacingAlong(from.position, to.position), {}, 0);
        if (!driven)
            continue;
        auto driver = std::make_unique<qxTrafficDriver>(root.GetEntityManager());
        driver->SetCar(&car);
        drivers.push_back(qxTrafficDriver::Start(std::move(driver), roadA, roadB, &from, i * 7919, 0));
    }
    TimeSteps(state, [&] { root.GetWorld().RunStep(kDrivingStep); });
    double speeds = 0.0;
    for (const std::unique_ptr<qxCar>& car : cars)
        speeds += car->GetVelocity().Length();
    state.counters["mean_speed"] = cars.empty() ? 0.0 : speeds / static_cast<double>(cars.size());
    double waiting = 0.0;
    for (const qxTrafficDriver* driver : drivers)
        waiting += driver->waitTime > 0.0f ? 1.0 : 0.0;
    state.counters["waiting"] = waiting;
    for (qxTrafficDriver* driver : drivers)
    {
        if (qxPlayer* const player = driver->GetPlayer())
        {
            // The cars are the run's own.
            player->carHandle = 0;
            player->Destroy();
        }
        driver->Destroy();
    }
    cars.clear();
}

// Argument 1: every car has its AI driver; 0: the same cars, undriven.
void AIDriving(benchmark::State& state)
{
    constexpr int32_t kCars = 50;
    constexpr int32_t kLanes = 12;
    const bool driven = state.range(0) != 0;
    qxDrivingCity run("morvane-bench-ai", false);
    if (!run.IsUsable())
    {
        state.SkipWithError("the sample city or car did not load");
        return;
    }
    qxGameWorld& root = *run.root;
    std::vector<std::unique_ptr<qxCar>> cars;
    for (int32_t i = 0; i < kCars; ++i)
    {
        cars.push_back(run.MakeCar(i, 40.0f));
        cars.back()->SetThrottle(0.0f);
    }
    std::vector<qxAIDriver*> drivers;
    for (int32_t i = 0; i < kCars && driven; ++i)
    {
        // The car ahead in the same lane; the lane's front car hunts its last.
        const int32_t ahead = i + kLanes < kCars ? i + kLanes : i % kLanes;
        cars[static_cast<size_t>(ahead)]->SetTargetPriority(0.5f);
        auto driver = std::make_unique<qxAIDriver>(DriverServices(root));
        driver->SetCar(cars[static_cast<size_t>(i)].get());
        driver->maxSpeed = 300.0f;
        driver->sources = {cars[static_cast<size_t>(ahead)]->GetHandle()};
        drivers.push_back(qxAIDriver::Register(std::move(driver), 0));
    }
    const qxQuaternion heading = DrivingHeading();
    // A car that leaves the city comes back at the start of its street.
    const auto step = [&] {
        for (const std::unique_ptr<qxCar>& car : cars)
        {
            const qxVector3 p = car->GetPosition();
            if (std::fabs(p.x) > 900.0f || std::fabs(p.z) > 900.0f)
                car->SetPlacement({-800.0f, 0.0f, p.z > 250.0f ? 500.0f : (p.z < -250.0f ? -500.0f : 0.0f)}, heading,
                                  {});
        }
        root.GetWorld().RunStep(kDrivingStep);
    };
    TimeSteps(state, step);
    double speeds = 0.0;
    for (const std::unique_ptr<qxCar>& car : cars)
        speeds += car->GetVelocity().Length();
    state.counters["mean_speed"] = speeds / static_cast<double>(cars.size());
    double hunting = 0.0;
    for (const qxAIDriver* driver : drivers)
        hunting += driver->currentTarget != 0 ? 1.0 : 0.0;
    state.counters["hunting"] = hunting;
    for (qxAIDriver* driver : drivers)
    {
        // The cars are the run's own: detached, so the drivers' players leave them.
        driver->SetCar(nullptr);
        driver->Destroy();
    }
    cars.clear();
}

} // namespace

BENCHMARK(CarsDriving)->Arg(0)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(TrafficDriving)->Arg(0)->Arg(1)->ArgName("driven")->Unit(benchmark::kMicrosecond);
BENCHMARK(AIDriving)->Arg(0)->Arg(1)->ArgName("driven")->Unit(benchmark::kMicrosecond);
