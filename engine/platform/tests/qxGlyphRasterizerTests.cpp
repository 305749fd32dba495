// The text rasteriser over fontconfig and FreeType: face names resolved as Windows names are, GDI's cell
// height for every character, clipped drawing, run-time font files; and the headless box rasteriser.
#include "platform/qxGlyphRasterizer.h"
#include "platform/tests/qxScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Only the last path component is compared, so the expectations hold wherever the system keeps its
// fonts.
std::string FileName(const qxGlyphRasterizer& rasterizer)
{
    return std::filesystem::path(rasterizer.GetFontFile()).filename().string();
}

// One rasteriser serves every step, so each SelectFont must also replace the face chosen before
// it. The expected names need the Liberation and DejaVu fonts installed and fontconfig's
// substitution of Liberation Sans for Arial.
TEST(FreeTypeRasterizer, WindowsFaceNamesFindTheirMetricCompatibleFaces)
{
    const auto rasterizer = CreateFreeTypeRasterizer();
    ASSERT_TRUE(rasterizer->SelectFont("Arial", 16, false));
    EXPECT_EQ(FileName(*rasterizer), "LiberationSans-Regular.ttf");
    ASSERT_TRUE(rasterizer->SelectFont("Arial", 16, true));
    EXPECT_EQ(FileName(*rasterizer), "LiberationSans-Bold.ttf");
    ASSERT_TRUE(rasterizer->SelectFont("DejaVu Sans", 16, false));
    EXPECT_EQ(FileName(*rasterizer), "DejaVuSans.ttf");
    // Pattern syntax in a name from a data file stays part of the name.
    ASSERT_TRUE(rasterizer->SelectFont("DejaVu Sans:weight=40", 16, false));
    // Read as a fontconfig pattern, the suffix would ask for weight 40, which is extra light; that
    // face must not be the one chosen.
    EXPECT_NE(FileName(*rasterizer), "DejaVuSans-ExtraLight.ttf");
    // A height of 0 is refused even for a name that was found above.
    EXPECT_FALSE(rasterizer->SelectFont("Arial", 0, false));
}

TEST(FreeTypeRasterizer, EveryCharacterHasTheCellHeightAndAWholePixelAdvance)
{
    const auto rasterizer = CreateFreeTypeRasterizer();
    ASSERT_TRUE(rasterizer->SelectFont("Arial", 16, false));
    int32_t iWidth = 0, iHeight = 0, wWidth = 0, wHeight = 0, missingWidth = 0, missingHeight = 0;
    rasterizer->Measure(u'i', iWidth, iHeight);
    rasterizer->Measure(u'W', wWidth, wHeight);
    // U+E000 opens Unicode's private use area, so it stands for a character the face has no glyph
    // for.
    rasterizer->Measure(0xE000, missingWidth, missingHeight);
    // Windows ascent 1854 and descent 434 of 2048 units, each scaled to 16 pixels and rounded: 14 + 3.
    EXPECT_EQ(iHeight, 17);
    // Ascent and descent have to be rounded separately: their sum would give 2288 * 16 / 2048 =
    // 17.875 and so 18, not 17.
    EXPECT_EQ(wHeight, 17);
    EXPECT_EQ(missingHeight, 17);
    EXPECT_EQ(iWidth, 4);
    EXPECT_EQ(wWidth, 15);
    EXPECT_GT(missingWidth, 0) << "a character the face lacks measures as its missing glyph";
}

