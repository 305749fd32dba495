// qxEditFinish: the node of the race controller (qxFinish): an action with two empty lines that starts links of
// every kind, each into its own list (Normal the runtime targets, Subject the racing cars' triggers, Target the
// lap triggers, Alternate the triggers of a lost race), all skipping the targets' consent.
#pragma once

#include "editor/nodes/qxEditNodeOf.h"

#include "script/race/qxFinish.h"

class qxEditFinish : public qxEditNodeOf<qxFinish>
{
  public:
    static constexpr int32_t kDialog = 295;
    static constexpr int32_t kLapCountControl = 1119;
    static constexpr int32_t kBonusModelControl = 1120;
    static constexpr int32_t kBonusTextControl = 1121;

    explicit qxEditFinish(qxScriptServices* services = nullptr);

    void GetClassName(qxString& name) const override { name = u"qxEditFinish"; }
    bool EditSettings(qxEditorUserInterface& ui) override;
    // The lines stay empty.
    void RefreshSummary() override;
};
