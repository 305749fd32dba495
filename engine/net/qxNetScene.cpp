// Frames for handles the router does not hold go to the linked manager, or are dropped.
#include "qxNetScene.h"

#include "qxEntityManager.h"
#include "qxLog.h"
#include "qxMessageIds.h"

qxMessageReceiver* qxNetScene::Find(const qxEntityManager& router, int32_t target, int32_t messageId)
{
    if (qxMessageReceiver* const own = router.FindObjectByHandle(target))
        return own;
    if (m_scene == nullptr)
        return nullptr;
    if (qxMessageReceiver* const entity = m_scene->FindObjectByHandle(target))
        return entity;
    ++m_dropped;
    if (m_dropped <= kLoggedDrops || m_dropped % kLogEvery == 0)
        LogWarning("qxNet: dropped message %d (%s) for handle %d, which this machine does not have (%d dropped "
                   "so far)",
                   messageId, GetMessageName(messageId), target, m_dropped);
    return nullptr;
}
