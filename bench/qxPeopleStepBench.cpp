// People on foot a mission makes: one fixed step of the sample city (collisions, the physics step, every
// person's step) with 127 people made by as many create-pedestrian actions, asked for a body's width and more
// apart along a street (the baseline of the same run) or all at one point of it, as microseconds per step and
// steps per second. People asked for where others stand are made beside them, so the two cost about the same;
// made in one another, every pair of them cost the collision space in every step.
#include "bench/qxDrivingCity.h"

#include "characters/qxPedType.h"
#include "characters/qxScriptPed.h"
#include "core/qxEntityManager.h"
#include "physics/qxPhysicsWorld.h"
#include "script/actions/qxCreatePed.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "session/qxGameWorld.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{

void PeopleStep(benchmark::State& state)
{
    constexpr int32_t kPeople = 127;
    const bool atOnePoint = state.range(0) != 0;
    qxDrivingCity city("morvane-bench-people", true);
    qxGameWorld& root = *city.root;
    qxScriptServices scripts;
    scripts.stage = root.GetScriptStage();
    LoadPedTypes(root.GetGlobals().pedTypes, city.video, &root.GetWorld());
    if (!city.IsUsable() || root.GetGlobals().pedTypes.IsEmpty())
    {
        state.SkipWithError("the sample city or its pedestrians did not load");
        return;
    }
    {
        // The scene owns the actions and their people; the reset below ends them.
        std::vector<qxCreatePed*> actions;
        for (int32_t i = 0; i < kPeople; ++i)
        {
            auto* const action = new qxCreatePed(&scripts);
            action->pedType = u"Walker";
            action->position = {10.0f, 0.0f, atOnePoint ? 100.0f : 100.0f + 6.0f * static_cast<float>(i)};
            action->health = action->maxHealth = 100.0f;
            root.GetEntityManager().AddObject(action);
            qxTriggerMessage fire(0);
            action->Handle(qxTriggerMessage::kMessageId, &fire, static_cast<int32_t>(sizeof fire), 0);
            actions.push_back(action);
        }
        int32_t made = 0;
        for (const qxCreatePed* const action : actions)
            made += static_cast<int32_t>(action->createdPeds.size());
        if (made != kPeople)
            state.SkipWithError("not every person was made");

        // Settled on the ground before the timing starts.
        for (int32_t i = 0; i < 75; ++i)
            root.GetWorld().RunStep(kDrivingStep);
        const auto begin = std::chrono::steady_clock::now();
        int64_t pairs = 0;
        for (auto _ : state)
        {
            root.GetWorld().RunStep(kDrivingStep);
            pairs += root.GetWorld().GetPhysicsWorld().GetStatistics().pairsCollided;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        const double n = static_cast<double>(state.iterations());
        state.counters["us_per_step"] = seconds / n * 1e6;
        state.counters["steps_per_second"] = n / seconds;
        state.counters["pairs_per_step"] = static_cast<double>(pairs) / n;
        state.counters["people"] = made;

        qxTriggerDestroy destroy;
        root.GetEntityManager().Broadcast(qxTriggerDestroy::kMessageId, &destroy, static_cast<int32_t>(sizeof destroy),
                                          0);
        root.ResetScene();
        root.GetEntityManager().DeletePending();
        scripts.stage = {};
    }
}

} // namespace

BENCHMARK(PeopleStep)->ArgName("at_one_point")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
