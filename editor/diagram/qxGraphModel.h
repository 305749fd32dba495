// qxGraphModel: what one diagram view has selected, and the editing operations on its document's graph:
// selecting nodes and links by point and by rubber band, dragging, making links under the node kinds' rules,
// and deleting links and nodes. Every change of the node selection is published, with the document's script
// manager, for the game world.
#pragma once

#include "editor/diagram/qxDiagramObject.h"
#include "editor/document/qxEditDocument.h"

#include <cstdint>
#include <vector>

class qxEditorShared;
class qxEditorUserInterface;

class qxGraphModel : public qxEditDocumentListener
{
  public:
    qxGraphModel(qxEditorUserInterface& ui, qxEditorShared& shared);
    ~qxGraphModel() override;

    qxGraphModel(const qxGraphModel&) = delete;
    qxGraphModel& operator=(const qxGraphModel&) = delete;

    // The document whose graph is edited; the selections start empty.
    void SetDocument(qxEditDocument* document);
    qxEditDocument* GetDocument() const { return m_document; }

    // An already selected node keeps the whole selection as it is; otherwise replace first empties both
    // selections, and the node joins the node selection.
    void SelectNode(qxEditNode& node, bool replace);
    void ClearNodeSelection();
    // The first node in list order under the point (the one drawn lowest), selected; with none, both
    // selections are emptied and the result is null.
    qxEditNode* HitTestNode(qxIntPoint point, bool replace);
    // The first link found under the point, walking the nodes in list order, joins the link selection (which
    // replace empties first); with none, both selections are emptied.
    bool SelectLinkAt(qxIntPoint point, bool replace);
    // A node under the point, else a link: whether anything was hit.
    bool Press(qxIntPoint point, bool replace);
    // Every node whose four corners lie inside the band joins the node selection.
    void SelectInRect(qxIntPoint from, qxIntPoint to, bool replace);
    // One drag step for every selected node; whether anything moved. No node goes left of or above the
    // diagram's origin, where the view's scroll range could never reach it.
    bool DragSelection(qxIntPoint from, qxIntPoint to);
    // The end of a link gesture from the one selected node to the node under the point. A link the kinds'
    // rules refuse sounds the warning beep; a link that exists already, or one the source cannot start, is
    // refused without it. The status line says which link was made, or why none was. Whether a link was made.
    bool FinishLink(qxIntPoint point, int32_t kind);
    // The selected links, then the selected nodes (the mission root refuses and stays, unselected).
    void DeleteSelection();
    // The mission root refuses with a message box; any other node of the document is taken out of it.
    void DeleteNode(qxEditNode& node);
    // The document's manager and the runtime handles of the selected nodes, in selection order.
    void PublishSelection();

    const std::vector<qxEditNode*>& GetSelectedNodes() const { return m_selectedNodes; }
    const std::vector<qxLinkRecord>& GetSelectedLinks() const { return m_selectedLinks; }

    void NodeRemoved(qxEditNode& node) override;
    void DocumentDestroyed() override;

  private:
    // The node as messages name it (its number among namesakes, when it has any).
    qxString Describe(const qxEditNode& node) const;
    void DeleteSelectedLinks();
    void DeleteSelectedNodes();
    void MarkModified();

    qxEditorUserInterface& m_ui;
    qxEditorShared& m_shared;
    qxEditDocument* m_document = nullptr;
    std::vector<qxEditNode*> m_selectedNodes;
    std::vector<qxLinkRecord> m_selectedLinks;
};
