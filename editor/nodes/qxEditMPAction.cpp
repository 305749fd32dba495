// qxEditMPAction: its link rules, its summary and its settings dialog.
#include "editor/nodes/qxEditMPAction.h"

#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxEditNodeRules.h"
#include "editor/nodes/qxSettingsForm.h"

// Wires the node's link kinds to the handle fields of its runtime part, decides which links may
// start, and carries the settings from those fields through a form and back. The constructor and a
// confirmed dialog both finish with RefreshSummary, so the line shown follows the stored action.
qxEditMPAction::qxEditMPAction(qxScriptServices* services) : qxEditNodeOf(services)
{
    summaryLines.SetLineCount(1);
    RegisterLinkList(kNormalLink, &targets);
    RegisterLinkList(kSubjectLink, &receivers);
    RegisterSingleLink(kTargetLink, &sourceTrigger);
    skipAcceptCheck = true;
    qxEditMPAction::RefreshSummary();
}

bool qxEditMPAction::CanStartLink(int32_t kind) const
{
    // Handle 0 means no source is linked.
    if (kind == kTargetLink)
        return sourceTrigger == 0;
    return kind == kNormalLink || kind == kSubjectLink;
}

bool qxEditMPAction::EditSettings(qxEditorUserInterface& ui)
{
    qxSettingsForm form(kDialog, u"MP Action", u"");
    form.AddChoice(kActionControl, u"", NameTexts(kActionNames), action);
    form.AddInt(kValueControl, u"", value);
    if (!ui.RunSettings(form))
        return false;
    // An answer outside the seven names, 0 to 6, leaves the stored action as it was.
    action = ChosenIndex(form, kActionControl, kActionNames, action);
    value = form.GetInt(kValueControl, value);
    RefreshSummary();
    return true;
}

void qxEditMPAction::RefreshSummary()
{
    summaryLines.SetLine(0, NameAt(kActionNames, action));
    SetGroupColours(qxNodeGroup::Action);
}
