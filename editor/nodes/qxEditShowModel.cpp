// qxEditShowModel: its link rules, its summary, its settings dialog and the pose from the game.
#include "editor/nodes/qxEditShowModel.h"

#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxEditNodeRules.h"
#include "editor/nodes/qxSettingsForm.h"

#include "base/qxFormat.h"
#include "script/machinery/qxScriptMessages.h"

// Ties the shown model's settings to links, a dialog and a pose message. The constructor sets up
// the message, two summary lines and the link lists before the first refresh. The dialog changes
// the name and collision flag and refreshes the summary, while a pose message changes only
// position and rotation.
qxEditShowModel::qxEditShowModel(qxScriptServices* services) : qxEditNodeOf(services)
{
    QX_REGISTER_MESSAGE(qxTriggerSendOrientation::kMessageId, OnSetPose);
    summaryLines.SetLineCount(2);
    RegisterLinkList(kNormalLink, &targets);
    RegisterLinkList(kSubjectLink, &subjectTriggers);
    skipAcceptCheck = true;
    qxEditShowModel::RefreshSummary();
}

bool qxEditShowModel::CanStartLink(int32_t kind) const
{
    // These kinds match the two lists registered in the constructor; a kind added there must be
    // added here too before it can start a link.
    return kind == kNormalLink || kind == kSubjectLink;
}

bool qxEditShowModel::EditSettings(qxEditorUserInterface& ui)
{
    qxSettingsForm form(kDialog, u"Show Model", u"");
    form.AddText(kModelControl, u"", modelName, true);
    form.AddCheck(kCollisionControl, u"Collision", collision != 0);
    if (!ui.RunSettings(form))
        return false;
    modelName = form.GetText(kModelControl, modelName);
    collision = form.GetInt(kCollisionControl, collision) != 0 ? 1 : 0;
    RefreshSummary();
    return true;
}

void qxEditShowModel::RefreshSummary()
{
    summaryLines.SetLine(0, modelName);
    summaryLines.SetLine(1, FormatString("Collision = %s", BoolText(collision != 0)));
    SetGroupColours(qxNodeGroup::Action);
}

void qxEditShowModel::OnSetPose(const qxTriggerSendOrientation& pose, const qxMessageContext&)
{
    // No refresh is needed, since neither summary line shows the pose.
    position = pose.position;
    rotation = pose.rotation;
}
