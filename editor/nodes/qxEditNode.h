// qxEditNode: the editor node base every node kind starts from: the summary lines under the title, the node
// kind number that marks the mission root, and the defaults of the link rules.
//
// A node kind is an editor class with qxEditNode as its first base and the game's runtime trigger class as
// its second (see qxEditNodeOf): the node is a complete runtime object, registered with its document's script
// manager, saved and loaded by the runtime class's own code, so the editor writes what the game reads.
#pragma once

#include "editor/diagram/qxDiagramObject.h"
#include "editor/nodes/qxEditTextLines.h"

#include <cstdint>

// The colour pairs of the node groups.
enum class qxNodeGroup
{
    // Conditions and events.
    Condition,
    Action,
    MissionRoot
};

class qxEditNode : public qxDiagramObject
{
  public:
    // The node kind of the mission root, which can never be deleted.
    static constexpr int32_t kMissionRootKind = 4;

    // (150, lines x lineHeight + titleHeight + 5).
    qxIntPoint GetSize() const override;
    bool MayLinkTo(qxEditNode& target, int32_t kind) override;
    bool AcceptsLinkFrom(qxEditNode& source, int32_t kind) override;
    // The frame, then the summary lines in the text area.
    void Draw(qxDiagramPainter& painter) const override;

    // Rebuilds the summary lines (and colours) from the runtime fields; after construction, loading and a
    // confirmed settings dialog. Nothing by default.
    virtual void RefreshSummary() {}

    void SetGroupColours(qxNodeGroup group);

    int32_t nodeKind = 0;
    qxEditTextLines summaryLines;

  protected:
    qxEditNode() = default;
};
