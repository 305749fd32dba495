// qxEditMPScoreMenu: the node of the multiplayer score table (qxMPScoreMenu): one empty line, Normal links into
// the runtime targets, Subject links into the teams it shows, and no settings.
#pragma once

#include "editor/nodes/qxEditPlainNode.h"

#include "script/multiplayer/qxMPScoreMenu.h"

class qxEditMPScoreMenu : public qxEditPlainNodeOf<qxMPScoreMenu>
{
  public:
    explicit qxEditMPScoreMenu(qxScriptServices* services = nullptr)
        : qxEditPlainNodeOf(services, qxNodeGroup::Action, false)
    {
        RegisterLinkList(kSubjectLink, &teamTriggers);
    }

    void GetClassName(qxString& name) const override { name = u"qxEditMPScoreMenu"; }
};
