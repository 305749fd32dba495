// qxEditTimeTrigger: the node of the timer (qxTimeTrigger): a condition that shows its duration, with Normal
// links into the runtime targets and a settings dialog for the duration.
#pragma once

#include "editor/nodes/qxEditNodeOf.h"

#include "script/actions/qxTimeTrigger.h"

class qxEditTimeTrigger : public qxEditNodeOf<qxTimeTrigger>
{
  public:
    // The settings dialog and its one field.
    static constexpr int32_t kDialog = 166;
    static constexpr int32_t kDurationControl = 1011;

    explicit qxEditTimeTrigger(qxScriptServices* services = nullptr);

    void GetClassName(qxString& name) const override { name = u"qxEditTimeTrigger"; }
    bool EditSettings(qxEditorUserInterface& ui) override;
    // "Time: %.2f" of the duration.
    void RefreshSummary() override;
};
