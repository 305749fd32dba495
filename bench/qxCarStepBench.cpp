// Cars driving in the sample city: one fixed step of the world (collisions, the physics step, every car's
// driving step) with 0, 1, 10 and 50 cars at full throttle on the streets, as microseconds per step and
// steps per second. The empty city's step is the baseline of the same run; the budget is 50 cars well under
// 1 ms per step on one core.
#include "SampleCars.h"
#include "SampleWorld.h"

#include "base/qxFileSystem.h"
#include "base/qxFileWriter.h"
#include "core/ResourceFactory.h"
#include "core/qxEngine.h"
#include "core/qxNullVideoDevice.h"
#include "physics/qxPhysicsLibrary.h"
#include "vehicles/qxCar.h"
#include "vehicles/qxCarFrame.h"
#include "vehicles/qxCarType.h"
#include "world/qxGameWorld.h"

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

void CarsDriving(benchmark::State& state)
{
    // ODE is started around the worlds of the run, as the program does around its game.
    const qxPhysicsLibrary physics;
    CarFolder folder;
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
        root.GetWorld().SetFileName(u"Maps\\World.QXW");
        for (const qxLoadStep& step : qxWorld::LoadSteps())
        {
            int32_t counter = 0;
            while (step(root.GetWorld(), counter) != 1.0f)
            {
            }
        }
        qxCarType type;
        type.Load(u"Sample.QXC", false, {video, nullptr});
        if (root.GetWorld().HasLoadFailed() || !type.IsUsable())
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
    engine.Shutdown();
}

} // namespace

BENCHMARK(CarsDriving)->Arg(0)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMicrosecond);
