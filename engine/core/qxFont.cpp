// qxFont: glyph lookup and text measurement shared by every font.
#include "core/qxFont.h"

#include "core/qxTexture.h"

#include <algorithm>

qxFont::qxFont() = default;

qxFont::~qxFont() = default;

// f returns false to stop the walk early. For "a^1b" it sees indices 0 and 3, for "a^^b" 0, 2 and
// 3.
template <typename F> void qxFont::ForEachCounted(const qxString& text, qxStringRange range, F&& f)
{
    const int32_t start = std::clamp(range.start, 0, text.Length());
    // The end is counted from the unclamped start, so start -2 with count 5 covers indices 0 to 2.
    // A negative count gives an empty range.
    const int32_t end = std::clamp(range.start + std::max(0, range.count), start, text.Length());
    for (int32_t i = start; i < end; ++i)
    {
        if (text[i] == u'^' && i + 1 < end)
        {
            ++i;
            if (text[i] == u'^' && !f(i))
                return;
            continue;
        }
        if (!f(i))
            return;
    }
}

bool qxFont::GetGlyph(char16_t character, qxRect& source, float& advance, qxTexture*& texture)
{
    auto found = m_glyphs.find(character);
    if (found == m_glyphs.end())
    {
        // AddGlyphs may store nothing for this character, so the map is searched again.
        AddGlyphs(qxString(&character, 1));
        found = m_glyphs.find(character);
    }
    if (found == m_glyphs.end())
    {
        source = {};
        advance = 0.0f;
        texture = nullptr;
        return false;
    }
    source = found->second.source;
    advance = found->second.advance;
    texture = found->second.texture;
    return true;
}

float qxFont::GetAdvance(char16_t character)
{
    qxRect source;
    float advance = 0.0f;
    qxTexture* texture = nullptr;
    GetGlyph(character, source, advance, texture);
    return advance;
}

float qxFont::GetRangeWidth(const qxString& text, qxStringRange range)
{
    // The margin comes off once per range, not per character: three advances of 8 with margin 2
    // give 22, an empty range -2.
    float width = -m_margin;
    ForEachCounted(text, range, [&](int32_t i) {
        width += GetAdvance(text[i]);
        return true;
    });
    return width;
}

float qxFont::GetTextWidth(const qxString& text)
{
    return GetRangeWidth(text, {0, text.Length()});
}

int32_t qxFont::GetIndexAtX(const qxString& text, float x, qxStringRange range)
{
    float rest = x + m_margin;
    // This default isn't clamped to the text, so a caller must bound it before using it as an
    // index.
    int32_t result = range.start + range.count;
    ForEachCounted(text, range, [&](int32_t i) {
        rest -= GetAdvance(text[i]);
        // With no margin and advances of 8, x = 8 still gives the first character and x = 9 the
        // second.
        if (rest <= 0.0f)
        {
            result = i;
            return false;
        }
        return true;
    });
    return result;
}
