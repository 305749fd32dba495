// A real network session inside one process for the weapons' tests: a server with its router (the host) and a
// client with its router on loopback, the client's allow-list taking the fire records. Records a weapon on
// the host sends to its peers go out through the server; the client's side records what it would send.
#pragma once

#include "qxCarFixture.h"

#include "net/qxClientRouter.h"
#include "net/qxNetAllowList.h"
#include "net/qxNetClient.h"
#include "net/qxNetServer.h"
#include "net/qxServerRouter.h"
#include "vehicles/qxCarWeaponMessages.h"

#include <functional>

// The host's side of a real session: records to the peers go out through its server.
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
    qxWeaponLoopback(const qxWeaponLoopback&) = delete;
    qxWeaponLoopback& operator=(const qxWeaponLoopback&) = delete;

    // Starts the server, connects the client and waits until both see the connection.
    bool Connect()
    {
        hostRouter.SetServer(&server);
        if (!server.Start(u"127.0.0.1", 0, false))
            return false;
        AllowCarWeaponMessagesFromHost(clientRouter.GetAllowList());
        clientRouter.SetClient(&client);
        return client.Connect(u"127.0.0.1", server.GetPort()) &&
               Pump([&] { return server.GetConnectionCount() == 1 && client.IsConnected(); });
    }

    // Runs both ends until done (or a bounded number of rounds); whether it is done.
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
