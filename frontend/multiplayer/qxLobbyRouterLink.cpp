// qxLobbyRouterLink: sends over the routers, closes dropped clients after their last frames went out.
#include "frontend/multiplayer/qxLobbyRouterLink.h"

#include "net/qxClientRouter.h"
#include "net/qxNetClient.h"
#include "net/qxNetServer.h"
#include "net/qxServerRouter.h"

namespace
{
// The routers' addressing: the host's default handler, and the clients'.
constexpr int32_t kToHost = 0;
// The two values pick the receiving side, so swapping them would address the host's messages to
// the clients' handler and the other way round.
constexpr int32_t kToClients = 1;
} // namespace

void qxLobbyRouterLink::SendToHost(int32_t messageId, const void* payload, int32_t size)
{
    if (m_clientRouter != nullptr)
        m_clientRouter->Send(kToHost, messageId, payload, size);
}

void qxLobbyRouterLink::SendToClients(int32_t messageId, const void* payload, int32_t size, int32_t clientId)
{
    if (m_serverRouter != nullptr)
        m_serverRouter->Send(kToClients, messageId, payload, size, clientId);
}

void qxLobbyRouterLink::DropClient(int32_t clientId)
{
    m_dropped.push_back(clientId);
}

void qxLobbyRouterLink::LoggedIn(int32_t clientId)
{
    // The id is set on the net client that the router carries, so a missing router and a router
    // without a client both end here with nothing done.
    if (qxNetClient* const client = m_clientRouter != nullptr ? m_clientRouter->GetClient() : nullptr)
        client->SetClientId(clientId);
}

void qxLobbyRouterLink::CloseDropped()
{
    // Looked up on each call, because the router may have no server by now.
    qxNetServer* const server = m_serverRouter != nullptr ? m_serverRouter->GetServer() : nullptr;
    for (const int32_t id : m_dropped)
    {
        if (server != nullptr)
            server->DropClient(id);
    }
    // The list is emptied even when there was no server, so an id noted for one update cannot
    // close a connection after a later one.
    m_dropped.clear();
}
