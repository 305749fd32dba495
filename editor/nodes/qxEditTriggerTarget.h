// qxEditTriggerTarget: the node of the placed pose (qxTriggerTarget): an action with one empty line, Normal links
// into the runtime targets and one Subject link, its anchor. While the editor runs, the pose the designer picks
// in the game view becomes its position and rotation.
#pragma once

#include "editor/nodes/qxEditNodeOf.h"

#include "script/machinery/qxTriggerTarget.h"

class qxEditTriggerTarget : public qxEditNodeOf<qxTriggerTarget>
{
    QX_DECLARE_MESSAGE_MAP(qxEditTriggerTarget, qxEditNodeOf<qxTriggerTarget>)

  public:
    explicit qxEditTriggerTarget(qxScriptServices* services = nullptr);

    void GetClassName(qxString& name) const override { name = u"qxEditTriggerTarget"; }
    // Normal always; Subject only while no anchor is linked (the first must be deleted first).
    bool CanStartLink(int32_t kind) const override;
    void RefreshSummary() override;

  private:
    void OnSetPose(const qxTriggerSendOrientation& pose, const qxMessageContext& context);
};
