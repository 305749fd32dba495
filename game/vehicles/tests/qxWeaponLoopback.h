// A real session on loopback in one process for the weapons' tests: the host's server and router, the client's
// router (taking the fire records from the host) and connection, the host's network that sends to the peers
// through the server, and a recording network for the client's weapons, which must relay nothing.
#pragma once

#include "qxCarFixture.h"

#include "net/qxClientRouter.h"
#include "net/qxNetClient.h"
#include "net/qxNetServer.h"
#include "net/qxServerRouter.h"
#include "script/qxScriptServices.h"
#include "vehicles/qxCarWeaponMessages.h"

#include <functional>

// The host's side: records to the peers go out through its server, reliably, to every connection.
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

struct qxWeaponLoopback
{
    qxWeaponLoopback() { clientNetwork.client = true; }
    ~qxWeaponLoopback()
    {
        clientRouter.SetClient(nullptr);
        hostRouter.SetServer(nullptr);
    }

    // The server listens, the client connects and both see the connection; false when they never meet.
    bool Connect()
    {
        hostRouter.SetServer(&server);
        AllowCarWeaponMessagesFromHost(clientRouter.GetAllowList());
        clientRouter.SetClient(&client);
        if (!server.Start(u"127.0.0.1", 0, false) || !client.Connect(u"127.0.0.1", server.GetPort()))
            return false;
        return Pump([this] { return server.GetConnectionCount() == 1 && client.IsConnected(); });
    }

    // Both ends run until the condition holds (or long enough to be sure it never will).
    bool Pump(const std::function<bool()>& done)
    {
        for (int32_t i = 0; i < 2000 && !done(); ++i)
        {
            server.Update(0.01f);
            client.Update(0.01f, true);
        }
        return done();
    }

    qxServerRouter hostRouter;
    qxNetServer server;
    qxServerNetwork hostNetwork{server};
    qxClientRouter clientRouter;
    qxNetClient client;
    qxRecordingNetwork clientNetwork;
};
