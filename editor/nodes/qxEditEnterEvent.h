// qxEditEnterEvent: the node of the enter event (qxEnterEvent); see qxEditVolumeEventOf.
#pragma once

#include "editor/qxEditVolumeEvent.h"

#include "script/qxEnterEvent.h"

class qxEditEnterEvent : public qxEditVolumeEventOf<qxEnterEvent>
{
  public:
    explicit qxEditEnterEvent(qxScriptServices* services = nullptr) : qxEditVolumeEventOf(services) {}

    void GetClassName(qxString& name) const override { name = u"qxEditEnterEvent"; }
};
