// qxEditLoadSky: its summary and its settings dialog.
#include "editor/nodes/qxEditLoadSky.h"

#include "editor/nodes/qxEditNodeRules.h"

// Edits skyName through the shared single-name dialog and shows it on one summary line.
qxEditLoadSky::qxEditLoadSky(qxScriptServices* services) : qxEditNodeOf(services)
{
    summaryLines.SetLineCount(1);
    RegisterLinkList(kNormalLink, &targets);
    qxEditLoadSky::RefreshSummary();
}

bool qxEditLoadSky::EditSettings(qxEditorUserInterface& ui)
{
    // The helper receives skyName itself, so no assignment follows; false skips the refresh.
    if (!EditNameSetting(ui, kDialog, u"Load Sky", kNameControl, skyName))
        return false;
    RefreshSummary();
    return true;
}

void qxEditLoadSky::RefreshSummary()
{
    summaryLines.SetLine(0, skyName);
    SetGroupColours(qxNodeGroup::Action);
}
