// qxGDIFont: rasterisation passes and the font constructors.
#include "ui/qxGDIFont.h"

#include "base/qxFileSystem.h"
#include "core/qxTexture.h"
#include "core/qxVideoDevice.h"
#include "platform/qxGlyphRasterizer.h"
#include "ui/qxFontImage.h"
#include "ui/qxPageBuffer.h"

#include <algorithm>
#include <mutex>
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

bool operator==(const qxFontStyle& left, const qxFontStyle& right)
{
    const auto same = [](const qxColor& a, const qxColor& b) {
        return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
    };
    return left.faceName == right.faceName && left.size == right.size && left.bold == right.bold &&
           left.blur == right.blur && left.glowRadius == right.glowRadius && same(left.glyphColor, right.glyphColor) &&
           same(left.glowColor, right.glowColor);
}

qxGDIFont::qxGDIFont(const qxString& faceName, int32_t size, bool bold, float blur, float glowRadius,
                     const qxColor& glyphColor, const qxColor& glowColor, qxVideoDevice* device)
    : m_device(device)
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
    qxFontScratch scratch;
    AddRasterizedGlyphs(RasterizeGlyphs(GetStyle(), characters, margin, scratch));
}

qxFontStyle qxGDIFont::GetStyle() const
{
    return {m_faceName, m_size, m_bold, m_blur, m_glowRadius, m_glyphColor, m_glowColor};
}

qxRasterizedGlyphs qxGDIFont::RasterizeGlyphs(const qxFontStyle& style, const qxString& characters, bool margin,
                                              qxFontScratch& scratch, const std::atomic<bool>* cancel)
{
    const auto cancelled = [cancel] { return cancel != nullptr && cancel->load(std::memory_order_relaxed); };
    if (scratch.raster == nullptr)
        scratch.raster = std::make_unique<qxPageBuffer>(kRasterRowBytes * kRasterSide);
    if (scratch.alpha == nullptr)
        scratch.alpha = std::make_unique<qxPageBuffer>(static_cast<size_t>(kRasterSide) * kRasterSide);
    qxPageBuffer& raster = *scratch.raster;
    qxPageBuffer& alpha = *scratch.alpha;
    qxGlyphRasterizer& rasterizer = GetGlyphRasterizer();
    const float radius = std::max(0.0f, style.glowRadius);
    const float pad = margin ? radius : 0.0f;
    qxRasterizedGlyphs result;
    result.margin = pad;
    result.blur = style.blur;
    int32_t next = 0;
    while (next < characters.Length())
    {
        qxFontPass pass;
        // The pen's last row and its cells' height, for the bitmap's height.
        float penY = radius;
        int32_t cellHeight = 0;
        // What the last pass drew is cleared (the rasteriser keeps the larger coverage of what a texel holds);
        // further down the raster is zero, and rows are made present as the pen reaches them.
        raster.Zero(static_cast<size_t>(scratch.dirtyRows) * kRasterRowBytes);
        // The glyphs are clipped to the rows the pass has reached so far, as on a fresh raster, so the pass
        // leaves dirty only the rows it reached, however far a larger font's pass before it went.
        qxGlyphRaster target{raster.As<uint32_t>(), kRasterSide, 0};
        {
            // The selected face is the rasteriser's one state: another thread's font waits for this pass.
            const std::lock_guard<std::mutex> hold(rasterizer.GetLock());
            rasterizer.SelectFont(ToUtf8(style.faceName), EmPixels(style.size), style.bold);
            // The glyphs of this pass: every character gets one, even one the face lacks (it is drawn as the
            // face's missing glyph), so looking it up again never rasterises again.
            float penX = radius;
            for (; next < characters.Length(); ++next)
            {
                if (cancelled())
                {
                    scratch.dirtyRows = target.height;
                    result.cancelled = true;
                    return result;
                }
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
                if (!pass.glyphs.empty() && BeyondRaster(y + static_cast<float>(cy) + radius))
                    break;
                // Two cell heights below the pen: the glyph's own rows and those of the next row of cells, and
                // one more for a glyph that reaches below its cell.
                const int32_t reach = std::min(kRasterSide, TruncateToInt(y) + 3 * std::max(cy, 1) + 1);
                if (reach > target.height)
                {
                    raster.MakePresent(static_cast<size_t>(reach) * kRasterRowBytes);
                    target.height = reach;
                }
                rasterizer.Draw(character, TruncateToInt(x), TruncateToInt(y), target);
                qxGlyph glyph;
                glyph.source = {x - pad, y - pad, x + static_cast<float>(cx) + pad, y + static_cast<float>(cy) + pad};
                glyph.advance = static_cast<float>(cx);
                pass.glyphs.emplace_back(character, glyph);
                penX = x + static_cast<float>(cx) + 2.0f * pad + 4.0f;
                penY = y;
                cellHeight = cy;
            }
        }

        // The last row's cells reach cy + pad below its pen, its glow R: cutting the bitmap above that
        // would cut them off.
        const int32_t used = std::min(kRasterSide, TruncateToInt(penY + static_cast<float>(cellHeight) + radius));
        pass.height = FontBitmapHeight(used);
        scratch.dirtyRows = target.height;
        const size_t texels = static_cast<size_t>(kRasterSide) * static_cast<size_t>(pass.height);
        // The bitmap may reach below the rows drawn into: those are made present, and are zero.
        raster.MakePresent(texels * sizeof(uint32_t));
        // Every texel of the alpha plane is written before it is read.
        alpha.MakePresent(texels);
        if (cancelled())
        {
            result.cancelled = true;
            return result;
        }
        FontCoverageAlpha(raster.As<uint32_t>(), kRasterSide, pass.height, alpha.Bytes());
        if (result.blur > 0.0f)
            result.blur = BlurFontAlpha(alpha.Bytes(), kRasterSide, pass.height, result.blur);
        pass.image = std::make_unique<qxPageBuffer>(texels * sizeof(uint32_t));
        pass.image->MakePresent(texels * sizeof(uint32_t));
        uint32_t* const image = pass.image->As<uint32_t>();
        if (cancelled())
        {
            result.cancelled = true;
            return result;
        }
        if (radius > 0.0f)
            GlowFontImage(alpha.Bytes(), kRasterSide, pass.height, radius, style.glyphColor, style.glowColor, image);
        else
            FontColourImage(alpha.Bytes(), kRasterSide, pass.height, style.glyphColor, image);
        pass.extent = FontUsedExtent(image, kRasterSide, pass.height);
        result.passes.push_back(std::move(pass));
    }
    return result;
}

void qxGDIFont::AddRasterizedGlyphs(qxRasterizedGlyphs glyphs)
{
    m_margin = glyphs.margin;
    m_blur = glyphs.blur;
    for (qxFontPass& pass : glyphs.passes)
    {
        qxTexture* texture = nullptr;
        if (m_device != nullptr)
        {
            qxTextureDesc desc;
            desc.format = qxFormatA8R8G8B8;
            desc.kind = qxTexture2D;
            desc.imageWidth = pass.extent.x;
            desc.imageHeight = pass.extent.y;
            desc.surfaceWidth = kRasterSide;
            desc.surfaceHeight = pass.height;
            texture = m_device->CreateTexture(desc);
        }
        if (texture != nullptr)
        {
            texture->SetName(m_faceName);
            texture->Upload({0, 0, kRasterSide, pass.height}, 0, {pass.image->Bytes(), kRasterSide * 4},
                            qxFormatA8R8G8B8);
            m_textures.emplace_back(texture);
        }
        // Its heap block serves the next pass's texture.
        pass.image.reset();
        for (auto& [character, glyph] : pass.glyphs)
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
