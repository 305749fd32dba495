// GDI-style fonts on the headless box rasteriser (MORVANE_FONTS=boxes, set for this test program): cell
// packing, row breaks, passes when the raster is full, textures, on-demand glyphs and measurement.
#include "core/qxNullVideoDevice.h"
#include "core/qxTexture.h"
#include "ui/qxGDIFont.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace
{

constexpr qxColor kWhiteInk{1.0f, 1.0f, 1.0f, 1.0f};
constexpr qxColor kBlackInk{0.0f, 0.0f, 0.0f, 1.0f};

// Keeps the calls that begin with CreateTexture; rfind with position 0 matches at the start only.
// Each entry carries the size asked for, so tests can check both how many passes were made and how
// large their textures are.
std::vector<std::string> TextureCalls(const qxNullVideoDevice& device)
{
    std::vector<std::string> calls;
    for (const std::string& call : device.Calls())
    {
        if (call.rfind("CreateTexture", 0) == 0)
            calls.push_back(call);
    }
    return calls;
}

// Looks a glyph up for the tests and drops the result of GetGlyph, so a test that relies on the
// texture must check it. The lookup is not passive: a character the font does not have yet can be
// made by it, with a new texture.
qxGlyph Glyph(qxFont& font, char16_t character)
{
    qxGlyph glyph;
    font.GetGlyph(character, glyph.source, glyph.advance, glyph.texture);
    return glyph;
}

void ExpectRect(const qxRect& rect, float left, float top, float right, float bottom)
{
    EXPECT_FLOAT_EQ(rect.left, left);
    EXPECT_FLOAT_EQ(rect.top, top);
    EXPECT_FLOAT_EQ(rect.right, right);
    EXPECT_FLOAT_EQ(rect.bottom, bottom);
}

TEST(GDIFont, CellsArePackedWithTheGlowMarginIntoOneTexture)
{
    qxNullVideoDevice device;
    // 12 points are 16 pixels at 96 DPI: boxes advance 8 and are 16 high.
    std::unique_ptr<qxFont> font(
        CreateFontFromChars(u"AB", u"Arial", 12, false, 0.0f, 2.0f, kWhiteInk, kBlackInk, &device));
    const qxGlyph a = Glyph(*font, u'A');
    const qxGlyph b = Glyph(*font, u'B');
    ExpectRect(a.source, 0, 0, 12, 20);
    // A takes 8 + 2 x 2 = 12 columns and a gap of 4 follows, so B starts at 16.
    ExpectRect(b.source, 16, 0, 28, 20);
    EXPECT_FLOAT_EQ(a.advance, 8.0f);
    EXPECT_FLOAT_EQ(font->GetMargin(), 2.0f);
    ASSERT_NE(a.texture, nullptr);
    EXPECT_EQ(a.texture, b.texture);
    // The ink of B ends at column 24 and row 16; its glow reaches one texel further.
    EXPECT_EQ(TextureCalls(device), std::vector<std::string>{"CreateTexture 26 18"});
    EXPECT_FLOAT_EQ(a.texture->GetWidth(), 2048.0f);
    // Halving 2048 gives 1024, 512, 256, 128, 64 and 32; the next step, 16, would no longer hold
    // the 20 rows used.
    EXPECT_FLOAT_EQ(a.texture->GetHeight(), 32.0f) << "used height 20 halves 2048 down to 32";
    EXPECT_EQ(a.texture->GetName(), qxString(u"Arial"));

    const std::vector<uint8_t>* texels = qxNullVideoDevice::GetTexels(a.texture, 0);
    ASSERT_NE(texels, nullptr);
    // A row holds 2048 texels of 4 bytes whatever part of it is used, so texel (5, 5) starts at
    // byte (5 x 2048 + 5) x 4 = 40980. Copying the bytes avoids reading them through a pointer of
    // another type.
    const auto texel = [&](int32_t x, int32_t y) {
        uint32_t value = 0;
        std::memcpy(&value, texels->data() + (y * 2048 + x) * 4, 4);
        return value;
    };
    EXPECT_EQ(texel(5, 5), 0xFFFFFFFFu) << "ink in the glyph colour";
    // The margin puts A's box at column 2, but its ink starts one column further in, so column 2
    // holds glow alone.
    EXPECT_EQ(texel(2, 5), 0xFF000000u) << "glow next to the ink in the glow colour";
    // Column 14 lies in the gap between A's cell, which ends at 12, and B's, which starts at 16.
    EXPECT_EQ(texel(14, 5), 0u) << "nothing between cells";
}

TEST(GDIFont, RowsBreakAtTheRasterEdgeAndFullRastersStartNewPasses)
{
    qxNullVideoDevice device;
    qxString characters;
    for (char16_t c = 0x100; c < 0x100 + 130; ++c)
        characters += c;
    std::unique_ptr<qxFont> font(
        CreateFontFromChars(characters, u"Arial", 12, false, 0.0f, 2.0f, kWhiteInk, kBlackInk, &device));
    // Cells advance 8 + 2 x 2 + 4 = 16 from x = 2; the 129th would pass 2048 - 2 - 2.
    ExpectRect(Glyph(*font, 0x100 + 127).source, 2032, 0, 2044, 20);
    // Character 127 starts at 127 x 16 = 2032 and is the last to fit. The next one opens a row 22
    // texels down: the cell height of 20 and a gap of 2.
    ExpectRect(Glyph(*font, 0x100 + 128).source, 0, 22, 12, 42);
    // A new row stays in the same pass; only a full raster starts another texture.
    EXPECT_EQ(TextureCalls(device).size(), 1u);

    // 900 points are 1200 pixels: one row of three 600-pixel cells fills the raster, as a second row
    // would leave it.
    device.ClearCalls();
    std::unique_ptr<qxFont> huge(
        CreateFontFromChars(u"abcd", u"Arial", 900, false, 0.0f, 0.0f, kWhiteInk, kBlackInk, &device));
    EXPECT_EQ(TextureCalls(device).size(), 2u);
    // Without a margin the cells are 600 wide with a gap of 4, so c starts at 2 x 604 = 1208. A
    // fourth cell would end at 1812 + 600 = 2412, past the raster's 2048, and a second row would
    // need 2400 rows.
    ExpectRect(Glyph(*huge, u'c').source, 1208, 0, 1808, 1200);
    ExpectRect(Glyph(*huge, u'd').source, 0, 0, 600, 1200);
    EXPECT_NE(Glyph(*huge, u'c').texture, Glyph(*huge, u'd').texture);
    // The second pass starts on a clear raster: the box of b, ink in the first pass, is gone from it.
    const auto alphaAt = [](qxTexture* texture, int32_t x, int32_t y) {
        const std::vector<uint8_t>* texels = qxNullVideoDevice::GetTexels(texture, 0);
        return (*texels)[static_cast<size_t>((y * 2048 + x) * 4 + 3)];
    };
    EXPECT_EQ(alphaAt(Glyph(*huge, u'b').texture, 900, 600), 255);
    // Column 900 lies in b's cell, 604 to 1204, in the first pass. In the second pass only d is
    // drawn, in columns 0 to 600, so ink found here would be left over from the first.
    EXPECT_EQ(alphaAt(Glyph(*huge, u'd').texture, 900, 600), 0);
    EXPECT_EQ(alphaAt(Glyph(*huge, u'd').texture, 300, 600), 255);
}

TEST(GDIFont, GlyphsMadeOnDemandAreUnblurredWithTheMarginOn)
{
    qxNullVideoDevice device;
    // The characters given here are made in a first pass that is blurred. Those asked for later
    // get a pass of their own, without the blur and with the margin.
    std::unique_ptr<qxFont> font(CreateFontForText(u"A", u"Arial", 12, false, 0.0f, kWhiteInk, kBlackInk, &device));
    EXPECT_FLOAT_EQ(font->GetMargin(), 0.0f);
    const auto alphaAt = [](const qxGlyph& glyph, int32_t x, int32_t y) {
        const std::vector<uint8_t>* texels = qxNullVideoDevice::GetTexels(glyph.texture, 0);
        return (*texels)[static_cast<size_t>((y * 2048 + x) * 4 + 3)];
    };
    const qxGlyph a = Glyph(*font, u'A');
    ExpectRect(a.source, 0, 0, 8, 16);
    EXPECT_LT(alphaAt(a, 1, 1), 255) << "the box's corner is blurred";

    std::unique_ptr<qxFont> glowing(CreateFontForText(u"A", u"Arial", 12, false, 3.0f, kWhiteInk, kBlackInk, &device));
    EXPECT_FLOAT_EQ(glowing->GetMargin(), 0.0f);
    // The glyph is placed 3 texels in, to leave room for the glow, but its source covers the bare
    // 8 x 16 box.
    ExpectRect(Glyph(*glowing, u'A').source, 3, 3, 11, 19);
    // Z was not in the text, so this lookup makes it. The margin changes from 0 to 3 for the whole
    // font with it, so a margin read before the lookup is out of date afterwards.
    const qxGlyph z = Glyph(*glowing, u'Z');
    EXPECT_FLOAT_EQ(glowing->GetMargin(), 3.0f);
    ExpectRect(z.source, 0, 0, 14, 22);
    EXPECT_NE(z.texture, Glyph(*glowing, u'A').texture);

    const qxGlyph b = Glyph(*font, u'B');
    EXPECT_EQ(alphaAt(b, 1, 1), 255) << "the blur was used up by the first pass";
}

TEST(GDIFont, BlankPassHasATextureOfOneTexel)
{
    qxNullVideoDevice device;
    std::unique_ptr<qxFont> font(
        CreateFontFromChars(u" ", u"Arial", 12, false, 0.0f, 0.0f, kWhiteInk, kBlackInk, &device));
    // A space leaves no ink to size the texture by, so the size stops at one texel instead of
    // zero. The advance below does not depend on ink.
    EXPECT_EQ(TextureCalls(device), std::vector<std::string>{"CreateTexture 1 1"});
    EXPECT_FLOAT_EQ(font->GetAdvance(u' '), 8.0f);
}

TEST(GDIFont, CharacterSetsAndMeasurement)
{
    EXPECT_EQ(FontCharacters(qxFontLower).Length(), 26);
    EXPECT_EQ(FontCharacters(qxFontPunctuation).Length(), 33);
    EXPECT_EQ(FontCharacters(qxFontExtended).Length(), 161);
    EXPECT_EQ(FontCharacters(31).Length(), 26 + 26 + 10 + 33 + 161);
    // The order of the sets is fixed: the letters come before the digits although the digits are
    // named first in the flags.
    EXPECT_EQ(FontCharacters(qxFontDigits | qxFontLower), qxString(u"abcdefghijklmnopqrstuvwxyz0123456789"));

    qxNullVideoDevice device;
    std::unique_ptr<qxFont> font(CreateFont(31, u"Arial", 12, true, 0.25f, 2.0f, kWhiteInk, kBlackInk, &device));
    // All 256 characters take 9 + 2 x 2 + 4 = 17 columns each, about 120 to a row, so a few rows
    // are enough.
    EXPECT_EQ(TextureCalls(device).size(), 1u) << "the whole set in one pass";
    // Bold boxes advance 9; the margin is taken off once.
    EXPECT_FLOAT_EQ(font->GetTextWidth(u""), -2.0f);
    EXPECT_FLOAT_EQ(font->GetTextWidth(u"^1ab^^"), 3 * 9.0f - 2.0f);
    // The index counts characters of the string, the colour code included. The letter a covers 0
    // to 9, so 10 falls on b, which stands at index 3.
    EXPECT_EQ(font->GetIndexAtX(u"^1ab", 10.0f, {0, 4}), 3);
}

} // namespace
