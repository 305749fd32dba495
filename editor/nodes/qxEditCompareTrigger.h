// qxEditCompareTrigger: the node of the set comparison (qxCompareTrigger): a condition that shows its compare
// mode. Normal links go into the runtime targets, Subject links into the first set's askers, Target links into
// the second set's, Alternate links into the list fired when the test fails.
#pragma once

#include "editor/nodes/qxEditNodeOf.h"

#include "script/actions/qxCompareTrigger.h"

class qxEditCompareTrigger : public qxEditNodeOf<qxCompareTrigger>
{
  public:
    static constexpr int32_t kDialog = 262;
    static constexpr int32_t kModeControl = 1081;

    explicit qxEditCompareTrigger(qxScriptServices* services = nullptr);

    // "!=" for mode 1, "==" for any other.
    static qxString ModeText(int32_t mode);

    void GetClassName(qxString& name) const override { name = u"qxEditCompareTrigger"; }
    // The mode is picked from its two texts, so that no typing slip turns "!=" into "==".
    bool EditSettings(qxEditorUserInterface& ui) override;
    // "Operation: %s".
    void RefreshSummary() override;
};
