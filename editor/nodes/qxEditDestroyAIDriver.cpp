// qxEditDestroyAIDriver: its summary and its settings dialog.
#include "editor/nodes/qxEditDestroyAIDriver.h"

#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxEditNodeRules.h"
#include "editor/nodes/qxSettingsForm.h"

#include "base/qxFormat.h"

// Lets the designer edit the keepCar flag and shows it on the node's single summary line. The form
// starts from the stored flag, and the flag is written back only after RunSettings returns true;
// RefreshSummary then brings the line into step.
qxEditDestroyAIDriver::qxEditDestroyAIDriver(qxScriptServices* services) : qxEditNodeOf(services)
{
    summaryLines.SetLineCount(1);
    RegisterLinkList(kNormalLink, &targets);
    qxEditDestroyAIDriver::RefreshSummary();
}

bool qxEditDestroyAIDriver::EditSettings(qxEditorUserInterface& ui)
{
    qxSettingsForm form(kDialog, u"Dialog", u"");
    form.AddCheck(kKeepCarControl, u"Keep Car", keepCar != 0);
    if (!ui.RunSettings(form))
        return false;
    // Folds a nonzero value to 1, so 0 and 1 are the only results.
    keepCar = form.GetInt(kKeepCarControl, keepCar) != 0 ? 1 : 0;
    RefreshSummary();
    return true;
}

void qxEditDestroyAIDriver::RefreshSummary()
{
    summaryLines.SetLine(0, FormatString("Keep Car : %s", BoolText(keepCar != 0)));
    SetGroupColours(qxNodeGroup::Action);
}
