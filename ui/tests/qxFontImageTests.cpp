// The image steps of font rasterisation on hand-made coverage: exact blur values in scan order, the glow
// ramp and disc, the bitmap height and the used extent; and on random ink, texel for texel the results of the
// plain per-texel forms of the blur and the glow.
#include "ui/qxFontImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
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

std::vector<uint32_t> Alphas(const std::vector<uint8_t>& plane)
{
    return {plane.begin(), plane.end()};
}

std::vector<uint32_t> Glow(const std::vector<uint8_t>& alpha, int32_t width, int32_t height, float radius,
                           const qxColor& glyph, const qxColor& glow)
{
    std::vector<uint32_t> image(alpha.size(), 0xDEADBEEFu);
    GlowFontImage(alpha.data(), width, height, radius, glyph, glow, image.data());
    return image;
}

// The plain forms: every texel of the blur from its neighbours as they stand, every inked texel's disc spread
// texel by texel with the square root taken there.
void PlainBlur(std::vector<uint8_t>& alpha, int32_t width, int32_t height, float blur)
{
    const int32_t passes = TruncateToInt(blur + 0.99f);
    for (int32_t pass = 0; pass < passes; ++pass)
    {
        const float amount = std::min(blur, 1.0f);
        const auto at = [&](int32_t x, int32_t y) -> uint8_t& {
            return alpha[static_cast<size_t>(std::clamp(y, 0, height - 1) * width + std::clamp(x, 0, width - 1))];
        };
        for (int32_t y = 0; y < height; ++y)
        {
            for (int32_t x = 0; x < width; ++x)
            {
                const float neighbours = static_cast<float>(at(x, y - 1) + at(x, y + 1) + at(x - 1, y) + at(x + 1, y));
                const float sum = static_cast<float>(TruncateToInt(amount * neighbours + static_cast<float>(at(x, y))));
                at(x, y) = static_cast<uint8_t>(std::clamp(TruncateToInt(sum / (4.0f * amount + 1.0f)), 0, 255));
            }
        }
        blur -= amount;
    }
}

uint32_t Rgb(const qxColor& color)
{
    const auto channel = [](float value) {
        return static_cast<uint32_t>(std::clamp(TruncateToInt(value * 255.0f), 0, 255));
    };
    return channel(color.r) << 16 | channel(color.g) << 8 | channel(color.b);
}

std::vector<uint32_t> PlainGlow(const std::vector<uint8_t>& alpha, int32_t width, int32_t height, float radius,
                                const qxColor& glyph, const qxColor& glow)
{
    std::vector<uint32_t> out(alpha.size(), 0);
    const auto index = [width](int32_t x, int32_t y) { return static_cast<size_t>(y * width + x); };
    for (int32_t y = 0; y < height; ++y)
    {
        for (int32_t x = 0; x < width; ++x)
        {
            const uint32_t coverage = alpha[index(x, y)];
            if (coverage == 0)
                continue;
            const float t = static_cast<float>(coverage) / 255.0f;
            out[index(x, y)] = 0xFF000000u | Rgb({glow.r + (glyph.r - glow.r) * t, glow.g + (glyph.g - glow.g) * t,
                                                  glow.b + (glyph.b - glow.b) * t, 1.0f});
            for (int32_t gy = std::max(0, TruncateToInt(static_cast<float>(y) - radius));
                 gy < std::min(height, TruncateToInt(static_cast<float>(y) + radius)); ++gy)
            {
                for (int32_t gx = std::max(0, TruncateToInt(static_cast<float>(x) - radius));
                     gx < std::min(width, TruncateToInt(static_cast<float>(x) + radius)); ++gx)
                {
                    const auto fx = static_cast<float>(gx - x);
                    const auto fy = static_cast<float>(gy - y);
                    const float distance = std::sqrt(fx * fx + fy * fy);
                    if (alpha[index(gx, gy)] != 0 || distance > radius)
                        continue;
                    const auto edge =
                        static_cast<uint32_t>(TruncateToInt(std::clamp(radius - distance, 0.0f, 1.0f) * 255.0f));
                    uint32_t& target = out[index(gx, gy)];
                    target = std::max(target >> 24, edge * coverage / 255) << 24 | Rgb(glow);
                }
            }
        }
    }
    return out;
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
    uint8_t alpha[2] = {};
    FontCoverageAlpha(raster, 2, 1, alpha);
    std::vector<uint32_t> image(2);
    FontColourImage(alpha, 2, 1, {1.0f, 0.5f, 0.0f, 1.0f}, image.data());
    EXPECT_EQ(image[0], 0x80FF7F00u);
    EXPECT_EQ(image[1], 0x00FF7F00u);
}

TEST(FontImage, BlurRunsInPlaceInScanOrderAndIsUsedUp)
{
    std::vector<uint8_t> image(25, 0);
    image[12] = 0xFF;
    EXPECT_EQ(BlurFontAlpha(image.data(), 5, 5, 0.25f), 0.0f);
    // Each texel from its neighbours as they already stand: above and left blurred, below and right not.
    const std::vector<uint32_t> expected = {
        0, 0,  0,   0,  0, //
        0, 0,  31,  3,  0, //
        0, 31, 135, 17, 2, //
        0, 3,  17,  4,  0, //
        0, 0,  2,   0,  0,
    };
    EXPECT_EQ(Alphas(image), expected);

    std::vector<uint8_t> twice(25, 0);
    twice[12] = 0xFF;
    std::vector<uint8_t> once = twice;
    EXPECT_EQ(BlurFontAlpha(twice.data(), 5, 5, 1.5f), 0.0f);
    BlurFontAlpha(once.data(), 5, 5, 1.0f);
    EXPECT_LT(twice[12], once[12]) << "1.5 is two passes, the second of 0.5";
}

