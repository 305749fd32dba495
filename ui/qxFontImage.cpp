// The image steps of font rasterisation. A font's images are megabytes with ink in a fraction of them, so each
// step skips what provably stays clear and works in runs the compiler can vectorise; the results are the
// texel-for-texel ones of the plain per-texel forms the header describes.
#include "ui/qxFontImage.h"

#include <algorithm>
#include <cmath>
#include <system_error>
#include <thread>
#include <vector>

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

size_t At(int32_t x, int32_t y, int32_t width)
{
    return static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
}

bool RowIsClear(const uint8_t* row, int32_t width)
{
    return std::all_of(row, row + width, [](uint8_t value) { return value == 0; });
}

// One blur pass of `amount` (at most 1) over the plane, in scan order.
void BlurPass(uint8_t* alpha, int32_t width, int32_t height, float amount, std::vector<uint8_t>& inked)
{
    const auto at = [&](int32_t x, int32_t y) -> uint8_t& {
        return alpha[At(std::clamp(x, 0, width - 1), std::clamp(y, 0, height - 1), width)];
    };
    const float divisor = 4.0f * amount + 1.0f;
    for (int32_t y = 0; y < height; ++y)
    {
        // A texel that is clear with all four neighbours clear stays clear: a row clear with the rows around
        // it (the one above as blurred already) is skipped whole.
        const bool above = inked[static_cast<size_t>(std::max(0, y - 1))] != 0;
        const bool below = inked[static_cast<size_t>(std::min(height - 1, y + 1))] != 0;
        if (inked[static_cast<size_t>(y)] == 0 && !above && !below)
            continue;
        uint8_t any = 0;
        for (int32_t x = 0; x < width; ++x)
        {
            uint8_t& texel = at(x, y);
            const float neighbours = static_cast<float>(at(x, y - 1) + at(x, y + 1) + at(x - 1, y) + at(x + 1, y));
            const float sum = static_cast<float>(TruncateToInt(amount * neighbours + static_cast<float>(texel)));
            texel = static_cast<uint8_t>(std::clamp(TruncateToInt(sum / divisor), 0, 255));
            any |= texel;
        }
        inked[static_cast<size_t>(y)] = any;
    }
}

// The glow's disc: for every offset within its reach the edge strength (0 to 255; fading over the last
// pixel), and for every row of offsets the columns inside the radius. Distance grows with |dx| on a row, so
// those columns are one run.
struct GlowDisc
{
    int32_t reach = 0;
    int32_t side = 0;
    std::vector<int16_t> edges;                      // side x side, by (dy + reach) then (dx + reach)
    std::vector<std::pair<int32_t, int32_t>> inside; // per row of offsets: first and one past the last dx

    explicit GlowDisc(float radius) : reach(TruncateToInt(radius) + 1), side(2 * reach + 1)
    {
        edges.assign(static_cast<size_t>(side) * static_cast<size_t>(side), 0);
        inside.assign(static_cast<size_t>(side), {0, 0});
        for (int32_t dy = -reach; dy <= reach; ++dy)
        {
            int32_t first = reach + 1;
            int32_t last = -reach - 1;
            for (int32_t dx = -reach; dx <= reach; ++dx)
            {
                const auto fx = static_cast<float>(dx);
                const auto fy = static_cast<float>(dy);
                const float distance = std::sqrt(fx * fx + fy * fy);
                if (distance > radius)
                    continue;
                edges[static_cast<size_t>((dy + reach) * side + dx + reach)] =
                    static_cast<int16_t>(TruncateToInt(std::clamp(radius - distance, 0.0f, 1.0f) * 255.0f));
                first = std::min(first, dx);
                last = std::max(last, dx);
            }
            inside[static_cast<size_t>(dy + reach)] = first <= last ? std::pair{first, last + 1} : std::pair{0, 0};
        }
    }
};

// The texels a source texel's disc may reach along one axis: from trunc(p - R) to before trunc(p + R),
// within the image.
std::vector<std::pair<int32_t, int32_t>> ReachableSpans(int32_t length, float radius)
{
    std::vector<std::pair<int32_t, int32_t>> spans(static_cast<size_t>(length));
    for (int32_t p = 0; p < length; ++p)
        spans[static_cast<size_t>(p)] = {std::max(0, TruncateToInt(static_cast<float>(p) - radius)),
                                         std::min(length, TruncateToInt(static_cast<float>(p) + radius))};
    return spans;
}

