// Three processes on loopback, each with its own front end and game world: this one hosts, two children join
// with CONNECT. Every lobby lists the three names, the clients declare ready, the host starts, and every
// machine loads with the handshake into the game with the same load-screen handle, the same player
// parameters under the same handles, and the same first handle for the mission's objects. Also: a kicked
// player is told so, goes back to the browser and from every table, and a player whose game ends is gone from
// the host.
#include "frontend/tests/qxMPFixture.h"

#include "base/tests/qxLogCapture.h"
#include "core/qxEntityManager.h"
#include "frontend/menus/qxLoadScreen.h"
#include "script/rush/qxRushCreatePlayerParameter.h"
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

namespace
{

class LobbyProcesses : public qxMPTest
{
  protected:
    template <typename Condition> bool Until(Condition condition, double seconds = 20.0)
    {
        return RealTimeUntil(condition, seconds, 2000);
    }

    void Prepare(const char16_t* name)
    {
        frontEnd->SetNetConfig(config);
        Build();
        frontEnd->GetProfile().playerName = name;
        // The world "loads" in two steps.
        frontEnd->GetGameWorld()->SetLoadSteps(
            {[](qxWorld&, int32_t&) { return 1.0f; }, [](qxWorld&, int32_t&) { return 1.0f; }});
        frontEnd->GetProfile().connectionChoice = qxMPScreen::kLocalNetwork;
        browser = frontEnd->GetMultiplayerBrowser();
        engine.PushMLP(browser, true);
        Frame();
    }

    bool InGame() { return engine.GetCurrentMLP() == frontEnd->GetGameWorld(); }

    // What must be the same on every machine.
    std::string Summary()
    {
        std::ostringstream out;
        qxNewCarMPSection* const lobby = browser->GetLobby();
        out << "handshake " << lobby->GetStartPlan().loadScreenHandle;
        out << " script " << frontEnd->GetLoadScreen()->GetScriptFirstHandle();
        qxGameWorld& world = *frontEnd->GetGameWorld();
        for (const int32_t handle : world.GetPlayerRecords())
        {
            auto* const p = world.GetEntityManager().Find<qxRushCreatePlayerParameter>(handle);
            out << " [" << handle;
            if (p != nullptr)
                out << " " << NarrowString(p->name) << " " << NarrowString(p->driverName) << " "
                    << NarrowString(p->carType) << " " << p->colour << " " << int(p->aiControlled);
            out << "]";
        }
        return out.str();
    }

    std::string Names()
    {
        std::string names;
        for (const qxLobbyPlayer& player : browser->GetLobby()->GetPlayers())
            names += NarrowString(player.name) + (player.ready != 0 ? "" : "(not ready)") + ";";
        return names;
    }

