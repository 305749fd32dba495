// qxEditEndGame: its summary and its settings dialog.
#include "editor/nodes/qxEditEndGame.h"

#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxEditNodeRules.h"
#include "editor/nodes/qxSettingsForm.h"

#include "base/qxFormat.h"

// Edits the silent and success flags through one form and mirrors them on two summary lines. Both
// flags are stored together after RunSettings returns true and RefreshSummary follows, so the
// lines match the fields; when it returns false, neither flag changes.
qxEditEndGame::qxEditEndGame(qxScriptServices* services) : qxEditNodeOf(services)
{
    summaryLines.SetLineCount(2);
    RegisterLinkList(kNormalLink, &targets);
    qxEditEndGame::RefreshSummary();
}

bool qxEditEndGame::EditSettings(qxEditorUserInterface& ui)
{
    qxSettingsForm form(kDialog, u"Dialog", u"");
    form.AddCheck(kSilentControl, u"Silent", silent != 0);
    form.AddCheck(kSuccessControl, u"Succes", success != 0);
    if (!ui.RunSettings(form))
        return false;
    // The comparison turns every nonzero value into 1, here and for success below.
    silent = form.GetInt(kSilentControl, silent) != 0 ? 1 : 0;
    success = form.GetInt(kSuccessControl, success) != 0 ? 1 : 0;
    RefreshSummary();
    return true;
}

void qxEditEndGame::RefreshSummary()
{
    summaryLines.SetLine(0, FormatString("Silent : %s", BoolText(silent != 0)));
    summaryLines.SetLine(1, FormatString("Success : %s", BoolText(success != 0)));
    SetGroupColours(qxNodeGroup::Action);
}
