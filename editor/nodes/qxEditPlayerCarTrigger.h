// qxEditPlayerCarTrigger: the node of the player-car splitter (qxPlayerCarTrigger): an action with one empty
// line. Its Normal links go only to enter and leave events, each into its own list; Subject links go into its
// target list; its near list is reached by no link. The game's class registry has no qxPlayerCarTrigger, so
// the editor warns before it saves or runs a mission that holds one.
#pragma once

#include "editor/nodes/qxEditEventSourceOf.h"

#include "script/actions/qxPlayerCarTrigger.h"

class qxEditPlayerCarTrigger : public qxEditEventSourceOf<qxPlayerCarTrigger>
{
  public:
    static constexpr int32_t kDialog = 218;

    explicit qxEditPlayerCarTrigger(qxScriptServices* services = nullptr);

    void GetClassName(qxString& name) const override { name = u"qxEditPlayerCarTrigger"; }
    // The event dialog with nothing in it: the splitter has no setting to edit, so it shows no check box that
    // would seem to change one. OK only sets the colours again.
    bool EditSettings(qxEditorUserInterface& ui) override;
    void RefreshSummary() override;
};
