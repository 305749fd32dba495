// qxEditScriptParameter: its summary and its settings dialog.
#include "editor/nodes/qxEditScriptParameter.h"

#include "editor/nodes/qxEditNodeRules.h"

// Shows the parameter's name as the node's one line and rebuilds it after the name dialog is
// confirmed.
qxEditScriptParameter::qxEditScriptParameter(qxScriptServices* services) : qxEditNodeOf(services)
{
    summaryLines.SetLineCount(1);
    RegisterLinkList(kNormalLink, &targets);
    // Naming the class pins the call to this version, the one a virtual call would also reach
    // during construction.
    qxEditScriptParameter::RefreshSummary();
}

bool qxEditScriptParameter::EditSettings(qxEditorUserInterface& ui)
{
    if (!EditNameSetting(ui, kDialog, u"Script Parameter", kNameControl, parameterName))
        return false;
    RefreshSummary();
    return true;
}

void qxEditScriptParameter::RefreshSummary()
{
    summaryLines.SetLine(0, parameterName);
    SetGroupColours(qxNodeGroup::Action);
}
