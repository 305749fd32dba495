// qxEditFinish: its link lists and its settings dialog.
#include "editor/nodes/qxEditFinish.h"

#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxSettingsForm.h"

// Gives the four link kinds a list each and edits the lap count, bonus model and bonus text key
// through a form. The three values are stored only after RunSettings returns true. None of them
// appears on the node, whose two summary lines are never written here.
qxEditFinish::qxEditFinish(qxScriptServices* services) : qxEditNodeOf(services)
{
    summaryLines.SetLineCount(2);
    RegisterLinkList(kNormalLink, &targets);
    RegisterLinkList(kSubjectLink, &subjectTriggers);
    RegisterLinkList(kTargetLink, &targetTriggers);
    RegisterLinkList(kAlternateLink, &alternateTargets);
    skipAcceptCheck = true;
    qxEditFinish::RefreshSummary();
}

bool qxEditFinish::EditSettings(qxEditorUserInterface& ui)
{
    qxSettingsForm form(kDialog, u"Finish", u"");
    form.AddInt(kLapCountControl, u"LapCount", lapCount);
    form.AddText(kBonusModelControl, u"Bonus name", bonusModel, true);
    form.AddInt(kBonusTextControl, u"Bonus text key", bonusTextKey);
    if (!ui.RunSettings(form))
        return false;
    lapCount = form.GetInt(kLapCountControl, lapCount);
    bonusModel = form.GetText(kBonusModelControl, bonusModel);
    bonusTextKey = form.GetInt(kBonusTextControl, bonusTextKey);
    RefreshSummary();
    return true;
}

void qxEditFinish::RefreshSummary()
{
    // Sets colours only, so a new lapCount or bonus leaves the node's text as it was.
    SetGroupColours(qxNodeGroup::Action);
}
