// qxEditCreatePed: its target link, its summary, its settings dialog and the pose from the game.
#include "editor/nodes/qxEditCreatePed.h"

#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxEditNodeRules.h"
#include "editor/nodes/qxEditTypeLists.h"
#include "editor/nodes/qxSettingsForm.h"

#include "base/qxFormat.h"
#include "script/machinery/qxScriptMessages.h"

#include <cmath>

// Edits a pedestrian's type, mode, animation, health values and priority, and places it from a
// pose sent by the game. The dialog's values are stored together on confirmation, after which the
// type and mode lines are rebuilt. OnSetPose works apart from the form and changes only position
// and rotation.
qxEditCreatePed::qxEditCreatePed(qxScriptServices* services) : qxEditNodeOf(services)
{
    QX_REGISTER_MESSAGE(qxTriggerSendOrientation::kMessageId, OnSetPose);
    summaryLines.SetLineCount(2);
    RegisterLinkList(kNormalLink, &targets);
    RegisterSingleLink(kTargetLink, &targetTrigger);
    qxEditCreatePed::RefreshSummary();
}

bool qxEditCreatePed::CanStartLink(int32_t kind) const
{
    // The single link holds one trigger, with 0 for none, so the old link has to go before a new
    // Target can be started.
    if (kind == kTargetLink)
        return targetTrigger == 0;
    return kind == kNormalLink;
}

bool qxEditCreatePed::EditSettings(qxEditorUserInterface& ui)
{
    qxSettingsForm form(kDialog, u"Create Pedestrian", u"");
    form.AddTextList(kTypeControl, u"Type", ListPedestrianTypes(), pedType, true);
    form.AddChoice(kModeControl, u"Mode", NameTexts(kPedModeNames), mode);
    form.AddText(kAnimationControl, u"Animation", animationName, true);
    form.AddFloat(kHealthControl, u"HP", health);
    form.AddFloat(kMaxHealthControl, u"Max HP", maxHealth);
    form.AddFloat(kPriorityControl, u"Priority", priority);
    if (!ui.RunSettings(form))
        return false;
    pedType = form.GetText(kTypeControl, pedType);
    mode = ChosenIndex(form, kModeControl, kPedModeNames, mode);
    animationName = form.GetText(kAnimationControl, animationName);
    health = form.GetFloat(kHealthControl, health);
    maxHealth = form.GetFloat(kMaxHealthControl, maxHealth);
    priority = form.GetFloat(kPriorityControl, priority);
    RefreshSummary();
    return true;
}

void qxEditCreatePed::RefreshSummary()
{
    summaryLines.SetLine(0, FormatString("Type: %s", pedType));
    summaryLines.SetLine(1, PedModeLine(mode));
    SetGroupColours(qxNodeGroup::Action);
}

void qxEditCreatePed::OnSetPose(const qxTriggerSendOrientation& pose, const qxMessageContext&)
{
    position = pose.position;
    // Half a turn about +Y, from single-precision pi. The product is sent x half turn (Hamilton), which the
    // quaternion's operator, in D3DX's order, writes the other way round.
    const float half = 3.1415927f / 2.0f;
    // A quaternion holds the sine and cosine of half its angle, so a turn by pi uses pi / 2 and
    // gives very nearly (0, 1, 0, 0).
    const qxQuaternion halfTurn(0.0f, std::sin(half), 0.0f, std::cos(half));
    // A sent quarter turn about Y, (0, 0.707, 0, 0.707), becomes about (0, 0.707, 0, -0.707),
    // which is three quarters of a turn. For turns about Y alone the order of the factors makes no
    // difference, but for a tilted view swapping them would give another rotation.
    rotation = halfTurn * pose.rotation;
}
