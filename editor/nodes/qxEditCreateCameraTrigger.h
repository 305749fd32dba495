// qxEditCreateCameraTrigger: the node of the scripted camera (qxCreateCamera): an action that shows its camera
// mode, with Normal links into the runtime targets and one Subject link, the trigger whose entity it looks at.
// Target and Alternate gestures complete and store nothing. While the editor runs, the pose the designer picks in
// the game view becomes the camera's start pose (A) or, when the game marks it as the second, its end pose (B).
#pragma once

#include "editor/nodes/qxEditNodeOf.h"

#include "script/actions/qxCreateCamera.h"

class qxEditCreateCameraTrigger : public qxEditNodeOf<qxCreateCamera>
{
    QX_DECLARE_MESSAGE_MAP(qxEditCreateCameraTrigger, qxEditNodeOf<qxCreateCamera>)

  public:
    static constexpr int32_t kDialog = 209;
    static constexpr int32_t kModeControl = 1101;
    static constexpr int32_t kStartFovControl = 1106;
    static constexpr int32_t kEndFovControl = 1108;
    static constexpr int32_t kPosBlendControl = 1102;
    static constexpr int32_t kRotBlendControl = 1107;
    static constexpr int32_t kFovBlendControl = 1109;
    static constexpr int32_t kSmoothStartPosControl = 1033;
    static constexpr int32_t kSmoothEndPosControl = 1036;
    static constexpr int32_t kSmoothStartRotControl = 1037;
    static constexpr int32_t kSmoothEndRotControl = 1038;
    static constexpr int32_t kSmoothStartFovControl = 1039;
    static constexpr int32_t kSmoothEndFovControl = 1040;

    // The fields of view are shown in degrees and stored in radians, through single-precision pi.
    static constexpr float kDegreesPerRadian = 180.0f / 3.1415927f;
    static constexpr float kPi = 3.1415927f;
    static constexpr float kOneOver180 = 0.0055555557f;

    explicit qxEditCreateCameraTrigger(qxScriptServices* services = nullptr);

    void GetClassName(qxString& name) const override { name = u"qxEditCreateCameraTrigger"; }
    // Subject only while nothing is looked at (the first must be deleted first); every other kind always.
    bool CanStartLink(int32_t kind) const override;
    bool EditSettings(qxEditorUserInterface& ui) override;
    // "Mode: %d" and two empty lines.
    void RefreshSummary() override;

  private:
    // The sent rotation is stored conjugated: the game's camera takes the inverse of the view it was picked from.
    void OnSetPose(const qxTriggerSendOrientation& pose, const qxMessageContext& context);
};
