// qxEditCreateTextMessage: the node of the on-screen mission message (qxCreateTextMessage): an action that shows
// its icon, its language text key and whether it is placed absolutely.
#pragma once

#include "editor/nodes/qxEditNodeOf.h"

#include "script/actions/qxCreateTextMessage.h"

class qxEditCreateTextMessage : public qxEditNodeOf<qxCreateTextMessage>
{
  public:
    static constexpr int32_t kDialog = 219;
    static constexpr int32_t kIconControl = 1100;
    static constexpr int32_t kKeyControl = 1101;
    static constexpr int32_t kAbsoluteControl = 1033;

    explicit qxEditCreateTextMessage(qxScriptServices* services = nullptr);

    void GetClassName(qxString& name) const override { name = u"qxEditCreateTextMessage"; }
    bool EditSettings(qxEditorUserInterface& ui) override;
    // "Icon: %s", "Key: %d", "Absolute: %s".
    void RefreshSummary() override;
};
