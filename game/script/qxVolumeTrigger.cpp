// qxVolumeTrigger: its message table and saved form.
#include "script/qxVolumeTrigger.h"

#include "script/qxDumpFields.h"
#include "script/qxScriptMessages.h"

qxVolumeTrigger::qxVolumeTrigger(qxScriptServices* services) : qxScriptObject(services)
{
    QX_REGISTER_MESSAGE(qxTriggerDestroy::kMessageId, OnDestroy);
}

void qxVolumeTrigger::Transfer(qxDumpFields& fields)
{
    fields.Int(volumeType);
    fields.Vector3(position);
    fields.Float(radius);
    fields.Byte(autoDestroy);
    TransferNodeRect(fields, nodeRect);
    fields.RefList(enterTargets);
    fields.RefList(leaveTargets);
    fields.RefList(watchedTriggers);
    fields.RefList(anchorTriggers);
}

void qxVolumeTrigger::OnDestroy(void*, int32_t, int32_t)
{
    // The detectors stay: their reports then find no owner and are dropped.
    Destroy();
}
