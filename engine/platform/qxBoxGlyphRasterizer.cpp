// qxBoxGlyphRasterizer: glyphs without a font library, for headless runs and for tests that need exact,
// machine-independent glyph images.
#include "platform/qxGlyphRasterizer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{

// Draws each character except the space as a filled box whose size depends only on the em size and
// the bold flag, and picks the rasterizer the process uses. SelectFont must come before Measure
// and Draw, since both work from the size it stores and a fresh object has size 0. The shared
// instance is chosen on the first call of GetGlyphRasterizer, so later changes to the environment
// have no effect.
class qxBoxGlyphRasterizer : public qxGlyphRasterizer
{
  public:
    bool SelectFont(const std::string&, int32_t emPixels, bool bold) override
    {
        m_em = std::max(0, emPixels);
        m_bold = bold;
        return true;
    }
    void Measure(uint32_t, int32_t& width, int32_t& height) override
    {
        width = m_em / 2 + (m_bold ? 1 : 0);
        height = m_em;
    }
    void Draw(uint32_t character, int32_t x, int32_t y, const qxGlyphRaster& raster) override
    {
        if (character == u' ')
            return;
        // The box stays one pixel inside the measured cell, so neighbours do not touch: em 16, not
        // bold, at 0, 0 fills columns 1 to 6 and rows 1 to 14.
        const int32_t right = std::min(raster.width, x + m_em / 2 + (m_bold ? 1 : 0) - 1);
        const int32_t bottom = std::min(raster.height, y + m_em - 1);
        for (int32_t row = std::max(0, y + 1); row < bottom; ++row)
        {
            for (int32_t column = std::max(0, x + 1); column < right; ++column)
                raster.pixels[static_cast<size_t>(row) * static_cast<size_t>(raster.width) + column] = 0x00FFFFFFu;
        }
    }
    std::string GetFontFile() const override { return std::string(); }

  private:
    int32_t m_em = 0;
    bool m_bold = false;
};

} // namespace

std::unique_ptr<qxGlyphRasterizer> CreateBoxRasterizer()
{
    return std::make_unique<qxBoxGlyphRasterizer>();
}

qxGlyphRasterizer& GetGlyphRasterizer()
{
    // Kept for the life of the process: fonts may be made until the very end.
    static qxGlyphRasterizer* const rasterizer = [] {
        const char* const choice = std::getenv("MORVANE_FONTS");
        const bool boxes = choice != nullptr && std::strcmp(choice, "boxes") == 0;
        // Releasing the pointer means no destructor runs at exit.
        return (boxes ? CreateBoxRasterizer() : CreateFreeTypeRasterizer()).release();
    }();
    return *rasterizer;
}
