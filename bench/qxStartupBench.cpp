// Start-up: launch to the first frame of the main menu on screen, and launch to exit, of the game with no movies
// ("-M") on the sample folder, the console opened and "EXIT" typed from the first frame, each against a bare SDL
// window with an OpenGL context that draws one frame (bare_window): its launch to that frame on screen. Both run
// headless (SDL's offscreen driver, silent audio), in alternated pairs in the same run, so that a machine whose
// load drifts slows both alike; the counters give the medians and their ratios, which is what the game's own
// start-up work costs on top of any GL window. Each program names the frames it presents on its standard output
// ("presented Main"; the game does so under MORVANE_REPORT_FRAMES=1), read through a pipe as they come.
#include <benchmark/benchmark.h>

#include "bench/qxRunFolder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{

using Clock = std::chrono::steady_clock;

struct LaunchTimes
{
    // Seconds from launch to the frame named, and to the program's end; negative when not seen or failed.
    double frame = -1.0;
    double exit = -1.0;
};

// Runs the command with its standard output on a pipe and notes when a line equal to `frameLine` arrives.
LaunchTimes Launch(const std::vector<std::string>& command, const std::vector<std::string>& extraEnvironment,
                   const std::string& frameLine)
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

    LaunchTimes times;
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return times;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    const auto start = Clock::now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0)
    {
        close(pipeEnds[0]);
        return times;
    }
    std::string line;
    char buffer[4096];
    for (;;)
    {
        const ssize_t got = read(pipeEnds[0], buffer, sizeof(buffer));
        if (got == 0 || (got < 0 && errno != EINTR))
            break;
        const auto now = Clock::now();
        for (ssize_t i = 0; i < got; ++i)
        {
            if (buffer[i] != '\n')
            {
                line += buffer[i];
                continue;
            }
            if (times.frame < 0.0 && line == frameLine)
                times.frame = std::chrono::duration<double>(now - start).count();
            line.clear();
        }
    }
    close(pipeEnds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
    {
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        times.exit = std::chrono::duration<double>(Clock::now() - start).count();
    return times;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

void LaunchToFirstMenuFrame(benchmark::State& state)
{
    const qxRunFolder folder("morvane-startup-bench");
    if (!folder.IsMade() || Launch({MORVANE_SAMPLE_BUILDER, folder.GetPath().string()}, {}, "").exit < 0.0)
    {
        state.SkipWithError("the sample folder could not be built");
        return;
    }
    // The profile the game writes at its end stays in the run's folder, out of the player's own.
    const std::vector<std::string> headless = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                                               "XDG_DATA_HOME=" + (folder.GetPath() / "player").string()};
    std::vector<std::string> game = headless;
    game.emplace_back("MORVANE_TEST_KEYS=`EXIT\n");
    game.emplace_back("MORVANE_REPORT_FRAMES=1");
    const auto bareRun = [&] { return Launch({MORVANE_BARE_WINDOW}, headless, "presented"); };
    const auto gameRun = [&] { return Launch({MORVANE_GAME, "-M"}, game, "presented Main"); };
    // One of each first, not counted: the first game makes its profile, and both find the libraries cold.
    if (bareRun().frame < 0.0 || gameRun().frame < 0.0)
    {
        state.SkipWithError("a program failed or never named its frame");
        return;
    }
    std::vector<double> bareFrame;
    std::vector<double> bareExit;
    std::vector<double> gameFrame;
    std::vector<double> gameExit;
    std::vector<double> pairRatios;
    for (auto _ : state)
    {
        const LaunchTimes bare = bareRun();
        const LaunchTimes played = gameRun();
        if (bare.frame < 0.0 || bare.exit < 0.0 || played.frame < 0.0 || played.exit < 0.0)
        {
            state.SkipWithError("a program failed or never named its frame");
            return;
        }
        bareFrame.push_back(bare.frame);
        bareExit.push_back(bare.exit);
        gameFrame.push_back(played.frame);
        gameExit.push_back(played.exit);
        pairRatios.push_back(played.frame / bare.frame);
        state.SetIterationTime(played.frame);
    }
    const double bareMedian = Median(bareFrame);
    state.counters["bare_frame_ms"] = bareMedian * 1000.0;
    state.counters["bare_exit_ms"] = Median(bareExit) * 1000.0;
    state.counters["menu_frame_ms"] = Median(gameFrame) * 1000.0;
    state.counters["exit_ms"] = Median(gameExit) * 1000.0;
    // The goal's figure: the game's first menu frame against the bare window's first frame.
    state.counters["menu_frame_ratio"] = bareMedian > 0.0 ? Median(gameFrame) / bareMedian : 0.0;
    state.counters["pair_ratio"] = Median(pairRatios);
    state.counters["exit_ratio"] = bareMedian > 0.0 ? Median(gameExit) / bareMedian : 0.0;
    state.SetLabel("morvane -M: first menu frame and EXIT, against a bare SDL+GL window's first frame");
}
BENCHMARK(LaunchToFirstMenuFrame)->UseManualTime()->Iterations(21)->Unit(benchmark::kMillisecond);

} // namespace
