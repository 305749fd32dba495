// qxLobbyRouterLink: the lobby's and the load screen's messages over the real routers: to the host through
// this machine's client router (target 0), to the clients through the host's server router (target 1). A
// client dropped by the lobby is closed only after the server's next update has sent what was queued for it,
// so a kicked player still reads its kick.
#pragma once

#include "frontend/multiplayer/qxLobbyModel.h"

#include <cstdint>
#include <vector>

class qxClientRouter;
class qxServerRouter;

class qxLobbyRouterLink : public qxLobbyLink
{
  public:
    qxLobbyRouterLink(qxServerRouter* serverRouter, qxClientRouter* clientRouter)
        : m_serverRouter(serverRouter), m_clientRouter(clientRouter)
    {
    }

    void SendToHost(int32_t messageId, const void* payload, int32_t size) override;
    void SendToClients(int32_t messageId, const void* payload, int32_t size, int32_t clientId) override;
    void DropClient(int32_t clientId) override;
    void LoggedIn(int32_t clientId) override;
    // After the server's update: closes the connections dropped since the last call.
    void CloseDropped();

  private:
    qxServerRouter* m_serverRouter;
    qxClientRouter* m_clientRouter;
    std::vector<int32_t> m_dropped;
};
