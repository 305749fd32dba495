// qxToolPalette: the state behind the editor's palette window, shared by every diagram view: the current tool
// (the arrow at start) and the view its zoom controls act on (the one activated last). The palette window
// shows it and forwards its controls here; a right click in a view also comes here.
#pragma once

#include "base/qxString.h"

#include <cstdint>
#include <functional>

class qxDiagramController;

class qxToolPalette
{
  public:
    // The zoom box's items. SetZoom takes zooms below 200 only, so larger items would do nothing.
    static constexpr const char16_t* kZoomItems[] = {u"25", u"50", u"75", u"100", u"125", u"150", u"175", u"200"};

    int32_t GetCurrentTool() const { return m_currentTool; }
    // Tools 1 to 63; anything else is ignored. The window then checks that tool's button alone.
    void SetCurrentTool(int32_t tool);

    // None while no view exists; the zoom commands then do nothing.
    void SetView(qxDiagramController* view) { m_view = view; }
    qxDiagramController* GetView() const { return m_view; }

    void ZoomMore();
    void ZoomLess();
    // The zoom box's text as a decimal number (0, and so ignored, without leading digits).
    void ZoomText(const qxString& text);

    // Called after the current tool changed (the window updates its buttons).
    std::function<void()> onToolChanged;

  private:
    int32_t m_currentTool = 1;
    qxDiagramController* m_view = nullptr;
};
