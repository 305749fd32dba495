// qxEditCreateCameraTrigger: its link rules, its summary, its settings dialog and the poses from the game.
#include "editor/nodes/qxEditCreateCameraTrigger.h"

#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxEditNodeRules.h"
#include "editor/nodes/qxSettingsForm.h"

#include "base/qxFormat.h"
#include "script/machinery/qxScriptMessages.h"

namespace
{

// A smoothing flag of the runtime part and the check box that shows it.
struct qxCameraFlag
{
    int32_t control;
    const char16_t* label;
    // These flags are 32-bit integers in the runtime part, and the pointer type has to match: a
    // flag of another width would not compile in this table.
    int32_t qxCreateCamera::*field;
};

// In three rows (position, rotation, field of view), start before end.
constexpr qxCameraFlag kCameraFlags[] = {
    {qxEditCreateCameraTrigger::kSmoothStartPosControl, u"Smooth start", &qxCreateCamera::smoothStartPos},
    {qxEditCreateCameraTrigger::kSmoothEndPosControl, u"Smooth end", &qxCreateCamera::smoothEndPos},
    {qxEditCreateCameraTrigger::kSmoothStartRotControl, u"Smooth start", &qxCreateCamera::smoothStartRot},
    {qxEditCreateCameraTrigger::kSmoothEndRotControl, u"Smooth end", &qxCreateCamera::smoothEndRot},
    {qxEditCreateCameraTrigger::kSmoothStartFovControl, u"Smooth start", &qxCreateCamera::smoothStartFov},
    {qxEditCreateCameraTrigger::kSmoothEndFovControl, u"Smooth end", &qxCreateCamera::smoothEndFov},
};

} // namespace

qxEditCreateCameraTrigger::qxEditCreateCameraTrigger(qxScriptServices* services) : qxEditNodeOf(services)
{
    QX_REGISTER_MESSAGE(qxTriggerSendOrientation::kMessageId, OnSetPose);
    summaryLines.SetLineCount(3);
    RegisterLinkList(kNormalLink, &targets);
    RegisterSingleLink(kSubjectLink, &lookAtTrigger);
    qxEditCreateCameraTrigger::RefreshSummary();
}

bool qxEditCreateCameraTrigger::CanStartLink(int32_t kind) const
{
    // Subject is tested before the range, which would let it through as well. A lookAtTrigger of 0
    // means that nothing is linked.
    if (kind == kSubjectLink)
        return lookAtTrigger == 0;
    return kind >= 0 && kind < kLinkKindCount;
}

bool qxEditCreateCameraTrigger::EditSettings(qxEditorUserInterface& ui)
{
    // Both angles are kept in locals because the shown values are needed again after the dialog,
    // to tell an edited field from an untouched one. A fovA of 1.5707964 is shown as about 90.
    const float startFov = fovA * kDegreesPerRadian;
    const float endFov = fovB * kDegreesPerRadian;
    qxSettingsForm form(kDialog, u"Create Camera", u"");
    form.AddInt(kModeControl, u"Mode", cameraMode);
    form.AddFloat(kStartFovControl, u"Start FOV", startFov);
    form.AddFloat(kEndFovControl, u"End FOV", endFov);
    form.AddFloat(kPosBlendControl, u"Pos Blend", posBlend);
    form.AddFloat(kRotBlendControl, u"Rot Blend", rotBlend);
    form.AddFloat(kFovBlendControl, u"FOV Blend", fovBlend);
    for (const qxCameraFlag& flag : kCameraFlags)
        form.AddCheck(flag.control, flag.label, this->*flag.field != 0);
    if (!ui.RunSettings(form))
        return false;
    cameraMode = form.GetInt(kModeControl, cameraMode);
    // Stored as typed x pi x 1/180, in that order; a field left as shown keeps the radians it came from.
    float typed = 0.0f;
    // The typed variable is read only in the branch where FloatChanged reports an edit, so one
    // variable can serve both fields. Typing 60 over 90 stores about 1.0472, while leaving 90 does
    // not touch fovA. Converting an unedited angle to degrees and back could shift its last bits
    // at each confirmation.
    if (FloatChanged(form, kStartFovControl, startFov, typed))
        fovA = typed * kPi * kOneOver180;
    if (FloatChanged(form, kEndFovControl, endFov, typed))
        fovB = typed * kPi * kOneOver180;
    posBlend = form.GetFloat(kPosBlendControl, posBlend);
    rotBlend = form.GetFloat(kRotBlendControl, rotBlend);
    fovBlend = form.GetFloat(kFovBlendControl, fovBlend);
    for (const qxCameraFlag& flag : kCameraFlags)
        this->*flag.field = form.GetInt(flag.control, this->*flag.field) != 0 ? 1 : 0;
    RefreshSummary();
    return true;
}

void qxEditCreateCameraTrigger::RefreshSummary()
{
    // Only the mode is shown, so neither the angles, the blends nor a new pose changes this text.
    summaryLines.SetLine(0, FormatString("Mode: %d", cameraMode));
    SetGroupColours(qxNodeGroup::Action);
}

void qxEditCreateCameraTrigger::OnSetPose(const qxTriggerSendOrientation& pose, const qxMessageContext&)
{
    // A zero marks the start pose and any other value the end pose. Just one pair is written for
    // each message, so the two poses can be picked in either order and each can be picked again
    // alone.
    if (pose.second == 0)
    {
        posA = pose.position;
        // Conjugating negates x, y and z and keeps w, which for a unit quaternion is the inverse
        // turn: (0, 0.6, 0, 0.8) is stored as (0, -0.6, 0, 0.8).
        rotA = pose.rotation.Conjugate();
    }
    else
    {
        posB = pose.position;
        rotB = pose.rotation.Conjugate();
    }
}
