// qxVolumeEvent: the saved form shared by the volume events, and their firing.
#include "script/actions/qxVolumeEvent.h"

#include "core/qxMessages.h"
#include "script/machinery/qxDumpFields.h"
#include "script/machinery/qxScriptMessages.h"

// Turns a volume report into a remembered entity and a firing, and answers target queries with
// that entity until another report replaces it.
qxVolumeEvent::qxVolumeEvent(qxScriptServices* services) : qxTrigger(services)
{
    QX_ON_MESSAGE(OnGetTarget);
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
    // Set before Fire, so a target that asks back while being fired gets this report's entity.
    // Other modes keep the previous subject.
    if (referMode == 0)
        subject = report.entity;
    else if (referMode == 1)
        subject = report.anchor;
    Fire();
}

void qxVolumeEvent::OnVolumeMessage(const qxVolumeReport& report, const qxMessageContext&)
{
    OnVolume(report);
}

void qxVolumeEvent::OnGetTarget(qxGetTriggerTarget& query, const qxMessageContext&)
{
    if (subject != 0)
        query.handles.push_back(subject);
}