// Fully inked, and so are the neighbours left, right, above and below that lie in the image.
bool Interior(const uint8_t* row, const uint8_t* above, const uint8_t* below, int32_t x, int32_t width)
{
    return row[x] == 255 && (x == 0 || row[x - 1] == 255) && (x + 1 == width || row[x + 1] == 255) &&
           (above == nullptr || above[x] == 255) && (below == nullptr || below[x] == 255);
}

// Rows of target texels done at once: their strongest-disc values stay in the cache while every source row
// that reaches them is spread.
constexpr int32_t kGlowBandRows = 32;
// Threads the glow is spread over, at most: the large faces' glow is most of a font's image work.
constexpr int32_t kMaxGlowThreads = 4;

} // namespace

int32_t FontBitmapHeight(int32_t usedHeight)
{
    int32_t height = 2048;
    while (height > 1 && usedHeight < height / 2)
        height /= 2;
    return height;
}

void FontCoverageAlpha(const uint32_t* raster, int32_t width, int32_t height, uint8_t* alpha)
{
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < count; ++i)
        alpha[i] = static_cast<uint8_t>(raster[i] & 0xFFu);
}

float BlurFontAlpha(uint8_t* alpha, int32_t width, int32_t height, float blur)
{
    if (width <= 0 || height <= 0)
        return std::max(blur, 0.0f);
    std::vector<uint8_t> inked(static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y)
        inked[static_cast<size_t>(y)] = RowIsClear(alpha + At(0, y, width), width) ? 0 : 1;
    const int32_t passes = TruncateToInt(blur + 0.99f);
    for (int32_t pass = 0; pass < passes; ++pass)
    {
        const float amount = std::min(blur, 1.0f);
        BlurPass(alpha, width, height, amount, inked);
        blur -= amount;
    }
    return std::max(blur, 0.0f);
}

void FontColourImage(const uint8_t* alpha, int32_t width, int32_t height, const qxColor& glyph, uint32_t* image)
{
    const uint32_t rgb = Rgb(glyph);
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < count; ++i)
        image[i] = static_cast<uint32_t>(alpha[i]) << 24 | rgb;
}