TEST(FreeTypeRasterizer, DrawingIsClippedToTheRaster)
{
    const auto rasterizer = CreateFreeTypeRasterizer();
    ASSERT_TRUE(rasterizer->SelectFont("Arial", 32, true));
    // The raster sits inside a guarded buffer: nothing around it may change.
    constexpr int32_t kSide = 12;
    // 12 * 12 pixels plus 64 guard pixels on either side make 272; a stray write up to five rows
    // above or below the raster lands in a guard and changes its pattern.
    std::vector<uint32_t> buffer(kSide * kSide + 2 * 64, 0xABABABABu);
    qxGlyphRaster raster{buffer.data() + 64, kSide, kSide};
    std::fill(raster.pixels, raster.pixels + kSide * kSide, 0u);
    // The first two places cut the glyph at the top left and at the bottom right corner; the last
    // two lie wholly outside, far to the left and far below.
    for (const auto& [x, y] : {std::pair{-8, -10}, std::pair{6, 4}, std::pair{-2000, 5}, std::pair{9, 2000}})
        rasterizer->Draw(u'M', x, y, raster);
    for (int32_t i = 0; i < 64; ++i)
    {
        EXPECT_EQ(buffer[static_cast<size_t>(i)], 0xABABABABu);
        // The same index walks the rear guard backwards from the buffer's end.
        EXPECT_EQ(buffer[buffer.size() - 1 - static_cast<size_t>(i)], 0xABABABABu);
    }
    uint32_t covered = 0;
    for (int32_t i = 0; i < kSide * kSide; ++i)
    {
        const uint32_t pixel = raster.pixels[i];
        // Draw leaves the top byte at zero; coverage goes into the colour bytes below it.
        EXPECT_EQ(pixel >> 24, 0u);
        EXPECT_EQ(pixel & 0xFF, (pixel >> 8) & 0xFF) << "grey, as white on black";
        covered += pixel & 0xFF;
    }
    // Without this a Draw that writes nothing would pass all the checks above.
    EXPECT_GT(covered, 0u);
}

TEST(FreeTypeRasterizer, RegularOnlyFaceIsEmboldenedWhenBoldIsAsked)
{
    const auto rasterizer = CreateFreeTypeRasterizer();
    ASSERT_TRUE(rasterizer->SelectFont("Noto Mono", 20, false));
    // fontconfig offers a substitute for a family it lacks, so a successful SelectFont does not
    // show that Noto Mono is installed; the file's name does.
    if (FileName(*rasterizer) != "NotoMono-Regular.ttf")
        GTEST_SKIP() << "no family with only a regular face installed";
    // Sums the low byte of every pixel on a fresh 40 by 40 canvas; as the glyphs are grey, one
    // channel is enough to compare weights.
    auto ink = [&](bool bold) {
        EXPECT_TRUE(rasterizer->SelectFont("Noto Mono", 20, bold));
        std::vector<uint32_t> pixels(40 * 40, 0);
        rasterizer->Draw(u'l', 5, 5, {pixels.data(), 40, 40});
        uint32_t sum = 0;
        for (const uint32_t pixel : pixels)
            sum += pixel & 0xFF;
        return sum;
    };
    // Bold must lay down over a tenth more ink: a regular sum of 1000 asks for more than 1100.
    EXPECT_GT(ink(true), ink(false) * 11 / 10);
}

