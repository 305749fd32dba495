// qxDiagramController: zoom, coordinates, drawing order and the mouse and key gestures.
#include "editor/diagram/qxDiagramController.h"

#include "editor/diagram/qxDiagramGeometry.h"
#include "editor/diagram/qxDiagramPainter.h"
#include "editor/diagram/qxDiagramWindow.h"
#include "editor/document/qxEditor.h"

#include <algorithm>

// Turns the mouse, wheel and key input of a diagram window into zoom changes, selections, moved or
// new nodes and links, and draws the result. Input points go through ToLogical, which undoes the
// zoom (a percentage) and adds the scroll offset, so hit tests and node rectangles share one set
// of units. A gesture runs LeftDown, Move, LeftUp and shares the press point, the last point, the
// selection band and the capture flag; CaptureLost can cut it short. The palette's current tool is
// read afresh at each step and decides what that step does.
qxDiagramController::qxDiagramController(qxEditor& editor, qxEditDocument& document, qxDiagramWindow& window)
    : m_editor(editor), m_document(document), m_window(window), m_model(editor.GetUserInterface(), editor.GetShared())
{
    m_model.SetDocument(&m_document);
}

// The palette holds a plain pointer to the active view. It is cleared only if it still names this
// controller, since another one may have been activated in the meantime.
qxDiagramController::~qxDiagramController()
{
    if (m_editor.GetPalette().GetView() == this)
        m_editor.GetPalette().SetView(nullptr);
}

void qxDiagramController::SetZoom(int32_t zoom)
{
    // Accepts 6 to 199; other values leave the zoom as it was.
    if (zoom < 6 || zoom >= 200)
        return;
    m_zoom = zoom;
    UpdateScrollSizes();
    m_window.Repaint();
}

void qxDiagramController::ZoomIn()
{
    m_zoom = AddDiagramUnits(m_zoom, 25);
    UpdateScrollSizes();
    m_window.Repaint();
}

void qxDiagramController::ZoomOut()
{
    // Stops at 26, which gives 1, so the zoom never reaches the zero that ToLogical would divide
    // by.
    if (m_zoom < 26)
        return;
    m_zoom -= 25;
    UpdateScrollSizes();
    m_window.Repaint();
}

void qxDiagramController::Wheel(int32_t rotation)
{
    // Only the low 16 bits count, read as signed: a rotation of 120 adds 12, one of -120 takes 12
    // away. A result outside 6 to 199 is dropped, not clamped: 195 plus 12 leaves the zoom at 195.
    const int64_t zoom = static_cast<int64_t>(m_zoom) + static_cast<int16_t>(rotation) / 10;
    if (zoom > 5 && zoom < 200)
    {
        m_zoom = static_cast<int32_t>(zoom);
        UpdateScrollSizes();
        m_window.Repaint();
    }
}

qxIntPoint qxDiagramController::ToLogical(qxIntPoint device) const
{
    // At zoom 50, device 30 becomes logical 60.
    const double scale = 100.0;
    return {TruncateToDiagramUnit(static_cast<double>(device.x) / m_zoom * scale),
            TruncateToDiagramUnit(static_cast<double>(device.y) / m_zoom * scale)};
}

qxIntPoint qxDiagramController::ToLogical(qxIntPoint client, qxIntPoint scroll) const
{
    const qxIntPoint point = ToLogical(client);
    const qxIntPoint offset = ToLogical(scroll);
    return {AddDiagramUnits(point.x, offset.x), AddDiagramUnits(point.y, offset.y)};
}

qxIntPoint qxDiagramController::GetScrollSize() const
{
    int32_t right = 0;
    int32_t bottom = 0;
    for (const std::unique_ptr<qxEditNode>& node : m_document.GetNodes())
    {
        const qxIntRect rect = node->GetRect();
        right = std::max(right, rect.right);
        bottom = std::max(bottom, rect.bottom);
    }
    // Leaves 100 logical units beyond the furthest node: a right edge of 400 at zoom 50 gives (400
    // + 100) / 100 * 50 = 250. Without nodes the margin alone remains.
    return {TruncateToDiagramUnit((static_cast<double>(right) + 100.0) / 100.0 * m_zoom),
            TruncateToDiagramUnit((static_cast<double>(bottom) + 100.0) / 100.0 * m_zoom)};
}

void qxDiagramController::UpdateScrollSizes()
{
    const qxIntPoint size = GetScrollSize();
    m_window.SetScrollSize(size.x, size.y);
}

