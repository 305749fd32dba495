// qxEditDummyTrigger: the node of the plain relay (qxDummyTrigger): a condition with one empty summary line,
// Normal links into the runtime targets, and no settings.
#pragma once

#include "editor/qxEditNodeOf.h"

#include "script/qxDummyTrigger.h"

class qxEditDummyTrigger : public qxEditNodeOf<qxDummyTrigger>
{
  public:
    explicit qxEditDummyTrigger(qxScriptServices* services = nullptr);

    void GetClassName(qxString& name) const override { name = u"qxEditDummyTrigger"; }
    void RefreshSummary() override;
};
