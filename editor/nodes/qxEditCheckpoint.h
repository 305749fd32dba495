// qxEditCheckpoint: the node of a race gate (qxCheckpoint): an action that shows its time bonus and whether it is
// hidden, with Normal links into the runtime targets and Alternate links into the triggers a passing car fires,
// both skipping the targets' consent. While the editor runs, the pose the designer picks in the game view becomes
// the gate's.
#pragma once

#include "editor/nodes/qxEditNodeOf.h"

#include "script/race/qxCheckpoint.h"

class qxEditCheckpoint : public qxEditNodeOf<qxCheckpoint>
{
    QX_DECLARE_MESSAGE_MAP(qxEditCheckpoint, qxEditNodeOf<qxCheckpoint>)

  public:
    static constexpr int32_t kDialog = 293;
    static constexpr int32_t kMeshControl = 1101;
    static constexpr int32_t kSoundControl = 1103;
    static constexpr int32_t kHudControl = 1102;
    static constexpr int32_t kAlwaysVisibleControl = 1033;
    static constexpr int32_t kTimeControl = 1120;
    static constexpr int32_t kHiddenControl = 1034;
    static constexpr int32_t kSilentControl = 1035;

    explicit qxEditCheckpoint(qxScriptServices* services = nullptr);

    void GetClassName(qxString& name) const override { name = u"qxEditCheckpoint"; }
    bool EditSettings(qxEditorUserInterface& ui) override;
    // "Time = %.2f", "Hidden = %s".
    void RefreshSummary() override;

  private:
    void OnSetPose(const qxTriggerSendOrientation& pose, const qxMessageContext& context);
};
