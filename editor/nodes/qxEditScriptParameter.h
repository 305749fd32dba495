// qxEditScriptParameter: the node of the named script parameter (qxScriptParameter): an action that shows the
// parameter's name, with Normal links into the runtime targets and a dialog for the name.
#pragma once

#include "editor/nodes/qxEditNodeOf.h"

#include "script/machinery/qxScriptParameter.h"

class qxEditScriptParameter : public qxEditNodeOf<qxScriptParameter>
{
  public:
    static constexpr int32_t kDialog = 291;
    static constexpr int32_t kNameControl = 1097;

    explicit qxEditScriptParameter(qxScriptServices* services = nullptr);

    void GetClassName(qxString& name) const override { name = u"qxEditScriptParameter"; }
    bool EditSettings(qxEditorUserInterface& ui) override;
    // The name as it stands.
    void RefreshSummary() override;
};
