// The crowd in the sample city: one fixed step of the world (collisions, the physics step, every car's driving
// step, every pedestrian's walk and the crowd spawner's keeping and spawning) with 50 cars driving and 0 or 100
// pedestrians on the pavements, as microseconds per step and steps per second. The step without pedestrians
// is the baseline of the same run; the budget is 50 cars and 100 pedestrians under 1 ms per step on one core.
#include "bench/qxDrivingCity.h"

#include "characters/qxAmbientPed.h"
#include "characters/qxPedType.h"
#include "characters/qxSmartPed.h"
#include "core/qxEngine.h"
#include "core/qxEntityManager.h"
#include "core/qxNullVideoDevice.h"
#include "physics/qxPhysicsLibrary.h"
#include "script/actions/qxSpawnPedestrians.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "session/qxGameWorld.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarType.h"
#include "vehicles/qxEntityCamera.h"

#include <benchmark/benchmark.h>
#include <ode/ode.h>

#include <chrono>
#include <memory>
#include <numbers>
#include <vector>

namespace
{

void CrowdStep(benchmark::State& state)
{
    constexpr int32_t kCars = 50;
    const auto pedestrians = static_cast<int32_t>(state.range(0));
    qxDrivingCity city("morvane-bench-crowd", true);
    qxGameWorld& root = *city.root;
    qxScriptServices scripts;
    scripts.stage = root.GetScriptStage();
    {
        LoadPedTypes(root.GetGlobals().pedTypes, city.video, &root.GetWorld());
        if (!city.IsUsable())
            state.SkipWithError("the sample city or car did not load");

        std::vector<std::unique_ptr<qxCar>> cars;
        // Inside the road: the pavements begin 75 units from a street's middle.
        for (int32_t i = 0; i < kCars && city.IsUsable(); ++i)
            cars.push_back(city.MakeCar(i, 20.0f));

        // The player's view from beyond the south edge of the city toward its centre (-z); the crowd spawner
        // keeps the pedestrians around it. The camera is the run's; the scene owns the spawner (the reset
        // below ends it and its pedestrians).
        qxEntityCamera camera;
        LookAtCityFromSouth(camera);
        root.SetCamera(&camera);
        auto* const crowd = new qxSpawnPedestrians(&scripts);
        crowd->count = pedestrians;
        crowd->spawnInDistance = 2500.0f;
        crowd->spawnOutDistance = 100.0f;
        crowd->removeDistance = 3000.0f;
        root.GetEntityManager().AddObject(crowd);
        crowd->BuildPool(root.GetGlobals().pedTypes, PedServices(root, root.GetWorld().GetPedShared()));
        qxTriggerMessage start(0);
        crowd->Handle(qxTriggerMessage::kMessageId, &start, static_cast<int32_t>(sizeof start), 0);

        const auto step = [&] { DriveStep(root, cars); };
        // Under way, and the crowd grown to its count, before the timing starts.
        for (int32_t i = 0; i < 150 || (static_cast<int32_t>(crowd->GetActive().size()) < pedestrians && i < 3000); ++i)
            step();
        if (static_cast<int32_t>(crowd->GetActive().size()) < pedestrians)
            state.SkipWithError("the crowd did not reach its count");

        std::vector<qxVector3> before;
        for (const qxAmbientPed* ped : crowd->GetActive())
            before.push_back(ped->GetPosition());
        const auto begin = std::chrono::steady_clock::now();
        for (auto _ : state)
            step();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        const double n = static_cast<double>(state.iterations());
        state.counters["us_per_step"] = seconds / n * 1e6;
        state.counters["steps_per_second"] = n / seconds;
        state.counters["pedestrians"] = static_cast<double>(crowd->GetActive().size());
        // The crowd really walks during the timed steps: how many are walking, and the mean way they went.
        int32_t walking = 0;
        double moved = 0.0;
        const std::vector<qxAmbientPed*> after = crowd->GetActive();
        for (size_t i = 0; i < after.size(); ++i)
        {
            walking += after[i]->GetState() == qxSmartPed::kWalk ? 1 : 0;
            if (i < before.size())
                moved += (after[i]->GetPosition() - before[i]).Length();
        }
        state.counters["walking"] = walking;
        state.counters["mean_moved"] = after.empty() ? 0.0 : moved / static_cast<double>(after.size());

        cars.clear();
        root.SetCamera(nullptr);
        root.ResetScene();
        root.GetEntityManager().DeletePending();
        scripts.stage = {};
    }
}

} // namespace

BENCHMARK(CrowdStep)->Arg(0)->Arg(100)->Unit(benchmark::kMicrosecond);
