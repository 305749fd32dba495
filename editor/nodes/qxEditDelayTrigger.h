// qxEditDelayTrigger: the node of the relay that fires after its sender's other targets (qxDelayTrigger):
// a condition with one empty line, Normal links into the runtime targets, and no settings.
#pragma once

#include "editor/nodes/qxEditPlainNode.h"

#include "script/actions/qxDelayTrigger.h"

class qxEditDelayTrigger : public qxEditPlainNodeOf<qxDelayTrigger>
{
  public:
    explicit qxEditDelayTrigger(qxScriptServices* services = nullptr)
        : qxEditPlainNodeOf(services, qxNodeGroup::Condition, false)
    {
    }

    void GetClassName(qxString& name) const override { name = u"qxEditDelayTrigger"; }
};
