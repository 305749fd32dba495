// qxEditScriptLink: the node of the link to another script (qxScriptLink): an action that shows the script's
// name, with Normal links into the runtime targets that skip the targets' consent and a dialog for the name.
#pragma once

#include "editor/nodes/qxEditNodeOf.h"

#include "script/actions/qxScriptLink.h"

class qxEditScriptLink : public qxEditNodeOf<qxScriptLink>
{
  public:
    static constexpr int32_t kDialog = 237;
    static constexpr int32_t kNameControl = 1100;

    explicit qxEditScriptLink(qxScriptServices* services = nullptr);

    void GetClassName(qxString& name) const override { name = u"qxEditScriptLink"; }
    bool EditSettings(qxEditorUserInterface& ui) override;
    // The name as it stands.
    void RefreshSummary() override;
};