TEST(FontImage, GlowRampsInkAndSurroundsItWithADisc)
{
    std::vector<uint8_t> image(49, 0);
    image[3 * 7 + 3] = 0xFF;
    const std::vector<uint32_t> out = Glow(image, 7, 7, 2.0f, {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 1.0f, 1.0f});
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

    std::vector<uint8_t> faint(49, 0);
    faint[3 * 7 + 3] = 0x80;
    const std::vector<uint32_t> fainter = Glow(faint, 7, 7, 2.0f, {1.0f, 1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f});
    EXPECT_EQ(fainter[3 * 7 + 2] >> 24, 128u) << "the disc fades with the ink's coverage";
    EXPECT_EQ(fainter[3 * 7 + 3] >> 24, 255u);
}

TEST(FontImage, UsedExtentIsOnePastTheLastInkAndNeverEmpty)
{
    std::vector<uint32_t> image(16 * 8, 0x00FFFFFFu);
    EXPECT_EQ(FontUsedExtent(image.data(), 16, 8).x, 1);
    EXPECT_EQ(FontUsedExtent(image.data(), 16, 8).y, 1);
    image[3 * 16 + 10] = 0x01000000u;
    image[5 * 16 + 2] = 0x01000000u;
    EXPECT_EQ(FontUsedExtent(image.data(), 16, 8).x, 11);
    EXPECT_EQ(FontUsedExtent(image.data(), 16, 8).y, 6);
}

// Glyph-like ink (solid discs with soft rims, hard-edged strokes, lone faint texels) on images of odd sizes: the blur
// and the glow skip clear and solid areas, work in runs and (the glow) on several threads, and must still give every
// texel the plain forms give, for whole, fractional and sub-pixel radii and for blurs of one and more passes.
TEST(FontImage, BlurAndGlowGiveThePlainFormsResultsTexelForTexel)
{
    std::mt19937 random(20261214u);
    const float radii[] = {0.5f, 1.0f, 2.0f, 2.5f, 3.0f, 3.00001f, 4.7f, 10.0f};
    const float blurs[] = {0.25f, 0.5f, 1.0f, 1.5f, 2.3f};
    for (int32_t round = 0; round < 120; ++round)
    {
        const auto width = static_cast<int32_t>(1 + random() % 80);
        // Every fourth image is tall enough for many bands of glow rows, shared out among the glow's threads.
        const auto height = static_cast<int32_t>(1 + random() % (round % 4 == 0 ? 300 : 60));
        std::vector<uint8_t> alpha(static_cast<size_t>(width * height), 0);
        for (int32_t blob = 0; blob < 3; ++blob)
        {
            const auto cx = static_cast<float>(random() % static_cast<uint32_t>(width));
            const auto cy = static_cast<float>(random() % static_cast<uint32_t>(height));
            const auto r = static_cast<float>(random() % 14);
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x)
                {
                    const float d = std::hypot(static_cast<float>(x) - cx, static_cast<float>(y) - cy);
                    uint8_t& texel = alpha[static_cast<size_t>(y * width + x)];
                    texel = std::max(texel, static_cast<uint8_t>(std::clamp((r - d) * 128.0f, 0.0f, 255.0f)));
                }
        }
        // Hard-edged strokes, as a box or a hinted stem draws them.
        const auto left = static_cast<int32_t>(random() % static_cast<uint32_t>(width));
        const auto top = static_cast<int32_t>(random() % static_cast<uint32_t>(height));
        const auto right = std::min(width, left + 1 + static_cast<int32_t>(random() % 12));
        const auto bottom = std::min(height, top + 1 + static_cast<int32_t>(random() % 12));
        for (int32_t y = top; y < bottom; ++y)
            std::fill_n(alpha.begin() + y * width + left, right - left, uint8_t{255});
        for (uint8_t& texel : alpha)
            if (random() % 40 == 0)
                texel = static_cast<uint8_t>(random() % 256);
        const float radius = radii[round % std::size(radii)];
        const qxColor glyph{static_cast<float>(random() % 256) / 255.0f, 0.25f, 1.0f, 1.0f};
        const qxColor glow{0.5f, static_cast<float>(random() % 256) / 255.0f, 0.0f, 1.0f};
        ASSERT_EQ(Glow(alpha, width, height, radius, glyph, glow), PlainGlow(alpha, width, height, radius, glyph, glow))
            << width << " x " << height << ", radius " << radius;

        const float blur = blurs[round % std::size(blurs)];
        std::vector<uint8_t> blurred = alpha;
        std::vector<uint8_t> plain = alpha;
        EXPECT_EQ(BlurFontAlpha(blurred.data(), width, height, blur), 0.0f);
        PlainBlur(plain, width, height, blur);
        ASSERT_EQ(Alphas(blurred), Alphas(plain)) << width << " x " << height << ", blur " << blur;
    }
}

} // namespace
