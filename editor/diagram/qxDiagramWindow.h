// qxDiagramWindow: what a diagram view's controller asks of the window that shows it.
#pragma once

#include "base/qxRect.h"

#include <cstdint>

class qxDiagramWindow
{
  public:
    virtual ~qxDiagramWindow() = default;

    // Paint the whole diagram again / the part of it under a rectangle of logical units.
    virtual void Repaint() = 0;
    virtual void RepaintRect(const qxIntRect& logical) = 0;
    // The scrollable size in device units.
    virtual void SetScrollSize(int32_t width, int32_t height) = 0;
    // Mouse events go to the window, wherever the pointer is, until released (a gesture that ends outside
    // the window still ends). Losing the capture calls the controller's CaptureLost.
    virtual void CaptureMouse() = 0;
    virtual void ReleaseMouse() = 0;
};
