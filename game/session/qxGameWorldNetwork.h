// qxGameWorldNetwork: this machine's role in the network session of a game world root, as its entities and
// scripts ask it. The root owns the one role of its games; the role is read from the root at each question,
// so that it follows the session as it starts and ends. No world (the "-ME" editor run) plays alone.
#pragma once

#include "script/machinery/qxScriptServices.h"

#include <cstdint>

class qxGameWorld;

class qxGameWorldNetwork : public qxScriptNetwork
{
  public:
    explicit qxGameWorldNetwork(qxGameWorld* world) : m_world(world) {}

    bool HasServerRouter() const override;
    bool HasClientRouter() const override;
    void SendToPeers(int32_t handle, int32_t messageId, const void* payload, int32_t size) override;
    void SendUnreliable(int32_t handle, int32_t messageId, const void* payload, int32_t size,
                        int32_t clientId) override;

  private:
    qxGameWorld* const m_world;
};
