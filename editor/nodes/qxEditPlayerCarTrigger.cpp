// qxEditPlayerCarTrigger: its Subject list and its empty dialog.
#include "editor/nodes/qxEditPlayerCarTrigger.h"

#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxSettingsForm.h"

// Sets up one blank summary line, sends Subject links into the runtime targets, and runs a dialog
// without fields, where OK differs from Cancel only by setting the colours again and returning
// true.
qxEditPlayerCarTrigger::qxEditPlayerCarTrigger(qxScriptServices* services) : qxEditEventSourceOf(services)
{
    summaryLines.SetLineCount(1);
    RegisterLinkList(kSubjectLink, &targets);
    qxEditPlayerCarTrigger::RefreshSummary();
}

bool qxEditPlayerCarTrigger::EditSettings(qxEditorUserInterface& ui)
{
    qxSettingsForm form(kDialog, u"Enter/Leave Event", u"");
    if (!ui.RunSettings(form))
        return false;
    RefreshSummary();
    return true;
}

void qxEditPlayerCarTrigger::RefreshSummary()
{
    SetGroupColours(qxNodeGroup::Action);
}
