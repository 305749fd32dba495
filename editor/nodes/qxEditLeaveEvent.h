// qxEditLeaveEvent: the node of the leave event (qxLeaveEvent); see qxEditVolumeEventOf.
#pragma once

#include "editor/nodes/qxEditVolumeEvent.h"

#include "script/actions/qxLeaveEvent.h"

class qxEditLeaveEvent : public qxEditVolumeEventOf<qxLeaveEvent>
{
  public:
    explicit qxEditLeaveEvent(qxScriptServices* services = nullptr) : qxEditVolumeEventOf(services) {}

    void GetClassName(qxString& name) const override { name = u"qxEditLeaveEvent"; }
};
