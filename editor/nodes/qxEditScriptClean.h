// qxEditScriptClean: the node of the script cleaner (qxScriptClean): an action that shows whether it resets the
// world, with Normal links into the runtime targets that skip the targets' consent and a dialog for that flag.
#pragma once

#include "editor/nodes/qxEditNodeOf.h"

#include "script/actions/qxScriptClean.h"

class qxEditScriptClean : public qxEditNodeOf<qxScriptClean>
{
  public:
    static constexpr int32_t kDialog = 236;
    static constexpr int32_t kCleanWorldControl = 1042;

    explicit qxEditScriptClean(qxScriptServices* services = nullptr);

    void GetClassName(qxString& name) const override { name = u"qxEditScriptClean"; }
    // The clean-world flag only; the clean-script flag keeps its value.
    bool EditSettings(qxEditorUserInterface& ui) override;
    // "CleanWorld = %s".
    void RefreshSummary() override;
};
