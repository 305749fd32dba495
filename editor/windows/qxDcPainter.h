// qxDcPainter: the diagram painter over a wxWidgets device context whose scale already holds the view's zoom,
// so every coordinate stays in diagram units.
#pragma once

#include "editor/diagram/qxDiagramPainter.h"

#include <wx/dc.h>

#include <optional>
#include <vector>

class qxDcPainter : public qxDiagramPainter
{
  public:
    explicit qxDcPainter(wxDC& dc);

    void Save() override;
    void Restore() override;
    void ClipTo(const qxIntRect& rect) override;
    void SetPen(qxDiagramColour colour, int32_t width) override;
    void SetBrush(qxDiagramColour colour) override;
    void SetFont(const qxDiagramFont& font) override;
    void SetTextColour(qxDiagramColour colour) override;
    void SetTransparentText() override;
    void Rectangle(const qxIntRect& rect) override;
    void FillRect(const qxIntRect& rect, qxDiagramColour colour) override;
    void Line(qxIntPoint from, qxIntPoint to) override;
    void Text(qxIntPoint at, const qxString& text) override;

  private:
    struct State
    {
        wxPen pen;
        wxBrush brush;
        wxFont font;
        wxColour textColour;
        int backgroundMode;
        // None: nothing clipped.
        std::optional<wxRect> clip;
    };

    wxDC& m_dc;
    std::optional<wxRect> m_clip;
    std::vector<State> m_saved;
};

wxColour ToWxColour(qxDiagramColour colour);
wxString ToWxString(const qxString& text);
qxString FromWxString(const wxString& text);
