// Message dispatch: the time per delivered message for a send to one handle, a broadcast and a group send
// to 10,000 objects, and a broadcast that only a tenth of the objects take. The goal is that dispatch is
// never what a frame waits on. Also the end of a mission: every object destroyed while deletes are held,
// which must cost the same per object however many there are.
#include "core/qxEntityManager.h"
#include "core/qxMessageGroup.h"
#include "core/qxMessageIds.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxMessages.h"
#include "core/qxTypedObject.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

class qxBenchManager : public qxEntityManager
{
  public:
    qxBenchManager() { m_nextHandle = 1000; }
    int32_t AllocateHandle() override { return m_nextHandle++; }
};

// Several handlers, as a game object has, with the benchmarked ones not first in the table.
class qxBenchObject : public qxTypedObject, public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxBenchObject)
    QX_DECLARE_MESSAGE_MAP(qxBenchObject, qxMessageReceiver)

  public:
    qxBenchObject()
    {
        QX_REGISTER_MESSAGE(qxSceneAdd, OnMessage);
        QX_REGISTER_MESSAGE(qxSceneDel, OnMessage);
        QX_REGISTER_MESSAGE(qxFinalUpdate, OnMessage);
        QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
        QX_REGISTER_MESSAGE(qxOrientation::kMessageId, OnOrientation);
    }

    float time = 0.0f;

  private:
    void OnMessage() {}
    void OnUpdate(const qxStepPayload& step, const qxMessageContext&) { time += step.seconds; }
    void OnOrientation(qxOrientation& orientation, const qxMessageContext&) { orientation.position.x = time; }
};

// Takes qxRender on top of everything its base takes.
class qxBenchDrawn : public qxBenchObject
{
    QX_DECLARE_CLASS(qxBenchDrawn)
    QX_DECLARE_MESSAGE_MAP(qxBenchDrawn, qxBenchObject)

  public:
    qxBenchDrawn() { QX_REGISTER_MESSAGE(qxRender, OnRender); }

    int32_t drawn = 0;

  private:
    void OnRender() { ++drawn; }
};

constexpr int32_t kObjects = 10000;

struct Scene
{
    // Every tenth object is drawn.
    Scene()
    {
        for (int32_t i = 0; i < kObjects; ++i)
        {
            qxBenchObject* const object = i % 10 == 0 ? new qxBenchDrawn() : new qxBenchObject();
            manager.AddObject(object);
            objects.emplace_back(object);
        }
    }
    ~Scene()
    {
        for (std::unique_ptr<qxBenchObject>& object : objects)
            manager.RemoveObject(object.get());
    }

    qxBenchManager manager;
    std::vector<std::unique_ptr<qxBenchObject>> objects;
};

void SendToOneHandle(benchmark::State& state)
{
    Scene scene;
    qxOrientation orientation;
    const int32_t handle = 1000 + kObjects / 2;
    int64_t delivered = 0;
    for (auto _ : state)
    {
        delivered += scene.manager.SendOrientation(handle, &orientation, 0);
        benchmark::DoNotOptimize(orientation);
    }
    state.SetItemsProcessed(delivered);
}
BENCHMARK(SendToOneHandle);

// qxUpdate reaches every object, qxRender a tenth of them; the walk over all 10,000 is the same.
void Broadcast(benchmark::State& state, int32_t id)
{
    Scene scene;
    qxStepPayload step{1.0f / 75.0f};
    qxRenderPayload render;
    void* const payload = id == qxUpdate ? static_cast<void*>(&step) : &render;
    const int32_t size = id == qxUpdate ? sizeof(step) : sizeof(render);
    int64_t delivered = 0;
    for (auto _ : state)
        delivered += scene.manager.Broadcast(id, payload, size, 0);
    state.SetItemsProcessed(delivered);
}
BENCHMARK_CAPTURE(Broadcast, ToAll, qxUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Broadcast, TakenByATenth, qxRender)->Unit(benchmark::kMicrosecond);

void GroupSendToAll(benchmark::State& state)
{
    Scene scene;
    qxMessageGroup group;
    group.AddMessageId(qxUpdate);
    scene.manager.AddListener(&group);
    qxStepPayload step{1.0f / 75.0f};
    int64_t delivered = 0;
    for (auto _ : state)
        delivered += group.Send(qxUpdate, &step, sizeof(step), 0);
    state.SetItemsProcessed(delivered);
    scene.manager.RemoveListener(&group);
}
BENCHMARK(GroupSendToAll)->Unit(benchmark::kMicrosecond);

// Each object destroyed twice, as a scene reset and an owner both do, then all deleted at once.
void DestroyAllHeld(benchmark::State& state)
{
    const auto count = static_cast<int32_t>(state.range(0));
    for (auto _ : state)
    {
        state.PauseTiming();
        qxBenchManager manager;
        std::vector<qxBenchObject*> objects;
        objects.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
        {
            objects.push_back(new qxBenchObject());
            manager.AddObject(objects.back());
        }
        state.ResumeTiming();
        manager.HoldDeletes();
        for (qxBenchObject* const object : objects)
            object->Destroy();
        for (qxBenchObject* const object : objects)
            object->Destroy();
        manager.ReleaseDeletes();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(DestroyAllHeld)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
