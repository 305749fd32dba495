// qxLeaveEvent: fires when a watched entity leaves a volume (qxVolumeLeave).
#pragma once

#include "script/actions/qxVolumeEvent.h"
#include "script/machinery/qxScriptMessages.h"

class qxLeaveEvent : public qxVolumeEvent
{
    QX_DECLARE_CLASS(qxLeaveEvent)
    QX_DECLARE_MESSAGE_MAP(qxLeaveEvent, qxVolumeEvent)

  public:
    explicit qxLeaveEvent(qxScriptServices* services = nullptr) : qxVolumeEvent(services)
    {
        QX_REGISTER_MESSAGE(qxVolumeReport::kLeaveId, OnVolumeMessage);
    }
};
