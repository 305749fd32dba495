// qxEditEntityCache: the node of the entity collector (qxEntityCache): an action with two empty lines, Normal
// links into the runtime targets that skip the targets' consent, and a dialog with nothing to edit.
#pragma once

#include "editor/nodes/qxEditPlainNode.h"

#include "script/actions/qxEntityCache.h"

class qxEditEntityCache : public qxEditPlainNodeOf<qxEntityCache>
{
  public:
    static constexpr int32_t kDialog = 294;

    explicit qxEditEntityCache(qxScriptServices* services = nullptr);

    void GetClassName(qxString& name) const override { name = u"qxEditEntityCache"; }
    // OK and Cancel only; OK sets the colours again.
    bool EditSettings(qxEditorUserInterface& ui) override;
};
