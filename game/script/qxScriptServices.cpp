// The game world's network role for the script objects.
#include "script/qxScriptServices.h"

#include "core/qxEngine.h"
#include "net/qxNetServer.h"
#include "session/qxGameWorld.h"

// Answers script objects' questions about effects volume and network role and passes their
// messages to the server, with a fallback for each absent part: full volume without services or
// profile, no router and no sending without a world.
float GetEffectsSetting(const qxScriptServices* services)
{
    if (services == nullptr || services->profile == nullptr)
        return 1.0f;
    return services->profile->GetEffectsVolume();
}

bool qxGameWorldNetwork::HasServerRouter() const
{
    return m_world != nullptr && m_world->GetServer() != nullptr;
}

bool qxGameWorldNetwork::HasClientRouter() const
{
    return m_world != nullptr && m_world->GetClient() != nullptr;
}

// Sends through the server alone: with only a client, or no world, the message is dropped and the
// caller is not told.
void qxGameWorldNetwork::SendToPeers(int32_t handle, int32_t messageId, const void* payload, int32_t size)
{
    if (qxNetServer* const server = m_world != nullptr ? m_world->GetServer() : nullptr)
        server->Send(handle, messageId, payload, size, 0);
}

void qxGameWorldNetwork::SendUnreliable(int32_t handle, int32_t messageId, const void* payload, int32_t size,
                                        int32_t clientId)
{
    if (qxNetServer* const server = m_world != nullptr ? m_world->GetServer() : nullptr)
        server->SendUnreliable(handle, messageId, payload, size, clientId);
}
