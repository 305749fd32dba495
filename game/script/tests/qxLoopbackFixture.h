// A host and a client of one network game in one process, over real routers on a loopback port: the host is the
// test's game world, whose own scene (a server router) gets a server; the client is a second game world of the
// same engine with a client router of its own, which takes what the game's client takes from its host (the cars'
// state and weapons and the script's messages). The script copies a test puts in the client router play the
// peer's part; each side's frames run with its own world as the game's.
#pragma once

#include "core/qxEntityManager.h"
#include "net/qxClientRouter.h"
#include "net/qxNetClient.h"
#include "net/qxNetServer.h"
#include "net/qxServerRouter.h"
#include "script/qxScriptMessages.h"
#include "vehicles/qxCarMessages.h"
#include "vehicles/qxCarWeaponMessages.h"
#include "world/qxGameWorld.h"

#include <cstdint>
#include <functional>
#include <memory>

class qxLoopbackGame
{
  public:
    static constexpr int32_t kBoundedUpdates = 20'000;

    qxLoopbackGame(qxGameWorld& host, const qxGameWorldServices& clientServices)
        : m_host(host), clientWorld(std::make_unique<qxGameWorld>(clientServices))
    {
        AllowCarMessagesFromHost(clientRouter.GetAllowList());
        AllowCarWeaponMessagesFromHost(clientRouter.GetAllowList());
        AllowScriptMessages(clientRouter.GetAllowList());
        clientRouter.SetClient(&client);
    }

    // The client's world ends first (what it holds may still need the routers); the server last.
    ~qxLoopbackGame()
    {
        if (clientWorld != nullptr)
        {
            clientWorld->ResetScene();
            clientWorld->GetEntityManager().DeletePending();
            clientWorld.reset();
        }
        clientRouter.SetClient(nullptr);
        if (m_hostRouter != nullptr)
        {
            m_hostRouter->SetServer(nullptr);
            m_host.SetServer(nullptr, nullptr);
        }
    }

    // The host's server on a free loopback port and the client connected to it; false when either failed.
    bool Connect()
    {
        m_hostRouter = dynamic_cast<qxServerRouter*>(&m_host.GetEntityManager());
        if (m_hostRouter == nullptr)
            return false;
        auto server = std::make_unique<qxNetServer>();
        m_server = server.get();
        m_host.SetServer(std::move(server), m_hostRouter);
        m_hostRouter->SetServer(m_server);
        if (!m_server->Start(u"127.0.0.1", 0, false) || !client.Connect(u"127.0.0.1", m_server->GetPort()))
            return false;
        return Pump([this] { return m_server->GetConnectionCount() == 1 && client.IsConnected(); });
    }

    // Frames of both sides until done (at most kBoundedUpdates); whether done.
    bool Pump(const std::function<bool()>& done)
    {
        for (int32_t i = 0; m_server != nullptr && i < kBoundedUpdates && !done(); ++i)
        {
            SetGameWorld(&m_host);
            m_server->Update(0.01f);
            SetGameWorld(clientWorld.get());
            client.Update(0.01f, true);
        }
        SetGameWorld(&m_host);
        return done();
    }

  private:
    qxGameWorld& m_host;
    qxServerRouter* m_hostRouter = nullptr;
    qxNetServer* m_server = nullptr;

  public:
    std::unique_ptr<qxGameWorld> clientWorld;
    qxClientRouter clientRouter;
    qxNetClient client;
};
