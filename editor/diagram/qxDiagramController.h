// qxDiagramController: the window-free part of a diagram view: the zoom, the mapping of window points to
// logical diagram units, the scroll size, the drawing order, and the state machine that turns the mouse and
// the keys into the graph model's operations by the palette's current tool. The window feeds it events in
// client (device) coordinates with its scroll position, and it tells the window what to repaint.
//
// Tools: 1 the arrow (select, drag, rubber band), 2 to 5 the link tools, 6 to 63 place a node of their kind.
#pragma once

#include "editor/diagram/qxGraphModel.h"

#include "base/qxPoint.h"
#include "base/qxRect.h"

#include <cstdint>

class qxDiagramPainter;
class qxDiagramWindow;
class qxEditDocument;
class qxEditor;

class qxDiagramController
{
  public:
    // In percent: a diagram unit is drawn 0.8 pixel wide.
    static constexpr int32_t kDefaultZoom = 80;

    // The editor and the document must outlive the controller.
    qxDiagramController(qxEditor& editor, qxEditDocument& document, qxDiagramWindow& window);
    ~qxDiagramController();

    qxDiagramController(const qxDiagramController&) = delete;
    qxDiagramController& operator=(const qxDiagramController&) = delete;

    int32_t GetZoom() const { return m_zoom; }
    // Zooms from 6 to 199 only.
    void SetZoom(int32_t zoom);
    // 25 more, without limit.
    void ZoomIn();
    // 25 less, only from 26 up.
    void ZoomOut();
    // The wheel's signed 16-bit rotation (120 a notch) over 10, when the result stays above 5 and below 200.
    // The window scrolls by the wheel afterwards as well.
    void Wheel(int32_t rotation);

    // A device distance in logical units, truncated toward zero.
    qxIntPoint ToLogical(qxIntPoint device) const;
    // A client point with the window's scroll position: each mapped on its own, then added.
    qxIntPoint ToLogical(qxIntPoint client, qxIntPoint scroll) const;
    // The scrollable size in device units: the nodes' largest right and bottom edges (at least 0), 100 units
    // more, at the zoom.
    qxIntPoint GetScrollSize() const;
    void UpdateScrollSizes();

    void LeftDown(qxIntPoint client, qxIntPoint scroll, bool control);
    void Move(qxIntPoint client, qxIntPoint scroll, bool leftDown);
    void LeftUp(qxIntPoint client, qxIntPoint scroll, bool control);
    // The settings of the node under the point.
    void DoubleClick(qxIntPoint client, qxIntPoint scroll);
    // Back to the arrow tool.
    void RightDown();
    void DeleteKey();
    // The window lost the mouse capture in a gesture: the band or drag ends where it is.
    void CaptureLost();
    // The view became the current one: the palette acts on it, and the game world shows its document and
    // selection.
    void Activate();

    // The band, every node's links, then every node, in the document's order: boxes cover links, later boxes
    // earlier ones.
    void Draw(qxDiagramPainter& painter) const;

    qxGraphModel& GetModel() { return m_model; }
    bool IsBandActive() const { return m_bandActive; }
    const qxIntRect& GetBand() const { return m_band; }

  private:
    void Place(std::unique_ptr<qxEditNode> node, qxIntPoint at);
    void EndGesture();

    qxEditor& m_editor;
    qxEditDocument& m_document;
    qxDiagramWindow& m_window;
    qxGraphModel m_model;
    int32_t m_zoom = kDefaultZoom;
    qxIntPoint m_pressPoint;
    qxIntPoint m_lastPoint;
    qxIntRect m_band;
    bool m_bandActive = false;
    bool m_captured = false;
};
