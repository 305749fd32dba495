// qxEditEntityKilledEvent: its summary and its settings dialog.
#include "editor/nodes/qxEditEntityKilledEvent.h"

#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxEditNodeRules.h"
#include "editor/nodes/qxSettingsForm.h"

#include "base/qxFormat.h"

// Edits the two modes of the event as check boxes and shows the first of them on the node. A mode
// is a number while a box is only on or off, so nonzero is shown as ticked.
qxEditEntityKilledEvent::qxEditEntityKilledEvent(qxScriptServices* services) : qxEditNodeOf(services)
{
    summaryLines.SetLineCount(1);
    RegisterLinkList(kNormalLink, &targets);
    qxEditEntityKilledEvent::RefreshSummary();
}

bool qxEditEntityKilledEvent::EditSettings(qxEditorUserInterface& ui)
{
    qxSettingsForm form(kDialog, u"Entity Killed Event", u"");
    form.AddCheck(kReportControl, u"Refer to Killer", reportMode != 0);
    form.AddCheck(kFireControl, u"Check for all entities", fireMode != 0);
    if (!ui.RunSettings(form))
        return false;
    // The stored mode goes in beside the tick, as the tick alone cannot tell one nonzero mode from
    // another.
    reportMode = ModeFromCheck(reportMode, form.GetInt(kReportControl, 0) != 0);
    fireMode = ModeFromCheck(fireMode, form.GetInt(kFireControl, 0) != 0);
    RefreshSummary();
    return true;
}

void qxEditEntityKilledEvent::RefreshSummary()
{
    // A change to fireMode does not show here.
    summaryLines.SetLine(0, FormatString("Refer killer = %s", BoolText(reportMode != 0)));
    SetGroupColours(qxNodeGroup::Action);
}
