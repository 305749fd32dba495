// Frames for handles the router does not hold go to the linked manager, or are dropped.
#include "net/qxNetScene.h"

#include "base/qxLog.h"
#include "core/qxEntityManager.h"
#include "core/qxMessageIds.h"
#include "core/qxMessageReceiver.h"

#include <algorithm>

// Looks up a frame's receiver in the router first, then in the linked manager, and sorts misses
// into late and dropped. Set moves the removal listener from one manager to the next, and the ring
// of handles it fills is what Find consults.
void qxNetScene::Removals::ObjectRemoved(qxMessageReceiver* object)
{
    const int32_t handle = object != nullptr ? object->GetHandle() : 0;
    if (handle == 0)
        return;
    // Once full, the ring overwrites its oldest entry: removal 1025 lands in slot 0.
    m_handles[static_cast<size_t>(m_next)] = handle;
    m_next = (m_next + 1) % kRemembered;
    m_count = std::min(m_count + 1, kRemembered);
}

void qxNetScene::Removals::Reset()
{
    // Replaying the manager's objects tells nothing about removals: what was noted stays true.
}

bool qxNetScene::Removals::Contains(int32_t handle) const
{
    // Only the first m_count slots are searched, so unused zeros never match target 0.
    return std::find(m_handles.begin(), m_handles.begin() + m_count, handle) != m_handles.begin() + m_count;
}

qxNetScene::qxNetScene() = default;

qxNetScene::~qxNetScene()
{
    Set(nullptr);
}

void qxNetScene::Set(qxEntityManager* scene)
{
    if (scene == m_scene)
        return;
    if (m_scene != nullptr && m_removals.GetManager() == m_scene)
        m_scene->RemoveListener(&m_removals);
    // The remembered handles survive the switch, so late frames for the previous manager's
    // entities still count as late.
    m_scene = scene;
    if (m_scene != nullptr)
        m_scene->AddListener(&m_removals);
}

qxMessageReceiver* qxNetScene::Find(const qxEntityManager& router, int32_t target, int32_t messageId)
{
    if (qxMessageReceiver* const own = router.FindObjectByHandle(target))
        return own;
    if (m_scene == nullptr)
        return nullptr;
    if (qxMessageReceiver* const entity = m_scene->FindObjectByHandle(target))
        return entity;
    if (m_removals.Contains(target))
    {
        ++m_late;
        return nullptr;
    }
    ++m_dropped;
    // Logs drops 1 to 16, then 1000, 2000 and so on.
    if (m_dropped <= kLoggedDrops || m_dropped % kLogEvery == 0)
        LogWarning("qxNet: dropped message %d (%s) for handle %d, which this machine does not have (%d dropped "
                   "so far)",
                   messageId, GetMessageName(messageId), target, m_dropped);
    return nullptr;
}
