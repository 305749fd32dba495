// Start-up: launch to exit of the game with no movies ("-M") on the sample folder, the console opened and "EXIT"
// typed from the first frame, against a bare SDL window with an OpenGL context that draws one frame (bare_window).
// Both run headless (SDL's offscreen driver, silent audio), alternately, in the same run; the counters give the
// medians and their ratio, which is what the game's own start-up work costs on top of any GL window.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{

// Seconds from launch to exit, or a negative number when the program failed.
double Launch(const std::vector<std::string>& command, const std::vector<std::string>& extraEnvironment)
{
    std::vector<std::string> environment(extraEnvironment);
    for (char** entry = environ; *entry != nullptr; ++entry)
        environment.emplace_back(*entry);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> arguments(command);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        return -1.0;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
    {
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? elapsed.count() : -1.0;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

void LaunchToExit(benchmark::State& state)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("morvane-startup-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    if (Launch({MORVANE_SAMPLE_BUILDER, folder.string()}, {}) < 0.0)
    {
        state.SkipWithError("the sample folder could not be built");
        return;
    }
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const std::vector<std::string> headless = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"};
    std::vector<std::string> typed = headless;
    typed.emplace_back("MORVANE_TEST_KEYS=`EXIT\n");
    std::vector<double> bare;
    std::vector<double> game;
    for (auto _ : state)
    {
        bare.push_back(Launch({MORVANE_BARE_WINDOW}, headless));
        game.push_back(Launch({MORVANE_GAME, "-M"}, typed));
        if (bare.back() < 0.0 || game.back() < 0.0)
        {
            state.SkipWithError("a program failed");
            break;
        }
        state.SetIterationTime(game.back());
    }
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(folder);
    const double bareMedian = Median(bare);
    const double gameMedian = Median(game);
    state.counters["bare_window_ms"] = bareMedian * 1000.0;
    state.counters["game_ms"] = gameMedian * 1000.0;
    state.counters["ratio"] = bareMedian > 0.0 ? gameMedian / bareMedian : 0.0;
    state.SetLabel("morvane -M to EXIT, against a bare SDL+GL window");
}
BENCHMARK(LaunchToExit)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

} // namespace