TEST(FreeTypeRasterizer, FontFilesAreAddedForThisProcess)
{
    EXPECT_TRUE(AddApplicationFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    EXPECT_FALSE(AddApplicationFont("/nonexistent/Font.TTF"));
}

// A file that cannot be opened gives an empty vector, which the caller has to check for.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The outline table of a TrueType file, found through its table directory; empty when there is none.
std::pair<size_t, size_t> GlyphTable(const std::vector<uint8_t>& font)
{
    // Numbers in the file are big-endian: bytes 0x01 0x02 read as 0x0102 = 258. Neither reader
    // checks bounds, so the font needs at least the 6 bytes that hold the table count.
    const auto u16 = [&](size_t at) { return static_cast<size_t>(font[at] << 8 | font[at + 1]); };
    const auto u32 = [&](size_t at) { return u16(at) << 16 | u16(at + 2); };
    // The 16-byte table records start after a 12-byte header, and the count is at offset 4; 10
    // tables end at 12 + 160 = 172. The second condition stops at the file's end if the count
    // promises more. Within a record the tag comes first, the table's offset at 8 and its length
    // at 12.
    for (size_t entry = 12; entry + 16 <= 12 + 16 * u16(4) && entry + 16 <= font.size(); entry += 16)
    {
        if (std::equal(font.begin() + static_cast<std::ptrdiff_t>(entry),
                       font.begin() + static_cast<std::ptrdiff_t>(entry) + 4, "glyf"))
            return {u32(entry + 8), u32(entry + 12)};
    }
    return {0, 0};
}

TEST(FreeTypeRasterizer, DamagedFontFilesAreNeitherIntactNorAdded)
{
    const std::string original = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const std::vector<uint8_t> intact = ReadFile(original);
    ASSERT_GT(intact.size(), 1000u);
    std::vector<uint8_t> outlines = intact;
    const auto [glyphs, glyphBytes] = GlyphTable(outlines);
    ASSERT_GT(glyphBytes, 0u);
    // Offset and length come from the file itself, so they are checked before the fill below uses
    // them as iterators.
    ASSERT_LE(glyphs + glyphBytes, outlines.size());
    // Only the outlines are spoiled; the table directory and the other tables stay whole, so the
    // damage is in the glyph data alone.
    std::fill(outlines.begin() + static_cast<std::ptrdiff_t>(glyphs),
              outlines.begin() + static_cast<std::ptrdiff_t>(glyphs + glyphBytes), 0xFF);
    const std::string text = "not a font at all";
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        bool intact;
    };
    const Case cases[] = {
        {"whole", intact, true},
        {"first half", {intact.begin(), intact.begin() + static_cast<std::ptrdiff_t>(intact.size() / 2)}, false},
        {"outlines overwritten", outlines, false},
        {"text", {text.begin(), text.end()}, false},
        {"empty", {}, false},
    };
    const qxScratchFolder folder;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = (folder.Path() / (std::string(c.name) + ".ttf")).string();
        ASSERT_TRUE(folder.Write(std::string(c.name) + ".ttf", c.bytes.data(), c.bytes.size()));
        EXPECT_EQ(IsIntactFontFile(path), c.intact);
        // Adding a font must give the same answer as the check for the same bytes.
        EXPECT_EQ(AddApplicationFont(path), c.intact);
    }
    EXPECT_FALSE(IsIntactFontFile((folder.Path() / "missing.ttf").string()));
}

TEST(FreeTypeRasterizer, FileRasterizerDrawsItsOwnFileWhateverTheName)
{
    const std::string file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const auto rasterizer = CreateFreeTypeFileRasterizer(file);
    ASSERT_TRUE(rasterizer->SelectFont("Arial", 16, false));
    EXPECT_EQ(rasterizer->GetFontFile(), file);
    int32_t width = 0, height = 0;
    rasterizer->Measure(u'W', width, height);
    EXPECT_GT(width, 0);
    // Creating a rasteriser over a missing file still returns an object; the failure shows only
    // when SelectFont returns false.
    EXPECT_FALSE(CreateFreeTypeFileRasterizer("/nonexistent/Font.TTF")->SelectFont("Arial", 16, false));
}

// At size 8 the cell is 4 by 8, and the inset leaves a box over columns 1 to 2 and rows 1 to 6.
TEST(BoxRasterizer, BoxesOfHalfTheEmInsetByOnePixel)
{
    const auto rasterizer = CreateBoxRasterizer();
    ASSERT_TRUE(rasterizer->SelectFont("Anything", 8, false));
    int32_t width = 0, height = 0;
    rasterizer->Measure(u'A', width, height);
    EXPECT_EQ(width, 4);
    EXPECT_EQ(height, 8);
    std::vector<uint32_t> pixels(6 * 10, 0);
    rasterizer->Draw(u'A', 0, 0, {pixels.data(), 6, 10});
    // Here the box would begin at column 5, row 9, so clipping to the 6 by 10 raster leaves just
    // its first pixel, the last one of the picture.
    rasterizer->Draw(u'A', 4, 8, {pixels.data(), 6, 10});
    rasterizer->Draw(u' ', 0, 0, {pixels.data(), 6, 10});
    std::string picture;
    for (int32_t y = 0; y < 10; ++y)
    {
        for (int32_t x = 0; x < 6; ++x)
            picture += pixels[static_cast<size_t>(y * 6 + x)] != 0 ? '#' : '.';
        picture += '\n';
    }
    EXPECT_EQ(picture, "......\n.##...\n.##...\n.##...\n.##...\n.##...\n.##...\n......\n......\n.....#\n");
}

} // namespace
