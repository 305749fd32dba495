// The running game's answer to connections and disconnections.
#include "session/qxGameNetGate.h"

#include "base/qxLog.h"
#include "core/qxEntityManager.h"
#include "effects/qxGameMessages.h"
#include "net/qxNetClient.h"
#include "net/qxNetFrame.h"
#include "net/qxNetMessages.h"
#include "net/qxNetServer.h"
#include "script/rush/qxRushCreatePlayerParameter.h"
#include "session/qxGame.h"
#include "session/qxGameWorld.h"

#include "base/qxFormat.h"
#include "core/qxEngine.h"

#include <algorithm>
#include <vector>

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
    else if (server == nullptr && client == 0)
    {
        // The host's word that it ends the game: its connection closes next.
        m_hostEnded = true;
        LogPrint("qxGameWorld: the host ends the game");
        return;
    }
    else if (server != nullptr || client == 0 ||
             (m_world.GetClient() != nullptr && client == m_world.GetClient()->GetClientId()))
    {
        return;
    }
    PlayerLeft(client);
}

void qxGameNetGate::PlayerLeft(int32_t client)
{
    qxString name;
    for (const int32_t handle : m_world.GetPlayerRecords())
    {
        const auto* const player = m_world.GetEntityManager().Find<qxRushCreatePlayerParameter>(handle);
        if (player != nullptr && player->ownerId == client && player->aiControlled == 0)
            name = player->driverName;
    }
    if (name.IsEmpty())
        LogPrint("qxGameWorld: player %d left the game", client);
    else
        LogPrint("qxGameWorld: player %d left the game (%s)", client, name);
    qxPlayerLeft left;
    left.clientId = client;
    m_world.GetEntityManager().Broadcast(qxPlayerLeft::kMessageId, &left, static_cast<int32_t>(sizeof left), 0);
    if (qxGame* const game = m_world.GetGame(); game != nullptr && !name.IsEmpty())
        game->ShowMessage(0, FormatStringW(m_world.GetEngine().GetLanguages().GetText(kLeftText).c_str(), name));
}

void qxGameNetGate::TellGameEnds()
{
    qxNetServer* const server = m_world.GetServer();
    if (server == nullptr)
        return;
    const qxDisconnectMessage notice{0};
    server->Send(kClientDefaultTarget, qxDisconnectMessage::kMessageId, &notice, static_cast<int32_t>(sizeof notice),
                 0);
}

void qxGameNetGate::HostGone()
{
    const qxNetClient* const client = m_world.GetClient();
    const int32_t own = client != nullptr ? client->GetClientId() : 0;
    LogPrint("qxGameWorld: %s; this machine plays on alone",
             m_hostEnded ? "the host ended the game" : "the connection to the host was lost");
    // Nobody else can reach this machine any more: their cars go, and nobody is waited for.
    std::vector<int32_t> others;
    for (const int32_t handle : m_world.GetPlayerRecords())
    {
        const auto* const player = m_world.GetEntityManager().Find<qxRushCreatePlayerParameter>(handle);
        if (player != nullptr && player->ownerId != 0 && player->ownerId != own && player->aiControlled == 0 &&
            std::find(others.begin(), others.end(), player->ownerId) == others.end())
            others.push_back(player->ownerId);
    }
    for (const int32_t other : others)
    {
        qxPlayerLeft left;
        left.clientId = other;
        m_world.GetEntityManager().Broadcast(qxPlayerLeft::kMessageId, &left, static_cast<int32_t>(sizeof left), 0);
    }
    if (qxGame* const game = m_world.GetGame())
        game->ShowMessage(0, m_world.GetEngine().GetLanguages().GetText(m_hostEnded ? kHostEndedText : kHostLostText));
}
