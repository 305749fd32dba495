// The messages by which an entity tells those who listen to it that it died: the listeners register with
// qxAddEntityListener and leave with qxDelEntityListener, and hear qxEntityKilled. Cars and characters keep
// listener lists; a player keeps one for whichever body it is using.
#pragma once

#include "base/qxHash.h"
#include "core/qxEntityManager.h"

#include <cstdint>
#include <vector>

struct qxEntityKilled
{
    static constexpr int32_t kMessageId = HashName("qxEntityKilled");
    int32_t killer = 0;
    int32_t victim = 0;
};
static_assert(sizeof(qxEntityKilled) == 8);

struct qxAddEntityListener
{
    static constexpr int32_t kMessageId = HashName("qxAddEntityListener");
    int32_t handle = 0;
};
static_assert(sizeof(qxAddEntityListener) == 4);

struct qxDelEntityListener
{
    static constexpr int32_t kMessageId = HashName("qxDelEntityListener");
    int32_t handle = 0;
};
static_assert(sizeof(qxDelEntityListener) == 4);

// Tells each listener still registered that the victim died; the killer is the attacker, or the victim itself
// when there is none. The list is a copy: a listener may leave it, or end the victim, while it hears the news.
// Deletes wait until every listener has heard, so the victim may be gone when this returns.
inline void ReportEntityKilled(qxEntityManager& manager, int32_t victim, int32_t attacker,
                               const std::vector<int32_t> listeners)
{
    const qxEntityKilled news{attacker != 0 ? attacker : victim, victim};
    manager.HoldDeletes();
    for (const int32_t handle : listeners)
    {
        if (qxMessageReceiver* const listener = manager.FindObjectByHandle(handle))
        {
            qxEntityKilled copy = news;
            listener->Handle(qxEntityKilled::kMessageId, &copy, static_cast<int32_t>(sizeof copy), 0);
        }
    }
    manager.ReleaseDeletes();
}
