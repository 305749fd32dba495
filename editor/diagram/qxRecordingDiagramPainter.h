// qxRecordingDiagramPainter: a painter that draws nothing and keeps every shape and text it is given, each with
// the pen, brush, font, colours and clip in force at that moment, so that what the diagram draws, in which order
// and how, can be checked without a window. It starts as a fresh device context does: a black pen one unit wide,
// a white brush, black opaque text and no clip.
#pragma once

#include "editor/diagram/qxDiagramPainter.h"

#include <optional>
#include <vector>

class qxRecordingDiagramPainter : public qxDiagramPainter
{
  public:
    struct State
    {
        qxDiagramColour pen{0, 0, 0};
        int32_t penWidth = 1;
        qxDiagramColour brush{255, 255, 255};
        qxDiagramFont font;
        qxDiagramColour textColour{0, 0, 0};
        bool transparentText = false;
        // None: nothing is clipped.
        std::optional<qxIntRect> clip;
    };
    enum class Shape
    {
        Rectangle,
        Fill,
        Line,
        Text
    };
    struct Drawn
    {
        Shape shape;
        // Rectangle and Fill.
        qxIntRect rect;
        // Line: from and to; Text: at (from).
        qxIntPoint from;
        qxIntPoint to;
        // Fill: its colour.
        qxDiagramColour fill;
        qxString text;
        State state;
    };

    void Save() override { m_saved.push_back(m_state); }
    void Restore() override;
    void ClipTo(const qxIntRect& rect) override;
    void SetPen(qxDiagramColour colour, int32_t width) override;
    void SetBrush(qxDiagramColour colour) override { m_state.brush = colour; }
    void SetFont(const qxDiagramFont& font) override { m_state.font = font; }
    void SetTextColour(qxDiagramColour colour) override { m_state.textColour = colour; }
    void SetTransparentText() override { m_state.transparentText = true; }

    void Rectangle(const qxIntRect& rect) override;
    void FillRect(const qxIntRect& rect, qxDiagramColour colour) override;
    void Line(qxIntPoint from, qxIntPoint to) override;
    void Text(qxIntPoint at, const qxString& text) override;

    const std::vector<Drawn>& GetDrawn() const { return m_drawn; }
    const State& GetState() const { return m_state; }
    // Saves not yet restored.
    size_t GetSaveDepth() const { return m_saved.size(); }
    void Clear() { m_drawn.clear(); }

  private:
    State m_state;
    std::vector<State> m_saved;
    std::vector<Drawn> m_drawn;
};
