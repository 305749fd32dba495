// qxNetScene: the entity manager a router hands the frames addressed to handles it does not hold itself. A
// running game keeps its entities in the game world's own manager, while the session's routers hold only what
// the front end registers on them (the load screen's handshake); the world links its manager here for as long
// as it holds the session, so that peers reach its entities by handle. Without a linked manager a frame for an
// unknown handle is dropped quietly (the lobby, and a host's own client, which hears the host's broadcasts).
#pragma once

#include <cstdint>

class qxEntityManager;
class qxMessageReceiver;

class qxNetScene
{
  public:
    // Drops are logged one by one up to this count, then one line for every kLogEvery: a peer that keeps
    // sending to a gone entity must not flood the log.
    static constexpr int32_t kLoggedDrops = 16;
    static constexpr int32_t kLogEvery = 1000;

    void Set(qxEntityManager* scene) { m_scene = scene; }
    qxEntityManager* Get() const { return m_scene; }

    // The router's own object under the handle, else the linked manager's; null when neither has one, with a
    // log line when a manager is linked.
    qxMessageReceiver* Find(const qxEntityManager& router, int32_t target, int32_t messageId);

    // Frames dropped for handles neither had, while a manager was linked.
    int32_t GetDroppedCount() const { return m_dropped; }

  private:
    qxEntityManager* m_scene = nullptr;
    int32_t m_dropped = 0;
};
