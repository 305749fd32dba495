// qxGlyphRasterizer: the platform's text rasteriser as the fonts need it: a face picked by family name at an
// em height in pixels, per-character extents measured as the Windows GDI measures them (advance in whole
// pixels, one cell height for every character), and antialiased characters drawn into a 32-bit raster.
// The real one uses fontconfig and FreeType; the headless one draws boxes of fixed metrics.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

// A top-down raster of 32-bit pixels that the rasteriser draws into; coverage lands in the low byte (blue)
// and is copied to green and red, as white text drawn on black would be.
struct qxGlyphRaster
{
    uint32_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

class qxGlyphRasterizer
{
  public:
    virtual ~qxGlyphRasterizer() = default;

    // The family is taken literally, never as pattern syntax. False when no face at all could be opened;
    // measuring and drawing then give empty characters.
    virtual bool SelectFont(const std::string& familyUtf8, int32_t emPixels, bool bold) = 0;
    // Advance of the character in whole pixels and the selected font's cell height (ascent plus descent,
    // internal leading included). A character the face lacks measures as the face's missing-glyph glyph.
    virtual void Measure(uint32_t character, int32_t& width, int32_t& height) = 0;
    // Draws the character with the top-left of its cell at (x, y); everything outside the raster is clipped.
    virtual void Draw(uint32_t character, int32_t x, int32_t y, const qxGlyphRaster& raster) = 0;
    // The file of the selected face ("" for the headless rasteriser or when none is selected).
    virtual std::string GetFontFile() const = 0;

    // The selected face is state every later call depends on: whoever selects holds this until its last
    // measure or draw, so fonts made on a loader thread and on the main thread never mix their faces.
    std::mutex& GetLock() { return m_lock; }

  private:
    std::mutex m_lock;
};

std::unique_ptr<qxGlyphRasterizer> CreateFreeTypeRasterizer();
// A FreeType rasteriser that draws only the first face of one file, whatever family is asked for (no
// fontconfig): for checking a font file's own glyphs.
std::unique_ptr<qxGlyphRasterizer> CreateFreeTypeFileRasterizer(const std::string& osPath);
// Every character is a box of width em / 2 and height em, inset one pixel; a space is empty.
std::unique_ptr<qxGlyphRasterizer> CreateBoxRasterizer();
// The process's rasteriser, made on first use: the box one when MORVANE_FONTS is "boxes", else FreeType.
qxGlyphRasterizer& GetGlyphRasterizer();

// Whether every face of the file opens and the glyphs of the characters the game's texts use load (the
// printable ASCII, Latin-1 and Latin Extended-A codes). A character the face lacks is no damage.
bool IsIntactFontFile(const std::string& osPath);
// Makes a font file's faces available to this process only (as the Windows call for a game's own font does).
// False, and nothing registered, for a file that is not an intact font.
bool AddApplicationFont(const std::string& osPath);
