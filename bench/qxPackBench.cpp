// Pack reading: mounting a generated pack and reading every entry through the engine, against `unzip -p` of the
// same file timed in the same iteration, so both see the same page cache and the same machine load. The
// "ratio" counter is the engine's time over unzip's (1.0 or less: at least as fast). The default pack holds
// 10,000 small entries (what loading a level's scripts, materials and small models looks like); run with
// --large for a ~200 MB pack of the same entries and 18 large ones (textures, sounds, level meshes).
#include "base/qxPackSource.h"
#include "tools/SampleBuilder.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{

constexpr int32_t kSmallEntries = 10000;
constexpr int32_t kLargeEntries = 18;
constexpr int32_t kLargeEntryBytes = 10 * 1024 * 1024 + 555555;

// A small linear congruential generator: the packs are the same on every run.
struct Lcg
{
    uint32_t state;
    uint32_t Next()
    {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

constexpr const char* kWords[] = {"SetTexture ", "Material", " 0.25",   "\r\n",    "Car_", "Vertex", "{ ",
                                  "}",           "Render ",  "Trigger", "Mission", " = ",  "Light",  ";"};

// Text-like bytes (scripts, material and language files) from a few words, which deflate to about a third.
std::vector<uint8_t> SmallEntryBytes(Lcg& random, size_t size)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(size + 16);
    while (bytes.size() < size)
    {
        const char* const word = kWords[random.Next() % std::size(kWords)];
        bytes.insert(bytes.end(), word, word + std::strlen(word));
    }
    bytes.resize(size);
    return bytes;
}

// Picture-like bytes: a gradient with noise, which deflates to about a half.
std::vector<uint8_t> LargeEntryBytes(Lcg& random, size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>((i >> 6) + (random.Next() >> 16 & 15));
    return bytes;
}

// Sizes from 40 bytes to 6 KB, most of them under 1.5 KB; one entry in eight is stored (already compressed
// sounds and pictures are packed that way).
std::vector<SampleZipEntry> GeneratePack(bool large)
{
    Lcg random{12345};
    std::vector<SampleZipEntry> entries;
    for (int32_t i = 0; i < kSmallEntries; ++i)
    {
        const uint32_t roll = random.Next();
        const size_t size = 40 + (roll % 8 == 0 ? roll % 6000 : roll % 1500);
        char name[64];
        std::snprintf(name, sizeof name, "Folder%02d/Entry%05d.%s", i % 37, i, i % 5 == 0 ? "QXM" : "TXT");
        entries.push_back({name, SmallEntryBytes(random, size), i % 8 != 0});
    }
    for (int32_t i = 0; large && i < kLargeEntries; ++i)
    {
        char name[64];
        std::snprintf(name, sizeof name, "Large/Picture%02d.QXT", i);
        entries.push_back({name, LargeEntryBytes(random, kLargeEntryBytes), i % 3 != 0});
    }
    return entries;
}

// Runs `unzip -p -qq pack` with its output thrown away; false when unzip cannot be run or fails.
bool RunUnzip(const std::string& pack)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const char* const argv[] = {"unzip", "-p", "-qq", pack.c_str(), nullptr};
    pid_t child = -1;
    const int spawned = posix_spawnp(&child, "unzip", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return false;
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Mounts the pack and reads every entry whole, as loaders do; returns the bytes read, -1 on any failure.
int64_t ReadWholePack(const std::string& pack, std::vector<uint8_t>& buffer)
{
    qxPackSource source(FromUtf8(pack.c_str()));
    int64_t total = 0;
    for (const qxString& name : source.GetEntryNames())
    {
        const std::unique_ptr<qxStream> stream = source.Open(name);
        if (stream == nullptr)
            return -1;
        const int32_t size = stream->GetSize();
        if (buffer.size() < static_cast<size_t>(size))
            buffer.resize(static_cast<size_t>(size));
        if (!stream->ReadFully(buffer.data(), size))
            return -1;
        // Reading at the end finishes the entry, as a loader that reads to the end does.
        if (stream->Read(buffer.data(), 1) != 0 || stream->Failed())
            return -1;
        total += size;
    }
    return total;
}

void ReadAllEntries(benchmark::State& state, bool large)
{
    std::error_code error;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("morvane-pack-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder, error);
    const std::string pack = (folder / "Bench.QXP").string();
    int64_t expected = 0;
    {
        const std::vector<SampleZipEntry> entries = GeneratePack(large);
        for (const SampleZipEntry& entry : entries)
            expected += static_cast<int64_t>(entry.bytes.size());
        if (!WriteZip(pack, entries))
        {
            state.SkipWithError("the pack cannot be written");
            return;
        }
    }

    std::vector<uint8_t> buffer;
    double engineSeconds = 0.0;
    double unzipSeconds = 0.0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        const int64_t read = ReadWholePack(pack, buffer);
        const auto engineEnd = std::chrono::steady_clock::now();
        const bool unzipped = RunUnzip(pack);
        const auto unzipEnd = std::chrono::steady_clock::now();
        if (read != expected)
        {
            state.SkipWithError("the engine read the pack wrongly");
            break;
        }
        if (!unzipped)
        {
            state.SkipWithError("unzip -p failed (is unzip installed?)");
            break;
        }
        const double engine = std::chrono::duration<double>(engineEnd - start).count();
        engineSeconds += engine;
        unzipSeconds += std::chrono::duration<double>(unzipEnd - engineEnd).count();
        state.SetIterationTime(engine);
    }
    if (unzipSeconds > 0.0)
    {
        const double iterations = static_cast<double>(state.iterations());
        state.counters["unzip_ms"] = unzipSeconds * 1000.0 / iterations;
        state.counters["ratio"] = engineSeconds / unzipSeconds;
        state.counters["MB/s"] = static_cast<double>(expected) * iterations / engineSeconds / 1e6;
    }
    state.SetLabel(std::to_string(kSmallEntries + (large ? kLargeEntries : 0)) + " entries, " +
                   std::to_string(std::filesystem::file_size(pack, error) / 1000000) + " MB packed");
    std::filesystem::remove_all(folder, error);
}

} // namespace

int main(int argc, char** argv)
{
    bool large = false;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--large") == 0)
            large = true;
        else
            rest.push_back(argv[i]);
    }
    int restCount = static_cast<int>(rest.size());
    benchmark::RegisterBenchmark("PackReadAll/small_entries", ReadAllEntries, false)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    if (large)
    {
        benchmark::RegisterBenchmark("PackReadAll/large_pack", ReadAllEntries, true)
            ->UseManualTime()
            ->Iterations(5)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&restCount, rest.data());
    if (benchmark::ReportUnrecognizedArguments(restCount, rest.data()))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
