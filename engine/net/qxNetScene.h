// qxNetScene: the entity manager a router hands the frames addressed to handles it does not hold itself. A
// running game keeps its entities in the game world's own manager, while the session's routers hold only what
// the front end registers on them (the load screen's handshake); the world links its manager here for as long
// as it holds the session, so that peers reach its entities by handle. Without a linked manager a frame for an
// unknown handle is dropped quietly (the lobby, and a host's own client, which hears the host's broadcasts).
// A frame for an entity that the linked manager removed a moment ago is dropped quietly too: a car's last state
// travels unreliably, behind the reliable removal, and is expected to arrive late. A handle this machine never
// had is a fault, logged and counted.
#pragma once

#include "core/qxEntityListener.h"

#include <array>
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
    // How many of the latest removals are remembered: far more than a second of any game's removals.
    static constexpr int32_t kRemembered = 1024;

    qxNetScene();
    ~qxNetScene();
    qxNetScene(const qxNetScene&) = delete;
    qxNetScene& operator=(const qxNetScene&) = delete;

    void Set(qxEntityManager* scene);
    qxEntityManager* Get() const { return m_scene; }

    // The router's own object under the handle, else the linked manager's; null when neither has one, with a
    // log line when a manager is linked and the handle was not removed from it lately.
    qxMessageReceiver* Find(const qxEntityManager& router, int32_t target, int32_t messageId);

    // Frames dropped for handles neither had, while a manager was linked (late frames for removed entities
    // are not counted).
    int32_t GetDroppedCount() const { return m_dropped; }
    int32_t GetLateCount() const { return m_late; }

  private:
    // Notes the handles the linked manager removes.
    class Removals : public qxEntityListener
    {
      public:
        void ObjectAdded(qxMessageReceiver*) override {}
        void ObjectRemoved(qxMessageReceiver* object) override;
        void ObjectDeleted(qxMessageReceiver*) override {}
        void Reset() override;
        bool Contains(int32_t handle) const;

      private:
        std::array<int32_t, kRemembered> m_handles{};
        int32_t m_next = 0;
        int32_t m_count = 0;
    };

    qxEntityManager* m_scene = nullptr;
    Removals m_removals;
    int32_t m_dropped = 0;
    int32_t m_late = 0;
};
