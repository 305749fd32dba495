// qxEditCreateDriverTrigger: the node of the action that hands cars to the local player (qxCreateHumanDriver):
// one empty line, Normal links into the runtime targets, Subject links naming the triggers asked for the cars,
// in the order made, and no settings.
#pragma once

#include "editor/nodes/qxEditPlainNode.h"

#include "script/actions/qxCreateHumanDriver.h"

class qxEditCreateDriverTrigger : public qxEditPlainNodeOf<qxCreateHumanDriver>
{
  public:
    explicit qxEditCreateDriverTrigger(qxScriptServices* services = nullptr)
        : qxEditPlainNodeOf(services, qxNodeGroup::Action, false)
    {
        RegisterLinkList(kSubjectLink, &sourceTriggers);
    }

    void GetClassName(qxString& name) const override { name = u"qxEditCreateDriverTrigger"; }
};
