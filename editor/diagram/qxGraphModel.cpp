// qxGraphModel: selection, dragging, link gestures and deletion.
#include "editor/diagram/qxGraphModel.h"

#include "editor/diagram/qxDiagramGeometry.h"
#include "editor/document/qxEditorShared.h"
#include "editor/document/qxEditorUserInterface.h"
#include "editor/nodes/qxEditNodeRules.h"

#include "base/qxFormat.h"

#include <algorithm>

namespace
{

// A node moved past the origin comes back to it; a corner dragged past it stops there.
qxIntRect KeepInsideOrigin(const qxIntRect& before, const qxIntRect& after)
{
    // A rectangle that stays within the origin is handed back untouched, so a node can still grow
    // or shrink freely there.
    if (after.left >= 0 && after.top >= 0)
        return after;
    // An unchanged width and height tells a move from a resize. The differences are taken in 64
    // bits because subtracting two far-apart 32-bit edges could overflow.
    const bool moved =
        static_cast<int64_t>(after.right) - after.left == static_cast<int64_t>(before.right) - before.left &&
        static_cast<int64_t>(after.bottom) - after.top == static_cast<int64_t>(before.bottom) - before.top;
    if (moved)
    {
        // A move shifts both edges of an axis by the same amount, so the size survives: {-5, 10,
        // 95, 60} gets dx 5 and dy 0 and becomes {0, 10, 100, 60}. The negation is done in double
        // because the lowest int32_t has no positive counterpart.
        const int32_t dx = after.left < 0 ? TruncateToDiagramUnit(-static_cast<double>(after.left)) : 0;
        const int32_t dy = after.top < 0 ? TruncateToDiagramUnit(-static_cast<double>(after.top)) : 0;
        return {AddDiagramUnits(after.left, dx), AddDiagramUnits(after.top, dy), AddDiagramUnits(after.right, dx),
                AddDiagramUnits(after.bottom, dy)};
    }
    // In a resize each edge is clamped on its own, so the opposite edge stays where it was: {-5,
    // 10, 40, 60} becomes {0, 10, 40, 60}.
    return NormaliseRect(
        {std::max(after.left, 0), std::max(after.top, 0), std::max(after.right, 0), std::max(after.bottom, 0)});
}

} // namespace

qxGraphModel::qxGraphModel(qxEditorUserInterface& ui, qxEditorShared& shared) : m_ui(ui), m_shared(shared)
{
}

qxGraphModel::~qxGraphModel()
{
    // Going through SetDocument takes this listener off the document, which would otherwise keep a
    // pointer to a destroyed model. If the document went first, DocumentDestroyed has already
    // nulled m_document and emptied the lists, so nothing stale is touched.
    SetDocument(nullptr);
}

void qxGraphModel::SetDocument(qxEditDocument* document)
{
    // The selected flag lives in the nodes, so it is cleared while the list still names them and
    // before the old document is let go.
    for (qxEditNode* const node : m_selectedNodes)
        node->SetSelected(false);
    m_selectedNodes.clear();
    m_selectedLinks.clear();
    if (m_document != nullptr)
        m_document->RemoveListener(this);
    m_document = document;
    if (m_document != nullptr)
        m_document->AddListener(this);
}

void qxGraphModel::PublishSelection()
{
    if (m_document == nullptr)
        return;
    std::vector<int32_t> handles;
    for (const qxEditNode* const node : m_selectedNodes)
    {
        // A node without a runtime receiver is left out, so the published list can be shorter than
        // the selection. An empty selection is published as an empty list.
        if (node->GetRuntimeReceiver() != nullptr)
            handles.push_back(node->GetRuntimeHandle());
    }
    m_shared.Publish(&m_document->GetScriptManager(), std::move(handles));
}

void qxGraphModel::SelectNode(qxEditNode& node, bool replace)
{
    // Returning here, even with replace set, lets a press on one of several selected nodes keep
    // the group together for a drag. It also keeps a node from entering m_selectedNodes twice,
    // which would move it twice in each DragSelection step.
    if (node.IsSelected())
    {
        PublishSelection();
        return;
    }
    if (replace)
    {
        m_selectedLinks.clear();
        // This publishes an empty selection first; the call at the end then publishes the one with
        // the new node.
        ClearNodeSelection();
    }
    m_selectedNodes.push_back(&node);
    node.SetSelected(true);
    PublishSelection();
}

