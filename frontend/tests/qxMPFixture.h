// The multiplayer browser on the headless front end, its network kept on loopback: the LAN browser listens on
// 127.0.0.1 and hosts announce there, on a game port the system found free, so tests running side by side
// never meet each other's games.
#pragma once

#include "frontend/tests/qxFrontEndFixture.h"
#include "frontend/tests/qxMissionFixture.h"

#include "frontend/menus/qxMainMenu.h"
#include "frontend/multiplayer/qxMPScreen.h"
#include "frontend/multiplayer/qxMPScreen_Local.h"
#include "frontend/multiplayer/qxNewCarMPSection.h"
#include "net/qxNetMessages.h"
#include "ui/qxNewButton.h"
#include "ui/qxNewTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>

// A port that was free for both TCP and UDP a moment ago. It is drawn below the range the system hands out to
// connections on its own: a port the system chose for this check could be handed out again as the local end of
// another test's connection before the game binds it.
inline int32_t FreeGamePort(qxSocketSystem& sockets)
{
    int32_t ephemeralLow = 32768;
    if (std::ifstream range("/proc/sys/net/ipv4/ip_local_port_range"); range)
        range >> ephemeralLow;
    const int32_t low = 10000;
    const int32_t high = std::max(low + 1000, std::min(ephemeralLow, 65536));
    std::mt19937 draw(std::random_device{}());
    std::uniform_int_distribution<int32_t> pick(low, high - 1);
    for (int attempt = 0; attempt < 200; ++attempt)
    {
        const auto port = static_cast<uint16_t>(pick(draw));
        qxSocketHandle stream = sockets.Open(qxSocketKind::Stream);
        const bool streamFree = sockets.Bind(stream, {0, port});
        qxSocketHandle datagram = sockets.Open(qxSocketKind::Datagram);
        const bool free = streamFree && sockets.Bind(datagram, {0, port});
        sockets.Close(datagram);
        sockets.Close(stream);
        if (free)
            return port;
    }
    return 0;
}

class qxMPTest : public qxFrontEndTest
{
  protected:
    void SetUp() override
    {
        qxFrontEndTest::SetUp();
        config.browseIp = kLoopbackIp;
        config.gamePort = FreeGamePort(config.Sockets());
        ASSERT_NE(config.gamePort, 0);
        config.announceTo = {kLoopbackIp, 0};
        // A network mission anyone may play, so that the lobby's host can start.
        folder.Write("Scripts/MP/Contact1_C1.qxScript", FixtureMissionBytes({}));
    }

    // The front end with the test's network, showing the browser in the mode asked for.
    void OpenBrowser(uint8_t mode)
    {
        frontEnd->SetNetConfig(config);
        Build();
        frontEnd->GetProfile().connectionChoice = mode;
        browser = frontEnd->GetMultiplayerBrowser();
        engine.PushMLP(browser, true);
        Frame();
    }

    qxMPScreen_Local* Local() const { return dynamic_cast<qxMPScreen_Local*>(browser->GetHostList()); }

    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        qxNewTable* const table = browser->GetHostTable();
        for (int32_t i = 0; i < table->GetRowCount(); ++i)
        {
            std::string row;
            for (const qxNewTableCell& cell : table->GetRow(i)->cells)
                row += (row.empty() ? "" : "|") + NarrowString(cell.text.text);
            rows.push_back(row);
        }
        return rows;
    }

    // Frames until the condition holds, at most about `seconds` of real time (the sockets are real).
    template <typename Condition> bool FramesUntil(Condition condition, double seconds = 5.0)
    {
        for (int i = 0; i < static_cast<int>(seconds * 200); ++i)
        {
            if (condition())
                return true;
            Frame(5);
            usleep(5000);
        }
        return condition();
    }

    // One frame counting the real time since the last one (1 to 100 ms) after a pause, so that the lobby's
    // timers see as much time as the games in the other processes really had.
    void RealTimeFrame(useconds_t pause)
    {
        usleep(pause);
        const auto now = std::chrono::steady_clock::now();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - lastFrame).count();
        lastFrame = now;
        Frame(static_cast<uint32_t>(std::clamp<long long>(ms, 1, 100)));
    }

    // Real-time frames until the condition holds, at most `seconds`.
    template <typename Condition> bool RealTimeUntil(Condition condition, double seconds, useconds_t pause)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end)
        {
            if (condition())
                return true;
            RealTimeFrame(pause);
        }
        return condition();
    }

    // Joins the test's game with CONNECT, again while the host is not up yet: 0 once this machine is in the lobby
    // and knows its own id, 2 when it never reached the lobby, 3 when no login came.
    template <typename Wait> int JoinByConnect(Wait until)
    {
        bool inLobby = false;
        for (int32_t attempt = 0; attempt < 20 && !inLobby; ++attempt)
        {
            Type(FormatString("CONNECT 127.0.0.1:%d", config.gamePort));
            inLobby = until([&] { return Current() == "MPLobby"; }, 2.0);
        }
        if (!inLobby)
            return 2;
        if (!until([&] { return browser->GetLobby()->GetModel().GetOwnId() > 0; }, 30.0))
            return 3;
        return 0;
    }

    qxMPNetConfig config;
    qxMPScreen* browser = nullptr;
    std::chrono::steady_clock::time_point lastFrame = std::chrono::steady_clock::now();
};
