// qxEditScriptLink: its summary and its settings dialog.
#include "editor/nodes/qxEditScriptLink.h"

#include "editor/nodes/qxEditNodeRules.h"

// Keeps the node's single summary line equal to the linked script's name, both at construction and
// after the name dialog is confirmed.
qxEditScriptLink::qxEditScriptLink(qxScriptServices* services) : qxEditNodeOf(services)
{
    // Comes before the refresh, because SetLine ignores a line outside the count.
    summaryLines.SetLineCount(1);
    RegisterLinkList(kNormalLink, &targets);
    skipAcceptCheck = true;
    qxEditScriptLink::RefreshSummary();
}

bool qxEditScriptLink::EditSettings(qxEditorUserInterface& ui)
{
    if (!EditNameSetting(ui, kDialog, u"Script Link", kNameControl, scriptName))
        return false;
    RefreshSummary();
    return true;
}

void qxEditScriptLink::RefreshSummary()
{
    summaryLines.SetLine(0, scriptName);
    SetGroupColours(qxNodeGroup::Action);
}