void qxGraphModel::ClearNodeSelection()
{
    // The flag in each node and its place in m_selectedNodes must change together, because
    // SelectNode trusts the flag alone to tell whether the node is in the list.
    for (qxEditNode* const node : m_selectedNodes)
        node->SetSelected(false);
    m_selectedNodes.clear();
    PublishSelection();
}

qxEditNode* qxGraphModel::HitTestNode(qxIntPoint point, bool replace)
{
    if (m_document != nullptr)
    {
        for (const std::unique_ptr<qxEditNode>& node : m_document->GetNodes())
        {
            if (node->HitTest(point))
            {
                SelectNode(*node, replace);
                return node.get();
            }
        }
    }
    m_selectedLinks.clear();
    ClearNodeSelection();
    return nullptr;
}

bool qxGraphModel::SelectLinkAt(qxIntPoint point, bool replace)
{
    if (m_document != nullptr)
    {
        for (const std::unique_ptr<qxEditNode>& node : m_document->GetNodes())
        {
            int32_t target = 0;
            int32_t kind = 0;
            if (node->HitTestLinks(m_document->GetScriptManager(), point, target, kind))
            {
                if (replace)
                    m_selectedLinks.clear();
                // The record holds runtime handles and the link kind, not pointers, so it may
                // outlive either node; DeleteSelectedLinks looks both ends up again.
                m_selectedLinks.push_back({node->GetRuntimeHandle(), target, kind});
                return true;
            }
        }
    }
    m_selectedLinks.clear();
    ClearNodeSelection();
    return false;
}

bool qxGraphModel::Press(qxIntPoint point, bool replace)
{
    // Nodes win over links. SelectLinkAt runs only after HitTestNode has missed, and that miss has
    // already emptied both selections.
    return HitTestNode(point, replace) != nullptr || SelectLinkAt(point, replace);
}

void qxGraphModel::SelectInRect(qxIntPoint from, qxIntPoint to, bool replace)
{
    if (replace)
    {
        m_selectedLinks.clear();
        ClearNodeSelection();
    }
    if (m_document == nullptr)
        return;
    const qxIntRect band{from.x, from.y, to.x, to.y};
    for (const std::unique_ptr<qxEditNode>& node : m_document->GetNodes())
    {
        // Any replacing was done once above. Passing true here would make each node caught by the
        // band throw out the ones caught before it.
        if (node->InRect(band, true))
            SelectNode(*node, false);
    }
}

bool qxGraphModel::DragSelection(qxIntPoint from, qxIntPoint to)
{
    bool moved = false;
    for (qxEditNode* const node : m_selectedNodes)
    {
        // The rectangle from before the step is needed twice: KeepInsideOrigin compares sizes with
        // it, and the moved test below compares positions.
        const qxIntRect before = node->GetRect();
        node->DragBy(from, to);
        const qxIntRect after = KeepInsideOrigin(before, node->GetRect());
        node->SetRect(after);
        // The comparison uses the corrected rectangle, so a node already at the origin that is
        // pushed further out and brought back counts as not moved, and the document is not marked
        // modified for it.
        moved = moved || after.left != before.left || after.top != before.top || after.right != before.right ||
                after.bottom != before.bottom;
    }
    if (moved)
        MarkModified();
    return moved;
}

