// qxEditMPCreateCar: its link rules, its summary and its settings dialog.
#include "editor/nodes/qxEditMPCreateCar.h"

#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxEditNodeRules.h"
#include "editor/nodes/qxSettingsForm.h"

#include "base/qxFormat.h"

// Ties two link lists of the runtime part to link kinds and edits the car fields and the random
// flag through one form. AddCarFields fills that form and TakeCarFields reads it back after
// confirmation, so the two must agree on their controls.
qxEditMPCreateCar::qxEditMPCreateCar(qxScriptServices* services) : qxEditNodeOf(services)
{
    summaryLines.SetLineCount(1);
    RegisterLinkList(kNormalLink, &targets);
    RegisterLinkList(kSubjectLink, &spawnLocations);
    qxEditMPCreateCar::RefreshSummary();
}

bool qxEditMPCreateCar::CanStartLink(int32_t kind) const
{
    return kind == kNormalLink || kind == kSubjectLink;
}

bool qxEditMPCreateCar::EditSettings(qxEditorUserInterface& ui)
{
    qxSettingsForm form(kDialog, u"MP Create Car", u"");
    AddCarFields(form, *this);
    form.AddCheck(kRandomLocationsControl, u"Random Locations", randomLocations != 0);
    if (!ui.RunSettings(form))
        return false;
    TakeCarFields(form, *this);
    // Confirming reduces the flag to 0 or 1: a stored 5 becomes 1.
    randomLocations = form.GetInt(kRandomLocationsControl, randomLocations) != 0 ? 1 : 0;
    RefreshSummary();
    return true;
}

void qxEditMPCreateCar::RefreshSummary()
{
    // Tests for nonzero just as the dialog does, so a loaded 5 reads as true in both.
    summaryLines.SetLine(0, FormatString("RandomLocations = %s", BoolText(randomLocations != 0)));
    SetGroupColours(qxNodeGroup::Action);
}
