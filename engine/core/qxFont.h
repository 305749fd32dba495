// qxFont: a set of glyphs looked up by character for measuring and drawing text. Glyphs are made on demand
// by the rasteriser of the concrete font; measurement skips colour codes (a caret and the next character).
#pragma once

#include "base/qxColor.h"
#include "base/qxRect.h"
#include "base/qxString.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class qxTexture;

struct qxGlyph
{
    qxTexture* texture = nullptr;
    qxRect source;        // in texels
    float advance = 0.0f; // in pixels
};

class qxFont
{
  public:
    // Out of line, where the texture type is complete.
    qxFont();
    // The textures the font made go with it.
    virtual ~qxFont();

    qxFont(const qxFont&) = delete;
    qxFont& operator=(const qxFont&) = delete;

    // Makes glyphs for the characters; characters already present keep their glyphs.
    virtual void AddGlyphs(const qxString& characters) = 0;

    // A missing character is added first. False only when its glyph still cannot be made; the outputs
    // then describe an empty glyph of no width.
    bool GetGlyph(char16_t character, qxRect& source, float& advance, qxTexture*& texture);
    float GetAdvance(char16_t character);
    // Minus the margin plus the advance of every counted character of the range.
    float GetRangeWidth(const qxString& text, qxStringRange range);
    float GetTextWidth(const qxString& text);
    // The index of the character under x (for two carets the second's); start + count past the end.
    int32_t GetIndexAtX(const qxString& text, float x, qxStringRange range);

    const qxString& GetFaceName() const { return m_faceName; }
    // The size in points given at creation; layouts use it as the line height in pixels.
    int32_t GetSize() const { return m_size; }
    bool IsBold() const { return m_bold; }
    // The glow margin around each glyph cell, which text positions are corrected by.
    float GetMargin() const { return m_margin; }
    const qxColor& GetGlyphColor() const { return m_glyphColor; }
    const qxColor& GetGlowColor() const { return m_glowColor; }
    float GetGlowRadius() const { return m_glowRadius; }

  protected:
    // Calls f(index) for every counted character of the range: colour codes are skipped, a double caret is
    // counted once (at the second caret's index), a caret ending the range is counted.
    template <typename F> static void ForEachCounted(const qxString& text, qxStringRange range, F&& f);

    std::map<char16_t, qxGlyph> m_glyphs;
    qxString m_faceName;
    int32_t m_size = 0;
    bool m_bold = false;
    float m_margin = 0.0f;
    // The glyph pages; glyphs point into them.
    std::vector<std::unique_ptr<qxTexture>> m_textures;
    float m_blur = 0.0f;
    float m_glowRadius = 0.0f;
    qxColor m_glyphColor{1.0f, 1.0f, 1.0f, 1.0f};
    qxColor m_glowColor{0.0f, 0.0f, 0.0f, 1.0f};
};
