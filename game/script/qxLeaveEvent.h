// qxLeaveEvent: fires when a watched entity leaves a volume (qxVolumeLeave).
#pragma once

#include "script/qxVolumeEvent.h"

class qxLeaveEvent : public qxVolumeEvent
{
    QX_DECLARE_CLASS(qxLeaveEvent)

  public:
    explicit qxLeaveEvent(qxScriptServices* services = nullptr) : qxVolumeEvent(services) {}
};
