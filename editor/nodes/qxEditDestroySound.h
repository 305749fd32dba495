// qxEditDestroySound: the node of the action that stops the looping sounds of its targets (qxDestroySound): one
// empty line, Normal links into the runtime targets, and no settings.
#pragma once

#include "editor/nodes/qxEditPlainNode.h"

#include "script/actions/qxDestroySound.h"

class qxEditDestroySound : public qxEditPlainNodeOf<qxDestroySound>
{
  public:
    explicit qxEditDestroySound(qxScriptServices* services = nullptr)
        : qxEditPlainNodeOf(services, qxNodeGroup::Action, false)
    {
    }

    void GetClassName(qxString& name) const override { name = u"qxEditDestroySound"; }
};
