// qxEditPlayerCarTrigger: its link lists and its empty dialog.
#include "editor/qxEditPlayerCarTrigger.h"

#include "editor/qxEditNodeRules.h"
#include "editor/qxEditorUserInterface.h"
#include "editor/qxSettingsForm.h"

// Sorts links by kind: a Normal link goes into the enter or leave list picked from its target, and
// links of other kinds are left to the base class. MayLinkTo asks VolumeEventListFor, so it allows
// a Normal link only where there is a list to hold it.
qxEditPlayerCarTrigger::qxEditPlayerCarTrigger(qxScriptServices* services) : qxEditNodeOf(services)
{
    summaryLines.SetLineCount(1);
    RegisterLinkList(kNormalLink, &enterTargets);
    RegisterLinkList(kNormalLink, &leaveTargets);
    RegisterLinkList(kSubjectLink, &targets);
    // The class name fixes the call to this class's own version, the only one that suits a
    // constructor.
    qxEditPlayerCarTrigger::RefreshSummary();
}

bool qxEditPlayerCarTrigger::MayLinkTo(qxEditNode& target, int32_t kind)
{
    return kind != kNormalLink || VolumeEventListFor(target, enterTargets, leaveTargets) != nullptr;
}

void qxEditPlayerCarTrigger::AddLink(qxEditNode& target, int32_t kind)
{
    if (kind != kNormalLink)
    {
        qxEditNodeOf::AddLink(target, kind);
        return;
    }
    AddVolumeEventLink(target, enterTargets, leaveTargets);
}

void qxEditPlayerCarTrigger::RemoveLink(qxEditNode& target, int32_t kind)
{
    if (kind != kNormalLink)
    {
        qxEditNodeOf::RemoveLink(target, kind);
        return;
    }
    RemoveVolumeEventLink(target, enterTargets, leaveTargets);
}

bool qxEditPlayerCarTrigger::EditSettings(qxEditorUserInterface& ui)
{
    qxSettingsForm form(kDialog, u"Enter/Leave Event", u"");
    // The form has no fields, so confirming it copies nothing back and only gives the result true.
    if (!ui.RunSettings(form))
        return false;
    RefreshSummary();
    return true;
}

void qxEditPlayerCarTrigger::RefreshSummary()
{
    SetGroupColours(qxNodeGroup::Action);
}
