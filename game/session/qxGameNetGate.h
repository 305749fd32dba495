// qxGameNetGate: the default handler of the network session's routers while the game world holds the session.
// Nobody joins a game that has started: the server's accept of a new connection is answered with a refusal
// (the server then closes it at once). A player whose connection ends leaves the game on every machine: the host
// tells the other peers, and each machine takes that player's car out of its scene. Other frames for the default
// handler (a lobby's or a load screen's late ones) are dropped.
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

  private:
    void OnConnect(qxConnectMessage& message, const qxMessageContext& context);
    void OnDisconnect(const qxDisconnectMessage& message, const qxMessageContext& context);

    qxGameWorld& m_world;
    int32_t m_refused = 0;
};
