// qxEditEntityKilledEvent: the node of the entity-killed event (qxEntityKilledEvent): an action that shows whether
// it reports the killer, with Normal links into the runtime targets and a dialog for its two modes.
#pragma once

#include "editor/nodes/qxEditNodeOf.h"

#include "script/actions/qxEntityKilledEvent.h"

class qxEditEntityKilledEvent : public qxEditNodeOf<qxEntityKilledEvent>
{
  public:
    static constexpr int32_t kDialog = 261;
    static constexpr int32_t kReportControl = 1110;
    static constexpr int32_t kFireControl = 1101;

    explicit qxEditEntityKilledEvent(qxScriptServices* services = nullptr);

    void GetClassName(qxString& name) const override { name = u"qxEditEntityKilledEvent"; }
    bool EditSettings(qxEditorUserInterface& ui) override;
    // "Refer killer = %s".
    void RefreshSummary() override;
};
