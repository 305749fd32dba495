// qxFixedFont: a font without a rasteriser, every glyph the same advance and no texture, for headless runs
// and for tests that need exact text widths.
#pragma once

#include "core/qxFont.h"

class qxFixedFont : public qxFont
{
  public:
    // size is the line height in pixels; every character advances by `advance` pixels.
    explicit qxFixedFont(float advance = 8.0f, int32_t size = 12, const qxString& faceName = u"Fixed");

    void AddGlyphs(const qxString& characters) override;

  private:
    float m_advance;
};
