// qxEditNearEvent: the node of the near event (qxNearEvent); see qxEditVolumeEventOf. The game's class registry
// has no qxNearEvent, so the editor warns before it saves or runs a mission that holds one.
#pragma once

#include "editor/nodes/qxEditVolumeEvent.h"

#include "script/actions/qxNearEvent.h"

class qxEditNearEvent : public qxEditVolumeEventOf<qxNearEvent>
{
  public:
    explicit qxEditNearEvent(qxScriptServices* services = nullptr) : qxEditVolumeEventOf(services) {}

    void GetClassName(qxString& name) const override { name = u"qxEditNearEvent"; }
};
