// qxEditCreateSound: its anchor link, its summary, its settings dialog and the offset from the game.
#include "editor/nodes/qxEditCreateSound.h"

#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxEditNodeRules.h"
#include "editor/nodes/qxSettingsForm.h"

#include "base/qxFormat.h"
#include "script/machinery/qxScriptMessages.h"

// Edits which sound is played, its spatial, looped and special volume flags, its distances and its
// offset. The offset has two sources that write the same field: the three numbers in the dialog
// and the pose message from the game, where the later one wins. The constructor registers that
// message, the Normal list and the single anchor link, then draws the name and two flags.
qxEditCreateSound::qxEditCreateSound(qxScriptServices* services) : qxEditNodeOf(services)
{
    QX_REGISTER_MESSAGE(qxTriggerSendOrientation::kMessageId, OnSetPose);
    summaryLines.SetLineCount(3);
    RegisterLinkList(kNormalLink, &targets);
    RegisterSingleLink(kSubjectLink, &anchorTrigger);
    qxEditCreateSound::RefreshSummary();
}

bool qxEditCreateSound::CanStartLink(int32_t kind) const
{
    // Only one anchor can be held, and 0 means none, so Subject is refused until the present link
    // is removed. Of the other kinds only Normal may start.
    if (kind == kSubjectLink)
        return anchorTrigger == 0;
    return kind == kNormalLink;
}

bool qxEditCreateSound::EditSettings(qxEditorUserInterface& ui)
{
    qxSettingsForm form(kDialog, u"Create Sound", u"");
    form.AddText(kNameControl, u"", soundName, true);
    form.AddCheck(kSpatialControl, u"Spatial", spatial != 0);
    form.AddFloat(kOffsetXControl, u"", offset.x);
    form.AddFloat(kOffsetYControl, u"", offset.y);
    form.AddFloat(kOffsetZControl, u"", offset.z);
    form.AddFloat(kMinDistanceControl, u"", minDistance);
    form.AddFloat(kMaxDistanceControl, u"", maxDistance);
    form.AddCheck(kLoopedControl, u"Looped", looped != 0);
    form.AddCheck(kSpecialVolumeControl, u"Special Volume", specialVolume != 0);
    if (!ui.RunSettings(form))
        return false;
    soundName = form.GetText(kNameControl, soundName);
    // Each check box is stored as exactly 0 or 1, so a flag loaded as 3 and left ticked becomes 1.
    spatial = form.GetInt(kSpatialControl, spatial) != 0 ? 1 : 0;
    offset.x = form.GetFloat(kOffsetXControl, offset.x);
    offset.y = form.GetFloat(kOffsetYControl, offset.y);
    offset.z = form.GetFloat(kOffsetZControl, offset.z);
    minDistance = form.GetFloat(kMinDistanceControl, minDistance);
    maxDistance = form.GetFloat(kMaxDistanceControl, maxDistance);
    looped = form.GetInt(kLoopedControl, looped) != 0 ? 1 : 0;
    specialVolume = form.GetInt(kSpecialVolumeControl, specialVolume) != 0 ? 1 : 0;
    RefreshSummary();
    return true;
}

void qxEditCreateSound::RefreshSummary()
{
    summaryLines.SetLine(0, soundName);
    summaryLines.SetLine(1, FormatString("Spatial = %s", BoolText(spatial != 0)));
    summaryLines.SetLine(2, FormatString("Looped = %s", BoolText(looped != 0)));
    SetGroupColours(qxNodeGroup::Action);
}

void qxEditCreateSound::OnSetPose(const qxTriggerSendOrientation& pose, const qxMessageContext&)
{
    // Only the position is used; the sent rotation and the mark for a second pose are ignored. The
    // summary does not show the offset, so it needs no refresh, and the next opening of the dialog
    // reads the new numbers.
    offset = pose.position;
}
