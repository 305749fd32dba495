// qxEditDummyTrigger: the node of the plain relay (qxDummyTrigger): a condition with one empty summary line,
// Normal links into the runtime targets, and no settings.
#pragma once

#include "editor/nodes/qxEditPlainNode.h"

#include "script/actions/qxDummyTrigger.h"

class qxEditDummyTrigger : public qxEditPlainNodeOf<qxDummyTrigger>
{
  public:
    explicit qxEditDummyTrigger(qxScriptServices* services = nullptr)
        : qxEditPlainNodeOf(services, qxNodeGroup::Condition, false)
    {
    }

    void GetClassName(qxString& name) const override { name = u"qxEditDummyTrigger"; }
};
