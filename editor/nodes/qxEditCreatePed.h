// qxEditCreatePed: the node of the scripted pedestrian (qxCreatePed): an action that shows its type and mode,
// with Normal links into the runtime targets and one Target link, the trigger whose entity it turns to. While the
// editor runs, the pose the designer picks in the game view places it, turned half round: a pedestrian's model
// faces the other way from the view it was picked from.
#pragma once

#include "editor/nodes/qxEditNodeOf.h"

#include "script/actions/qxCreatePed.h"

class qxEditCreatePed : public qxEditNodeOf<qxCreatePed>
{
    QX_DECLARE_MESSAGE_MAP(qxEditCreatePed, qxEditNodeOf<qxCreatePed>)

  public:
    static constexpr int32_t kDialog = 234;
    static constexpr int32_t kTypeControl = 1033;
    static constexpr int32_t kModeControl = 1101;
    static constexpr int32_t kAnimationControl = 1104;
    static constexpr int32_t kHealthControl = 1100;
    static constexpr int32_t kMaxHealthControl = 1102;
    static constexpr int32_t kPriorityControl = 1105;

    explicit qxEditCreatePed(qxScriptServices* services = nullptr);

    void GetClassName(qxString& name) const override { name = u"qxEditCreatePed"; }
    // Normal always; Target only while no target is linked; Subject and Alternate never.
    bool CanStartLink(int32_t kind) const override;
    // The type is typed or picked from the game folder's pedestrian types; the mode is chosen from its names
    // (a mode the list does not name is kept until another is chosen).
    bool EditSettings(qxEditorUserInterface& ui) override;
    // "Type: %s", "Mode: %s".
    void RefreshSummary() override;

  private:
    void OnSetPose(const qxTriggerSendOrientation& pose, const qxMessageContext& context);
};
