// qxEditDisableTrigger: the node of the action that disables its targets (qxDisableTrigger): one empty line, Normal
// links into the runtime targets that skip the targets' consent but reach only triggers that can be switched, and no
// settings.
#pragma once

#include "editor/nodes/qxEditPlainNode.h"

#include "script/actions/qxDisableTrigger.h"

class qxEditDisableTrigger : public qxEditSwitchNodeOf<qxDisableTrigger>
{
  public:
    explicit qxEditDisableTrigger(qxScriptServices* services = nullptr) : qxEditSwitchNodeOf(services) {}

    void GetClassName(qxString& name) const override { name = u"qxEditDisableTrigger"; }
};
