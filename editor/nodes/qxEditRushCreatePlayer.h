// qxEditRushCreatePlayer: the node of a Rush player slot (qxRushCreatePlayer): an action with two empty lines whose
// Normal links skip the targets' consent.
#pragma once

#include "editor/nodes/qxEditNodeOf.h"

#include "script/rush/qxRushCreatePlayer.h"

class qxEditRushCreatePlayer : public qxEditNodeOf<qxRushCreatePlayer>
{
  public:
    static constexpr int32_t kDialog = 296;
    static constexpr int32_t kNameControl = 1097;
    static constexpr int32_t kAllowAIControl = 1033;
    static constexpr int32_t kAllowCarSelectControl = 1034;
    static constexpr int32_t kAINameControl = 1098;

    explicit qxEditRushCreatePlayer(qxScriptServices* services = nullptr);

    void GetClassName(qxString& name) const override { name = u"qxEditRushCreatePlayer"; }
    // "AI Name" is the number of the computer player's name, not a name.
    bool EditSettings(qxEditorUserInterface& ui) override;
    // The lines stay empty.
    void RefreshSummary() override;
};
