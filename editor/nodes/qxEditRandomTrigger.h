// qxEditRandomTrigger: the node of the random fan-out (qxRandomTrigger): a condition that shows how many targets
// it fires, with Normal links into the runtime targets and a settings dialog for the count.
#pragma once

#include "editor/nodes/qxEditNodeOf.h"

#include "script/actions/qxRandomTrigger.h"

class qxEditRandomTrigger : public qxEditNodeOf<qxRandomTrigger>
{
  public:
    static constexpr int32_t kDialog = 213;
    static constexpr int32_t kCountControl = 1006;

    explicit qxEditRandomTrigger(qxScriptServices* services = nullptr);

    void GetClassName(qxString& name) const override { name = u"qxEditRandomTrigger"; }
    bool EditSettings(qxEditorUserInterface& ui) override;
    // "Count = %d".
    void RefreshSummary() override;
};
