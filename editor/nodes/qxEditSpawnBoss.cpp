// qxEditSpawnBoss: its link lists, its summary, its settings dialog and the pose from the game.
#include "editor/nodes/qxEditSpawnBoss.h"

#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxEditNodeRules.h"
#include "editor/nodes/qxSettingsForm.h"

#include "script/machinery/qxScriptMessages.h"

#include <iterator>

// Lets the designer pick a boss kind from a fixed table and shows the kind as the node's one line.
// Links fill two lists and one single slot, and a pose message from the game sets position and
// rotation without touching the summary. The dialog works with table indices, while the node
// stores the kind's name.
qxEditSpawnBoss::qxEditSpawnBoss(qxScriptServices* services) : qxEditNodeOf(services)
{
    QX_REGISTER_MESSAGE(qxTriggerSendOrientation::kMessageId, OnSetPose);
    summaryLines.SetLineCount(1);
    RegisterLinkList(kNormalLink, &targets);
    RegisterSingleLink(kSubjectLink, &pathTrigger);
    RegisterLinkList(kTargetLink, &bossTriggers);
    qxEditSpawnBoss::RefreshSummary();
}

bool qxEditSpawnBoss::CanStartLink(int32_t kind) const
{
    return kind == kNormalLink || kind == kSubjectLink || kind == kTargetLink;
}

bool qxEditSpawnBoss::EditSettings(qxEditorUserInterface& ui)
{
    // Stays -1 when the stored name matches no table entry; "Chopper" gives 1.
    int32_t known = -1;
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kBossKinds)); ++i)
    {
        if (bossKind == qxString(kBossKinds[i]))
            known = i;
    }
    qxSettingsForm form(kDialog, u"Dialog", u"");
    form.AddChoice(kKindControl, u"", NameTexts(kBossKinds), known);
    if (!ui.RunSettings(form))
        return false;
    const int32_t chosen = ChosenIndex(form, kKindControl, kBossKinds, known);
    // A negative index must not reach the table; the stored name then stays as it is.
    if (chosen >= 0)
        bossKind = kBossKinds[chosen];
    RefreshSummary();
    return true;
}

void qxEditSpawnBoss::RefreshSummary()
{
    summaryLines.SetLine(0, bossKind);
    SetGroupColours(qxNodeGroup::Action);
}

void qxEditSpawnBoss::OnSetPose(const qxTriggerSendOrientation& pose, const qxMessageContext&)
{
    position = pose.position;
    rotation = pose.rotation;
}
