// qxEditDummyTrigger: construction and the colours set again after loading.
#include "editor/qxEditDummyTrigger.h"

qxEditDummyTrigger::qxEditDummyTrigger(qxScriptServices* services) : qxEditNodeOf(services)
{
    summaryLines.SetLineCount(1);
    RegisterLinkList(kNormalLink, &targets);
    RefreshSummary();
}

void qxEditDummyTrigger::RefreshSummary()
{
    SetGroupColours(qxNodeGroup::Condition);
}
