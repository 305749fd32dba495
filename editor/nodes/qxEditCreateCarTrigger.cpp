// qxEditCreateCarTrigger: its summary, its settings dialog and the pose from the game.
#include "editor/nodes/qxEditCreateCarTrigger.h"

#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxEditTypeLists.h"
#include "editor/nodes/qxSettingsForm.h"

#include "base/qxFormat.h"
#include "script/machinery/qxScriptMessages.h"

#include <algorithm>
#include <cstdint>
#include <limits>

// Edits what a scripted car is made from and where it is placed, by two separate ways.
// EditSettings passes the type, the shared car fields, colour, spot flag and boost through a form
// and stores them on confirmation, while OnSetPose takes position and rotation from a message of
// the game. The summary shows the type alone, so only the dialog refreshes it.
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
    AddCarFields(form, *this);
    form.AddInt(kColourControl, u"Color", shownColour);
    form.AddCheck(kAllowSpotControl, u"Allow spot", allowSpot != 0);
    form.AddFloat(kBoostControl, u"Boost", boost);
    if (!ui.RunSettings(form))
        return false;
    carType = form.GetText(kTypeControl, carType);
    TakeCarFields(form, *this);
    const int32_t typedColour = form.GetInt(kColourControl, shownColour);
    // The colour is written only when the number differs from the one shown, so confirming other
    // edits keeps the stored value, even a negative one or the largest. Typing 4 stores 3; typing
    // 0 or -7 is first raised to 1 and stores 0.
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

void qxEditCreateCarTrigger::OnSetPose(const qxTriggerSendOrientation& pose, const qxMessageContext&)
{
    position = pose.position;
    rotation = pose.rotation;
}
