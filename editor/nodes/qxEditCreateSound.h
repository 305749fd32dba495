// qxEditCreateSound: the node of the sound starter (qxCreateSound): an action that shows its sound name and its
// spatial and looped flags, with Normal links into the runtime targets and one Subject link, the trigger whose
// entity carries the sound. While the editor runs, the position the designer picks in the game view becomes the
// sound's offset.
#pragma once

#include "editor/nodes/qxEditNodeOf.h"

#include "script/actions/qxCreateSound.h"

class qxEditCreateSound : public qxEditNodeOf<qxCreateSound>
{
    QX_DECLARE_MESSAGE_MAP(qxEditCreateSound, qxEditNodeOf<qxCreateSound>)

  public:
    static constexpr int32_t kDialog = 217;
    static constexpr int32_t kNameControl = 1101;
    static constexpr int32_t kSpatialControl = 1042;
    static constexpr int32_t kOffsetXControl = 1104;
    static constexpr int32_t kOffsetYControl = 1105;
    static constexpr int32_t kOffsetZControl = 1106;
    static constexpr int32_t kMinDistanceControl = 1102;
    static constexpr int32_t kMaxDistanceControl = 1103;
    static constexpr int32_t kLoopedControl = 1043;
    static constexpr int32_t kSpecialVolumeControl = 1044;

    explicit qxEditCreateSound(qxScriptServices* services = nullptr);

    void GetClassName(qxString& name) const override { name = u"qxEditCreateSound"; }
    // Normal always; Subject only while no anchor is linked; Target and Alternate never.
    bool CanStartLink(int32_t kind) const override;
    bool EditSettings(qxEditorUserInterface& ui) override;
    // The sound name itself, "Spatial = %s", "Looped = %s".
    void RefreshSummary() override;

  private:
    void OnSetPose(const qxTriggerSendOrientation& pose, const qxMessageContext& context);
};
