// qxEditVolumeTrigger: the node of the volume trigger (qxVolumeTrigger), a sphere in the game world: a
// condition that shows its radius and auto-destroy flag. Its Normal links go only to enter and leave events,
// each into its own list; Subject links name the triggers whose entities carry the sphere, Target links the
// triggers whose entities are watched. While the editor runs, the pose the designer picks in the game view
// moves the sphere (its position only: a sphere has no rotation).
#pragma once

#include "editor/nodes/qxEditEventSourceOf.h"

#include "script/actions/qxVolumeTrigger.h"

class qxEditVolumeTrigger : public qxEditEventSourceOf<qxVolumeTrigger>
{
    QX_DECLARE_MESSAGE_MAP(qxEditVolumeTrigger, qxEditEventSourceOf<qxVolumeTrigger>)

  public:
    static constexpr int32_t kDialog = 170;
    static constexpr int32_t kXControl = 1104;
    static constexpr int32_t kYControl = 1105;
    static constexpr int32_t kZControl = 1106;
    static constexpr int32_t kRadiusControl = 1107;
    static constexpr int32_t kAutoDestroyControl = 1033;

    explicit qxEditVolumeTrigger(qxScriptServices* services = nullptr);

    void GetClassName(qxString& name) const override { name = u"qxEditVolumeTrigger"; }
    // Position, radius and auto-destroy; the volume type is carried through unchanged.
    bool EditSettings(qxEditorUserInterface& ui) override;
    // "Radius: %.2f", "Auto destroy : %s".
    void RefreshSummary() override;

  private:
    void OnSetPose(const qxTriggerSendOrientation& pose, const qxMessageContext& context);
};
