// qxEditModifyPed: its link lists, its summary and its settings dialog.
#include "editor/nodes/qxEditModifyPed.h"

#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxEditNodeRules.h"
#include "editor/nodes/qxEditTypeLists.h"
#include "editor/nodes/qxSettingsForm.h"

// Connects three link kinds to the runtime part and edits five values, each paired with a flag of
// its own. EditSettings fills a form from the runtime fields, and only a confirmed form is written
// back, after which RefreshSummary rebuilds the mode line. Flags and values are stored
// independently of each other.
qxEditModifyPed::qxEditModifyPed(qxScriptServices* services) : qxEditNodeOf(services)
{
    summaryLines.SetLineCount(1);
    RegisterLinkList(kNormalLink, &targets);
    RegisterLinkList(kSubjectLink, &pedTriggers);
    RegisterSingleLink(kTargetLink, &targetTrigger);
    skipAcceptCheck = true;
    qxEditModifyPed::RefreshSummary();
}

bool qxEditModifyPed::CanStartLink(int32_t kind) const
{
    // Accepts 0 up to kLinkKindCount - 1, so a negative kind is refused as well.
    return kind >= 0 && kind < kLinkKindCount;
}

bool qxEditModifyPed::EditSettings(qxEditorUserInterface& ui)
{
    qxSettingsForm form(kDialog, u"Modify Ped", u"");
    form.AddCheck(kSetModeControl, u"Mode", setMode != 0);
    form.AddChoice(kModeControl, u"", NameTexts(kPedModeNames), mode);
    form.AddCheck(kSetAnimationControl, u"Animation", setAnimation != 0);
    form.AddText(kAnimationControl, u"", animationName, true);
    form.AddCheck(kSetHealthControl, u"HP", setHealth != 0);
    form.AddFloat(kHealthControl, u"", health);
    form.AddCheck(kSetMaxHealthControl, u"MaxHP", setMaxHealth != 0);
    form.AddFloat(kMaxHealthControl, u"", maxHealth);
    form.AddCheck(kSetPriorityControl, u"Priority", setPriority != 0);
    form.AddFloat(kPriorityControl, u"", priority);
    if (!ui.RunSettings(form))
        return false;
    // Ticked boxes are stored as 1 and cleared ones as 0, so other nonzero values from a file are
    // normalised on confirmation.
    setMode = form.GetInt(kSetModeControl, setMode) != 0 ? 1 : 0;
    // A choice that fits none of the mode names keeps the stored mode.
    mode = ChosenIndex(form, kModeControl, kPedModeNames, mode);
    setAnimation = form.GetInt(kSetAnimationControl, setAnimation) != 0 ? 1 : 0;
    animationName = form.GetText(kAnimationControl, animationName);
    setHealth = form.GetInt(kSetHealthControl, setHealth) != 0 ? 1 : 0;
    // Values are taken even when their box is clear: with HP unticked and 50 typed, setHealth
    // becomes 0 and health 50, ready for the box to be ticked later.
    health = form.GetFloat(kHealthControl, health);
    setMaxHealth = form.GetInt(kSetMaxHealthControl, setMaxHealth) != 0 ? 1 : 0;
    maxHealth = form.GetFloat(kMaxHealthControl, maxHealth);
    setPriority = form.GetInt(kSetPriorityControl, setPriority) != 0 ? 1 : 0;
    priority = form.GetFloat(kPriorityControl, priority);
    RefreshSummary();
    return true;
}

void qxEditModifyPed::RefreshSummary()
{
    // The line is built from mode alone; setMode does not affect it.
    summaryLines.SetLine(0, PedModeLine(mode));
    SetGroupColours(qxNodeGroup::Action);
}
