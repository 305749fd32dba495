// qxEditEnterEvent: the node of the enter event (qxEnterEvent); see qxEditVolumeEventOf.
#pragma once

#include "editor/nodes/qxEditVolumeEvent.h"

#include "script/actions/qxEnterEvent.h"

class qxEditEnterEvent : public qxEditVolumeEventOf<qxEnterEvent>
{
  public:
    explicit qxEditEnterEvent(qxScriptServices* services = nullptr) : qxEditVolumeEventOf(services) {}

    void GetClassName(qxString& name) const override { name = u"qxEditEnterEvent"; }
};
