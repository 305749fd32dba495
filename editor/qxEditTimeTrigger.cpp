// qxEditTimeTrigger: its summary and its settings dialog.
#include "editor/qxEditTimeTrigger.h"

#include "editor/qxEditorUserInterface.h"
#include "editor/qxSettingsForm.h"

#include "base/qxFormat.h"

// Shows the trigger's duration on its one summary line and lets a dialog change it. The form works
// on a copy of duration, which is written back only after the user confirms; RefreshSummary then
// rebuilds the line from the new value.
qxEditTimeTrigger::qxEditTimeTrigger(qxScriptServices* services) : qxEditNodeOf(services)
{
    summaryLines.SetLineCount(1);
    RegisterLinkList(kNormalLink, &targets);
    RefreshSummary();
}

bool qxEditTimeTrigger::EditSettings(qxEditorUserInterface& ui)
{
    qxSettingsForm form;
    form.dialog = kDialog;
    form.caption = u"Time Trigger";
    form.group = u"Time Trigger Settings:";
    qxSettingsField field;
    field.control = kDurationControl;
    field.label = u"Time in seconds:";
    field.kind = qxSettingsField::Kind::Float;
    field.floatValue = duration;
    form.fields.push_back(field);
    if (!ui.RunSettings(form))
        return false;
    if (const qxSettingsField* const entered = form.Find(kDurationControl))
        duration = entered->floatValue;
    RefreshSummary();
    return true;
}

void qxEditTimeTrigger::RefreshSummary()
{
    // Rounded for display only: 2.5 shows as "Time: 2.50", and duration keeps its full precision.
    summaryLines.SetLine(0, FormatString("Time: %.2f", duration));
    SetGroupColours(qxNodeGroup::Condition);
}
