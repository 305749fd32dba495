// A host and one peer over real routers on loopback in one process, for the tests of what script objects make on
// every machine. The host is the game world's own router with a server; the peer has a game world of its own and
// a client router that takes what a peer takes from the host (the script, car and car weapon messages), where a
// test puts the peer's copies of the script objects. Each side's frames run with its own world as the game's.
#pragma once

#include "vehicles/tests/qxCarFixture.h"

#include "net/qxClientRouter.h"
#include "net/qxNetClient.h"
#include "net/qxNetServer.h"
#include "net/qxServerRouter.h"
#include "script/machinery/qxScriptMessages.h"
#include "script/machinery/qxScriptServices.h"
#include "session/qxGameWorld.h"
#include "vehicles/qxCarMessages.h"
#include "vehicles/qxCarWeaponMessages.h"

#include <cstdint>
#include <functional>
#include <memory>

class qxLoopbackSession
{
  public:
    qxLoopbackSession(qxGameWorld& host, qxEngine& engine, qxVideoDevice* video) : m_host(host)
    {
        qxGameWorldServices services;
        services.engine = &engine;
        services.video = video;
        // The host's fixed-width fonts, so that the peer's displays draw too.
        services.fonts = [](const qxGameFontSpec& spec, const qxString& face) {
            return std::make_unique<qxFixedFont>(8.0f, spec.size, face);
        };
        peerWorld = std::make_unique<qxGameWorld>(services);
        AllowScriptMessages(clientRouter.GetAllowList());
        AllowCarMessagesFromHost(clientRouter.GetAllowList());
        AllowCarWeaponMessagesFromHost(clientRouter.GetAllowList());
        peerRole.client = true;
        peerScripts.network = &peerRole;
        peerScripts.stage = peerWorld->GetScriptStage();
    }

    // Starts the host's server on a free loopback port and connects the peer; false when they did not meet.
    bool Connect()
    {
        hostRouter = dynamic_cast<qxServerRouter*>(&m_host.GetEntityManager());
        if (hostRouter == nullptr)
            return false;
        auto server = std::make_unique<qxNetServer>();
        hostServer = server.get();
        m_host.SetServer(std::move(server), hostRouter);
        hostRouter->SetServer(hostServer);
        // The peer joins after the world took the session, which a running game refuses: this host still
        // admits it.
        hostRouter->SetDefaultHandler(nullptr);
        if (!hostServer->Start(u"127.0.0.1", 0, false))
            return false;
        hostNetwork = m_host.GetNetwork();
        clientRouter.SetClient(&client);
        if (!client.Connect(u"127.0.0.1", hostServer->GetPort()))
            return false;
        return Pump([this] { return hostServer->GetConnectionCount() == 1 && client.IsConnected(); });
    }

    // Runs both sides' network frames until done holds (or a bound is reached); whether it holds.
    bool Pump(const std::function<bool()>& done)
    {
        for (int32_t i = 0; i < kBoundedUpdates && !done(); ++i)
        {
            hostServer->Update(0.01f);
            client.Update(0.01f, true);
        }
        return done();
    }

    // The peer's router lets go of its connection and the host's world of its server.
    void Close()
    {
        clientRouter.SetClient(nullptr);
        if (hostRouter != nullptr)
            hostRouter->SetServer(nullptr);
        m_host.SetServer(nullptr, nullptr);
        hostRouter = nullptr;
        hostServer = nullptr;
    }

    // The host's role for its script objects (and the cars they make, which keep it).
    qxScriptNetwork* hostNetwork = nullptr;
    qxServerRouter* hostRouter = nullptr;
    qxNetServer* hostServer = nullptr;
    // The peer's role for its copies, which its cars keep too: declared before the peer's world, so it outlives it.
    qxRecordingNetwork peerRole;
    qxScriptServices peerScripts;
    std::unique_ptr<qxGameWorld> peerWorld;
    // The connection outlives the router that unlinks itself from it.
    qxNetClient client;
    qxClientRouter clientRouter;

  private:
    static constexpr int32_t kBoundedUpdates = 20'000;

    qxGameWorld& m_host;
};
