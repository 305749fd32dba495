// qxEditKeyTrigger: the node of the key watcher (qxKeyTrigger): a condition with two fixed summary lines and
// Normal links into the runtime targets. Its dialog binds nothing: the key mode and codes are kept exactly as
// loaded, so the dialog shows no controls that would seem to change them.
#pragma once

#include "editor/nodes/qxEditNodeOf.h"

#include "script/actions/qxKeyTrigger.h"

class qxEditKeyTrigger : public qxEditNodeOf<qxKeyTrigger>
{
  public:
    static constexpr int32_t kDialog = 212;

    explicit qxEditKeyTrigger(qxScriptServices* services = nullptr);

    void GetClassName(qxString& name) const override { name = u"qxEditKeyTrigger"; }
    // Stores nothing; OK only rebuilds the lines.
    bool EditSettings(qxEditorUserInterface& ui) override;
    // "Type: ToDo", "KeyCount: ToDo".
    void RefreshSummary() override;
};
