// qxEditEnableTrigger: the node of the action that enables its targets (qxEnableTrigger): one empty line, Normal links
// into the runtime targets that skip the targets' consent but reach only triggers that can be switched, and no
// settings.
#pragma once

#include "editor/nodes/qxEditPlainNode.h"

#include "script/actions/qxEnableTrigger.h"

class qxEditEnableTrigger : public qxEditSwitchNodeOf<qxEnableTrigger>
{
  public:
    explicit qxEditEnableTrigger(qxScriptServices* services = nullptr) : qxEditSwitchNodeOf(services) {}

    void GetClassName(qxString& name) const override { name = u"qxEditEnableTrigger"; }
};