void GlowFontImage(const uint8_t* alpha, int32_t width, int32_t height, float radius, const qxColor& glyph,
                   const qxColor& glow, uint32_t* image)
{
    if (width <= 0 || height <= 0)
        return;
    uint32_t ramp[256];
    for (int32_t i = 0; i < 256; ++i)
    {
        const float t = static_cast<float>(i) / 255.0f;
        const qxColor mixed{glow.r + (glyph.r - glow.r) * t, glow.g + (glyph.g - glow.g) * t,
                            glow.b + (glyph.b - glow.b) * t, 1.0f};
        ramp[i] = 0xFF000000u | Rgb(mixed);
    }
    const uint32_t glowRgb = Rgb(glow);
    const GlowDisc disc(radius);
    // What a source of each coverage gives at each offset, floor(e * c / 255) + 1, worked out once per
    // image rather than once per source and target (the offsets outside the disc are never read).
    const size_t discTexels = disc.edges.size();
    std::vector<int16_t> faded(256 * discTexels);
    for (int32_t coverage = 0; coverage < 256; ++coverage)
    {
        for (size_t i = 0; i < discTexels; ++i)
        {
            // Exact for products up to 255 * 255, in 16 bits.
            const auto product = static_cast<uint16_t>(disc.edges[i] * coverage);
            faded[static_cast<size_t>(coverage) * discTexels + i] =
                static_cast<int16_t>(((product + 1 + (product >> 8)) >> 8) + 1);
        }
    }
    const std::vector<std::pair<int32_t, int32_t>> columns = ReachableSpans(width, radius);
    const std::vector<std::pair<int32_t, int32_t>> rows = ReachableSpans(height, radius);

    // Per band of target rows, the strongest disc at each texel plus one (0: no disc reaches it), from every
    // inked texel whose disc reaches the band. Inked targets are worked out too and then take the ramp.
    // A fully inked texel whose neighbours are all fully inked adds nothing: for any clear target its disc
    // reaches, the neighbour one step towards the target is nearer, just as inked, and (with a radius of at
    // least 1) reaches it as well, with a stronger edge. Only the rims of the ink are spread.
    const bool skipInterior = radius >= 1.0f;
    const auto glowBand = [&](int32_t bandTop, std::vector<int16_t>& strongest) {
        const int32_t bandEnd = std::min(height, bandTop + kGlowBandRows);
        std::fill(strongest.begin(), strongest.end(), int16_t{0});
        const int32_t firstSource = std::max(0, bandTop - disc.reach);
        const int32_t endSource = std::min(height, bandEnd + disc.reach);
        for (int32_t y = firstSource; y < endSource; ++y)
        {
            const int32_t targetTop = std::max(rows[static_cast<size_t>(y)].first, bandTop);
            const int32_t targetEnd = std::min(rows[static_cast<size_t>(y)].second, bandEnd);
            const uint8_t* const source = alpha + At(0, y, width);
            if (targetTop >= targetEnd)
                continue;
            const uint8_t* const above = y > 0 ? source - width : nullptr;
            const uint8_t* const below = y + 1 < height ? source + width : nullptr;
            for (int32_t x = 0; x < width; ++x)
            {
                const int32_t coverage = source[x];
                if (coverage == 0 || (skipInterior && Interior(source, above, below, x, width)))
                    continue;
                const auto [reachLeft, reachEnd] = columns[static_cast<size_t>(x)];
                const int16_t* const plane = faded.data() + static_cast<size_t>(coverage) * discTexels;
                for (int32_t gy = targetTop; gy < targetEnd; ++gy)
                {
                    const int32_t row = gy - y + disc.reach;
                    const auto [first, end] = disc.inside[static_cast<size_t>(row)];
                    const int32_t left = std::max(reachLeft, x + first);
                    const int32_t right = std::min(reachEnd, x + end);
                    // given[gx] is the value at offset gx - x.
                    const int16_t* const given = plane + row * disc.side + disc.reach - x;
                    int16_t* const target = strongest.data() + At(0, gy - bandTop, width);
                    for (int32_t gx = left; gx < right; ++gx)
                        target[gx] = std::max(target[gx], given[gx]);
                }
            }
        }
        for (int32_t gy = bandTop; gy < bandEnd; ++gy)
        {
            const uint8_t* const source = alpha + At(0, gy, width);
            const int16_t* const reached = strongest.data() + At(0, gy - bandTop, width);
            uint32_t* const out = image + At(0, gy, width);
            for (int32_t gx = 0; gx < width; ++gx)
            {
                const uint32_t discValue =
                    reached[gx] != 0 ? static_cast<uint32_t>(reached[gx] - 1) << 24 | glowRgb : 0u;
                out[gx] = source[gx] != 0 ? ramp[source[gx]] : discValue;
            }
        }
    };
    // A band reads the whole plane but writes only its own rows of the image, so bands go to several threads
    // with the same result. Worker w takes every workers-th band: ink is seldom spread evenly down a font.
    const int32_t bands = (height + kGlowBandRows - 1) / kGlowBandRows;
    const int32_t workers =
        std::clamp(static_cast<int32_t>(std::thread::hardware_concurrency()), 1, std::min(kMaxGlowThreads, bands));
    const auto work = [&](int32_t first) {
        std::vector<int16_t> strongest(static_cast<size_t>(kGlowBandRows) * static_cast<size_t>(width));
        for (int32_t band = first; band < bands; band += workers)
            glowBand(band * kGlowBandRows, strongest);
    };
    std::vector<std::thread> threads;
    int32_t started = 1;
    for (; started < workers; ++started)
    {
        try
        {
            threads.emplace_back(work, started);
        }
        catch (const std::system_error&)
        {
            break;
        }
    }
    // Bands of workers that could not start are done here.
    for (int32_t w = started; w < workers; ++w)
        work(w);
    work(0);
    for (std::thread& thread : threads)
        thread.join();
}

qxIntPoint FontUsedExtent(const uint32_t* image, int32_t width, int32_t height)
{
    const auto inked = [](uint32_t texel) { return (texel >> 24) != 0; };
    qxIntPoint extent{1, 1};
    for (int32_t y = height - 1; y >= 0; --y)
    {
        const uint32_t* const row = image + At(0, y, width);
        if (std::any_of(row, row + width, inked))
        {
            extent.y = std::max(extent.y, y + 1);
            break;
        }
    }
    for (int32_t y = 0; y < extent.y && y < height; ++y)
    {
        // Only columns right of those found so far can move the extent: searched from the right.
        const uint32_t* const row = image + At(0, y, width);
        for (int32_t x = width - 1; x >= extent.x; --x)
        {
            if (inked(row[x]))
            {
                extent.x = x + 1;
                break;
            }
        }
    }
    return extent;
}
