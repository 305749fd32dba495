// qxEditDestroyAIDriver: the node of the action that takes AI drivers out of their cars (qxDestroyAIDriver): an
// action that shows whether the car stays, with Normal links into the runtime targets.
#pragma once

#include "editor/nodes/qxEditNodeOf.h"

#include "script/actions/qxDestroyAIDriver.h"

class qxEditDestroyAIDriver : public qxEditNodeOf<qxDestroyAIDriver>
{
  public:
    static constexpr int32_t kDialog = 220;
    static constexpr int32_t kKeepCarControl = 1033;

    explicit qxEditDestroyAIDriver(qxScriptServices* services = nullptr);

    void GetClassName(qxString& name) const override { name = u"qxEditDestroyAIDriver"; }
    bool EditSettings(qxEditorUserInterface& ui) override;
    // "Keep Car : %s".
    void RefreshSummary() override;
};
