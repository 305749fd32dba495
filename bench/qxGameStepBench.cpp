// One fixed step of the game frame (the engine's input step, the collision pass and physics step, qxUpdate
// and qxFinalUpdate) with 0, 100 and 1,000 entities in the step groups, as steps per second: how the step's
// cost grows with the entities it reaches. The empty step is the baseline of the same run.
#include "core/qxEngine.h"
#include "core/qxEntityManager.h"
#include "core/qxMessageIds.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxMessages.h"
#include "core/qxNullVideoDevice.h"
#include "core/qxScriptedInputDevice.h"
#include "core/qxTypedObject.h"
#include "physics/qxPhysicsLibrary.h"
#include "session/qxGameWorld.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

// Takes its input step, moves in its update and settles in its final update, as a driven entity does.
class qxBenchMover : public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxBenchMover)
    QX_DECLARE_MESSAGE_MAP(qxBenchMover, qxMessageReceiver)

  public:
    qxBenchMover()
    {
        QX_REGISTER_MESSAGE(qxUserInput, OnUserInput);
        QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
        QX_REGISTER_MESSAGE(qxFinalUpdate, OnFinalUpdate);
    }

    float throttle = 0.0f;
    float speed = 0.0f;
    float position = 0.0f;

  private:
    void OnUserInput(const qxUserInputPayload& input, const qxMessageContext&) { throttle = 0.5f + input.value; }
    void OnUpdate(const qxStepPayload& step, const qxMessageContext&)
    {
        const float h = step.seconds;
        speed += throttle * h;
        position += speed * h;
    }
    void OnFinalUpdate() { speed *= 0.999f; }
};

void FixedStep(benchmark::State& state)
{
    // ODE is started around the worlds of the run, as the program does around its game.
    const qxPhysicsLibrary physics;
    qxEngine engine;
    engine.SetConsoleFileName(u"");
    qxScriptedInputDevice input;
    auto* const video = new qxNullVideoDevice(800, 600);
    engine.Init(std::unique_ptr<qxVideoDevice>(video), nullptr, &input, u"English");
    {
        qxGameWorldServices services;
        services.engine = &engine;
        services.video = video;
        qxGameWorld world(services);
        engine.SetMLP(&world, true);

        std::vector<std::unique_ptr<qxBenchMover>> movers;
        for (int64_t i = 0; i < state.range(0); ++i)
        {
            movers.push_back(std::make_unique<qxBenchMover>());
            world.GetEntityManager().AddObject(movers.back().get());
        }
        const float h = 1.0f / 75.0f;
        for (auto _ : state)
            world.GetWorld().RunStep(h);
        benchmark::DoNotOptimize(movers.empty() ? 0.0f : movers.back()->position);
        state.counters["steps_per_second"] =
            benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
        engine.SetMLP(nullptr, false);
        movers.clear();
    }
    engine.Shutdown();
}

} // namespace

BENCHMARK(FixedStep)->Arg(0)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);
