// qxEditCheckpoint: its summary, its settings dialog and the pose from the game.
#include "editor/nodes/qxEditCheckpoint.h"

#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxEditNodeRules.h"
#include "editor/nodes/qxSettingsForm.h"

#include "base/qxFormat.h"
#include "script/machinery/qxScriptMessages.h"

qxEditCheckpoint::qxEditCheckpoint(qxScriptServices* services) : qxEditNodeOf(services)
{
    QX_REGISTER_MESSAGE(qxTriggerSendOrientation::kMessageId, OnSetPose);
    summaryLines.SetLineCount(2);
    RegisterLinkList(kNormalLink, &targets);
    RegisterLinkList(kAlternateLink, &alternateTargets);
    skipAcceptCheck = true;
    qxEditCheckpoint::RefreshSummary();
}

bool qxEditCheckpoint::EditSettings(qxEditorUserInterface& ui)
{
    qxSettingsForm form(kDialog, u"Checkpoint", u"");
    form.AddText(kMeshControl, u"Mesh", modelName, true);
    form.AddText(kSoundControl, u"Sound", soundName, true);
    form.AddText(kHudControl, u"HUD", hudImage, true);
    form.AddCheck(kAlwaysVisibleControl, u"Always Visible", alwaysVisible != 0);
    form.AddFloat(kTimeControl, u"Time", time);
    form.AddCheck(kHiddenControl, u"Hidden", hidden != 0);
    form.AddCheck(kSilentControl, u"Silent", silent != 0);
    // Cancel leaves here before any field is written, so the node and its summary stay as they
    // were.
    if (!ui.RunSettings(form))
        return false;
    modelName = form.GetText(kMeshControl, modelName);
    soundName = form.GetText(kSoundControl, soundName);
    hudImage = form.GetText(kHudControl, hudImage);
    // The flags are stored as exactly 0 or 1, whatever nonzero number the form gives back.
    alwaysVisible = form.GetInt(kAlwaysVisibleControl, alwaysVisible) != 0 ? 1 : 0;
    time = form.GetFloat(kTimeControl, time);
    hidden = form.GetInt(kHiddenControl, hidden) != 0 ? 1 : 0;
    silent = form.GetInt(kSilentControl, silent) != 0 ? 1 : 0;
    RefreshSummary();
    return true;
}

void qxEditCheckpoint::RefreshSummary()
{
    // A time of 12.5 reads "Time = 12.50"; the field itself keeps its full precision.
    summaryLines.SetLine(0, FormatString("Time = %.2f", time));
    summaryLines.SetLine(1, FormatString("Hidden = %s", BoolText(hidden != 0)));
    SetGroupColours(qxNodeGroup::Action);
}

// Overwrites position and rotation together. The summary shows neither, so it needs no refresh
// here.
void qxEditCheckpoint::OnSetPose(const qxTriggerSendOrientation& pose, const qxMessageContext&)
{
    position = pose.position;
    rotation = pose.rotation;
}
