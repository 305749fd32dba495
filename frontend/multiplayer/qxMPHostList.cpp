// qxMPHostList: what both host lists do alike: hosting a game on this machine.
#include "frontend/multiplayer/qxMPHostList.h"

#include "base/qxFormat.h"
#include "frontend/multiplayer/qxMPScreen.h"
#include "net/qxClientRouter.h"
#include "net/qxHttpClient.h"
#include "net/qxNetClient.h"
#include "net/qxNetFrame.h"
#include "net/qxNetServer.h"
#include "net/qxServerRouter.h"

bool qxMPHostList::HostWith(std::unique_ptr<qxNetClient>& client, std::unique_ptr<qxClientRouter>& router,
                            std::unique_ptr<qxHttpClient> master)
{
    auto server = std::make_unique<qxNetServer>(m_config.Sockets(), m_config.announceTo);
    auto serverRouter = std::make_unique<qxServerRouter>();
    serverRouter->SetServer(server.get());
    if (!server->Start(qxString(), m_config.gamePort, true))
    {
        m_screen.ShowMessage(FormatString("Cannot host a game on port %d", m_config.gamePort));
        return false;
    }
    // The host plays through its own server like every other player.
    if (!client->Connect(u"127.0.0.1", m_config.gamePort, kOwnConnectWaitMs))
    {
        // Start has succeeded by now, so this path must undo it: the router lets go of its plain
        // pointer first, then the server stops. Nothing has been moved yet, so the caller still
        // owns its client and router.
        serverRouter->SetServer(nullptr);
        server->Stop();
        m_screen.ShowMessage(FormatString("Cannot connect to the own game on port %d", m_config.gamePort));
        return false;
    }
    // The ping has to go out before the session takes the client, because the move below leaves
    // this pointer null.
    GreetHost(*client);
    qxLobbySession session;
    session.server = std::move(server);
    session.serverRouter = std::move(serverRouter);
    session.client = std::move(client);
    session.clientRouter = std::move(router);
    session.host = true;
    // Read before the next line moves master away; after the move it would be null and every
    // Internet host would look like a local one.
    session.internet = master != nullptr;
    session.master = std::move(master);
    session.address = u"127.0.0.1";
    session.port = m_config.gamePort;
    m_screen.OpenLobby(std::move(session));
    return true;
}

void GreetHost(qxNetClient& client)
{
    // The payload is a single zero byte, sent on the client itself, so no router is needed for it.
    const uint8_t ping = 0;
    client.Send(kServerDefaultTarget, qxLobbyMessage::kPing, &ping, 1);
}
