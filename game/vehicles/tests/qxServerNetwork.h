// The host's side of a real session for the loopback tests: what the host sends to its peers goes out
// through its server.
#pragma once

#include "net/qxNetServer.h"
#include "script/machinery/qxScriptServices.h"

#include <cstdint>

class qxServerNetwork : public qxScriptNetwork
{
  public:
    explicit qxServerNetwork(qxNetServer& server) : m_server(server) {}
    bool HasServerRouter() const override { return true; }
    bool HasClientRouter() const override { return false; }
    void SendToPeers(int32_t handle, int32_t messageId, const void* payload, int32_t size) override
    {
        m_server.Send(handle, messageId, payload, size, 0);
    }
    void SendUnreliable(int32_t, int32_t, const void*, int32_t, int32_t) override {}

  private:
    qxNetServer& m_server;
};
