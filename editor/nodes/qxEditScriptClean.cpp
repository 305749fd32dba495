// qxEditScriptClean: its summary and its settings dialog.
#include "editor/nodes/qxEditScriptClean.h"

#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxEditNodeRules.h"
#include "editor/nodes/qxSettingsForm.h"

#include "base/qxFormat.h"

// Puts the script cleaner's one flag on the node's single summary line and in a dialog; the dialog
// writes the flag, then has the line rebuilt from it.
qxEditScriptClean::qxEditScriptClean(qxScriptServices* services) : qxEditNodeOf(services)
{
    summaryLines.SetLineCount(1);
    RegisterLinkList(kNormalLink, &targets);
    skipAcceptCheck = true;
    qxEditScriptClean::RefreshSummary();
}

bool qxEditScriptClean::EditSettings(qxEditorUserInterface& ui)
{
    qxSettingsForm form(kDialog, u"Script Clean", u"");
    form.AddCheck(kCleanWorldControl, u"Clean World", cleanWorld != 0);
    if (!ui.RunSettings(form))
        return false;
    // Folds any non-zero answer to 1, so a returned 5 is stored as 1; a cancelled dialog has
    // already left with the flag untouched.
    cleanWorld = form.GetInt(kCleanWorldControl, cleanWorld) != 0 ? 1 : 0;
    RefreshSummary();
    return true;
}

void qxEditScriptClean::RefreshSummary()
{
    summaryLines.SetLine(0, FormatString("CleanWorld = %s", BoolText(cleanWorld != 0)));
    SetGroupColours(qxNodeGroup::Action);
}
