// qxFreeTypeRasterizer: GDI's text measuring and drawing on fontconfig and FreeType. Face names resolve
// through fontconfig's substitutions (a Windows family finds its metric-compatible stand-in), sizes are em
// heights in pixels at the fixed 96 DPI the layouts were made at, the cell height comes from the face's
// Windows ascent and descent as GDI takes it, a regular face asked for bold is emboldened as GDI does, and
// glyphs are antialiased and never kerned. A game's own font file is checked before it is registered, so
// fontconfig never offers a face whose glyphs cannot be drawn.
#include "platform/qxGlyphRasterizer.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <utility>

namespace
{

// Fontconfig's configuration is process-wide; it is loaded once, before the first lookup or registration.
bool InitFontconfig()
{
    static const bool ready = FcInit() == FcTrue;
    return ready;
}

// The characters the game's texts are written in (ASCII and the Latin-1 and Latin Extended-A letters of the
// European languages): a font file whose glyphs for these do not load is damaged for the game.
constexpr uint32_t kCheckedFirst = 0x20;
constexpr uint32_t kCheckedLast = 0x17F;
// A collection may hold several faces; more than this is no font a game ships.
constexpr FT_Long kMaxFaces = 64;
// The size the glyphs are checked at: loading at a size runs the hinting programs, as drawing does.
constexpr FT_UInt kCheckedEmPixels = 16;

class qxFreeTypeRasterizer : public qxGlyphRasterizer
{
  public:
    // With a file, every font selected is that file's first face whatever its name (fontconfig is not asked).
    explicit qxFreeTypeRasterizer(std::string fixedFile = std::string()) : m_fixedFile(std::move(fixedFile))
    {
        if (FT_Init_FreeType(&m_library) != 0)
            m_library = nullptr;
    }
    ~qxFreeTypeRasterizer() override
    {
        if (m_face != nullptr)
            FT_Done_Face(m_face);
        if (m_library != nullptr)
            FT_Done_FreeType(m_library);
    }

