// GDI-style fonts on the real rasteriser: the sample folder's HUD font registered at run time and found by
// the face name its language texts give, and the measuring rules with real faces.
#include "base/qxFileSystem.h"
#include "base/tests/qxLogCapture.h"
#include "base/tests/qxTestFolder.h"
#include "core/qxNullVideoDevice.h"
#include "core/qxTexture.h"
#include "platform/qxGlyphRasterizer.h"
#include "ui/qxGDIFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace
{

constexpr qxColor kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr qxColor kBlack{0.0f, 0.0f, 0.0f, 1.0f};

// Registration takes the file's path inside the game folder, while the font is later asked for by
// its face name, DejaVu Sans Condensed; the two need not look alike.
TEST(GDIFontFreeType, HudFontFileIsRegisteredFromTheGameFolder)
{
    const char* const folder = std::getenv("MORVANE_SAMPLE_DIR");
    ASSERT_NE(folder, nullptr) << "run through CTest, which builds the sample folder first";
    // The current directory belongs to the whole process, so it is put back before the font is
    // made. The checks in between are EXPECT and not ASSERT: an ASSERT that failed would leave the
    // test at once and skip the restoring call.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    EXPECT_FALSE(RegisterFontFile(u"Fonts\\HUD Font.TTF", nullptr)) << "no registrar handed in";
    EXPECT_TRUE(RegisterGameFontFile(u"Fonts\\HUD Font.TTF"));
    EXPECT_FALSE(RegisterGameFontFile(u"Fonts\\Missing.TTF"));
    EXPECT_FALSE(RegisterGameFontFile(u"..\\Fonts\\HUD Font.TTF")) << "only loose files of the game folder";
    std::filesystem::current_path(previous);

    // A damaged copy is refused with one line that names it; a missing file is no damage.
    {
        qxTestFolder game;
        const std::filesystem::path font = std::filesystem::path(folder) / "Fonts" / "HUD Font.TTF";
        // Half of the real file keeps a genuine beginning and loses the rest, so the damage can
        // only be found by reading into the file. The buffer's size also limits the read.
        std::vector<uint8_t> bytes(std::filesystem::file_size(font) / 2);
        std::ifstream(font, std::ios::binary).read(reinterpret_cast<char*>(bytes.data()), bytes.size());
        game.Write("Fonts/HUD Font.TTF", bytes);
        qxLogCapture log;
        // The path is spelled in lower case although the file was written as Fonts/HUD Font.TTF,
        // so the lookup has to ignore case. The log line names the path as it was asked for.
        EXPECT_FALSE(RegisterGameFontFile(u"fonts\\hud font.ttf"));
        EXPECT_FALSE(RegisterGameFontFile(u"Fonts\\Missing.TTF"));
        // Two calls failed but one line is expected, as the missing file adds none. This is an
        // ASSERT because the next checks index the first line.
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_NE(log.Lines()[0].text.find("fonts\\hud font.ttf"), std::string::npos) << log.Lines()[0].text;
        EXPECT_EQ(log.Lines()[0].level, 0);
    }

    qxNullVideoDevice device;
    std::unique_ptr<qxFont> font(
        CreateFont(31, u"DejaVu Sans Condensed", 12, true, 0.25f, 2.0f, kWhite, kBlack, &device));
    qxRect source;
    float advance = 0.0f;
    qxTexture* texture = nullptr;
    ASSERT_TRUE(font->GetGlyph(u'W', source, advance, texture));
    EXPECT_NE(texture, nullptr);
    EXPECT_GT(advance, 8.0f);
    EXPECT_EQ(advance, std::floor(advance)) << "advances are whole pixels";
}

TEST(GDIFontFreeType, AGlyphDrawnAfterItsMeasureOrAgainIsTheGlyphDrawnAlone)
{
    const char* const folder = std::getenv("MORVANE_SAMPLE_DIR");
    ASSERT_NE(folder, nullptr) << "run through CTest, which builds the sample folder first";
    const std::string file = (std::filesystem::path(folder) / "Fonts" / "HUD Font.TTF").string();
    const std::unique_ptr<qxGlyphRasterizer> rasterizer = CreateFreeTypeFileRasterizer(file);
    constexpr int32_t kSide = 64;
    // The buffer is zeroed before each drawing, so ink left by an earlier one cannot make up for
    // ink that is missing now.
    const auto draw = [&](uint32_t character, std::vector<uint32_t>& pixels) {
        pixels.assign(kSide * kSide, 0);
        rasterizer->Draw(character, 4, 4, {pixels.data(), kSide, kSide});
    };
    // Regular and emboldened (the face is regular): the emboldening is applied once whichever way.
    for (const bool bold : {false, true})
    {
        for (const uint32_t character : {uint32_t{'W'}, uint32_t{'g'}, uint32_t{0x141}, uint32_t{0x2603}})
        {
            SCOPED_TRACE(testing::Message() << "character " << character << (bold ? " bold" : ""));
            // The reference picture is drawn straight after the font is selected, before any
            // Measure for it, and the orders tried below are compared with it.
            ASSERT_TRUE(rasterizer->SelectFont("any", 30, bold));
            std::vector<uint32_t> alone;
            draw(character, alone);
            int32_t width = 0;
            int32_t height = 0;
            rasterizer->Measure(character, width, height);

            // Selecting the font again starts the opposite order: this time the character is
            // measured first and drawn afterwards.
            ASSERT_TRUE(rasterizer->SelectFont("any", 30, bold));
            int32_t measuredWidth = 0;
            rasterizer->Measure(character, measuredWidth, height);
            std::vector<uint32_t> afterMeasure;
            draw(character, afterMeasure);
            std::vector<uint32_t> again;
            draw(character, again);
            int32_t widthAfterDraw = 0;
            rasterizer->Measure(character, widthAfterDraw, height);
            // Measuring another character in between makes i the last one loaded. The width of the
            // character taken after it is the one that stays in measuredWidth and is compared
            // below.
            rasterizer->Measure(u'i', measuredWidth, height);
            rasterizer->Measure(character, measuredWidth, height);
            std::vector<uint32_t> afterAnother;
            draw(character, afterAnother);
            // The same character just loaded in the other weight and another size.
            ASSERT_TRUE(rasterizer->SelectFont("any", 20, !bold));
            int32_t otherWidth = 0;
            rasterizer->Measure(character, otherWidth, height);
            // The character was last loaded at size 20 in the other weight. A glyph remembered by
            // its character alone would be drawn wrongly here; size and weight must count too.
            ASSERT_TRUE(rasterizer->SelectFont("any", 30, bold));
            std::vector<uint32_t> afterOtherFace;
            draw(character, afterOtherFace);

            EXPECT_EQ(measuredWidth, width);
            EXPECT_EQ(widthAfterDraw, width);
            EXPECT_TRUE(afterMeasure == alone);
            EXPECT_TRUE(again == alone);
            EXPECT_TRUE(afterAnother == alone);
            EXPECT_TRUE(afterOtherFace == alone);
            // Without this check the comparisons above would also hold for empty pictures. All 64
            // x 64 = 4096 pixels being zero would mean that nothing was drawn.
            EXPECT_NE(std::count(alone.begin(), alone.end(), 0u), kSide * kSide) << "something is drawn";
        }
    }
}

TEST(GDIFontFreeType, EveryGlyphHasTheCellHeightOfTheFaceAt96Dpi)
{
    qxNullVideoDevice device;
    std::unique_ptr<qxFont> font(CreateFont(31, u"Arial", 12, false, 0.0f, 2.0f, kWhite, kBlack, &device));
    // 12 points are 16 pixels; the face's Windows ascent and descent make a 17-pixel cell, plus the margin
    // above and below.
    for (const char16_t character : {u'a', u'W', u'g', u'.', u' ', u'\u00E9'})
    {
        qxRect source;
        float advance = 0.0f;
        qxTexture* texture = nullptr;
        ASSERT_TRUE(font->GetGlyph(character, source, advance, texture));
        // The height is the same for a full stop, a space and a letter with a descender, because
        // it comes from the face and not from the ink: 17 + 2 x 2 = 21.
        EXPECT_FLOAT_EQ(source.bottom - source.top, 17.0f + 4.0f) << static_cast<int>(character);
        EXPECT_FLOAT_EQ(source.right - source.left, advance + 4.0f);
    }
    EXPECT_FLOAT_EQ(font->GetAdvance(u'i'), 4.0f);
    EXPECT_FLOAT_EQ(font->GetAdvance(u'W'), 15.0f);
    // Only W and i count: 15 + 4 = 19, less the margin of 2 once, gives 17.
    EXPECT_FLOAT_EQ(font->GetTextWidth(u"^1Wi^7"), 15.0f + 4.0f - 2.0f) << "no kerning, colour codes skipped";
}

} // namespace
