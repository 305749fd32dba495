// A real network session inside one process for the weapons' tests: a server with its router (the host) and a
// client with its router on loopback, the client's allow-list taking the fire records. Records a weapon on
// the host sends to its peers go out through the server; the client's side records what it would send.
#pragma once

#include "vehicles/tests/qxCarFixture.h"
#include "vehicles/tests/qxServerNetwork.h"

#include "net/qxClientRouter.h"
#include "net/qxNetAllowList.h"
#include "net/qxNetClient.h"
#include "net/qxNetServer.h"
#include "net/qxServerRouter.h"
#include "vehicles/qxCarWeaponMessages.h"

#include <functional>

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
