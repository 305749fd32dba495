// qxDiagramPainter: what the diagram needs of a drawing surface, in logical diagram units. The editor's window
// implements it over its device context (with the zoom already set as the context's scale); the recording
// painter keeps the calls for tests. The calls and their state follow the device-context model the diagram was
// drawn for: a pen and a brush that shapes use, a text font and colour, a clip that only narrows, and a saved
// state that Restore brings back whole.
#pragma once

#include "base/qxPoint.h"
#include "base/qxRect.h"
#include "base/qxString.h"

#include <cstdint>

struct qxDiagramColour
{
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;

    friend constexpr bool operator==(const qxDiagramColour&, const qxDiagramColour&) = default;
};

constexpr qxDiagramColour DiagramRgb(uint8_t r, uint8_t g, uint8_t b)
{
    return {r, g, b};
}

// A font as the diagram describes it; the window turns it into one of its own.
struct qxDiagramFont
{
    qxString face = u"Arial";
    // Cell height (ascent plus descent) in diagram units.
    int32_t height = 16;
    // 700 is bold.
    int32_t weight = 700;
    // 2: drawn for looks rather than speed.
    uint8_t quality = 2;
    // 0x12: variable pitch, a sans-serif family.
    uint8_t pitchAndFamily = 0x12;

    friend bool operator==(const qxDiagramFont&, const qxDiagramFont&) = default;
};

class qxDiagramPainter
{
  public:
    virtual ~qxDiagramPainter() = default;

    // Keeps / brings back the pen, brush, font, text colour, background mode and clip.
    virtual void Save() = 0;
    virtual void Restore() = 0;
    // The clip becomes its intersection with the rectangle.
    virtual void ClipTo(const qxIntRect& rect) = 0;

    // Solid pen; width in diagram units.
    virtual void SetPen(qxDiagramColour colour, int32_t width) = 0;
    virtual void SetBrush(qxDiagramColour colour) = 0;
    virtual void SetFont(const qxDiagramFont& font) = 0;
    virtual void SetTextColour(qxDiagramColour colour) = 0;
    // Text is drawn without filling its background.
    virtual void SetTransparentText() = 0;

    // Outlined with the pen and filled with the brush.
    virtual void Rectangle(const qxIntRect& rect) = 0;
    // Filled with the colour alone, no outline.
    virtual void FillRect(const qxIntRect& rect, qxDiagramColour colour) = 0;
    // A line with the pen.
    virtual void Line(qxIntPoint from, qxIntPoint to) = 0;
    // Text with its top-left corner at the point.
    virtual void Text(qxIntPoint at, const qxString& text) = 0;
};
