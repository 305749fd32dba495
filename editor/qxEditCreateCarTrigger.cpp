// qxEditCreateCarTrigger: its summary, its settings dialog and the pose from the game.
#include "editor/qxEditCreateCarTrigger.h"

#include "editor/qxEditNodeRules.h"
#include "editor/qxEditTypeLists.h"
#include "editor/qxEditorUserInterface.h"
#include "editor/qxSettingsForm.h"

#include "base/qxFormat.h"
#include "script/qxScriptMessages.h"

#include <algorithm>
#include <cstdint>
#include <limits>

// Sets up the editor node that creates a car, edits its fields through a settings form and takes
// over a pose sent to it as a message. EditSettings copies the fields into a form, lets the user
// interface run it, and on confirmation writes the values back and rebuilds the summary.
qxEditCreateCarTrigger::qxEditCreateCarTrigger(qxScriptServices* services) : qxEditNodeOf(services)
{
    QX_REGISTER_MESSAGE(qxTriggerSendOrientation::kMessageId, OnSetPose);
    summaryLines.SetLineCount(1);
    RegisterLinkList(kNormalLink, &targets);
    qxEditCreateCarTrigger::RefreshSummary();
}

bool qxEditCreateCarTrigger::EditSettings(qxEditorUserInterface& ui)
{
    // Shown from 1; the largest stored colour cannot show one higher.
    const int32_t shownColour = colour < std::numeric_limits<int32_t>::max() ? colour + 1 : colour;
    qxSettingsForm form(kDialog, u"Create Car", u"");
    form.AddTextList(kTypeControl, u"Type", ListCarTypes(), carType, true);
    // Only the z component is edited; x and y keep their values.
    form.AddFloat(kVelocityControl, u"Velocity ", velocity.z);
    form.AddFloat(kHealthControl, u"HP", health);
    form.AddFloat(kMaxHealthControl, u"Max HP", maxHealth);
    form.AddCheck(kHornControl, u"Turn on horn", horn != 0);
    form.AddCheck(kLightsControl, u"Turn on lights", lights != 0);
    form.AddText(kDriverControl, u"Driver", driverName, true);
    form.AddFloat(kPriorityControl, u"Priority", priority);
    form.AddInt(kColourControl, u"Color", shownColour);
    form.AddCheck(kAllowSpotControl, u"Allow spot", allowSpot != 0);
    form.AddFloat(kBoostControl, u"Boost", boost);
    if (!ui.RunSettings(form))
        return false;
    carType = form.GetText(kTypeControl, carType);
    velocity.z = form.GetFloat(kVelocityControl, velocity.z);
    health = form.GetFloat(kHealthControl, health);
    maxHealth = form.GetFloat(kMaxHealthControl, maxHealth);
    horn = form.GetInt(kHornControl, horn) != 0 ? 1 : 0;
    lights = form.GetInt(kLightsControl, lights) != 0 ? 1 : 0;
    driverName = form.GetText(kDriverControl, driverName);
    priority = form.GetFloat(kPriorityControl, priority);
    const int32_t typedColour = form.GetInt(kColourControl, shownColour);
    // Stores the colour only if the number was changed, so confirming an untouched dialog
    // preserves even the largest value, which is shown without the added 1. Typing 5 stores 4;
    // typing 0 or less is raised to 1 and stores 0.
    if (typedColour != shownColour)
        colour = std::max(typedColour, 1) - 1;
    allowSpot = form.GetInt(kAllowSpotControl, allowSpot) != 0 ? 1 : 0;
    boost = form.GetFloat(kBoostControl, boost);
    RefreshSummary();
    return true;
}

void qxEditCreateCarTrigger::RefreshSummary()
{
    summaryLines.SetLine(0, FormatString("Type: %s", carType));
    SetGroupColours(qxNodeGroup::Action);
}

void qxEditCreateCarTrigger::OnSetPose(void* payload, int32_t size, int32_t)
{
    TakeSentPose(payload, size, position, rotation);
}
