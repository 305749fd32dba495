// The running game's answer to connections and disconnections.
#include "session/qxGameNetGate.h"

#include "base/qxLog.h"
#include "core/qxEntityManager.h"
#include "effects/qxGameMessages.h"
#include "net/qxNetClient.h"
#include "net/qxNetFrame.h"
#include "net/qxNetMessages.h"
#include "net/qxNetServer.h"
#include "session/qxGameWorld.h"

qxGameNetGate::qxGameNetGate(qxGameWorld& world) : m_world(world)
{
    QX_REGISTER_MESSAGE(qxConnectMessage::kMessageId, OnConnect);
    QX_REGISTER_MESSAGE(qxDisconnectMessage::kMessageId, OnDisconnect);
}

void qxGameNetGate::OnConnect(qxConnectMessage& message, const qxMessageContext& context)
{
    // Only the own server's accept call brings the record (no allow-list lets a socket deliver it).
    const int32_t sender = context.extra;
    if (sender == 0)
        return;
    message.accept = 0;
    ++m_refused;
    // Sockets re-opened as fast as they are closed must not flood the log: the first ones, then a count.
    if (m_refused <= kLoggedRefusals || m_refused % kLogEvery == 0)
        LogPrint("qxGameWorld: connection %d from %s refused: the game has started (%d refused)", sender,
                 message.address, m_refused);
}

void qxGameNetGate::OnDisconnect(const qxDisconnectMessage& message, const qxMessageContext& context)
{
    // On the host the sender is the connection that ended (or that says it leaves); a client hears the host's
    // notice (sender 0). The host's own client hears its notice too, after the host has acted on it.
    const int32_t sender = context.extra;
    const int32_t client = sender != 0 ? sender : message.clientId;
    qxNetServer* const server = m_world.GetServer();
    if (sender != 0)
    {
        if (server == nullptr)
            return;
        // A player that says it leaves is let go at once; a lost connection is gone already.
        server->DropClient(client);
        const qxDisconnectMessage notice{client};
        server->Send(kClientDefaultTarget, qxDisconnectMessage::kMessageId, &notice,
                     static_cast<int32_t>(sizeof notice), 0);
    }
    else if (server != nullptr || client == 0 ||
             (m_world.GetClient() != nullptr && client == m_world.GetClient()->GetClientId()))
    {
        return;
    }
    LogPrint("qxGameWorld: player %d left the game", client);
    qxPlayerLeft left;
    left.clientId = client;
    m_world.GetEntityManager().Broadcast(qxPlayerLeft::kMessageId, &left, static_cast<int32_t>(sizeof left), 0);
}
