// qxGDIFont: rasterisation passes and the font constructors.
#include "qxGDIFont.h"

#include "qxEngine.h"
#include "qxFileSystem.h"
#include "qxFontImage.h"
#include "qxGlyphRasterizer.h"
#include "qxPageBuffer.h"
#include "qxTexture.h"
#include "qxVideoDevice.h"

#include <algorithm>
#include <vector>

namespace
{

constexpr size_t kRasterRowBytes = static_cast<size_t>(qxGDIFont::kRasterSide) * sizeof(uint32_t);

// GDI's MulDiv(size, 96, 72): the em height in pixels at the 96 DPI every layout was made at, rounded.
int32_t EmPixels(int32_t points)
{
    const int64_t product = static_cast<int64_t>(points) * 96;
    return static_cast<int32_t>(product >= 0 ? (product + 36) / 72 : (product - 36) / 72);
}

bool BeyondRaster(float value)
{
    return value > static_cast<float>(qxGDIFont::kRasterSide);
}

} // namespace

qxGDIFont::qxGDIFont(const qxString& faceName, int32_t size, bool bold, float blur, float glowRadius,
                     const qxColor& glyphColor, const qxColor& glowColor, qxVideoDevice* device)
    : m_device(device != nullptr ? device : qxEngine::Get().GetVideoDevice())
{
    m_faceName = faceName;
    m_size = size;
    m_bold = bold;
    m_blur = blur;
    m_glowRadius = glowRadius;
    m_glyphColor = glyphColor;
    m_glowColor = glowColor;
}

void qxGDIFont::AddGlyphs(const qxString& characters)
{
    Rasterize(characters, true);
}

void qxGDIFont::Rasterize(const qxString& characters, bool margin)
{
    qxGlyphRasterizer& rasterizer = GetGlyphRasterizer();
    rasterizer.SelectFont(ToUtf8(m_faceName), EmPixels(m_size), m_bold);
    const float radius = std::max(0.0f, m_glowRadius);
    const float pad = margin ? radius : 0.0f;
    m_margin = pad;
    int32_t next = 0;
    while (next < characters.Length())
    {
        // The whole raster is cleared: the rasteriser keeps the larger coverage of what a texel holds, and a
        // glyph may reach below its cell. Its 16 MB come back from the previous pass's or font's.
        qxPageBuffer raster(kRasterRowBytes * kRasterSide);
        raster.MakePresent(raster.Size());
        const qxGlyphRaster target{raster.As<uint32_t>(), kRasterSide, kRasterSide};
        // The glyphs of this pass: every character gets one, even one the face lacks (it is drawn as the
        // face's missing glyph), so looking it up again never rasterises again.
        std::vector<std::pair<char16_t, qxGlyph>> made;
        float penX = radius;
        float penY = radius;
        int32_t cellHeight = 0;
        for (; next < characters.Length(); ++next)
        {
            const char16_t character = characters[next];
            int32_t cx = 0;
            int32_t cy = 0;
            rasterizer.Measure(character, cx, cy);
            float x = penX;
            float y = penY;
            if (x + static_cast<float>(cx) + pad + 2.0f > static_cast<float>(kRasterSide))
            {
                x = pad;
                y += static_cast<float>(cy) + 4.0f + pad;
            }
            // A row that would leave the raster starts a new pass instead (never a write past it).
            if (!made.empty() && BeyondRaster(y + static_cast<float>(cy) + radius))
                break;
            // Two cell heights below the pen: the glyph's own rows and those of the next row of cells.
            rasterizer.Draw(character, TruncateToInt(x), TruncateToInt(y), target);
            qxGlyph glyph;
            glyph.source = {x - pad, y - pad, x + static_cast<float>(cx) + pad, y + static_cast<float>(cy) + pad};
            glyph.advance = static_cast<float>(cx);
            made.emplace_back(character, glyph);
            penX = x + static_cast<float>(cx) + 2.0f * pad + 4.0f;
            penY = y;
            cellHeight = cy;
        }

        // The last row's cells reach cy + pad below its pen, its glow R: cutting the bitmap above that
        // would cut them off.
        const int32_t used = std::min(kRasterSide, TruncateToInt(penY + static_cast<float>(cellHeight) + radius));
        const int32_t height = FontBitmapHeight(used);
        const size_t texels = static_cast<size_t>(kRasterSide) * static_cast<size_t>(height);
        qxPageBuffer alpha(texels);
        alpha.MakePresent(texels);
        FontCoverageAlpha(raster.As<uint32_t>(), kRasterSide, height, alpha.Bytes());
        if (m_blur > 0.0f)
            m_blur = BlurFontAlpha(alpha.Bytes(), kRasterSide, height, m_blur);
        qxPageBuffer image(texels * sizeof(uint32_t));
        image.MakePresent(texels * sizeof(uint32_t));
        if (radius > 0.0f)
            GlowFontImage(alpha.Bytes(), kRasterSide, height, radius, m_glyphColor, m_glowColor, image.As<uint32_t>());
        else
            FontColourImage(alpha.Bytes(), kRasterSide, height, m_glyphColor, image.As<uint32_t>());

        qxTexture* texture = nullptr;
        if (m_device != nullptr)
        {
            const qxIntPoint extent = FontUsedExtent(image.As<uint32_t>(), kRasterSide, height);
            qxTextureDesc desc;
            desc.format = qxFormatA8R8G8B8;
            desc.kind = qxTexture2D;
            desc.imageWidth = extent.x;
            desc.imageHeight = extent.y;
            desc.surfaceWidth = kRasterSide;
            desc.surfaceHeight = height;
            texture = m_device->CreateTexture(desc);
        }
        if (texture != nullptr)
        {
            texture->SetName(m_faceName);
            texture->Upload({0, 0, kRasterSide, height}, 0, {image.Bytes(), kRasterSide * 4}, qxFormatA8R8G8B8);
            m_textures.emplace_back(texture);
        }
        for (auto& [character, glyph] : made)
        {
            glyph.texture = texture;
            m_glyphs.emplace(character, glyph);
        }
    }
}

