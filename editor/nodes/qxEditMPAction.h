// qxEditMPAction: the node of the multiplayer score action (qxMPAction): an action that shows what it sends. It
// starts Normal links into the runtime targets, Subject links into its receivers and one Target link to the
// trigger whose entity goes into the message, all skipping the targets' consent.
#pragma once

#include "editor/nodes/qxEditNodeOf.h"

#include "script/multiplayer/qxMPAction.h"

class qxEditMPAction : public qxEditNodeOf<qxMPAction>
{
  public:
    static constexpr int32_t kDialog = 292;
    static constexpr int32_t kActionControl = 1033;
    static constexpr int32_t kValueControl = 1101;

    // In the order of the numbers the file stores.
    static constexpr const char16_t* kActionNames[] = {u"Add score", u"Del score", u"Add death", u"Del death",
                                                       u"Add kill",  u"Del kill",  u"End game"};

    explicit qxEditMPAction(qxScriptServices* services = nullptr);

    void GetClassName(qxString& name) const override { name = u"qxEditMPAction"; }
    // Normal and Subject; Target only while no source is linked.
    bool CanStartLink(int32_t kind) const override;
    // The action is chosen from its list; a stored number that names none is kept unless another is chosen.
    bool EditSettings(qxEditorUserInterface& ui) override;
    // The action's name (empty for a number that names none).
    void RefreshSummary() override;
};
