// The running game's answer to connections and disconnections.
#include "world/qxGameNetGate.h"

#include "net/qxNetMessages.h"
#include "qxLog.h"

qxGameNetGate::qxGameNetGate()
{
    QX_REGISTER_MESSAGE(qxConnectMessage::kMessageId, OnConnect);
    QX_REGISTER_MESSAGE(qxDisconnectMessage::kMessageId, OnDisconnect);
}

void qxGameNetGate::OnConnect(void* payload, int32_t size, int32_t sender)
{
    // Only the own server's accept call has this size (no allow-list lets a socket deliver the record).
    if (payload == nullptr || sender == 0 || size != static_cast<int32_t>(sizeof(qxConnectMessage)))
        return;
    auto& message = *static_cast<qxConnectMessage*>(payload);
    message.accept = 0;
    ++m_refused;
    // Sockets re-opened as fast as they are closed must not flood the log: the first ones, then a count.
    if (m_refused <= kLoggedRefusals || m_refused % kLogEvery == 0)
        LogPrint("qxGameWorld: connection %d from %s refused: the game has started (%d refused)", sender,
                 message.address, m_refused);
}

void qxGameNetGate::OnDisconnect(void* payload, int32_t size, int32_t sender)
{
    if (payload == nullptr || size != static_cast<int32_t>(sizeof(qxDisconnectMessage)))
        return;
    // On the host the sender is the connection that ended; a client hears the host's notice (sender 0).
    const int32_t client = sender != 0 ? sender : static_cast<const qxDisconnectMessage*>(payload)->clientId;
    LogPrint("qxGameWorld: player %d left the game", client);
}
