// qxEditModifyPed: the node of the pedestrian changer (qxModifyPed): an action that shows its mode. Normal links
// go into the runtime targets, Subject links name the triggers whose pedestrians change, in the order made; its
// one Target link (the trigger whose entity the pedestrians turn to) is replaced by a new one. An Alternate
// gesture completes and stores nothing. Its links skip the targets' consent.
#pragma once

#include "editor/nodes/qxEditNodeOf.h"

#include "script/actions/qxModifyPed.h"

class qxEditModifyPed : public qxEditNodeOf<qxModifyPed>
{
  public:
    static constexpr int32_t kDialog = 257;
    static constexpr int32_t kSetModeControl = 1033;
    static constexpr int32_t kModeControl = 1101;
    static constexpr int32_t kSetAnimationControl = 1034;
    static constexpr int32_t kAnimationControl = 1104;
    static constexpr int32_t kSetHealthControl = 1035;
    static constexpr int32_t kHealthControl = 1100;
    static constexpr int32_t kSetMaxHealthControl = 1036;
    static constexpr int32_t kMaxHealthControl = 1102;
    static constexpr int32_t kSetPriorityControl = 1037;
    static constexpr int32_t kPriorityControl = 1105;

    explicit qxEditModifyPed(qxScriptServices* services = nullptr);

    void GetClassName(qxString& name) const override { name = u"qxEditModifyPed"; }
    // Every kind, whatever is already linked.
    bool CanStartLink(int32_t kind) const override;
    // Each value with the box that decides whether the game applies it; the mode chosen from its names.
    bool EditSettings(qxEditorUserInterface& ui) override;
    // "Mode: %s".
    void RefreshSummary() override;
};
