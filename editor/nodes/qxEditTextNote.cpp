// qxEditTextNote: its summary and its settings dialog.
#include "editor/nodes/qxEditTextNote.h"

#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxEditNodeRules.h"
#include "editor/nodes/qxSettingsForm.h"

qxEditTextNote::qxEditTextNote(qxScriptServices* services) : qxEditNodeOf(services)
{
    summaryLines.SetLineCount(1);
    RegisterLinkList(kNormalLink, &targets);
    qxEditTextNote::RefreshSummary();
}

bool qxEditTextNote::EditSettings(qxEditorUserInterface& ui)
{
    qxSettingsForm form(kDialog, u"Text note:", u"");
    // The file keeps the note as a byte string, as it does names.
    form.AddMultiLineText(kTextControl, u"Change the text of this note:", ShownLineBreaks(text), true);
    if (!ui.RunSettings(form))
        return false;
    text = MultiLineSetting(form, kTextControl, text);
    RefreshSummary();
    return true;
}

void qxEditTextNote::RefreshSummary()
{
    summaryLines.SetLine(0, OneLine(text));
    SetGroupColours(qxNodeGroup::Condition);
}
