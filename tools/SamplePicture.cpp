/*
 * Paints textures in memory as floats and turns them into the bytes of a texture file. Callers
 * fill, grain or set texels on the canvas, then ask Qxt for the result. Texel access and noise
 * share one wrapping rule, which lets a pattern run over one edge and come back at the other.
 * Colours may leave 0..255 while painting, because they are clamped only when converted to bytes.
 * Qxt works on a copy, so the canvas can still be painted on afterwards.
 */
#include "tools/SamplePicture.h"

#include "tools/SampleBuilder.h"

#include <algorithm>
#include <cmath>

// Blends alpha as well. t is not clamped, so values outside 0..1 go beyond the two colours; 100 to
// 200 at 0.25 gives 125.
SampleColour Mix(const SampleColour& from, const SampleColour& to, float t)
{
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
            from.a + (to.a - from.a) * t};
}

SampleColour Shade(const SampleColour& colour, float factor)
{
    return {colour.r * factor, colour.g * factor, colour.b * factor, colour.a};
}

namespace
{

// A hash of the lattice point in 0..1 (an integer mix, so the same on every machine).
float Lattice(int32_t x, int32_t y, int32_t seed)
{
    // Unsigned arithmetic makes overflow wrap in a defined way, and negative coordinates convert
    // predictably too.
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
                 static_cast<uint32_t>(seed) * 2246822519u;
    // The shifts fold high bits into the low sixteen, the only ones the result uses.
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xFFFFu) / 65535.0f;
}

int32_t Wrap(int32_t value, int32_t period)
{
    // The remainder of a negative value is negative in C++, hence the second step: -1 with period
    // 8 gives -1, then 7. A period of zero or less leaves the value alone.
    return period > 0 ? ((value % period) + period) % period : value;
}

uint8_t ChannelByte(float value)
{
    // Adding a half before the cast cuts off the fraction rounds to nearest: 99.6 becomes 100.
    // Clamping first keeps the cast within a byte.
    return static_cast<uint8_t>(std::clamp(value + 0.5f, 0.0f, 255.0f));
}

} // namespace

float SampleNoise(int32_t x, int32_t y, int32_t cell, int32_t seed, int32_t wrapX, int32_t wrapY)
{
    cell = std::max(cell, 1);
    // Tiling is seamless when the cell size divides the picture: 64 / 8 gives 8 cells, and lattice
    // column 8 wraps to 0. A cell as wide as the picture or wider leaves one column, so the noise
    // does not vary across.
    const int32_t cellsX = std::max(1, wrapX / cell);
    const int32_t cellsY = std::max(1, wrapY / cell);
    // Division and remainder split the texel into cell and position inside it, which expects
    // coordinates of zero or more.
    const int32_t cx = x / cell;
    const int32_t cy = y / cell;
    const float fx = static_cast<float>(x % cell) / static_cast<float>(cell);
    const float fy = static_cast<float>(y % cell) / static_cast<float>(cell);
    const auto at = [&](int32_t i, int32_t j) { return Lattice(Wrap(i, cellsX), Wrap(j, cellsY), seed); };
    // Smoothing flattens the slope at the lattice points, so cell borders do not show as creases;
    // 0.25 becomes about 0.156.
    const float sx = fx * fx * (3.0f - 2.0f * fx);
    const float sy = fy * fy * (3.0f - 2.0f * fy);
    const float top = at(cx, cy) + (at(cx + 1, cy) - at(cx, cy)) * sx;
    const float bottom = at(cx, cy + 1) + (at(cx + 1, cy + 1) - at(cx, cy + 1)) * sx;
    return top + (bottom - top) * sy;
}

SamplePicture::SamplePicture(int32_t width, int32_t height, const SampleColour& fill)
    : m_width(width), m_height(height), m_texels(static_cast<size_t>(width * height), fill)
{
}

