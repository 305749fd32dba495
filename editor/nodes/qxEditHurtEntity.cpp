// qxEditHurtEntity: its link lists, its summary and its settings dialog.
#include "editor/nodes/qxEditHurtEntity.h"

#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxEditNodeRules.h"
#include "editor/nodes/qxSettingsForm.h"

#include "base/qxFormat.h"

// Registers the link stores of the damage action and edits its amount and type. Normal and Target
// links go into lists, while Subject has a single slot. The form's values are stored only after
// RunSettings returns true, and the summary then shows the amount but not the type.
qxEditHurtEntity::qxEditHurtEntity(qxScriptServices* services) : qxEditNodeOf(services)
{
    summaryLines.SetLineCount(1);
    RegisterLinkList(kNormalLink, &targets);
    RegisterSingleLink(kSubjectLink, &attackerTrigger);
    RegisterLinkList(kTargetLink, &victimTriggers);
    skipAcceptCheck = true;
    qxEditHurtEntity::RefreshSummary();
}

bool qxEditHurtEntity::CanStartLink(int32_t kind) const
{
    // Passes every kind from 0 to kLinkKindCount - 1, including Alternate, for which the
    // constructor registers no store.
    return kind >= 0 && kind < kLinkKindCount;
}

bool qxEditHurtEntity::EditSettings(qxEditorUserInterface& ui)
{
    qxSettingsForm form(kDialog, u"Hurt Entity", u"");
    form.AddFloat(kDamageControl, u"Damage", damage);
    form.AddChoice(kTypeControl, u"Type", NameTexts(kDamageTypes), damageType);
    if (!ui.RunSettings(form))
        return false;
    damage = form.GetFloat(kDamageControl, damage);
    damageType = ChosenIndex(form, kTypeControl, kDamageTypes, damageType);
    RefreshSummary();
    return true;
}

void qxEditHurtEntity::RefreshSummary()
{
    // Two decimals are for display only: 12.345 keeps its value in damage.
    summaryLines.SetLine(0, FormatString("Damage = %.2f", damage));
    SetGroupColours(qxNodeGroup::Action);
}
