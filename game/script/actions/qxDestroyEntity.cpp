// qxDestroyEntity: ending what the asked triggers report.
#include "script/actions/qxDestroyEntity.h"

#include "core/qxEntityManager.h"
#include "script/machinery/qxScriptMessages.h"

qxDestroyEntity::qxDestroyEntity(qxScriptServices* services) : qxTrigger(services)
{
    QX_ON_MESSAGE(OnTrigger);
}

void qxDestroyEntity::OnTrigger(const qxTriggerMessage* message, const qxMessageContext&)
{
    qxEntityManager* const scene = GetManager();
    if (!IsEnabled() || scene == nullptr)
        return;
    Mirror(TriggerSender(message));
    // Destroy unregisters at once, so an entity reported twice is not found the second time.
    for (const int32_t entity : CollectReportedTargets(*scene, targets))
    {
        if (qxMessageReceiver* const object = entity != 0 ? scene->FindObjectByHandle(entity) : nullptr)
            object->Destroy();
    }
}
