// qxEditCreateCarTrigger: the node of the car maker (qxCreateCar): an action that shows its car type, with Normal
// links into the runtime targets. While the editor runs, the pose the designer picks in the game view becomes the
// car's position and rotation.
#pragma once

#include "editor/nodes/qxEditCarFields.h"
#include "editor/nodes/qxEditNodeOf.h"

#include "script/actions/qxCreateCar.h"

class qxEditCreateCarTrigger : public qxEditNodeOf<qxCreateCar>
{
    QX_DECLARE_MESSAGE_MAP(qxEditCreateCarTrigger, qxEditNodeOf<qxCreateCar>)

  public:
    static constexpr int32_t kDialog = 210;
    static constexpr int32_t kTypeControl = 1099;
    static constexpr int32_t kVelocityControl = qxCarFieldControls::kVelocity;
    static constexpr int32_t kHealthControl = qxCarFieldControls::kHealth;
    static constexpr int32_t kMaxHealthControl = qxCarFieldControls::kMaxHealth;
    static constexpr int32_t kHornControl = qxCarFieldControls::kHorn;
    static constexpr int32_t kLightsControl = qxCarFieldControls::kLights;
    static constexpr int32_t kDriverControl = qxCarFieldControls::kDriver;
    static constexpr int32_t kPriorityControl = qxCarFieldControls::kPriority;
    static constexpr int32_t kColourControl = 1137;
    static constexpr int32_t kAllowSpotControl = 1039;
    static constexpr int32_t kBoostControl = 1139;

    explicit qxEditCreateCarTrigger(qxScriptServices* services = nullptr);

    void GetClassName(qxString& name) const override { name = u"qxEditCreateCarTrigger"; }
    // The type is typed or picked from the game folder's car types. Only the forward velocity (z) is shown and
    // stored: x and y of a loaded script are kept. The colour is shown counted from 1; a number below 1 stores
    // the first colour (0), never a negative one.
    bool EditSettings(qxEditorUserInterface& ui) override;
    // "Type: %s".
    void RefreshSummary() override;

  private:
    void OnSetPose(const qxTriggerSendOrientation& pose, const qxMessageContext& context);
};
