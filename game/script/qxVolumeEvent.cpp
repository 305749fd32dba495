// qxVolumeEvent: the saved form shared by the volume events, and their firing.
#include "script/qxVolumeEvent.h"

#include "core/qxMessages.h"
#include "script/qxDumpFields.h"
#include "script/qxScriptMessages.h"

// Turns a volume report into a firing: OnVolumeMessage unpacks it, OnVolume picks the entity to
// remember and fires, and OnGetTarget hands that entity to whoever asks.
qxVolumeEvent::qxVolumeEvent(qxScriptServices* services) : qxTrigger(services)
{
    QX_REGISTER_MESSAGE(qxGetTriggerTarget::kMessageId, OnGetTarget);
}

void qxVolumeEvent::Transfer(qxDumpFields& fields)
{
    fields.Int(referMode);
    qxTrigger::Transfer(fields);
}

void qxVolumeEvent::OnVolume(const qxVolumeReport& report)
{
    if (!IsEnabled())
        return;
    // With any other mode the previous subject stays and the event still fires.
    if (referMode == 0)
        subject = report.entity;
    else if (referMode == 1)
        subject = report.anchor;
    Fire();
}

void qxVolumeEvent::OnVolumeMessage(void* payload, int32_t, int32_t)
{
    OnVolume(*static_cast<const qxVolumeReport*>(payload));
}

void qxVolumeEvent::OnGetTarget(void* payload, int32_t, int32_t)
{
    // 0 means no entity, and the asker's list is then left as it was.
    if (subject != 0)
        static_cast<qxGetTriggerTarget*>(payload)->handles.push_back(subject);
}
