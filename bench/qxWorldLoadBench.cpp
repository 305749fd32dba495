// Loading the sample city: the nine loading steps of the world file, each timed, against the baseline of the
// same run, reading the file's bytes and inflating them out of the pack. The city of the sample folder (four
// by four blocks) and one of 32 by 32 blocks (1,024 buildings) show how the cost grows with the city.
#include "bench/qxRunFolder.h"
#include "tools/SampleBuilder.h"
#include "tools/SampleWorld.h"

#include "base/qxFileSystem.h"
#include "base/qxStream.h"
#include "core/qxEngine.h"
#include "core/qxNullVideoDevice.h"
#include "physics/qxPhysicsLibrary.h"
#include "render/qxQXTLoader.h"
#include "session/qxGameWorld.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

constexpr const char* kStepNames[] = {"header", "collision", "graphs", "geometry", "materials",
                                      "models", "statics",   "named",  "spots"};

// A game folder whose pack holds the city, deflated, as a player's pack would, beside the sample's shaders
// and textures: the city's materials load what they load in the game, not placeholders.
class CityFolder
{
  public:
    explicit CityFolder(int32_t blocks) : m_folder("morvane-bench-city-" + std::to_string(blocks))
    {
        const std::vector<uint8_t> bytes = SampleWorldBytes(SampleCity(blocks));
        size = bytes.size();
        for (const char* folder : {"Textures", "Menu", "Misc"})
            std::filesystem::create_directories(folder);
        ok = WriteSampleShaders() && WriteSampleTextures();
        WriteZip("Data.QXP", {{"Maps\\World.QXW", bytes, true}});
        // A player's folders were written long before the game starts: a folder changed within the last
        // moments has its listing read again on every name it lacks, as a file may just be arriving.
        const auto written = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
        std::error_code ignored;
        std::filesystem::last_write_time(".", written, ignored);
        for (const auto& entry : std::filesystem::recursive_directory_iterator("."))
        {
            if (entry.is_directory())
                std::filesystem::last_write_time(entry.path(), written, ignored);
        }
        RemoveAllFileSources();
        MountGameFolder();
    }

    size_t size = 0;
    bool ok = false;

  private:
    qxRunFolder m_folder;
};

// The bytes of the world file, inflated from the pack.
double ReadSeconds(std::vector<uint8_t>& bytes)
{
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<qxStream> stream = OpenFile(u"Maps\\World.QXW");
    bytes.resize(static_cast<size_t>(std::max(stream->GetSize(), 0)));
    stream->ReadFully(bytes.data(), static_cast<int32_t>(bytes.size()));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void ReadCity(benchmark::State& state)
{
    CityFolder folder(static_cast<int32_t>(state.range(0)));
    std::vector<uint8_t> bytes;
    for (auto _ : state)
    {
        ReadSeconds(bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(folder.size);
}

void LoadCity(benchmark::State& state)
{
    // ODE is started around the worlds of the run, as the program does around its game.
    const qxPhysicsLibrary physics;
    CityFolder folder(static_cast<int32_t>(state.range(0)));
    if (!folder.ok)
    {
        state.SkipWithError("the sample's shaders and textures could not be written");
        return;
    }
    qxEngine engine;
    engine.SetConsoleFileName(u"");
    engine.Startup(0);
    InstallTextureLoaders(engine.GetResources().textures);
    auto* const video = new qxNullVideoDevice(800, 600);
    engine.Init(std::unique_ptr<qxVideoDevice>(video), nullptr, nullptr, u"English");
    std::array<double, 9> stepSeconds{};
    double loadSeconds = 0.0;
    double readSeconds = 0.0;
    std::vector<uint8_t> bytes;
    for (auto _ : state)
    {
        state.PauseTiming();
        readSeconds += ReadSeconds(bytes);
        qxGameWorldServices services;
        services.engine = &engine;
        services.video = video;
        auto root = std::make_unique<qxGameWorld>(services);
        root->GetWorld().SetFileName(u"Maps\\World.QXW");
        state.ResumeTiming();
        const std::vector<qxLoadStep> steps = qxWorld::LoadSteps();
        for (size_t i = 0; i < steps.size(); ++i)
        {
            const auto start = std::chrono::steady_clock::now();
            int32_t counter = 0;
            while (steps[i](root->GetWorld(), counter) != 1.0f)
            {
            }
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            stepSeconds[i] += seconds;
            loadSeconds += seconds;
        }
        state.PauseTiming();
        if (root->GetWorld().HasLoadFailed())
            state.SkipWithError("the city was refused");
        root.reset();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    for (size_t i = 0; i < stepSeconds.size(); ++i)
        state.counters[std::string(kStepNames[i]) + "_us"] = stepSeconds[i] / n * 1e6;
    state.counters["read_us"] = readSeconds / n * 1e6;
    // The budget: loading costs at most twice the reading.
    state.counters["load_per_read"] = loadSeconds / readSeconds;
    engine.Shutdown();
}

} // namespace

BENCHMARK(ReadCity)->Arg(4)->Arg(32)->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadCity)->Arg(4)->Arg(32)->Unit(benchmark::kMicrosecond);
