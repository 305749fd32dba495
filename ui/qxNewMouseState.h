// qxNewMouseState: what the pointer and the mouse buttons did to one clickable area this frame, with the
// auto-repeat of a held button (first repeat after 1.5 s, then every 0.15 s).
#pragma once

#include "base/qxPoint.h"
#include "base/qxRect.h"

class qxUI;

class qxNewMouseState
{
  public:
    // Once per frame with the area's rectangle (absolute, half-open) and the pointer; the buttons and the
    // step come from the engine (nothing changes without an input device).
    void Update(const qxUI& ui, const qxRect& rect, const qxPoint& pointer);

    bool held = false;
    bool inside = false;
    qxRect last;
    float holdTime = 0.0f;
    float repeatTime = 0.0f;
    bool repeatOn = false;
    bool clicked = false;
    bool outsideClick = false;
    bool rightClick = false;
};
