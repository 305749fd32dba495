// qxDestroyEntity: ending what the asked triggers report.
#include "script/qxDestroyEntity.h"

#include "core/qxEntityManager.h"
#include "script/qxScriptMessages.h"

qxDestroyEntity::qxDestroyEntity(qxScriptServices* services) : qxTrigger(services)
{
    QX_REGISTER_MESSAGE(qxTriggerMessage::kMessageId, OnTrigger);
}

void qxDestroyEntity::OnTrigger(void* payload, int32_t size, int32_t)
{
    qxEntityManager* const scene = GetManager();
    if (!IsEnabled() || scene == nullptr)
        return;
    Mirror(TriggerSender(payload, size));
    // Destroy unregisters at once, so an entity reported twice is not found the second time.
    for (const int32_t entity : CollectReportedTargets(*scene, targets))
    {
        if (qxMessageReceiver* const object = entity != 0 ? scene->FindObjectByHandle(entity) : nullptr)
            object->Destroy();
    }
}
