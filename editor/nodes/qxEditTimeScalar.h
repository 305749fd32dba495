// qxEditTimeScalar: the node of the time scaler (qxTimeScalar): an action that shows its scale and wait, with
// Normal links into the runtime targets that skip the targets' consent and a dialog for the ramp's four values.
#pragma once

#include "editor/nodes/qxEditNodeOf.h"

#include "script/actions/qxTimeScalar.h"

class qxEditTimeScalar : public qxEditNodeOf<qxTimeScalar>
{
  public:
    static constexpr int32_t kDialog = 243;
    static constexpr int32_t kFadeInControl = 1100;
    static constexpr int32_t kWaitControl = 1101;
    static constexpr int32_t kFadeOutControl = 1102;
    static constexpr int32_t kScaleControl = 1103;

    explicit qxEditTimeScalar(qxScriptServices* services = nullptr);

    void GetClassName(qxString& name) const override { name = u"qxEditTimeScalar"; }
    bool EditSettings(qxEditorUserInterface& ui) override;
    // "Scalar = %.2f", "Wait = %.2f".
    void RefreshSummary() override;
};
