// qxEditVolumeTrigger: its link lists, its summary, its settings dialog and the pose from the game.
#include "editor/nodes/qxEditVolumeTrigger.h"

#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxEditNodeRules.h"
#include "editor/nodes/qxSettingsForm.h"

#include "base/qxFormat.h"
#include "script/machinery/qxScriptMessages.h"

// Edits a sphere's centre, radius and auto-destroy flag, and shows the last two on the node. The
// constructor registers the Subject and Target lists and adds no Normal list itself. The centre
// can be set from two sides, the dialog and a pose message, and the later one wins.
qxEditVolumeTrigger::qxEditVolumeTrigger(qxScriptServices* services) : qxEditEventSourceOf(services)
{
    QX_REGISTER_MESSAGE(qxTriggerSendOrientation::kMessageId, OnSetPose);
    // The summary uses indices 0 and 1; a third line would be ignored until this count grows.
    summaryLines.SetLineCount(2);
    RegisterLinkList(kSubjectLink, &anchorTriggers);
    RegisterLinkList(kTargetLink, &watchedTriggers);
    qxEditVolumeTrigger::RefreshSummary();
}

bool qxEditVolumeTrigger::EditSettings(qxEditorUserInterface& ui)
{
    qxSettingsForm form(kDialog, u"Volume Trigger", u"Sphere");
    form.AddFloat(kXControl, u"X", position.x);
    form.AddFloat(kYControl, u"Y", position.y);
    form.AddFloat(kZControl, u"Z", position.z);
    form.AddFloat(kRadiusControl, u"Radius:", radius);
    form.AddCheck(kAutoDestroyControl, u"Auto Destroy", autoDestroy != 0);
    if (!ui.RunSettings(form))
        return false;
    position.x = form.GetFloat(kXControl, position.x);
    position.y = form.GetFloat(kYControl, position.y);
    position.z = form.GetFloat(kZControl, position.z);
    radius = form.GetFloat(kRadiusControl, radius);
    // Any non-zero answer becomes 1, so the flag holds just 0 or 1 after a confirmed dialog.
    autoDestroy = form.GetInt(kAutoDestroyControl, autoDestroy) != 0 ? 1 : 0;
    RefreshSummary();
    return true;
}

// The centre is left out, which is why a pose message can move the sphere without a refresh.
void qxEditVolumeTrigger::RefreshSummary()
{
    summaryLines.SetLine(0, FormatString("Radius: %.2f", radius));
    summaryLines.SetLine(1, FormatString("Auto destroy : %s", BoolText(autoDestroy != 0)));
    SetGroupColours(qxNodeGroup::Condition);
}

void qxEditVolumeTrigger::OnSetPose(const qxTriggerSendOrientation& pose, const qxMessageContext&)
{
    position = pose.position;
}
