// qxDcPainter: diagram drawing on a wxWidgets device context.
#include "editor/windows/qxDcPainter.h"

namespace
{

// A diagram rectangle's right and bottom edges lie outside it, as with the device-context model it was drawn
// for; wxWidgets counts width and height.
wxRect ToWxRect(const qxIntRect& rect)
{
    // Left 10 and right 30 give a width of 20, covering 10 to 29.
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

} // namespace

wxColour ToWxColour(qxDiagramColour colour)
{
    return {colour.r, colour.g, colour.b};
}

// Both conversions go through UTF-8, so the text does not depend on the locale's character set.
wxString ToWxString(const qxString& text)
{
    return wxString::FromUTF8(ToUtf8(text));
}

qxString FromWxString(const wxString& text)
{
    // The buffer is held in a variable because its data must stay valid while FromUtf8 reads it.
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return FromUtf8(utf8.data(), static_cast<int32_t>(utf8.length()));
}

// Puts the context into a known starting state. The painter knows only the clips set through
// ClipTo: one already on the context is not recorded, and the next ClipTo or Restore drops it.
qxDcPainter::qxDcPainter(wxDC& dc) : m_dc(dc)
{
    m_dc.SetPen(*wxBLACK_PEN);
    m_dc.SetBrush(*wxWHITE_BRUSH);
    m_dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
}

void qxDcPainter::Save()
{
    m_saved.push_back(
        {m_dc.GetPen(), m_dc.GetBrush(), m_dc.GetFont(), m_dc.GetTextForeground(), m_dc.GetBackgroundMode(), m_clip});
}

void qxDcPainter::Restore()
{
    // A Restore without a matching Save changes nothing.
    if (m_saved.empty())
        return;
    const State state = m_saved.back();
    m_saved.pop_back();
    m_dc.SetPen(state.pen);
    m_dc.SetBrush(state.brush);
    // The context may have had no valid font at the time of Save; then the current font stays.
    if (state.font.IsOk())
        m_dc.SetFont(state.font);
    m_dc.SetTextForeground(state.textColour);
    m_dc.SetBackgroundMode(state.backgroundMode);
    // wxWidgets intersects a new clipping region with the one in force, so going back to a wider
    // clip needs the old one removed first.
    m_dc.DestroyClippingRegion();
    m_clip = state.clip;
    if (m_clip)
        m_dc.SetClippingRegion(*m_clip);
}

void qxDcPainter::ClipTo(const qxIntRect& rect)
{
    const wxRect wanted = ToWxRect(rect);
    // Clips only ever narrow until Restore: 0 to 100 followed by 50 to 150 leaves 50 to 100.
    m_clip = m_clip ? m_clip->Intersect(wanted) : wanted;
    m_dc.DestroyClippingRegion();
    m_dc.SetClippingRegion(*m_clip);
}

void qxDcPainter::SetPen(qxDiagramColour colour, int32_t width)
{
    m_dc.SetPen(wxPen(ToWxColour(colour), width));
}

void qxDcPainter::SetBrush(qxDiagramColour colour)
{
    m_dc.SetBrush(wxBrush(ToWxColour(colour)));
}

void qxDcPainter::SetFont(const qxDiagramFont& font)
{
    // The cell height is in diagram units; the context's scale makes it the zoomed size.
    wxFontInfo info(wxSize(0, font.height));
    // If the face is not installed, the family steers the choice towards a sans-serif font. The
    // zero width above leaves the width to the font.
    info.Family(wxFONTFAMILY_SWISS).FaceName(ToWxString(font.face)).Weight(font.weight);
    m_dc.SetFont(wxFont(info));
}

void qxDcPainter::SetTextColour(qxDiagramColour colour)
{
    m_dc.SetTextForeground(ToWxColour(colour));
}

void qxDcPainter::SetTransparentText()
{
    m_dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
}

void qxDcPainter::Rectangle(const qxIntRect& rect)
{
    m_dc.DrawRectangle(ToWxRect(rect));
}

void qxDcPainter::FillRect(const qxIntRect& rect, qxDiagramColour colour)
{
    // Without the transparent pen the current pen would draw an outline around the fill. Both
    // changers put the old pen and brush back on return, so the caller's SetPen and SetBrush stay
    // in force.
    const wxDCPenChanger noPen(m_dc, *wxTRANSPARENT_PEN);
    const wxDCBrushChanger fill(m_dc, wxBrush(ToWxColour(colour)));
    m_dc.DrawRectangle(ToWxRect(rect));
}

void qxDcPainter::Line(qxIntPoint from, qxIntPoint to)
{
    // By wxDC's rule the end point itself is not part of the line.
    m_dc.DrawLine(from.x, from.y, to.x, to.y);
}

void qxDcPainter::Text(qxIntPoint at, const qxString& text)
{
    // The point is the top left corner of the text, not its baseline.
    m_dc.DrawText(ToWxString(text), at.x, at.y);
}
