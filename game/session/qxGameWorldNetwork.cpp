// The game world's network role.
#include "session/qxGameWorldNetwork.h"

#include "net/qxNetServer.h"
#include "session/qxGameWorld.h"

// Answers for the session role by asking the game world root anew on each call, and passes
// messages to the root's server; a null world counts as having neither router.
bool qxGameWorldNetwork::HasServerRouter() const
{
    return m_world != nullptr && m_world->GetServer() != nullptr;
}

bool qxGameWorldNetwork::HasClientRouter() const
{
    return m_world != nullptr && m_world->GetClient() != nullptr;
}

void qxGameWorldNetwork::SendToPeers(int32_t handle, int32_t messageId, const void* payload, int32_t size)
{
    // Without a server the message is dropped silently, so callers needn't check the role first.
    if (qxNetServer* const server = m_world != nullptr ? m_world->GetServer() : nullptr)
        server->Send(handle, messageId, payload, size, 0);
}

void qxGameWorldNetwork::SendUnreliable(int32_t handle, int32_t messageId, const void* payload, int32_t size,
                                        int32_t clientId)
{
    if (qxNetServer* const server = m_world != nullptr ? m_world->GetServer() : nullptr)
        server->SendUnreliable(handle, messageId, payload, size, clientId);
}
