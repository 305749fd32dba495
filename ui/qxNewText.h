// qxNewText: a line of text of the section-menu widgets, fading in to its colour or pulsing.
#pragma once

#include "base/qxPoint.h"
#include "base/qxString.h"
#include "ui/qxNewDrawable.h"

#include <cstdint>

class qxFont;
class qxUI;

class qxNewText : public qxNewDrawable
{
  public:
    qxNewText() = default;
    explicit qxNewText(const qxString& text_) : text(text_) {}

    // Nothing when invisible or without a font. The current colour pulses or fades in (half the frame
    // step per frame) to the look colour; the text goes at position + offset.
    void Draw(const qxUI& ui, const qxPoint& position);
    // Offset x = position x; offset y = position y + trunc((box height - font size) x 0.25).
    void PlaceInBox(const qxUI& ui, const qxPoint& position, float boxHeight);
    // Sets both the look colour and the current colour.
    void SetColor(const qxColor& newColor);
    float GetWidth(const qxUI& ui) const;
    int32_t GetFontSize(const qxUI& ui) const;
    // The font, or the engine's default font while none is set.
    qxFont* GetFont(const qxUI& ui) const;

    qxString text;
    qxFont* font = nullptr; // null: the engine's default font
    uint8_t flags = 0;      // the batcher's shadow argument
    qxPoint offset;
    qxColor current{1.0f, 1.0f, 1.0f, 1.0f};
};
