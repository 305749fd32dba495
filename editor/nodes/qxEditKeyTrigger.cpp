// qxEditKeyTrigger: its fixed summary and its empty dialog.
#include "editor/nodes/qxEditKeyTrigger.h"

#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxSettingsForm.h"

// Shows two constant summary lines and a form without fields. Accepting the form writes the same
// lines and the Condition colours again, so no value of the runtime part changes here and the text
// never reflects one.
qxEditKeyTrigger::qxEditKeyTrigger(qxScriptServices* services) : qxEditNodeOf(services)
{
    summaryLines.SetLineCount(2);
    RegisterLinkList(kNormalLink, &targets);
    qxEditKeyTrigger::RefreshSummary();
}

bool qxEditKeyTrigger::EditSettings(qxEditorUserInterface& ui)
{
    qxSettingsForm form(kDialog, u"Dialog", u"Type");
    if (!ui.RunSettings(form))
        return false;
    RefreshSummary();
    return true;
}

void qxEditKeyTrigger::RefreshSummary()
{
    summaryLines.SetLine(0, u"Type: ToDo");
    summaryLines.SetLine(1, u"KeyCount: ToDo");
    SetGroupColours(qxNodeGroup::Condition);
}
