// qxEditControlItem: its link rules, its summary and its settings dialog.
#include "editor/nodes/qxEditControlItem.h"

#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxEditNodeRules.h"
#include "editor/nodes/qxSettingsForm.h"

// Edits a control and its switch setting as two indexes into name tables, which the dialog and the
// summary share. Normal and Subject links go into lists, while the Target link fills the single
// handle aimTrigger, which CanStartLink checks before another may begin.
qxEditControlItem::qxEditControlItem(qxScriptServices* services) : qxEditNodeOf(services)
{
    summaryLines.SetLineCount(2);
    RegisterLinkList(kNormalLink, &targets);
    RegisterLinkList(kSubjectLink, &carTriggers);
    RegisterSingleLink(kTargetLink, &aimTrigger);
    skipAcceptCheck = true;
    qxEditControlItem::RefreshSummary();
}

// A Target link may start only while aimTrigger is 0, so an existing one must be cleared first.
// Normal and Subject links have no such limit, and any other kind, Alternate included, is refused.
bool qxEditControlItem::CanStartLink(int32_t kind) const
{
    if (kind == kTargetLink)
        return aimTrigger == 0;
    return kind == kNormalLink || kind == kSubjectLink;
}

bool qxEditControlItem::EditSettings(qxEditorUserInterface& ui)
{
    qxSettingsForm form(kDialog, u"Control Item", u"");
    form.AddChoice(kControlControl, u"", NameTexts(kControlNames), controlKind);
    form.AddChoice(kSwitchControl, u"", NameTexts(kSwitchNames), controlValue);
    if (!ui.RunSettings(form))
        return false;
    // Each choice is read back against the table that filled it, since the stored number is a
    // position in that table.
    controlKind = ChosenIndex(form, kControlControl, kControlNames, controlKind);
    controlValue = ChosenIndex(form, kSwitchControl, kSwitchNames, controlValue);
    RefreshSummary();
    return true;
}

void qxEditControlItem::RefreshSummary()
{
    summaryLines.SetLine(0, NameAt(kControlNames, controlKind));
    summaryLines.SetLine(1, NameAt(kSwitchNames, controlValue));
    SetGroupColours(qxNodeGroup::Action);
}
