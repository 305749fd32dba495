// Cars driving in the sample city: one fixed step of the world (collisions, the physics step, every car's
// driving step) with 0, 1, 10 and 50 cars at full throttle on the streets, as microseconds per step and
// steps per second. The empty city's step is the baseline of the same run; the budget is 50 cars well under
// 1 ms per step on one core.
//
// Traffic: 50 cars on the ring road of road graph A, each under its traffic driver, against the same 50
// cars placed alike and left undriven in the same run: what the drivers add to a step, and the step with
// traffic that moves.
#include "SampleCars.h"
#include "SampleWorld.h"

#include "base/qxFileSystem.h"
#include "base/qxFileWriter.h"
#include "core/ResourceFactory.h"
#include "core/qxEngine.h"
#include "characters/qxComputerDriving.h"
#include "characters/qxPlayer.h"
#include "characters/qxTrafficDriver.h"
#include "core/qxEntityManager.h"
#include "core/qxNullVideoDevice.h"
#include "physics/qxPhysicsLibrary.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarFrame.h"
#include "vehicles/qxCarType.h"
#include "world/qxGameWorld.h"
#include "world/qxNavigationGraph.h"
#include "world/qxWorld.h"
#include "world/qxWorldGlobals.h"

#include <benchmark/benchmark.h>
#include <ode/ode.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace
{

constexpr float kStep = 1.0f / 75.0f;

// A game folder with the sample city and the sample cars, loose.
class CarFolder
{
  public:
    CarFolder() : m_previous(std::filesystem::current_path())
    {
        m_path = std::filesystem::temp_directory_path() / "morvane-bench-cars";
        std::filesystem::create_directories(m_path);
        std::filesystem::current_path(m_path);
        std::filesystem::create_directories("Maps");
        const std::vector<uint8_t> bytes = SampleWorldBytes(SampleCity(4));
        qxFileWriter out(u"Maps\\World.QXW");
        out.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
        RemoveAllFileSources();
        MountGameFolder();
        WriteSampleCars();
    }
    ~CarFolder()
    {
        RemoveAllFileSources();
        std::filesystem::current_path(m_previous);
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

  private:
    std::filesystem::path m_previous;
    std::filesystem::path m_path;
};

// Heading +x along the three streets that run along x (z = -500, 0, 500), four lanes each, spaced along the
// street; a car that nears the city's edge goes back to the street's start with its velocity.
qxVector3 LanePoint(int32_t index)
{
    const int32_t lane = index % 12;
    const float z = -500.0f + 500.0f * static_cast<float>(lane / 4) + (-60.0f + 40.0f * static_cast<float>(lane % 4));
    const float x = -900.0f + 340.0f * static_cast<float>(index / 12);
    return {x, 0.0f, z};
}

// The engine on the null video device with the sample city loaded and the sample car type, around one run.
class SampleCityRun
{
  public:
    SampleCityRun()
    {
        engine.SetConsoleFileName(u"");
        engine.Startup(0);
        video = new qxNullVideoDevice(800, 600);
        engine.Init(std::unique_ptr<qxVideoDevice>(video), nullptr, nullptr, u"English");
        if (video->GetResources().textures.GetSearchFolders().empty())
            video->GetResources().textures.AddSearchFolder(u"Textures");
        dRandSetSeed(1);
        qxGameWorldServices services;
        services.engine = &engine;
        services.video = video;
        root = std::make_unique<qxGameWorld>(services);
        root->GetWorld().SetFileName(u"Maps\\World.QXW");
        for (const qxLoadStep& step : qxWorld::LoadSteps())
        {
            int32_t counter = 0;
            while (step(root->GetWorld(), counter) != 1.0f)
            {
            }
        }
        type = std::make_unique<qxCarType>();
        type->Load(u"Sample.QXC", false, {video, nullptr});
    }
    ~SampleCityRun()
    {
        type.reset();
        root.reset();
        engine.Shutdown();
    }
    bool Loaded() const { return !root->GetWorld().HasLoadFailed() && type->IsUsable(); }

    // ODE is started around the worlds of the run, as the program does around its game.
    const qxPhysicsLibrary physics;
    CarFolder folder;
    qxEngine engine;
    qxNullVideoDevice* video = nullptr;
    std::unique_ptr<qxGameWorld> root;
    std::unique_ptr<qxCarType> type;
};

void CarsDriving(benchmark::State& state)
{
    SampleCityRun run;
    {
        qxGameWorld& root = *run.root;
        qxCarType& type = *run.type;
        qxNullVideoDevice* const video = run.video;
        if (!run.Loaded())
            state.SkipWithError("the sample city or car did not load");

        const qxQuaternion heading = qxCarFrame::Yaw(std::numbers::pi_v<float> / 2.0f).ToQuaternion();
        std::vector<std::unique_ptr<qxCar>> cars;
        for (int64_t i = 0; i < state.range(0) && type.IsUsable(); ++i)
        {
            cars.push_back(qxCar::Create({&root, video, nullptr, nullptr}, type, 0));
            cars.back()->Spawn(LanePoint(static_cast<int32_t>(i)), heading, {}, 0);
            cars.back()->throttle = 1.0f;
        }
        // Under way before the timing starts.
        const auto step = [&] {
            for (const std::unique_ptr<qxCar>& car : cars)
            {
                car->gear = car->ChooseGear(0.1f);
                const qxVector3 position = car->GetPosition();
                if (position.x > 800.0f)
                {
                    const qxVector3 local = qxCarFrame::FromQuaternion(car->GetOrientation()).ToLocal(car->GetVelocity());
                    car->SetPlacement({position.x - 1700.0f, 0.0f, position.z}, heading, local);
                }
            }
            root.GetWorld().RunStep(kStep);
        };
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

// Argument 1: every car has its traffic driver; 0: the same cars, placed alike, undriven.
void TrafficDriving(benchmark::State& state)
{
    constexpr int32_t kCars = 50;
    const bool driven = state.range(0) != 0;
    SampleCityRun run;
    if (!run.Loaded())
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
    // One way round the ring: a car that turned back at a node would meet the cars behind it head-on, and
    // the bumps would pause the whole ring (a car keeps pausing while it touches another).
    for (int32_t i = 0; i < nodes; ++i)
    {
        roadA[i].links.clear();
        roadA.Link(i, (i + 1) % nodes);
    }
    // Spread along the ring: each car on the segment from its node to the next, slots a car length apart.
    const int32_t perSegment = (kCars + nodes - 1) / nodes;
    for (int32_t i = 0; i < kCars && nodes > 1; ++i)
    {
        qxRoadNode& from = roadA[i % nodes];
        const qxRoadNode& to = roadA[(i + 1) % nodes];
        const float t = static_cast<float>(i / nodes) / static_cast<float>(perSegment);
        const qxVector3 point = from.position + (to.position - from.position) * t;
        cars.push_back(qxCar::Create({&root, run.video, nullptr, nullptr}, *run.type, 0));
        qxCar& car = *cars.back();
        car.Spawn(point, FacingAlong(from.position, to.position), {}, 0);
        if (!driven)
            continue;
        auto* const driver = new qxTrafficDriver(root.GetEntityManager());
        drivers.push_back(driver);
        driver->SetCar(&car);
        driver->Start(roadA, roadB, &from, i * 7919, 0);
        // Start puts the car on its node; it goes back to its slot, facing the same way.
        car.SetPlacement(point, car.GetOrientation(), {0.0f, 0.0f, -qxTrafficDriver::kStartSpeed});
    }
    for (int32_t i = 0; i < 150; ++i)
        root.GetWorld().RunStep(kStep);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        root.GetWorld().RunStep(kStep);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double n = static_cast<double>(state.iterations());
    state.counters["us_per_step"] = seconds / n * 1e6;
    state.counters["steps_per_second"] = n / seconds;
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

} // namespace

BENCHMARK(CarsDriving)->Arg(0)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);
BENCHMARK(TrafficDriving)->Arg(0)->Arg(1)->ArgName("driven")->Unit(benchmark::kMicrosecond);
