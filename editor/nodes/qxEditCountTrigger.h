// qxEditCountTrigger: the node of the counter (qxCountTrigger): a condition that shows its operator, start count
// and limit, with Normal links into the runtime targets and a settings dialog for the three.
#pragma once

#include "editor/nodes/qxEditNodeOf.h"

#include "script/actions/qxCountTrigger.h"

class qxEditCountTrigger : public qxEditNodeOf<qxCountTrigger>
{
  public:
    static constexpr int32_t kDialog = 169;
    static constexpr int32_t kModeControl = 1081;
    static constexpr int32_t kStartControl = 1012;
    static constexpr int32_t kMaxControl = 1013;

    explicit qxEditCountTrigger(qxScriptServices* services = nullptr);

    void GetClassName(qxString& name) const override { name = u"qxEditCountTrigger"; }
    // The operator is picked from the seven texts, so that no typing slip turns into "==".
    bool EditSettings(qxEditorUserInterface& ui) override;
    // "Operation: %s", "Initial Count: %d", "Max Count: %d".
    void RefreshSummary() override;
};
