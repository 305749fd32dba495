// qxEditCutSceneBars: the node of the letterbox bars (qxCutSceneBars): one empty line, Normal links into the
// runtime targets that skip the targets' consent, and no settings (the bars have no fields of their own).
#pragma once

#include "editor/nodes/qxEditPlainNode.h"

#include "script/actions/qxCutSceneBars.h"

class qxEditCutSceneBars : public qxEditPlainNodeOf<qxCutSceneBars>
{
  public:
    explicit qxEditCutSceneBars(qxScriptServices* services = nullptr)
        : qxEditPlainNodeOf(services, qxNodeGroup::Action, true)
    {
    }

    void GetClassName(qxString& name) const override { name = u"qxEditCutSceneBars"; }
};
