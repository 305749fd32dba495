// qxEditEndGame: the node of the mission's end (qxEndGame): an action that shows its two flags.
#pragma once

#include "editor/nodes/qxEditNodeOf.h"

#include "script/actions/qxEndGame.h"

class qxEditEndGame : public qxEditNodeOf<qxEndGame>
{
  public:
    static constexpr int32_t kDialog = 221;
    static constexpr int32_t kSilentControl = 1033;
    static constexpr int32_t kSuccessControl = 1034;

    explicit qxEditEndGame(qxScriptServices* services = nullptr);

    void GetClassName(qxString& name) const override { name = u"qxEditEndGame"; }
    bool EditSettings(qxEditorUserInterface& ui) override;
    // "Silent : %s", "Success : %s".
    void RefreshSummary() override;
};