void qxDiagramController::LeftDown(qxIntPoint client, qxIntPoint scroll, bool control)
{
    const qxIntPoint point = ToLogical(client, scroll);
    const bool replace = !control;
    m_pressPoint = point;
    m_lastPoint = point;
    if (!m_captured)
    {
        m_window.CaptureMouse();
        m_captured = true;
    }
    const int32_t tool = m_editor.GetPalette().GetCurrentTool();
    if (const qxEditNodeFactory* const factory = m_editor.GetTools().GetFactory(tool))
    {
        // A press on a node only selects it, whatever tool is picked: a node placed there would cover that one while
        // every click still reached the one beneath, and the press that begins a double click on the node just
        // placed would make such a hidden twin each time.
        const bool hadSelection = !m_model.GetSelectedNodes().empty() || !m_model.GetSelectedLinks().empty();
        // The hit test changes the selection, so hadSelection has to be read before it.
        if (m_model.HitTestNode(point, replace) != nullptr)
        {
            m_window.Repaint();
            return;
        }
        if (std::unique_ptr<qxEditNode> node = factory->CreateDetached(&m_document.GetServices()))
            Place(std::move(node), point);
        // The press on empty space let go of what was selected, which is drawn unselected again.
        if (hadSelection)
            m_window.Repaint();
        return;
    }
    if (tool == qxToolTable::kArrowTool)
    {
        // The band starts only when the press hits nothing.
        if (m_model.Press(point, replace))
        {
            m_window.Repaint();
        }
        else
        {
            m_band = {point.x, point.y, point.x, point.y};
            m_bandActive = true;
        }
    }
    else if (LinkKindOfTool(tool) >= 0 && m_model.Press(point, true))
    {
        m_window.Repaint();
    }
}

void qxDiagramController::Place(std::unique_ptr<qxEditNode> node, qxIntPoint at)
{
    const qxIntPoint size = node->GetSize();
    const qxIntRect rect{at.x, at.y, AddDiagramUnits(at.x, size.x), AddDiagramUnits(at.y, size.y)};
    node->SetRect(rect);
    // The reference is taken before the move empties the pointer; the document owns the node from
    // AddNode on.
    qxEditNode& placed = *node;
    m_document.AddNode(std::move(node));
    m_document.SetModified(true);
    m_model.SelectNode(placed, true);
    m_window.RepaintRect(rect);
}

void qxDiagramController::Move(qxIntPoint client, qxIntPoint scroll, bool leftDown)
{
    const qxIntPoint point = ToLogical(client, scroll);
    // The game world shows the script of the document under the mouse.
    m_model.PublishSelection();
    if (!leftDown || m_editor.GetPalette().GetCurrentTool() != qxToolTable::kArrowTool)
        return;
    // Drags by the step since the previous event, so m_lastPoint must advance only after this
    // call.
    m_model.DragSelection(m_lastPoint, point);
    m_window.Repaint();
    m_lastPoint = point;
    UpdateScrollSizes();
    if (m_bandActive)
        m_band = {m_pressPoint.x, m_pressPoint.y, point.x, point.y};
}

void qxDiagramController::LeftUp(qxIntPoint client, qxIntPoint scroll, bool control)
{
    const qxIntPoint point = ToLogical(client, scroll);
    const int32_t tool = m_editor.GetPalette().GetCurrentTool();
    if (tool == qxToolTable::kArrowTool)
    {
        if (m_bandActive)
        {
            // Nodes are chosen by the press and release points, not by the band last drawn.
            m_model.SelectInRect(m_pressPoint, point, !control);
            m_bandActive = false;
            m_window.Repaint();
        }
    }
    else if (const int32_t kind = LinkKindOfTool(tool); kind >= 0)
    {
        m_model.FinishLink(point, kind);
        m_window.Repaint();
    }
    EndGesture();
}

void qxDiagramController::EndGesture()
{
    if (m_captured)
    {
        // Cleared first, so that a nested EndGesture during the release does nothing.
        m_captured = false;
        m_window.ReleaseMouse();
    }
}

void qxDiagramController::CaptureLost()
{
    // The capture is already gone, so nothing is released; an open band is dropped without
    // selecting.
    m_captured = false;
    if (m_bandActive)
    {
        m_bandActive = false;
        m_window.Repaint();
    }
}

void qxDiagramController::DoubleClick(qxIntPoint client, qxIntPoint scroll)
{
    qxEditNode* const node = m_model.HitTestNode(ToLogical(client, scroll), true);
    if (node != nullptr && node->EditSettings(m_editor.GetUserInterface()))
    {
        m_document.SetModified(true);
        // The mission's dialog may have changed what the ends pay.
        m_document.RefreshRewardLines();
        m_window.Repaint();
    }
}

void qxDiagramController::RightDown()
{
    m_editor.GetPalette().SetCurrentTool(qxToolTable::kArrowTool);
}

void qxDiagramController::DeleteKey()
{
    m_model.DeleteSelection();
    m_window.Repaint();
}

void qxDiagramController::Activate()
{
    m_editor.GetPalette().SetView(this);
    m_model.PublishSelection();
}

void qxDiagramController::Draw(qxDiagramPainter& painter) const
{
    // The band is filled, so it is drawn first, beneath links and nodes. Save and Restore keep its
    // pen and brush from reaching them.
    if (m_bandActive)
    {
        painter.Save();
        painter.SetTransparentText();
        painter.SetPen({0, 0, 0}, 1);
        painter.SetBrush({255, 255, 255});
        painter.Rectangle(NormaliseRect(m_band));
        painter.Restore();
    }
    const qxGraphModel& model = m_model;
    // A separate pass for all links keeps a later node's links from crossing over an earlier node.
    for (const std::unique_ptr<qxEditNode>& node : m_document.GetNodes())
        node->DrawLinks(m_document.GetScriptManager(), model.GetSelectedLinks(), painter);
    for (const std::unique_ptr<qxEditNode>& node : m_document.GetNodes())
        node->Draw(painter);
}
