// qxEditTriggerTarget: its anchor link and the pose from the game.
#include "editor/nodes/qxEditTriggerTarget.h"

#include "script/machinery/qxScriptMessages.h"

// Lets a placed pose take one anchor link and follow the pose picked in the game.
qxEditTriggerTarget::qxEditTriggerTarget(qxScriptServices* services) : qxEditNodeOf(services)
{
    QX_REGISTER_MESSAGE(qxTriggerSendOrientation::kMessageId, OnSetPose);
    summaryLines.SetLineCount(1);
    RegisterLinkList(kNormalLink, &targets);
    RegisterSingleLink(kSubjectLink, &anchorTrigger);
    qxEditTriggerTarget::RefreshSummary();
}

bool qxEditTriggerTarget::CanStartLink(int32_t kind) const
{
    // A non-zero anchorTrigger means the slot is taken, so a second Subject link is refused
    // instead of replacing the first.
    if (kind == kSubjectLink)
        return anchorTrigger == 0;
    return qxEditNodeOf::CanStartLink(kind);
}

void qxEditTriggerTarget::RefreshSummary()
{
    // Writes no text: the one line stays empty but still adds to the node's height.
    SetGroupColours(qxNodeGroup::Action);
}

void qxEditTriggerTarget::OnSetPose(const qxTriggerSendOrientation& pose, const qxMessageContext&)
{
    position = pose.position;
    rotation = pose.rotation;
}
