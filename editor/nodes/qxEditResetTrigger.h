// qxEditResetTrigger: the node of the action that resets its targets (qxResetTrigger): one empty
// line, Normal links into the runtime targets that skip the targets' consent, and no settings.
#pragma once

#include "editor/nodes/qxEditPlainNode.h"

#include "script/actions/qxResetTrigger.h"

class qxEditResetTrigger : public qxEditPlainNodeOf<qxResetTrigger>
{
  public:
    explicit qxEditResetTrigger(qxScriptServices* services = nullptr)
        : qxEditPlainNodeOf(services, qxNodeGroup::Action, true)
    {
    }

    void GetClassName(qxString& name) const override { name = u"qxEditResetTrigger"; }
};