    // A joining player in a child process: writes its summary to the file and exits 0, or exits with the step
    // that failed.
    [[noreturn]] void JoinInChild(const char16_t* name, const std::string& file)
    {
        qxLogCapture log(1);
        const auto leave = [&](int code) {
            std::ofstream out(file + ".log");
            for (const auto& line : log.Lines())
                out << line.text << "\n";
            out.close();
            _exit(code);
        };
        Prepare(name);
        // The host may not be up yet: JoinByConnect tries again for a while.
        if (const int failed = JoinByConnect([&](auto condition, double seconds) { return Until(condition, seconds); }))
            leave(failed);
        if (!Until([&] { return browser->GetLobby()->GetPlayers().size() >= 2; }))
            leave(3);
        browser->GetLobby()->ReadyOrStart();
        if (!Until([&] { return InGame(); }, 60.0))
            leave(4);
        std::ofstream(file) << Summary() << "\n" << Names() << "\n";
        leave(0);
        // leave ends the process, which the compiler cannot see through the lambda.
        std::abort();
    }
};

TEST_F(LobbyProcesses, TwoClientsJoinAndEveryMachineStartsTheSameGame)
{
    const std::string folderPath = folder.Path().string();
    const char16_t* const names[] = {u"Anna", u"Bert"};
    pid_t children[2] = {};
    for (int32_t i = 0; i < 2; ++i)
    {
        children[i] = fork();
        ASSERT_GE(children[i], 0);
        if (children[i] == 0)
        {
            // The second one joins a moment later, so the join order is fixed.
            usleep(static_cast<useconds_t>(1500000 * (i + 1)));
            JoinInChild(names[i], folderPath + "/child" + std::to_string(i));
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

    qxLogCapture log(1);
    const auto lines = [&] {
        std::string all;
        for (const auto& line : log.Lines())
            all += line.text + "\n";
        return all;
    };
    Prepare(u"Hal");
    browser->OnItemClicked(browser->GetHostButton()->GetId());
    ASSERT_EQ(Current(), "MPLobby");
    qxNewCarMPSection* const lobby = browser->GetLobby();
    // Every one ready, not only AllReady: a connection the host has not heard yet does not hold up the start (a
    // socket that never speaks must not), and on a busy machine the last player's name can still be on its way.
    const auto everyOneReady = [&] {
        const auto& players = lobby->GetPlayers();
        return players.size() == 3 &&
               std::all_of(players.begin(), players.end(), [](const qxLobbyPlayer& p) { return p.ready != 0; });
    };
    const bool joined = Until(everyOneReady, 30.0);
    if (!joined)
        reap();
    ASSERT_TRUE(joined) << Names() << " " << lobby->GetPlayers().size() << "\n" << lines();
    const std::string joinedNames = Names();
    EXPECT_TRUE(joinedNames == "Hal;Anna;Bert;" || joinedNames == "Hal;Bert;Anna;") << joinedNames;
    const std::deque<qxString>& chat = lobby->GetModel().GetChat();
    EXPECT_EQ(chat.size(), 3u) << "each name announced once";

    ASSERT_TRUE(lobby->ReadyOrStart());
    const bool inGame = Until([&] { return InGame(); }, 60.0);
    int statuses[2] = {-1, -1};
    for (int32_t i = 0; i < 2; ++i)
    {
        int status = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The host keeps running its game while the children finish, as a host does.
        while (waitpid(children[i], &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < end)
        {
            // About as much frame time as real time passes.
            usleep(20000);
            Frame(20);
        }
        statuses[i] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    reap();
    ASSERT_TRUE(inGame);
    const std::string host = Summary();
    EXPECT_NE(host.find("Player 1 Hal"), std::string::npos) << host;
    for (int32_t i = 0; i < 2; ++i)
    {
        std::ifstream childLog(folderPath + "/child" + std::to_string(i) + ".log");
        const std::string childLines((std::istreambuf_iterator<char>(childLog)), std::istreambuf_iterator<char>());
        ASSERT_EQ(statuses[i], 0) << "child " << i << "\n" << childLines;
        std::ifstream in(folderPath + "/child" + std::to_string(i));
        std::string summary;
        std::string childNames;
        std::getline(in, summary);
        std::getline(in, childNames);
        EXPECT_EQ(summary, host) << "child " << i;
        EXPECT_EQ(childNames, joinedNames) << "child " << i;
    }
}

TEST_F(LobbyProcesses, AKickedPlayerIsToldAndGoneEverywhereAndAClosedGameIsGoneFromTheHost)
{
    const std::string folderPath = folder.Path().string();
    pid_t children[2] = {};
    for (int32_t i = 0; i < 2; ++i)
    {
        children[i] = fork();
        ASSERT_GE(children[i], 0);
        if (children[i] != 0)
            continue;
        usleep(static_cast<useconds_t>(1500000 * (i + 1)));
        qxLogCapture log(1);
        Prepare(i == 0 ? u"Anna" : u"Bert");
        if (const int failed = JoinByConnect([&](auto condition, double seconds) { return Until(condition, seconds); }))
            _exit(failed);
        if (i == 0)
        {
            // Anna waits for the host's kick and is back in the browser because of it.
            if (!Until([&] { return Current() == "MPMenu"; }, 40.0))
                _exit(7);
            _exit(log.Count("kicked by the host") == 1 ? 0 : 4);
        }
        // Bert sees Anna go from his own table, then his game ends (its connection closes). Once his table shows all
        // three he declares ready, which the host waits for before the kick: a host that kicked as soon as it had
        // both joined could do so before a busy Bert had heard of Anna at all.
        if (!Until([&] { return browser->GetLobby()->GetPlayers().size() == 3; }, 30.0))
            _exit(5);
        browser->GetLobby()->ReadyOrStart();
        if (!Until([&] { return browser->GetLobby()->GetPlayers().size() == 2; }, 30.0))
            _exit(6);
        _exit(0);
    }

    Prepare(u"Hal");
    browser->OnItemClicked(browser->GetHostButton()->GetId());
    qxNewCarMPSection* const lobby = browser->GetLobby();
    const auto idOf = [&](const char* name) {
        for (const qxLobbyPlayer& player : lobby->GetPlayers())
        {
            if (NarrowString(player.name) == name)
                return player.clientId;
        }
        return 0;
    };
    const auto bertReady = [&] {
        for (const qxLobbyPlayer& player : lobby->GetPlayers())
        {
            if (NarrowString(player.name) == "Bert")
                return player.ready != 0;
        }
        return false;
    };
    const bool both = Until([&] { return idOf("Anna") != 0 && idOf("Bert") != 0 && bertReady(); }, 30.0);
    if (both)
    {
        lobby->Kick(lobby->GetModel().GetHostPlayerId());
        lobby->Kick(idOf("Anna"));
    }
    const bool left = both && Until([&] { return lobby->GetPlayers().size() == 1; }, 30.0);
    int statuses[2] = {-1, -1};
    for (int32_t i = 0; i < 2; ++i)
    {
        int status = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (waitpid(children[i], &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < end)
        {
            // About as much frame time as real time passes.
            usleep(20000);
            Frame(20);
        }
        if (waitpid(children[i], &status, WNOHANG) == 0)
        {
            kill(children[i], SIGKILL);
            waitpid(children[i], &status, 0);
        }
        statuses[i] = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    ASSERT_TRUE(both) << Names();
    EXPECT_TRUE(left) << Names();
    EXPECT_EQ(Names(), "Hal;") << "the host's own row cannot be kicked";
    EXPECT_EQ(statuses[0], 0) << "the kicked player";
    EXPECT_EQ(statuses[1], 0) << "the other player saw the kicked one go";
}

} // namespace
