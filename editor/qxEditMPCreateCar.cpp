// qxEditMPCreateCar: its link rules, its summary and its settings dialog.
#include "editor/qxEditMPCreateCar.h"

#include "editor/qxEditNodeRules.h"
#include "editor/qxEditorUserInterface.h"
#include "editor/qxSettingsForm.h"

#include "base/qxFormat.h"

// Sets up the multiplayer variant of the car-creating node, with Normal links to targets and
// Subject links to spawn locations. Its settings make a round trip through a form: fields are
// copied in, the dialog runs, and confirmed values are copied back before the summary is rebuilt.
qxEditMPCreateCar::qxEditMPCreateCar(qxScriptServices* services) : qxEditNodeOf(services)
{
    summaryLines.SetLineCount(1);
    RegisterLinkList(kNormalLink, &targets);
    RegisterLinkList(kSubjectLink, &spawnLocations);
    qxEditMPCreateCar::RefreshSummary();
}

bool qxEditMPCreateCar::CanStartLink(int32_t kind) const
{
    // The same two kinds for which the constructor registers a list; a further kind has to be
    // added in both places.
    return kind == kNormalLink || kind == kSubjectLink;
}

bool qxEditMPCreateCar::EditSettings(qxEditorUserInterface& ui)
{
    qxSettingsForm form(kDialog, u"MP Create Car", u"");
    form.AddFloat(kVelocityControl, u"Velocity ", velocity.z);
    form.AddFloat(kHealthControl, u"HP", health);
    form.AddFloat(kMaxHealthControl, u"Max HP", maxHealth);
    form.AddCheck(kHornControl, u"Turn on horn", horn != 0);
    form.AddCheck(kLightsControl, u"Turn on lights", lights != 0);
    form.AddText(kDriverControl, u"Driver", driverName, true);
    form.AddFloat(kPriorityControl, u"Priority", priority);
    form.AddCheck(kRandomLocationsControl, u"Random Locations", randomLocations != 0);
    if (!ui.RunSettings(form))
        return false;
    velocity.z = form.GetFloat(kVelocityControl, velocity.z);
    health = form.GetFloat(kHealthControl, health);
    maxHealth = form.GetFloat(kMaxHealthControl, maxHealth);
    horn = form.GetInt(kHornControl, horn) != 0 ? 1 : 0;
    lights = form.GetInt(kLightsControl, lights) != 0 ? 1 : 0;
    driverName = form.GetText(kDriverControl, driverName);
    priority = form.GetFloat(kPriorityControl, priority);
    // The current value is the fallback if the form lacks the control, and the result is
    // normalised to 0 or 1.
    randomLocations = form.GetInt(kRandomLocationsControl, randomLocations) != 0 ? 1 : 0;
    // Comes after the copying because the summary line prints randomLocations.
    RefreshSummary();
    return true;
}

void qxEditMPCreateCar::RefreshSummary()
{
    summaryLines.SetLine(0, FormatString("RandomLocations = %s", BoolText(randomLocations != 0)));
    SetGroupColours(qxNodeGroup::Action);
}
