// Two processes on one machine: a child hosts a LAN game that announces to the loopback broadcast address,
// and this process's browser lists it within about a second, then drops it 10 to 11 seconds after the child
// is gone.
#include "frontend/tests/qxMPFixture.h"

#include "net/qxNetServer.h"
#include "net/qxServerRouter.h"

#include <chrono>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

// The announcement handler of the child's game.
class ChildLobby : public qxTypedObject, public qxMessageReceiver
{
    QX_DECLARE_CLASS(ChildLobby)
    QX_DECLARE_MESSAGE_MAP(ChildLobby, qxMessageReceiver)

  public:
    ChildLobby() { QX_REGISTER_MESSAGE(qxServerMessage::kMessageId, OnServerMessage); }

  private:
    void OnServerMessage(qxServerMessage& message, const qxMessageContext&)
    {
        message.gameId = kLobbyGameId;
        message.name = u"Child game";
        qxGameDescription description;
        description.modeText = u"Free ride";
        description.playerCount = 1;
        EncodeGameDescription(description, message.gameData);
    }
};

[[noreturn]] void HostInChild(int32_t port)
{
    qxNetServer server(GetSocketSystem(), {0x7FFFFFFFu, 0}); // 127.255.255.255: every listener on loopback
    qxServerRouter router;
    ChildLobby lobby;
    router.SetServer(&server);
    router.SetDefaultHandler(&lobby);
    if (!server.Start(qxString(), port, true))
        _exit(2);
    // The parent ends it; a parent that died leaves it at most half a minute.
    for (int i = 0; i < 600; ++i)
    {
        server.Update(0.05f);
        usleep(50000);
    }
    _exit(0);
}

using LanProcesses = qxMPTest;

TEST_F(LanProcesses, AHostInAnotherProcessIsListedAndDroppedWhenItQuits)
{
    config.browseIp = 0; // broadcasts reach only sockets bound to every address
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        HostInChild(config.gamePort);

    OpenBrowser(qxMPScreen::kLocalNetwork);
    const auto start = std::chrono::steady_clock::now();
    const bool listed = FramesUntil([&] { return !Rows().empty(); }, 3.0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(listed);
    EXPECT_LT(seconds, 1.5);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Child game|Free ride|1 (4)"}));
    EXPECT_EQ(NarrowString(Local()->GetEntries()[0].address), "127.0.0.1");
    EXPECT_EQ(Local()->GetEntries()[0].port, config.gamePort);

    // Announcements still waiting are read first; from then on the host is silent. Its last announcement came
    // at most a period (1 s) before it quit, so the row goes 10 to 11 seconds after the host did.
    usleep(100000);
    Local()->Update(0.0f);
    ASSERT_EQ(Local()->GetEntryCount(), 1);
    const float left = Local()->GetEntries()[0].lifetime;
    EXPECT_GT(left, 8.9f);
    EXPECT_LE(left, 10.0f);
    Local()->Update(left - 0.01f);
    EXPECT_EQ(Rows().size(), 1u);
    Local()->Update(0.02f);
    EXPECT_TRUE(Rows().empty());
}

} // namespace