SampleColour& SamplePicture::At(int32_t x, int32_t y)
{
    // Coordinates wrap, so x = -1 is the last column and writes past an edge land on the opposite
    // side.
    return m_texels[static_cast<size_t>(Wrap(y, m_height) * m_width + Wrap(x, m_width))];
}

const SampleColour& SamplePicture::At(int32_t x, int32_t y) const
{
    return m_texels[static_cast<size_t>(Wrap(y, m_height) * m_width + Wrap(x, m_width))];
}

void SamplePicture::Fill(int32_t left, int32_t top, int32_t right, int32_t bottom, const SampleColour& colour)
{
    // Clipping here matters because At would wrap the outside part round to the other side. A
    // rectangle with right <= left or bottom <= top paints nothing.
    for (int32_t y = std::max(top, 0); y < std::min(bottom, m_height); ++y)
    {
        for (int32_t x = std::max(left, 0); x < std::min(right, m_width); ++x)
            At(x, y) = colour;
    }
}

void SamplePicture::Grain(float amount, int32_t cell, int32_t seed)
{
    for (int32_t y = 0; y < m_height; ++y)
    {
        for (int32_t x = 0; x < m_width; ++x)
        {
            const float n = SampleNoise(x, y, cell, seed, m_width, m_height);
            // With amount 0.1 the factor runs from 0.9 to 1.1, and noise of 0.5 leaves the colour
            // as it is. Alpha is kept.
            At(x, y) = Shade(At(x, y), 1.0f - amount + 2.0f * amount * n);
        }
    }
}

std::vector<uint8_t> SamplePicture::Qxt(bool alpha) const
{
    SampleQxtImage image;
    // The code must agree with the texel size written below: four bytes with alpha, three without.
    image.formatCode = alpha ? 0 : 5;
    image.width = image.imageWidth = m_width;
    image.height = image.imageHeight = m_height;
    std::vector<SampleColour> level = m_texels;
    int32_t width = m_width;
    int32_t height = m_height;
    for (;;)
    {
        std::vector<uint8_t>& bytes = image.levels.emplace_back();
        for (const SampleColour& c : level)
        {
            // Bytes go blue, green, red, then alpha.
            bytes.insert(bytes.end(), {ChannelByte(c.b), ChannelByte(c.g), ChannelByte(c.r)});
            if (alpha)
                bytes.push_back(ChannelByte(c.a));
        }
        // Tested after the level is stored, so the 1 x 1 level is included: a 4 x 2 picture gives
        // 4 x 2, 2 x 1 and 1 x 1.
        if (width == 1 && height == 1)
            break;
        // The next level: each texel the mean of the 2 x 2 (or 2 x 1) it covers.
        const int32_t nextWidth = std::max(1, width / 2);
        const int32_t nextHeight = std::max(1, height / 2);
        std::vector<SampleColour> next(static_cast<size_t>(nextWidth * nextHeight));
        for (int32_t y = 0; y < nextHeight; ++y)
        {
            for (int32_t x = 0; x < nextWidth; ++x)
            {
                SampleColour sum{0.0f, 0.0f, 0.0f, 0.0f};
                int32_t count = 0;
                // A side already down to 1 is read once, which keeps the index inside the level.
                for (int32_t dy = 0; dy < (height > 1 ? 2 : 1); ++dy)
                {
                    for (int32_t dx = 0; dx < (width > 1 ? 2 : 1); ++dx)
                    {
                        const SampleColour& c = level[static_cast<size_t>((2 * y + dy) * width + 2 * x + dx)];
                        sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b, sum.a + c.a};
                        ++count;
                    }
                }
                const float n = static_cast<float>(count);
                // Averaging the floats, not the rounded bytes, stops rounding errors from building
                // up down the chain.
                next[static_cast<size_t>(y * nextWidth + x)] = {sum.r / n, sum.g / n, sum.b / n, sum.a / n};
            }
        }
        level = std::move(next);
        width = nextWidth;
        height = nextHeight;
    }
    return SampleQxt(image);
}
