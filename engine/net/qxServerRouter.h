// qxServerRouter: the host's entity manager, which also owns the host's network endpoint. Frames from clients
// are delivered to the object registered under the frame's target handle, or to the default handler for
// target 0, with the sending connection's client id as the extra argument; sends are queued on the server's
// connections. The game world's own manager is one of these even in single play (no server then).
#pragma once

#include "core/qxEntityManager.h"
#include "net/qxNetDispatcher.h"
#include "net/qxNetScene.h"

#include <cstdint>

class qxNetServer;

class qxServerRouter : public qxEntityManager, public qxNetDispatcher
{
  public:
    qxServerRouter();
    ~qxServerRouter() override;

    // The next handle, then the counter moves on; client ids come from the same counter.
    int32_t AllocateHandle() override;

    // Links both ways; the previous server is unlinked. Null unlinks.
    void SetServer(qxNetServer* server);
    qxNetServer* GetServer() const { return m_server; }

    // Queues the frame for the active connection with that client id, or for every active one when 0.
    // Nothing without a server.
    void Send(int32_t target, int32_t messageId, const void* payload, int32_t size, int32_t clientId);
    // The same for frames that are sent once and then dropped (state the next update replaces).
    void SendUnreliable(int32_t target, int32_t messageId, const void* payload, int32_t size, int32_t clientId);

    // Target 0: the default handler; any other: the object with that handle here or in the scene. Dropped (0)
    // when there is none.
    // The receiver gets Handle(id, payload, size, sender).
    int32_t Dispatch(int32_t target, int32_t messageId, void* payload, int32_t size, int32_t sender) override;

    // The messages clients may send, with their wire sizes; owners add theirs.
    qxNetAllowList& GetAllowList() { return m_allowed; }
    const qxNetAllowList& GetAllowList() const override { return m_allowed; }

    // Frames for handles this router does not hold go to the scene's objects (see qxNetScene); null unlinks.
    void SetScene(qxEntityManager* scene) { m_scene.Set(scene); }
    qxEntityManager* GetScene() const { return m_scene.Get(); }
    int32_t GetDroppedCount() const { return m_scene.GetDroppedCount(); }
    int32_t GetLateCount() const { return m_scene.GetLateCount(); }

  private:
    qxNetServer* m_server = nullptr;
    qxNetAllowList m_allowed;
    qxNetScene m_scene;
};
