// qxGameNetGate: the default handler of the network session's routers while the game world holds the session.
// Nobody joins a game that has started: the server's accept of a new connection is answered with a refusal
// (the server then closes it at once). A player whose connection ends leaves the game on every machine: the host
// tells the other peers, and each machine takes that player's car out of its scene and names who left. A host that
// ends the game says so first; a client whose connection ends plays on alone, told whether the host ended it. Other
// frames for the default handler (a lobby's or a load screen's late ones) are dropped.
#pragma once

#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"

#include <cstdint>

class qxGameWorld;
struct qxConnectMessage;
struct qxDisconnectMessage;

class qxGameNetGate : public qxTypedObject, public qxMessageReceiver
{
    QX_DECLARE_CLASS(qxGameNetGate)
    QX_DECLARE_MESSAGE_MAP(qxGameNetGate, qxMessageReceiver)

  public:
    explicit qxGameNetGate(qxGameWorld& world);

    // Refusals are logged one by one up to this count, then one line every kLogEvery.
    static constexpr int32_t kLoggedRefusals = 16;
    static constexpr int32_t kLogEvery = 1000;

    int32_t GetRefusedCount() const { return m_refused; }
    // Language texts: "%s left the game"; how a joined player's game with its host ended.
    static constexpr int32_t kLeftText = 1100402;
    static constexpr int32_t kHostEndedText = 1100403;
    static constexpr int32_t kHostLostText = 1100404;

    // Host, as it ends the game in order: the players hear that it ends it (a notice naming no player) before
    // their connections close, and so tell it apart from a connection that is lost.
    void TellGameEnds();
    // Client: the host said that it ends the game.
    bool HostEndedGame() const { return m_hostEnded; }
    // Client, once its connection to the host has ended: every other player has gone from this machine's game
    // (their cars leave the race), and the player is told how it ended.
    void HostGone();

  private:
    void OnConnect(qxConnectMessage& message, const qxMessageContext& context);
    void OnDisconnect(const qxDisconnectMessage& message, const qxMessageContext& context);

    // Every machine's player who left is named over the game (the player's name from the lobby).
    void PlayerLeft(int32_t clientId);

    qxGameWorld& m_world;
    int32_t m_refused = 0;
    bool m_hostEnded = false;
};
