// qxEnterEvent: fires when a watched entity enters a volume (qxVolumeEnter).
#pragma once

#include "script/actions/qxVolumeEvent.h"
#include "script/machinery/qxScriptMessages.h"

class qxEnterEvent : public qxVolumeEvent
{
    QX_DECLARE_CLASS(qxEnterEvent)
    QX_DECLARE_MESSAGE_MAP(qxEnterEvent, qxVolumeEvent)

  public:
    explicit qxEnterEvent(qxScriptServices* services = nullptr) : qxVolumeEvent(services)
    {
        QX_REGISTER_MESSAGE(qxVolumeReport::kEnterId, OnVolumeMessage);
    }
};
