// qxEditDestroyEntity: the node of the action that destroys what its targets report (qxDestroyEntity): one empty
// line, Normal links into the runtime targets that skip the targets' consent, and no settings.
#pragma once

#include "editor/nodes/qxEditPlainNode.h"

#include "script/actions/qxDestroyEntity.h"

class qxEditDestroyEntity : public qxEditPlainNodeOf<qxDestroyEntity>
{
  public:
    explicit qxEditDestroyEntity(qxScriptServices* services = nullptr)
        : qxEditPlainNodeOf(services, qxNodeGroup::Action, true)
    {
    }

    void GetClassName(qxString& name) const override { name = u"qxEditDestroyEntity"; }
};
