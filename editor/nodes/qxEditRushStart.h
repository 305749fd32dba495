// qxEditRushStart: the node of the Rush countdown (qxRushStart): an action with three empty lines, Normal links
// into the runtime targets and Target links into the player slots it starts. It has no settings, and opening it
// shows nothing.
#pragma once

#include "editor/nodes/qxEditNodeOf.h"

#include "script/rush/qxRushStart.h"

class qxEditRushStart : public qxEditNodeOf<qxRushStart>
{
  public:
    explicit qxEditRushStart(qxScriptServices* services = nullptr) : qxEditNodeOf(services)
    {
        summaryLines.SetLineCount(3);
        RegisterLinkList(kNormalLink, &targets);
        RegisterLinkList(kTargetLink, &playerTriggers);
        qxEditRushStart::RefreshSummary();
    }

    void GetClassName(qxString& name) const override { name = u"qxEditRushStart"; }
    bool EditSettings(qxEditorUserInterface&) override { return false; }
    void RefreshSummary() override { SetGroupColours(qxNodeGroup::Action); }
};