qxString FontCharacters(uint32_t flags)
{
    qxString characters;
    const auto add = [&](int32_t first, int32_t last) {
        for (int32_t code = first; code <= last; ++code)
            characters += static_cast<char16_t>(code);
    };
    if ((flags & qxFontLower) != 0)
        add(97, 122);
    if ((flags & qxFontUpper) != 0)
        add(65, 90);
    if ((flags & qxFontDigits) != 0)
        add(48, 57);
    if ((flags & qxFontPunctuation) != 0)
    {
        add(32, 47);
        add(58, 64);
        add(91, 96);
        add(123, 126);
    }
    if ((flags & qxFontExtended) != 0)
        add(127, 287);
    return characters;
}

qxFont* CreateFont(uint32_t flags, const qxString& faceName, int32_t size, bool bold, float blur, float glowRadius,
                   const qxColor& glyphColor, const qxColor& glowColor, qxVideoDevice* device)
{
    return CreateFontFromChars(FontCharacters(flags), faceName, size, bold, blur, glowRadius, glyphColor, glowColor,
                               device);
}

qxFont* CreateFontFromChars(const qxString& characters, const qxString& faceName, int32_t size, bool bold, float blur,
                            float glowRadius, const qxColor& glyphColor, const qxColor& glowColor,
                            qxVideoDevice* device)
{
    auto* const font = new qxGDIFont(faceName, size, bold, blur, glowRadius, glyphColor, glowColor, device);
    font->AddGlyphs(characters);
    return font;
}

qxFont* CreateFontForText(const qxString& text, const qxString& faceName, int32_t size, bool bold, float glowRadius,
                          const qxColor& glyphColor, const qxColor& glowColor, qxVideoDevice* device)
{
    auto* const font = new qxGDIFont(faceName, size, bold, 1.0f, glowRadius, glyphColor, glowColor, device);
    font->Rasterize(text, false);
    return font;
}

bool RegisterGameFontFile(const qxString& name)
{
    return RegisterFontFile(name, &AddApplicationFont);
}
