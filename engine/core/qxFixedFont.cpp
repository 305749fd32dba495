// qxFixedFont: glyph cells laid out on an imaginary grid, one cell per character.
#include "core/qxFixedFont.h"

qxFixedFont::qxFixedFont(float advance, int32_t size, const qxString& faceName) : m_advance(advance)
{
    m_size = size;
    m_faceName = faceName;
}

void qxFixedFont::AddGlyphs(const qxString& characters)
{
    for (int32_t i = 0; i < characters.Length(); ++i)
    {
        const char16_t character = characters[i];
        const float left = static_cast<float>(character) * m_advance;
        m_glyphs.try_emplace(character,
                             qxGlyph{nullptr, {left, 0.0f, left + m_advance, static_cast<float>(m_size)}, m_advance});
    }
}
