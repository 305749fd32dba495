// qxEditCreateAIDriverTrigger: the node of the AI driver maker (qxCreateAIDriver): an action that shows its three
// spawn and path flags. Normal links go into the runtime targets, Subject links name the triggers asked for the
// cars that get drivers, Target links the route handed to each driver in the order made. An Alternate gesture
// completes and stores nothing.
#pragma once

#include "editor/nodes/qxEditNodeOf.h"

#include "script/actions/qxCreateAIDriver.h"

class qxEditCreateAIDriverTrigger : public qxEditNodeOf<qxCreateAIDriver>
{
  public:
    static constexpr int32_t kDialog = 208;
    static constexpr int32_t kWeaponLevelControl = 1100;
    static constexpr int32_t kFirstPathNodeControl = 1101;
    static constexpr int32_t kFollowPathControl = 1035;
    static constexpr int32_t kSpawnNearControl = 1033;
    static constexpr int32_t kRespawnNearControl = 1037;
    static constexpr int32_t kSpawnRocketsControl = 1034;
    static constexpr int32_t kHornControl = 1036;
    static constexpr int32_t kLightsControl = 1038;
    static constexpr int32_t kNonAggressiveControl = 1039;
    static constexpr int32_t kWeaponControlControl = 1040;
    static constexpr int32_t kBoostControlControl = 1041;
    static constexpr int32_t kCrushTrafficControl = 1042;
    static constexpr int32_t kMaxVelocityControl = 1102;
    static constexpr int32_t kMaxAccelerationControl = 1103;
    static constexpr int32_t kDriverControl = 1105;
    static constexpr int32_t kPriorityControl = 1104;

    explicit qxEditCreateAIDriverTrigger(qxScriptServices* services = nullptr);

    void GetClassName(qxString& name) const override { name = u"qxEditCreateAIDriverTrigger"; }
    // Every kind.
    bool CanStartLink(int32_t kind) const override;
    bool EditSettings(qxEditorUserInterface& ui) override;
    // "Random spawn: %s", "Random respawn: %s", "Follow path: %s".
    void RefreshSummary() override;
};
