// qxEditCreateCharacter: its summary, its settings dialog and the pose from the game.
#include "editor/nodes/qxEditCreateCharacter.h"

#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxEditNodeRules.h"
#include "editor/nodes/qxSettingsForm.h"

#include "script/machinery/qxScriptMessages.h"

// Edits the definition name, weapon, health values and spawn flag of a character on foot. The
// constructor registers the pose message and the Normal links and draws the one summary line. The
// dialog changes the node only when confirmed, and the pose arrives by OnSetPose without passing
// through the form.
qxEditCreateCharacter::qxEditCreateCharacter(qxScriptServices* services) : qxEditNodeOf(services)
{
    QX_REGISTER_MESSAGE(qxTriggerSendOrientation::kMessageId, OnSetPose);
    summaryLines.SetLineCount(1);
    RegisterLinkList(kNormalLink, &targets);
    skipAcceptCheck = true;
    qxEditCreateCharacter::RefreshSummary();
}

bool qxEditCreateCharacter::EditSettings(qxEditorUserInterface& ui)
{
    qxSettingsForm form(kDialog, u"Create Character", u"");
    form.AddText(kNameControl, u"Name", characterName, true);
    form.AddChoice(kWeaponControl, u"Weapon type", NameTexts(kWeaponNames), weaponType);
    form.AddFloat(kHealthControl, u"HP", health);
    form.AddFloat(kMaxHealthControl, u"Max HP", maxHealth);
    form.AddCheck(kSpawnControl, u"Spawn", spawnAtPose != 0);
    if (!ui.RunSettings(form))
        return false;
    characterName = form.GetText(kNameControl, characterName);
    // The weapon is stored as its index in kWeaponNames, so "Rifle-Sniper" gives 1. Reordering
    // that list would change what stored numbers mean. The old value is handed in so that a number
    // without a name is kept until another weapon is chosen.
    weaponType = ChosenIndex(form, kWeaponControl, kWeaponNames, weaponType);
    health = form.GetFloat(kHealthControl, health);
    maxHealth = form.GetFloat(kMaxHealthControl, maxHealth);
    spawnAtPose = form.GetInt(kSpawnControl, spawnAtPose) != 0 ? 1 : 0;
    RefreshSummary();
    return true;
}

void qxEditCreateCharacter::RefreshSummary()
{
    summaryLines.SetLine(0, characterName);
    SetGroupColours(qxNodeGroup::Action);
}

void qxEditCreateCharacter::OnSetPose(const qxTriggerSendOrientation& pose, const qxMessageContext&)
{
    position = pose.position;
    rotation = pose.rotation;
}
