// qxClientRouter: a joining player's entity manager, which also owns the connection to the host. Frames from
// the host are delivered to the object registered under the frame's target handle, or to the default handler
// for target 1; target 0 (the host's own default handler) is never delivered here.
#pragma once

#include "core/qxEntityManager.h"
#include "net/qxNetDispatcher.h"
#include "net/qxNetScene.h"

#include <cstdint>
#include <vector>

class qxNetClient;

class qxClientRouter : public qxEntityManager, public qxNetDispatcher
{
  public:
    qxClientRouter();
    ~qxClientRouter() override;

    int32_t AllocateHandle() override;

    // Links both ways; the previous client is unlinked. Null unlinks.
    void SetClient(qxNetClient* client);
    qxNetClient* GetClient() const { return m_client; }

    // Sends the frame to the host. A frame is never cut: what the socket does not take now goes out in the
    // client's next updates. The frame's size, or -1 without a connection.
    int32_t Send(int32_t target, int32_t messageId, const void* payload, int32_t size);

    // Target 1: the default handler; 0: dropped; any other: the object with that handle here or in the scene,
    // dropped when there is none. The receiver gets Handle(id, payload, size, 0).
    int32_t Dispatch(int32_t target, int32_t messageId, void* payload, int32_t size, int32_t sender) override;

    // While held, frames for handles wait here in their order instead of being delivered (the default handler's
    // still are): a machine that is still loading has none of the entities the host's frames are for yet.
    // Releasing delivers what waited, then delivers as usual. Held frames beyond kHeldLimit bytes are dropped,
    // with a log line.
    static constexpr int32_t kHeldLimit = 8 * 1024 * 1024;
    void HoldFrames();
    // The number of held frames delivered.
    int32_t ReleaseFrames();
    // Forgets what waited and delivers as usual again.
    void DropHeldFrames();
    bool IsHolding() const { return m_holding; }
    int32_t GetHeldCount() const { return static_cast<int32_t>(m_held.size()); }

    // The messages the host may send, with their wire sizes; owners add theirs.
    qxNetAllowList& GetAllowList() { return m_allowed; }
    const qxNetAllowList& GetAllowList() const override { return m_allowed; }

    // Frames for handles this router does not hold go to the scene's objects (see qxNetScene); null unlinks.
    void SetScene(qxEntityManager* scene) { m_scene.Set(scene); }
    qxEntityManager* GetScene() const { return m_scene.Get(); }
    int32_t GetDroppedCount() const { return m_scene.GetDroppedCount(); }
    int32_t GetLateCount() const { return m_scene.GetLateCount(); }

  private:
    struct HeldFrame
    {
        int32_t target = 0;
        int32_t messageId = 0;
        std::vector<uint8_t> payload;
    };

    qxNetClient* m_client = nullptr;
    bool m_holding = false;
    std::vector<HeldFrame> m_held;
    int64_t m_heldBytes = 0;
    int32_t m_heldDropped = 0;
    qxNetAllowList m_allowed;
    qxNetScene m_scene;
};
