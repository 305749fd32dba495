// qxNearEvent: fires when a watched entity comes near a volume (qxVolumeNear). Only the mission editor makes
// it: the game's class registry leaves it out, so a script holding one is refused.
#pragma once

#include "script/actions/qxVolumeEvent.h"
#include "script/machinery/qxScriptMessages.h"

class qxNearEvent : public qxVolumeEvent
{
    QX_DECLARE_CLASS(qxNearEvent)
    QX_DECLARE_MESSAGE_MAP(qxNearEvent, qxVolumeEvent)

  public:
    explicit qxNearEvent(qxScriptServices* services = nullptr) : qxVolumeEvent(services)
    {
        QX_REGISTER_MESSAGE(qxVolumeReport::kNearId, OnVolumeMessage);
    }
};
