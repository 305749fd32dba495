// qxEditRandomTrigger: its summary and its settings dialog.
#include "editor/nodes/qxEditRandomTrigger.h"

#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxSettingsForm.h"

#include "base/qxFormat.h"

// Links the node to its runtime targets and lets the author edit the count, which stays as it was
// when the dialog is cancelled.
qxEditRandomTrigger::qxEditRandomTrigger(qxScriptServices* services) : qxEditNodeOf(services)
{
    summaryLines.SetLineCount(1);
    RegisterLinkList(kNormalLink, &targets);
    qxEditRandomTrigger::RefreshSummary();
}

bool qxEditRandomTrigger::EditSettings(qxEditorUserInterface& ui)
{
    qxSettingsForm form(kDialog, u"Dialog", u"Random Trigger Settings");
    form.AddInt(kCountControl, u"Count", fireCount);
    if (!ui.RunSettings(form))
        return false;
    fireCount = form.GetInt(kCountControl, fireCount);
    // Must follow the store: the summary line is formatted from fireCount, so refreshing earlier
    // would leave the old number on the diagram.
    RefreshSummary();
    return true;
}

void qxEditRandomTrigger::RefreshSummary()
{
    summaryLines.SetLine(0, FormatString("Count = %d", fireCount));
    SetGroupColours(qxNodeGroup::Condition);
}
