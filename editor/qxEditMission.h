// qxEditMission: the node of the mission itself, the script's start trigger (qxStartTrigger) whose fields are
// the mission's header. Every document has exactly one; the document writes it as the dump's only root, and
// the graph model refuses to delete it. A fixed red box titled "Mission": it starts Normal links only, into
// nodes that are not the mission, and any node may link to it.
#pragma once

#include "editor/qxEditNodeOf.h"

#include "script/qxStartTrigger.h"

class qxEditMission : public qxEditNodeOf<qxStartTrigger>
{
  public:
    explicit qxEditMission(qxScriptServices* services = nullptr);

    void GetClassName(qxString& name) const override { name = u"qxEditMission"; }
    // Links of every kind are kept in the one target list (only Normal ones can be started).
    void AddLink(qxEditNode& target, int32_t kind) override;
    void RemoveLink(qxEditNode& target, int32_t kind) override;
    // 120 by 60.
    qxIntPoint GetSize() const override;
    // Normal links to nodes of node kind 0 only.
    bool MayLinkTo(qxEditNode& target, int32_t kind) override;
};
