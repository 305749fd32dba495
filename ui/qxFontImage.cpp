// The image steps of font rasterisation.
#include "qxFontImage.h"

#include <algorithm>
#include <cmath>

namespace
{

uint32_t Channel(float value)
{
    return static_cast<uint32_t>(std::clamp(TruncateToInt(value * 255.0f), 0, 255));
}

uint32_t Rgb(const qxColor& color)
{
    return Channel(color.r) << 16 | Channel(color.g) << 8 | Channel(color.b);
}

uint32_t Alpha(uint32_t texel)
{
    return texel >> 24;
}

} // namespace

int32_t FontBitmapHeight(int32_t usedHeight)
{
    int32_t height = 2048;
    while (height > 1 && usedHeight < height / 2)
        height /= 2;
    return height;
}

std::vector<uint32_t> FontCoverageImage(const uint32_t* raster, int32_t width, int32_t height, const qxColor& glyph)
{
    const uint32_t rgb = Rgb(glyph);
    std::vector<uint32_t> image(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = (raster[i] & 0xFFu) << 24 | rgb;
    return image;
}

float BlurFontAlpha(std::vector<uint32_t>& image, int32_t width, int32_t height, float blur)
{
    const int32_t passes = TruncateToInt(blur + 0.99f);
    for (int32_t pass = 0; pass < passes; ++pass)
    {
        const float amount = std::min(blur, 1.0f);
        const auto at = [&](int32_t x, int32_t y) -> uint32_t& {
            x = std::clamp(x, 0, width - 1);
            y = std::clamp(y, 0, height - 1);
            return image[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
        };
        for (int32_t y = 0; y < height; ++y)
        {
            for (int32_t x = 0; x < width; ++x)
            {
                uint32_t& texel = at(x, y);
                const float neighbours = static_cast<float>(Alpha(at(x, y - 1)) + Alpha(at(x, y + 1)) +
                                                            Alpha(at(x - 1, y)) + Alpha(at(x + 1, y)));
                const float sum =
                    static_cast<float>(TruncateToInt(amount * neighbours + static_cast<float>(Alpha(texel))));
                const auto alpha =
                    static_cast<uint32_t>(std::clamp(TruncateToInt(sum / (4.0f * amount + 1.0f)), 0, 255));
                texel = (texel & 0xFFFFFFu) | alpha << 24;
            }
        }
        blur -= amount;
    }
    return std::max(blur, 0.0f);
}

std::vector<uint32_t> GlowFontImage(const std::vector<uint32_t>& image, int32_t width, int32_t height, float radius,
                                    const qxColor& glyph, const qxColor& glow)
{
    uint32_t ramp[256];
    for (int32_t i = 0; i < 256; ++i)
    {
        const float t = static_cast<float>(i) / 255.0f;
        const qxColor mixed{glow.r + (glyph.r - glow.r) * t, glow.g + (glyph.g - glow.g) * t,
                            glow.b + (glyph.b - glow.b) * t, 1.0f};
        ramp[i] = 0xFF000000u | Rgb(mixed);
    }
    const uint32_t glowRgb = Rgb(glow);
    std::vector<uint32_t> out(image.size(), 0);
    const auto index = [width](int32_t x, int32_t y) {
        return static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
    };
    // The edge strength at each offset within the glow's reach, worked out once instead of a square root per
    // covered pixel and neighbour (most of a glowing font's creation); -1 beyond the radius.
    const int32_t reach = TruncateToInt(radius) + 1;
    const int32_t side = 2 * reach + 1;
    std::vector<int32_t> edges(static_cast<size_t>(side) * static_cast<size_t>(side));
    for (int32_t dy = -reach; dy <= reach; ++dy)
    {
        for (int32_t dx = -reach; dx <= reach; ++dx)
        {
            const auto fx = static_cast<float>(dx);
            const auto fy = static_cast<float>(dy);
            const float distance = std::sqrt(fx * fx + fy * fy);
            edges[static_cast<size_t>((dy + reach) * side + dx + reach)] =
                distance > radius ? -1 : TruncateToInt(std::clamp(radius - distance, 0.0f, 1.0f) * 255.0f);
        }
    }
    for (int32_t y = 0; y < height; ++y)
    {
        for (int32_t x = 0; x < width; ++x)
        {
            const uint32_t alpha = Alpha(image[index(x, y)]);
            if (alpha == 0)
                continue;
            out[index(x, y)] = ramp[alpha];
            const int32_t x0 = std::max(0, TruncateToInt(static_cast<float>(x) - radius));
            const int32_t x1 = std::min(width, TruncateToInt(static_cast<float>(x) + radius));
            const int32_t y0 = std::max(0, TruncateToInt(static_cast<float>(y) - radius));
            const int32_t y1 = std::min(height, TruncateToInt(static_cast<float>(y) + radius));
            for (int32_t gy = y0; gy < y1; ++gy)
            {
                for (int32_t gx = x0; gx < x1; ++gx)
                {
                    uint32_t& target = out[index(gx, gy)];
                    if (Alpha(image[index(gx, gy)]) != 0 || Alpha(target) == 255)
                        continue;
                    const int32_t edge = edges[static_cast<size_t>((gy - y + reach) * side + gx - x + reach)];
                    if (edge < 0)
                        continue;
                    const uint32_t faded = static_cast<uint32_t>(edge) * alpha / 255;
                    target = std::max(Alpha(target), faded) << 24 | glowRgb;
                }
            }
        }
    }
    return out;
}

qxIntPoint FontUsedExtent(const std::vector<uint32_t>& image, int32_t width, int32_t height)
{
    qxIntPoint extent{1, 1};
    for (int32_t y = 0; y < height; ++y)
    {
        for (int32_t x = 0; x < width; ++x)
        {
            if (Alpha(image[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]) != 0)
            {
                extent.x = std::max(extent.x, x + 1);
                extent.y = std::max(extent.y, y + 1);
            }
        }
    }
    return extent;
}
