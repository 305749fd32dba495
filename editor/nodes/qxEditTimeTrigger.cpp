// qxEditTimeTrigger: its summary and its settings dialog.
#include "editor/nodes/qxEditTimeTrigger.h"

#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxSettingsForm.h"

#include "base/qxFormat.h"

// Holds one duration in seconds, edited in a dialog and shown as the node's single line.
qxEditTimeTrigger::qxEditTimeTrigger(qxScriptServices* services) : qxEditNodeOf(services)
{
    summaryLines.SetLineCount(1);
    RegisterLinkList(kNormalLink, &targets);
    // While the constructor runs, a virtual call reaches this class's version, so a class derived
    // from this one would not have its own refresh run here.
    RefreshSummary();
}

bool qxEditTimeTrigger::EditSettings(qxEditorUserInterface& ui)
{
    qxSettingsForm form(kDialog, u"Time Trigger", u"Time Trigger Settings:");
    form.AddFloat(kDurationControl, u"Time in seconds:", duration);
    if (!ui.RunSettings(form))
        return false;
    duration = form.GetFloat(kDurationControl, duration);
    RefreshSummary();
    return true;
}

void qxEditTimeTrigger::RefreshSummary()
{
    summaryLines.SetLine(0, FormatString("Time: %.2f", duration));
    SetGroupColours(qxNodeGroup::Condition);
}
