// The soak of a running network game, run on demand (it is not one of the suite's tests): four processes on
// loopback, each with its own front end and game world (the world is one per process), host and three players
// joined through CONNECT and the lobby, started together through the load screen into a mission whose host
// keeps firing triggers that every player mirrors. Frames run at about real time for MORVANE_SOAK_MINUTES
// (10 by default; fractions allowed). Each process samples its resident memory and its world's entity count
// every MORVANE_SOAK_SAMPLE_SECONDS (60 by default); at the end the host stops its triggers, every machine lets
// the last frames arrive, and the host compares the handles and the counts of every machine's entities and
// fails on memory that grew by more than kGrowthBoundKb after the first sample.
//
//   cmake --build build/asan --target morvane_net_soak && build/asan/frontend/morvane_net_soak
#include "frontend/tests/qxMPFixture.h"

#include "base/qxLog.h"
#include "base/qxLogOutput.h"
#include "base/qxMemoryWriter.h"
#include "core/qxEntityManager.h"
#include "core/qxTypedObject.h"
#include "frontend/menus/qxLoadScreen.h"
#include "net/qxClientRouter.h"
#include "net/qxServerRouter.h"
#include "script/actions/qxCountTrigger.h"
#include "script/actions/qxStartTrigger.h"
#include "script/actions/qxTimeTrigger.h"
#include "script/machinery/qxSerializeSave.h"
#include "session/qxGameNetGate.h"
#include "session/qxGameWorld.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// A small quarantine keeps the sanitizer's own holding of freed memory from looking like growth.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=8";
}

namespace
{

using Clock = std::chrono::steady_clock;

// Resident memory may grow by this much from the first sample to the last.
constexpr long kGrowthBoundKb = 16 * 1024;
constexpr int32_t kPlayers = 4;
// The mission's stopwatches: each fires its counter and restarts itself, so the host mirrors two triggers per
// period to every player for as long as the game runs.
constexpr float kPeriods[] = {0.05f, 0.1f, 0.25f, 1.0f};
// Handles above the world's first free one that are compared (the host's own count never gets near).
constexpr int32_t kComparedHandles = 65536;

double EnvNumber(const char* name, double fallback)
{
    const char* const text = std::getenv(name);
    if (text == nullptr || *text == '\0')
        return fallback;
    const double value = std::atof(text);
    return value > 0.0 ? value : fallback;
}

long ResidentKb()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

std::vector<uint8_t> SoakMissionScript()
{
    // The objects unregister themselves when they go, before the scene does.
    qxServerRouter scene;
    qxStartTrigger start;
    scene.AddObject(&start);
    start.internalName = u"Soak";
    std::vector<std::unique_ptr<qxTimeTrigger>> timers;
    std::vector<std::unique_ptr<qxCountTrigger>> counters;
    for (const float period : kPeriods)
    {
        timers.push_back(std::make_unique<qxTimeTrigger>());
        counters.push_back(std::make_unique<qxCountTrigger>());
        scene.AddObject(timers.back().get());
        scene.AddObject(counters.back().get());
        timers.back()->duration = period;
        // Counts and never fires.
        counters.back()->operation = qxCountTrigger::kOperatorCount;
        timers.back()->targets = {counters.back()->GetHandle(), timers.back()->GetHandle()};
        start.targets.push_back(timers.back()->GetHandle());
    }
    qxMemoryWriter out(u"Scripts\\MP\\Contact1_C1.qxScript");
    qxSerializeSave(&scene).WriteDump(out, {start.GetHandle()});
    return out.Bytes();
}

// The process's warnings and errors, in a file of its own.
class FileLog : public qxLogOutput
{
  public:
    explicit FileLog(const std::string& path) : m_out(path)
    {
        qxLog::Get()->AddOutput(this);
        SetLevel(1);
    }
    ~FileLog() override { qxLog::Get()->RemoveOutput(this); }
    void Write(int32_t, const qxString& text) override { m_out << ToUtf8(text) << std::endl; }

  private:
    std::ofstream m_out;
};

class NetSoak : public qxMPTest
{
  protected:
    void SetUp() override
    {
        qxMPTest::SetUp();
        minutes = EnvNumber("MORVANE_SOAK_MINUTES", 10.0);
        sampleSeconds = EnvNumber("MORVANE_SOAK_SAMPLE_SECONDS", 60.0);
        // The lobby starts the first network mission.
        folder.Write("Scripts/MP/Contact1_C1.qxScript", SoakMissionScript());
    }

    std::string Path(const std::string& name) const { return folder.Path().string() + "/" + name; }

    // About 60 frames a second.
    void RealTimeFrame() { qxMPTest::RealTimeFrame(15000); }

    template <typename Condition> bool Until(Condition condition, double seconds)
    {
        return RealTimeUntil(condition, seconds, 15000);
    }

    void RunFor(double seconds)
    {
        Until([] { return false; }, seconds);
    }