bool qxGraphModel::FinishLink(qxIntPoint point, int32_t kind)
{
    if (m_selectedNodes.size() != 1)
        return false;
    // The source is fetched before the hit test, because HitTestNode changes the selection: a hit
    // on another node leaves that node selected alone, a miss leaves nothing selected. This holds
    // even when the link is refused afterwards.
    qxEditNode* const source = m_selectedNodes.front();
    qxEditNode* const target = HitTestNode(point, true);
    if (target == nullptr || target == source)
        return false;
    // A link not made is said on the status line: the beep alone left the author guessing at what happened.
    const qxString link = qxString(LinkKindName(kind)) + u" link";
    if (!source->CanStartLink(kind))
    {
        m_ui.ShowStatus(FormatString("No link made: %s starts no %s", Describe(*source), link));
        return false;
    }
    // skipAcceptCheck on the source waives only the target's say; the source's own MayLinkTo rule
    // is asked in every case. The message below asks it again to tell which side refused.
    if (!source->MayLinkTo(*target, kind) || (!source->skipAcceptCheck && !target->AcceptsLinkFrom(*source, kind)))
    {
        m_ui.Beep();
        m_ui.ShowStatus(
            !source->MayLinkTo(*target, kind)
                ? FormatString("No link made: %s makes no %s to %s", Describe(*source), link, Describe(*target))
                : FormatString("No link made: %s takes no %s from %s", Describe(*target), link, Describe(*source)));
        return false;
    }
    if (!source->IsNotLinked(*target, kind))
    {
        m_ui.ShowStatus(
            FormatString("No link made: %s has that %s to %s already", Describe(*source), link, Describe(*target)));
        return false;
    }
    source->AddLink(*target, kind);
    MarkModified();
    m_ui.ShowStatus(FormatString("%s from %s to %s", link, Describe(*source), Describe(*target)));
    // The game takes such a link and never arms the gate through it: the author hears of it while making it.
    if (m_document != nullptr && m_document->IsCarlessGateLink(*source, *target, kind))
        m_ui.ShowMessage(qxString(kCarlessGateText) + u"\n\n" + m_document->DescribeLink(*source, *target), u"Stravon",
                         qxMessageIcon::Information);
    return true;
}

qxString qxGraphModel::Describe(const qxEditNode& node) const
{
    return m_document != nullptr ? m_document->DescribeNode(node) : node.name;
}

void qxGraphModel::DeleteSelection()
{
    // Links go first, while the nodes at both ends can still be found. With the nodes gone,
    // FindNode would have nothing to return and the records would be skipped.
    DeleteSelectedLinks();
    DeleteSelectedNodes();
}

void qxGraphModel::DeleteSelectedLinks()
{
    if (m_document != nullptr)
    {
        for (const qxLinkRecord& link : m_selectedLinks)
        {
            qxEditNode* const source = m_document->FindNode(link.source);
            qxEditNode* const target = m_document->FindNode(link.target);
            // A link whose source or target has left the document since it was selected is passed
            // over.
            if (source != nullptr && target != nullptr)
            {
                source->RemoveLink(*target, link.kind);
                MarkModified();
            }
        }
    }
    m_selectedLinks.clear();
}

void qxGraphModel::DeleteSelectedNodes()
{
    // Deleting a node takes it out of the selection (NodeRemoved), so the walk is over a copy.
    const std::vector<qxEditNode*> selected = m_selectedNodes;
    for (qxEditNode* const node : selected)
        DeleteNode(*node);
    // NodeRemoved does not publish, so this call tells the game world about the deletions. It also
    // unselects a mission root that refused to go.
    ClearNodeSelection();
}

void qxGraphModel::DeleteNode(qxEditNode& node)
{
    if (node.nodeKind == qxEditNode::kMissionRootKind)
    {
        m_ui.ShowMessage(u"Root mission node cannot be deleted", u"Error: There must always be a mission node",
                         qxMessageIcon::Error);
        return;
    }
    // The document owns its nodes, so the reference should be treated as dead once RemoveNode has
    // succeeded.
    if (m_document != nullptr && m_document->RemoveNode(node))
        MarkModified();
}

void qxGraphModel::NodeRemoved(qxEditNode& node)
{
    // Only the address is compared; the node itself is not touched. A node that was not selected
    // leaves the list as it is.
    m_selectedNodes.erase(std::remove(m_selectedNodes.begin(), m_selectedNodes.end(), &node), m_selectedNodes.end());
}

void qxGraphModel::DocumentDestroyed()
{
    // Unlike SetDocument, this neither clears flags in the nodes nor removes the listener, since
    // both belong to a document that is going away. The null pointer keeps later calls from
    // reaching it.
    m_selectedNodes.clear();
    m_selectedLinks.clear();
    m_document = nullptr;
}

void qxGraphModel::MarkModified()
{
    if (m_document != nullptr)
        m_document->SetModified(true);
}
