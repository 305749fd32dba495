// qxEditCountTrigger: its summary and its settings dialog.
#include "editor/nodes/qxEditCountTrigger.h"

#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxSettingsForm.h"

#include "base/qxFormat.h"

// Lets the designer view and change a counter's operator, start count and limit. The constructor
// binds Normal links to the runtime targets and fills the summary. EditSettings copies the three
// stored values into a form and writes them back only once it is confirmed, then has
// RefreshSummary rebuild the lines from what is now stored.
qxEditCountTrigger::qxEditCountTrigger(qxScriptServices* services) : qxEditNodeOf(services)
{
    summaryLines.SetLineCount(3);
    RegisterLinkList(kNormalLink, &targets);
    qxEditCountTrigger::RefreshSummary();
}

bool qxEditCountTrigger::EditSettings(qxEditorUserInterface& ui)
{
    qxSettingsForm form(kDialog, u"Count Trigger", u"Count Trigger Settings");
    std::vector<qxString> operators;
    for (int32_t i = 0; i < kOperatorCount; ++i)
        operators.push_back(OperatorText(i));
    // A stored code without a text shows as "==", as the summary does; confirming stores that.
    const bool known = operation >= 0 && operation < kOperatorCount;
    form.AddChoice(kModeControl, u"Mode", std::move(operators), known ? operation : 0);
    form.AddInt(kStartControl, u"Initial Count", startCount);
    form.AddInt(kMaxControl, u"Max Count", maxCount);
    if (!ui.RunSettings(form))
        return false;
    const int32_t chosen = form.GetInt(kModeControl, 0);
    // The choice's index is also the operator code, because the texts were added in code order.
    // With seven texts, 6 is stored as it is, while 7 or -1 becomes 0.
    operation = chosen >= 0 && chosen < kOperatorCount ? chosen : 0;
    startCount = form.GetInt(kStartControl, startCount);
    maxCount = form.GetInt(kMaxControl, maxCount);
    RefreshSummary();
    return true;
}

void qxEditCountTrigger::RefreshSummary()
{
    summaryLines.SetLine(0, FormatString("Operation: %s", OperatorText(operation)));
    summaryLines.SetLine(1, FormatString("Initial Count: %d", startCount));
    summaryLines.SetLine(2, FormatString("Max Count: %d", maxCount));
    SetGroupColours(qxNodeGroup::Condition);
}