    void Prepare(const char16_t* name)
    {
        frontEnd->SetNetConfig(config);
        Build();
        frontEnd->GetProfile().playerName = name;
        // The world "loads" in one step: the soak is about the network, not the city.
        frontEnd->GetGameWorld()->SetLoadSteps({[](qxWorld&, int32_t&) { return 1.0f; }});
        frontEnd->GetProfile().connectionChoice = qxMPScreen::kLocalNetwork;
        browser = frontEnd->GetMultiplayerBrowser();
        engine.PushMLP(browser, true);
        lastFrame = Clock::now();
        Frame();
    }

    bool InGame() { return engine.GetCurrentMLP() == frontEnd->GetGameWorld(); }
    qxGameWorld& World() { return *frontEnd->GetGameWorld(); }

    template <typename T> std::vector<T*> Objects()
    {
        std::vector<T*> found;
        qxEntityManager& scene = World().GetEntityManager();
        const int32_t first = World().GetFirstFreeHandle();
        for (int32_t handle = first; handle < first + kComparedHandles; ++handle)
        {
            if (auto* const object = scene.Find<T>(handle))
                found.push_back(object);
        }
        return found;
    }

    // The handles and classes of the entities the host gave handles to, the player records included: the same
    // on every machine.
    std::string Handles()
    {
        std::ostringstream out;
        qxEntityManager& scene = World().GetEntityManager();
        std::vector<int32_t> handles = World().GetPlayerRecords();
        const int32_t first = World().GetFirstFreeHandle();
        for (int32_t handle = first; handle < first + kComparedHandles; ++handle)
        {
            if (scene.FindObjectByHandle(handle) != nullptr)
                handles.push_back(handle);
        }
        std::sort(handles.begin(), handles.end());
        for (const int32_t handle : handles)
        {
            qxString name = u"?";
            if (auto* const typed = scene.Find<qxTypedObject>(handle))
                typed->GetClassName(name);
            out << handle << ":" << NarrowString(name) << " ";
        }
        return out.str();
    }

    std::string Counts()
    {
        std::ostringstream out;
        for (const qxCountTrigger* counter : Objects<qxCountTrigger>())
            out << counter->count << " ";
        return out.str();
    }

    int32_t Dropped()
    {
        int32_t dropped = 0;
        if (qxServerRouter* const router = World().GetServerRouter())
            dropped += router->GetDroppedCount();
        if (qxClientRouter* const router = World().GetClientRouter())
            dropped += router->GetDroppedCount();
        return dropped;
    }

    // The soak proper: frames at about real time, a sample at every interval.
    void Soak()
    {
        const auto start = Clock::now();
        const auto total = std::chrono::duration<double>(minutes * 60.0);
        auto nextSample = start + std::chrono::duration<double>(sampleSeconds);
        while (Clock::now() - start < total)
        {
            RealTimeFrame();
            if (Clock::now() >= nextSample)
            {
                const double minute = std::chrono::duration<double>(Clock::now() - start).count() / 60.0;
                std::ostringstream sample;
                sample << std::fixed;
                sample.precision(1);
                sample << minute << ":" << ResidentKb() << ":" << World().GetEntityManager().GetObjectCount();
                samples.push_back(sample.str());
                nextSample += std::chrono::duration<double>(sampleSeconds);
            }
        }
    }

    void WriteResult(const std::string& name)
    {
        std::ofstream out(Path(name + ".result"));
        out << "samples";
        for (const std::string& sample : samples)
            out << " " << sample;
        out << "\nhandles " << Handles() << "\ncounts " << Counts() << "\ndropped " << Dropped() << "\n";
    }

    // A joining player in a child process: exits 0 with its result written, or with the step that failed.
    [[noreturn]] void JoinInChild(const char16_t* name, const std::string& tag)
    {
        FileLog log(Path(tag + ".log"));
        Prepare(name);
        if (const int failed = JoinByConnect([&](auto condition, double seconds) { return Until(condition, seconds); }))
            _exit(failed);
        browser->GetLobby()->ReadyOrStart();
        if (!Until([&] { return InGame(); }, 120.0))
            _exit(4);
        Soak();
        // The host stops its stopwatches and says so; what it sent before arrives meanwhile.
        if (!Until([&] { return std::ifstream(Path("host.stopped")).good(); }, 300.0))
            _exit(5);
        RunFor(3.0);
        WriteResult(tag);
        _exit(0);
    }

