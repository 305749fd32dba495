// qxEnterEvent: fires when a watched entity enters a volume (qxVolumeEnter).
#pragma once

#include "script/qxVolumeEvent.h"

class qxEnterEvent : public qxVolumeEvent
{
    QX_DECLARE_CLASS(qxEnterEvent)

  public:
    explicit qxEnterEvent(qxScriptServices* services = nullptr) : qxVolumeEvent(services) {}
};