    bool SelectFont(const std::string& familyUtf8, int32_t emPixels, bool bold) override
    {
        if (m_face != nullptr)
            FT_Done_Face(m_face);
        m_face = nullptr;
        m_slotCharacter = kNoCharacter;
        m_file.clear();
        if (m_library == nullptr || emPixels <= 0)
            return false;
        if (!m_fixedFile.empty())
            return OpenFace(m_fixedFile, 0, emPixels, bold);
        if (!InitFontconfig())
            return false;

        // A literal family value: names from data files may hold ':' or '-', which a parsed pattern would
        // read as syntax.
        FcPattern* const pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(familyUtf8.c_str()));
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* const match = FcFontMatch(nullptr, pattern, &result);
        FcPatternDestroy(pattern);
        if (match == nullptr)
            return false;
        FcChar8* file = nullptr;
        int index = 0;
        std::string path;
        if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr)
        {
            FcPatternGetInteger(match, FC_INDEX, 0, &index);
            path = reinterpret_cast<const char*>(file);
        }
        FcPatternDestroy(match);
        return !path.empty() && OpenFace(path, index, emPixels, bold);
    }

    void Measure(uint32_t character, int32_t& width, int32_t& height) override
    {
        width = 0;
        height = m_face != nullptr ? m_height : 0;
        if (Load(character, false))
            width = static_cast<int32_t>((m_face->glyph->advance.x + 32) >> 6);
    }

    void Draw(uint32_t character, int32_t x, int32_t y, const qxGlyphRaster& raster) override
    {
        if (!Load(character, true))
            return;
        const FT_GlyphSlot slot = m_face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.buffer == nullptr)
            return;
        // The cell's top is y; the glyph's origin is on the baseline, ascent pixels further down. Every
        // texel is clipped to the raster: rows and columns outside it are skipped, never written.
        const int64_t left = static_cast<int64_t>(x) + slot->bitmap_left;
        const int64_t top = static_cast<int64_t>(y) + m_ascent - slot->bitmap_top;
        for (int64_t row = std::max<int64_t>(0, -top); row < bitmap.rows; ++row)
        {
            const int64_t targetRow = top + row;
            if (targetRow >= raster.height)
                break;
            const unsigned char* const source = bitmap.buffer + row * bitmap.pitch;
            for (int64_t column = std::max<int64_t>(0, -left); column < bitmap.width; ++column)
            {
                const int64_t targetColumn = left + column;
                if (targetColumn >= raster.width)
                    break;
                const uint32_t coverage = source[column];
                uint32_t& pixel = raster.pixels[targetRow * raster.width + targetColumn];
                if (coverage > (pixel & 0xFFu))
                    pixel = coverage << 16 | coverage << 8 | coverage;
            }
        }
    }

    std::string GetFontFile() const override { return m_file; }

  private:
    // The face at `index` of the file at `emPixels`, with GDI's cell metrics.
    bool OpenFace(const std::string& path, int index, int32_t emPixels, bool bold)
    {
        if (FT_New_Face(m_library, path.c_str(), index, &m_face) != 0)
        {
            m_face = nullptr;
            return false;
        }
        m_file = path;
        if (FT_Set_Pixel_Sizes(m_face, 0, static_cast<FT_UInt>(emPixels)) != 0)
        {
            FT_Done_Face(m_face);
            m_face = nullptr;
            m_file.clear();
            return false;
        }
        m_embolden = bold && (m_face->style_flags & FT_STYLE_FLAG_BOLD) == 0;

        // GDI's ascent and descent are the Windows metrics of the OS/2 table, each scaled and rounded.
        const auto* const os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(m_face, FT_SFNT_OS2));
        if (os2 != nullptr && os2->version != 0xFFFF && m_face->units_per_EM > 0)
        {
            const double scale = static_cast<double>(emPixels) / m_face->units_per_EM;
            m_ascent = static_cast<int32_t>(std::lround(os2->usWinAscent * scale));
            m_height = m_ascent + static_cast<int32_t>(std::lround(os2->usWinDescent * scale));
        }
        else
        {
            m_ascent = static_cast<int32_t>((m_face->size->metrics.ascender + 32) >> 6);
            m_height = m_ascent - static_cast<int32_t>((m_face->size->metrics.descender - 32) >> 6);
        }
        return true;
    }

    // Loads the character's glyph (the face's missing glyph when it has none), emboldened when asked for
    // bold of a regular face, and renders it when asked. Hinted like GDI's, no kerning anywhere. The face's
    // one glyph slot still holds the character a measure just loaded when its draw comes: that load, the
    // hinting included, is not done twice.
    bool Load(uint32_t character, bool render)
    {
        if (m_face == nullptr)
            return false;
        if (character != m_slotCharacter)
        {
            m_slotCharacter = character;
            m_slotLoaded = FT_Load_Char(m_face, character, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) == 0;
            m_slotRendered = false;
            if (m_slotLoaded && m_embolden)
                FT_GlyphSlot_Embolden(m_face->glyph);
        }
        if (!m_slotLoaded)
            return false;
        if (render && !m_slotRendered)
        {
            if (FT_Render_Glyph(m_face->glyph, FT_RENDER_MODE_NORMAL) != 0)
                return false;
            m_slotRendered = true;
        }
        return true;
    }

    static constexpr uint32_t kNoCharacter = 0xFFFFFFFFu;

    std::string m_fixedFile;
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
    std::string m_file;
    bool m_embolden = false;
    // What the face's glyph slot holds: the character loaded last, whether it loaded and is rendered.
    uint32_t m_slotCharacter = kNoCharacter;
    bool m_slotLoaded = false;
    bool m_slotRendered = false;
    int32_t m_ascent = 0;
    int32_t m_height = 0;
};

} // namespace

std::unique_ptr<qxGlyphRasterizer> CreateFreeTypeRasterizer()
{
    return std::make_unique<qxFreeTypeRasterizer>();
}

std::unique_ptr<qxGlyphRasterizer> CreateFreeTypeFileRasterizer(const std::string& osPath)
{
    return std::make_unique<qxFreeTypeRasterizer>(osPath);
}

bool IsIntactFontFile(const std::string& osPath)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    bool intact = true;
    FT_Long faces = 1;
    for (FT_Long index = 0; intact && index < faces; ++index)
    {
        FT_Face face = nullptr;
        if (FT_New_Face(library, osPath.c_str(), index, &face) != 0)
        {
            intact = false;
            break;
        }
        faces = face->num_faces;
        intact = faces >= 1 && faces <= kMaxFaces;
        // Bitmap-only faces have no scalable outlines to check; their strikes were checked by opening.
        if (intact && FT_IS_SCALABLE(face))
        {
            intact = FT_Set_Pixel_Sizes(face, 0, kCheckedEmPixels) == 0;
            for (uint32_t character = kCheckedFirst; intact && character <= kCheckedLast; ++character)
            {
                const FT_UInt glyph = FT_Get_Char_Index(face, character);
                intact = glyph == 0 || FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) == 0;
            }
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return intact;
}

bool AddApplicationFont(const std::string& osPath)
{
    // A damaged file never reaches fontconfig: a face it offered could then not be drawn.
    if (!IsIntactFontFile(osPath))
        return false;
    static std::mutex lock;
    const std::lock_guard<std::mutex> guard(lock);
    return InitFontconfig() &&
           FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(osPath.c_str())) == FcTrue;
}