    double minutes = 10.0;
    double sampleSeconds = 60.0;
    std::vector<std::string> samples;
};

struct Result
{
    std::vector<std::pair<double, std::pair<long, long>>> samples; // minute, resident KB, entities
    std::string handles;
    std::string counts;
    int32_t dropped = -1;
};

Result ReadResult(const std::string& path)
{
    Result result;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
    {
        std::istringstream words(line);
        std::string key;
        words >> key;
        const std::string rest = line.size() > key.size() ? line.substr(key.size() + 1) : "";
        if (key == "samples")
        {
            std::string sample;
            while (words >> sample)
            {
                double minute = 0.0;
                long kb = 0;
                long entities = 0;
                char colon = 0;
                std::istringstream fields(sample);
                fields >> minute >> colon >> kb >> colon >> entities;
                result.samples.push_back({minute, {kb, entities}});
            }
        }
        else if (key == "handles")
            result.handles = rest;
        else if (key == "counts")
            result.counts = rest;
        else if (key == "dropped")
            result.dropped = std::atoi(rest.c_str());
    }
    return result;
}

TEST_F(NetSoak, FourPlayersPlayOnWithSteadyMemoryAndTheSameHandles)
{
    const char16_t* const names[] = {u"Anna", u"Bert", u"Cleo"};
    pid_t children[kPlayers - 1] = {};
    for (int32_t i = 0; i < kPlayers - 1; ++i)
    {
        children[i] = fork();
        ASSERT_GE(children[i], 0);
        if (children[i] == 0)
        {
            // One after another, so the join order is fixed.
            usleep(static_cast<useconds_t>(1500000 * (i + 1)));
            JoinInChild(names[i], "player" + std::to_string(i + 1));
        }
    }
    const auto reap = [&] {
        for (const pid_t child : children)
        {
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == 0)
            {
                kill(child, SIGKILL);
                waitpid(child, &status, 0);
            }
        }
    };

    {
        FileLog log(Path("host.log"));
        Prepare(u"Hal");
        browser->OnItemClicked(browser->GetHostButton()->GetId());
        ASSERT_EQ(Current(), "MPLobby");
        qxNewCarMPSection* const lobby = browser->GetLobby();
        // Every one ready: a connection the host has not heard yet does not hold up the start.
        const bool joined = Until(
            [&] {
                const auto& players = lobby->GetPlayers();
                return players.size() == kPlayers &&
                       std::all_of(players.begin(), players.end(), [](const qxLobbyPlayer& p) { return p.ready != 0; });
            },
            60.0);
        if (!joined)
            reap();
        ASSERT_TRUE(joined) << lobby->GetPlayers().size() << " players";
        ASSERT_TRUE(lobby->ReadyOrStart());
        const bool inGame = Until([&] { return InGame(); }, 120.0);
        if (!inGame)
            reap();
        ASSERT_TRUE(inGame);
        Soak();
        // No trigger fires any more; three seconds of frames send what is left, then the players may count.
        for (qxTimeTrigger* timer : Objects<qxTimeTrigger>())
            timer->Reset();
        RunFor(3.0);
        WriteResult("host");
        std::ofstream(Path("host.stopped")) << "stopped\n";
        // The host keeps its game running while the players finish, as a host does.
        int statuses[kPlayers - 1] = {};
        for (int32_t i = 0; i < kPlayers - 1; ++i)
        {
            int status = 0;
            const auto end = Clock::now() + std::chrono::seconds(330);
            while (waitpid(children[i], &status, WNOHANG) == 0 && Clock::now() < end)
                RealTimeFrame();
            statuses[i] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        reap();
        for (int32_t i = 0; i < kPlayers - 1; ++i)
        {
            std::ifstream childLog(Path("player" + std::to_string(i + 1) + ".log"));
            const std::string lines((std::istreambuf_iterator<char>(childLog)), std::istreambuf_iterator<char>());
            ASSERT_EQ(statuses[i], 0) << "player " << i + 1 << "\n" << lines;
        }
        EXPECT_EQ(World().GetNetGate().GetRefusedCount(), 0);
    }

    std::vector<Result> results = {ReadResult(Path("host.result"))};
    for (int32_t i = 1; i < kPlayers; ++i)
        results.push_back(ReadResult(Path("player" + std::to_string(i) + ".result")));
    const Result& host = results[0];
    ASSERT_FALSE(host.samples.empty());
    for (size_t i = 0; i < results.size(); ++i)
    {
        const Result& r = results[i];
        const std::string who = i == 0 ? "host" : "player " + std::to_string(i);
        std::ostringstream table;
        for (const auto& [minute, values] : r.samples)
            table << "  " << minute << " min: " << values.first << " KB, " << values.second << " entities\n";
        std::printf("%s (%d frames dropped for missing entities)\n%s  counts %s\n  handles %s\n", who.c_str(),
                    r.dropped, table.str().c_str(), r.counts.c_str(), r.handles.c_str());
        ASSERT_FALSE(r.samples.empty()) << who;
        const long growth = r.samples.back().second.first - r.samples.front().second.first;
        EXPECT_LE(growth, kGrowthBoundKb) << who << ": resident memory grew by " << growth << " KB";
        EXPECT_EQ(r.samples.back().second.second, r.samples.front().second.second)
            << who << ": the entity count changed";
        EXPECT_EQ(r.handles, host.handles) << who << ": desynchronised handles";
        EXPECT_EQ(r.counts, host.counts) << who << ": the mirrored triggers";
    }
}

} // namespace
