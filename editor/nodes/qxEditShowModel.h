// qxEditShowModel: the node of the shown model (qxShowModel): an action that shows the model's name and its
// collision flag. It starts Normal links into the runtime targets and Subject links into the triggers whose
// entities carry the model, skipping the targets' consent; while the editor runs, the pose the designer picks in
// the game view becomes the model's local pose.
#pragma once

#include "editor/nodes/qxEditNodeOf.h"

#include "script/actions/qxShowModel.h"

class qxEditShowModel : public qxEditNodeOf<qxShowModel>
{
    QX_DECLARE_MESSAGE_MAP(qxEditShowModel, qxEditNodeOf<qxShowModel>)

  public:
    static constexpr int32_t kDialog = 241;
    static constexpr int32_t kModelControl = 1100;
    static constexpr int32_t kCollisionControl = 1033;

    explicit qxEditShowModel(qxScriptServices* services = nullptr);

    void GetClassName(qxString& name) const override { name = u"qxEditShowModel"; }
    bool CanStartLink(int32_t kind) const override;
    bool EditSettings(qxEditorUserInterface& ui) override;
    // The model's name; "Collision = %s".
    void RefreshSummary() override;

  private:
    void OnSetPose(const qxTriggerSendOrientation& pose, const qxMessageContext& context);
};
