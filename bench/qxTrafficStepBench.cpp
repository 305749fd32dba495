// The city filling itself: one fixed step of the sample city (collisions, the physics step, every car's driving
// step with its traffic driver, every pedestrian's walk, and both spawners' keeping and spawning) with the
// traffic spawner keeping up to 50 cars on the streets and the crowd spawner up to 100 pedestrians on the
// pavements, as microseconds per step and steps per second. The empty city and each spawner alone are the
// baselines of the same run; the budget is 50 cars and 100 pedestrians under 1 ms per step on one core.
#include "bench/qxDrivingCity.h"

#include "characters/qxAmbientPed.h"
#include "characters/qxPedType.h"
#include "characters/qxTrafficDriver.h"
#include "core/qxEntityManager.h"
#include "script/actions/qxSpawnPedestrians.h"
#include "script/actions/qxSpawnTraffic.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "session/qxGameWorld.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarTypeTable.h"
#include "vehicles/qxEntityCamera.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <numbers>
#include <vector>

namespace
{

void Start(qxMessageReceiver& spawner)
{
    qxTriggerMessage start(0);
    spawner.Handle(qxTriggerMessage::kMessageId, &start, static_cast<int32_t>(sizeof start), 0);
}

void CityFillingStep(benchmark::State& state)
{
    const auto cars = static_cast<int32_t>(state.range(0));
    const auto pedestrians = static_cast<int32_t>(state.range(1));
    qxDrivingCity city("morvane-bench-traffic", true);
    qxGameWorld& root = *city.root;
    LoadPedTypes(root.GetGlobals().pedTypes, city.video, &root.GetWorld());
    qxCarTypeTable types({city.video, nullptr});
    types.LoadCarTypes(false);
    root.SetCarTypes(&types);
    qxScriptServices scripts;
    scripts.carTypes = &types;
    scripts.stage = root.GetScriptStage();
    if (!city.IsUsable() || types.GetCount() == 0)
        state.SkipWithError("the sample city or cars did not load");

    // The player's view from beyond the south edge of the city toward its centre (-z): every node of the
    // streets is inside the traffic's ring around it, and the crowd keeps its pedestrians in view. The camera is
    // the run's; the scene owns the spawners (the reset below ends them with their cars and pedestrians).
    qxEntityCamera camera;
    LookAtCityFromSouth(camera);
    root.SetCamera(&camera);
    auto* const traffic = new qxSpawnTraffic(&scripts);
    traffic->count = cars;
    traffic->spawnInDistance = 2500.0f;
    traffic->spawnOutDistance = 100.0f;
    traffic->removeDistance = 3000.0f;
    root.GetEntityManager().AddObject(traffic);
    traffic->BuildPool(types);
    auto* const crowd = new qxSpawnPedestrians(&scripts);
    crowd->count = pedestrians;
    crowd->spawnInDistance = 2500.0f;
    crowd->spawnOutDistance = 100.0f;
    crowd->removeDistance = 3000.0f;
    root.GetEntityManager().AddObject(crowd);
    crowd->BuildPool(root.GetGlobals().pedTypes, PedServices(root, root.GetWorld().GetPedShared()));
    Start(*traffic);
    Start(*crowd);

    const auto step = [&] { root.GetWorld().RunStep(kDrivingStep); };
    // Under way, and both grown as far as they go, before the timing starts. Cars join only where no car is
    // near a node of the streets, so the traffic may stay below its count.
    const auto full = [&] {
        return static_cast<int32_t>(traffic->GetActive().size()) >= cars &&
               static_cast<int32_t>(crowd->GetActive().size()) >= pedestrians;
    };
    for (int32_t i = 0; i < 150 || (!full() && i < 6000); ++i)
        step();
    if (static_cast<int32_t>(crowd->GetActive().size()) < pedestrians)
        state.SkipWithError("the crowd did not reach its count");

    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state)
        step();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const double n = static_cast<double>(state.iterations());
    state.counters["us_per_step"] = seconds / n * 1e6;
    state.counters["steps_per_second"] = n / seconds;
    state.counters["pedestrians"] = static_cast<double>(crowd->GetActive().size());
    // How much of the traffic is there and moving: the cars in the world, those pausing after a bump, and
    // their mean speed (units per second).
    const std::vector<qxCar*> active = traffic->GetActive();
    int32_t waiting = 0;
    double speed = 0.0;
    for (const qxCar* car : active)
    {
        const auto* const driver = dynamic_cast<const qxTrafficDriver*>(car->GetDriver());
        waiting += driver != nullptr && driver->waitTime > 0.0f ? 1 : 0;
        speed += car->GetVelocity().Length();
    }
    state.counters["traffic"] = static_cast<double>(active.size());
    state.counters["waiting"] = waiting;
    state.counters["mean_speed"] = active.empty() ? 0.0 : speed / static_cast<double>(active.size());

    root.SetCamera(nullptr);
    root.ResetScene();
    root.GetEntityManager().DeletePending();
    root.SetCarTypes(nullptr);
    scripts.stage = {};
}

} // namespace

BENCHMARK(CityFillingStep)
    ->Args({0, 0})
    ->Args({0, 100})
    ->Args({50, 0})
    ->Args({50, 100})
    ->ArgNames({"cars", "pedestrians"})
    ->Unit(benchmark::kMicrosecond);
