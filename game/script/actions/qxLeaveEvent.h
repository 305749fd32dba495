// qxLeaveEvent: fires when a watched entity leaves a volume (qxVolumeLeave).
#pragma once

#include "script/qxScriptMessages.h"
#include "script/qxVolumeEvent.h"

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
