// qxEditCompareTrigger: its link lists, its summary and its settings dialog.
#include "editor/nodes/qxEditCompareTrigger.h"

#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxSettingsForm.h"

#include "base/qxFormat.h"

// Gives the comparison four link lists, one for each link kind it registers, and a one-line
// summary of its mode. ModeText supplies the wording for both the dialog and the summary, so the
// two agree.
qxEditCompareTrigger::qxEditCompareTrigger(qxScriptServices* services) : qxEditNodeOf(services)
{
    summaryLines.SetLineCount(1);
    RegisterLinkList(kNormalLink, &targets);
    RegisterLinkList(kSubjectLink, &listA);
    RegisterLinkList(kTargetLink, &listB);
    RegisterLinkList(kAlternateLink, &elseTargets);
    qxEditCompareTrigger::RefreshSummary();
}

qxString qxEditCompareTrigger::ModeText(int32_t mode)
{
    return mode == 1 ? qxString(u"!=") : qxString(u"==");
}

bool qxEditCompareTrigger::EditSettings(qxEditorUserInterface& ui)
{
    qxSettingsForm form(kDialog, u"Compare Trigger", u"Compare Trigger Settings");
    // The order of the texts is the stored value: index 0 is "==", index 1 is "!=". A loaded mode
    // of 7 shows as "==".
    form.AddChoice(kModeControl, u"Mode", {ModeText(0), ModeText(1)}, compareMode == 1 ? 1 : 0);
    if (!ui.RunSettings(form))
        return false;
    // Confirming normalises the mode, so that 7 becomes 0; Cancel would have kept it.
    compareMode = form.GetInt(kModeControl, 0) == 1 ? 1 : 0;
    RefreshSummary();
    return true;
}

void qxEditCompareTrigger::RefreshSummary()
{
    summaryLines.SetLine(0, FormatString("Operation: %s", ModeText(compareMode)));
    SetGroupColours(qxNodeGroup::Condition);
}
