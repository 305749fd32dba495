// qxEditGiveItem: its link lists, its summary and its settings dialog.
#include "editor/nodes/qxEditGiveItem.h"

#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxEditNodeRules.h"
#include "editor/nodes/qxSettingsForm.h"

// Lets the designer pick itemKind from kItemNames and shows the chosen name on the node. The same
// table fills the choice, turns the answer back into a number and supplies the summary text, so
// its order must match the stored numbers.
qxEditGiveItem::qxEditGiveItem(qxScriptServices* services) : qxEditNodeOf(services)
{
    summaryLines.SetLineCount(1);
    RegisterLinkList(kNormalLink, &targets);
    RegisterLinkList(kSubjectLink, &carTriggers);
    skipAcceptCheck = true;
    qxEditGiveItem::RefreshSummary();
}

bool qxEditGiveItem::EditSettings(qxEditorUserInterface& ui)
{
    qxSettingsForm form(kDialog, u"Give Item", u"");
    form.AddChoice(kItemControl, u"", NameTexts(kItemNames), itemKind);
    if (!ui.RunSettings(form))
        return false;
    itemKind = ChosenIndex(form, kItemControl, kItemNames, itemKind);
    RefreshSummary();
    return true;
}

void qxEditGiveItem::RefreshSummary()
{
    // An itemKind of 3 shows "Boost".
    summaryLines.SetLine(0, NameAt(kItemNames, itemKind));
    SetGroupColours(qxNodeGroup::Action);
}
