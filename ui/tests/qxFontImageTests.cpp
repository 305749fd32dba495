// The image steps of font rasterisation on hand-made coverage: exact blur values in scan order, the glow
// ramp and disc, the bitmap height and the used extent.
#include "qxFontImage.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

std::vector<uint32_t> Alphas(const std::vector<uint32_t>& image)
{
    std::vector<uint32_t> alphas;
    for (const uint32_t texel : image)
        alphas.push_back(texel >> 24);
    return alphas;
}

TEST(FontImage, BitmapHeightHalvesWhileTheUsedHeightFitsInHalf)
{
    const std::pair<int32_t, int32_t> cases[] = {{2048, 2048}, {1024, 2048}, {1023, 1024}, {20, 32},
                                                 {16, 32},     {15, 16},     {1, 2},       {0, 1}};
    for (const auto& [used, height] : cases)
        EXPECT_EQ(FontBitmapHeight(used), height) << used;
}

TEST(FontImage, CoverageBecomesAlphaUnderTheGlyphColour)
{
    const uint32_t raster[2] = {0x00808080u, 0x00000000u};
    const std::vector<uint32_t> image = FontCoverageImage(raster, 2, 1, {1.0f, 0.5f, 0.0f, 1.0f});
    EXPECT_EQ(image[0], 0x80FF7F00u);
    EXPECT_EQ(image[1], 0x00FF7F00u);
}

TEST(FontImage, BlurRunsInPlaceInScanOrderAndIsUsedUp)
{
    std::vector<uint32_t> image(25, 0x00FFFFFFu);
    image[12] |= 0xFF000000u;
    EXPECT_EQ(BlurFontAlpha(image, 5, 5, 0.25f), 0.0f);
    // Each texel from its neighbours as they already stand: above and left blurred, below and right not.
    const std::vector<uint32_t> expected = {
        0, 0,  0,   0,  0, //
        0, 0,  31,  3,  0, //
        0, 31, 135, 17, 2, //
        0, 3,  17,  4,  0, //
        0, 0,  2,   0,  0,
    };
    EXPECT_EQ(Alphas(image), expected);
    EXPECT_EQ(image[12] & 0xFFFFFFu, 0xFFFFFFu) << "colour untouched";

    std::vector<uint32_t> twice(25, 0);
    twice[12] = 0xFF000000u;
    std::vector<uint32_t> once = twice;
    EXPECT_EQ(BlurFontAlpha(twice, 5, 5, 1.5f), 0.0f);
    BlurFontAlpha(once, 5, 5, 1.0f);
    EXPECT_LT(twice[12] >> 24, once[12] >> 24) << "1.5 is two passes, the second of 0.5";
}

TEST(FontImage, GlowRampsInkAndSurroundsItWithADisc)
{
    std::vector<uint32_t> image(49, 0);
    image[3 * 7 + 3] = 0xFFFFFFFFu;
    const std::vector<uint32_t> out =
        GlowFontImage(image, 7, 7, 2.0f, {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f});
    EXPECT_EQ(out[3 * 7 + 3], 0xFFFFFFFFu) << "full coverage takes the glyph colour, opaque";
    // The disc spans x - R <= x' < x + R: one texel more above and left than below and right.
    const std::vector<uint32_t> expected = {
        0, 0, 0,   0,   0,   0, 0, //
        0, 0, 0,   0,   0,   0, 0, //
        0, 0, 149, 255, 149, 0, 0, //
        0, 0, 255, 255, 255, 0, 0, //
        0, 0, 149, 255, 149, 0, 0, //
        0, 0, 0,   0,   0,   0, 0, //
        0, 0, 0,   0,   0,   0, 0,
    };
    EXPECT_EQ(Alphas(out), expected);
    EXPECT_EQ(out[2 * 7 + 2] & 0xFFFFFFu, 0x0000FFu) << "the disc has the glow colour";
    EXPECT_EQ(out[1 * 7 + 3], 0x000000FFu) << "at exactly R the disc is touched but clear";

    std::vector<uint32_t> faint(49, 0);
    faint[3 * 7 + 3] = 0x80FFFFFFu;
    const std::vector<uint32_t> fainter =
        GlowFontImage(faint, 7, 7, 2.0f, {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(fainter[3 * 7 + 2] >> 24, 128u) << "the disc fades with the ink's coverage";
    EXPECT_EQ(fainter[3 * 7 + 3] >> 24, 255u);
}

TEST(FontImage, UsedExtentIsOnePastTheLastInkAndNeverEmpty)
{
    std::vector<uint32_t> image(16 * 8, 0x00FFFFFFu);
    EXPECT_EQ(FontUsedExtent(image, 16, 8).x, 1);
    EXPECT_EQ(FontUsedExtent(image, 16, 8).y, 1);
    image[3 * 16 + 10] = 0x01000000u;
    image[5 * 16 + 2] = 0x01000000u;
    EXPECT_EQ(FontUsedExtent(image, 16, 8).x, 11);
    EXPECT_EQ(FontUsedExtent(image, 16, 8).y, 6);
}

} // namespace
