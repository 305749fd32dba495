// Texture formats: numbering, fallback chains, pitches, the pixel converter.
#include "render/qxTextureFormats.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace
{

// Maps format numbers between the engine's and the device's scheme, picks a substitute when a
// format is not accepted, sizes uploads and converts pixels to A8R8G8B8. Format choice runs from
// GetFormatChain or GetDepthChain to ChooseFromChain, whose predicate decides. Pixel conversion
// runs through DecodeToArgb, which hands 4x4 blocks to DecodeBlock, and its output has the layout
// that ResampleArgb takes. The tables are constant and results go to the caller, so no state is
// shared. Both numberings are plain int32_t, so the compiler will not catch a mix-up.
constexpr std::array<int32_t, 13> kEngineToD3D{
    qxD3DA8R8G8B8, qxD3DX8R8G8B8,      qxD3DR8G8B8,        qxD3DA8,  qxD3DDXT1,  qxD3DDXT3, qxD3DDXT5,
    qxD3DR32F,     qxD3DA16B16G16R16F, qxD3DA32B32G32R32F, qxD3DD32, qxD3DD24S8, qxD3DD16};

// One row of the fallback table. Each row lists the requested format first, so an exact match wins
// whenever the predicate accepts it.
struct Chain
{
    int32_t requested;
    std::array<int32_t, 6> formats;
};

// Unused tail entries are 0 (unknown) and end the chain. An alpha-only request tries A8 before L8: L8
// samples as opaque grey, which would lose the very channel that was asked for.
constexpr std::array<Chain, 13> kChains{{
    {qxD3DR8G8B8, {qxD3DR8G8B8, qxD3DX8R8G8B8, qxD3DDXT1, qxD3DDXT3, qxD3DDXT5, qxD3DR5G6B5}},
    {qxD3DA8R8G8B8, {qxD3DA8R8G8B8, qxD3DDXT3, qxD3DDXT5, qxD3DA4R4G4B4, qxD3DDXT1}},
    {qxD3DX8R8G8B8, {qxD3DX8R8G8B8, qxD3DR8G8B8, qxD3DDXT1, qxD3DDXT3, qxD3DDXT5, qxD3DR5G6B5}},
    {qxD3DA8, {qxD3DA8, qxD3DL8}},
    {qxD3DD32, {qxD3DD32, qxD3DD24S8, qxD3DD16}},
    {qxD3DD24S8, {qxD3DD24S8, qxD3DD32, qxD3DD16}},
    {qxD3DD16, {qxD3DD16, qxD3DD24S8, qxD3DD32}},
    {qxD3DA16B16G16R16F, {qxD3DA16B16G16R16F, qxD3DA32B32G32R32F}},
    {qxD3DR32F, {qxD3DR32F, qxD3DR16F, qxD3DL16, qxD3DL8, qxD3DA8, qxD3DA8R8G8B8}},
    {qxD3DA32B32G32R32F, {qxD3DA32B32G32R32F, qxD3DA16B16G16R16F}},
    {qxD3DDXT1, {qxD3DDXT1, qxD3DDXT3, qxD3DDXT5, qxD3DX8R8G8B8, qxD3DR8G8B8, qxD3DR5G6B5}},
    {qxD3DDXT3, {qxD3DDXT3, qxD3DDXT5, qxD3DA8R8G8B8, qxD3DA4R4G4B4}},
    {qxD3DDXT5, {qxD3DDXT5, qxD3DDXT3, qxD3DA8R8G8B8, qxD3DA4R4G4B4}},
}};

std::span<const int32_t> ChainOf(const Chain& chain)
{
    // A full row has no 0, so find returns the end and all six entries count; the A8 row stops
    // after two. The span points into the constant table and stays valid for the whole run.
    const auto end = std::find(chain.formats.begin(), chain.formats.end(), 0);
    return {chain.formats.data(), static_cast<size_t>(end - chain.formats.begin())};
}

uint32_t Expand565(uint16_t c)
{
    const uint32_t r = (c >> 11) & 31;
    const uint32_t g = (c >> 5) & 63;
    const uint32_t b = c & 31;
    // The top bits of each channel are repeated in the low bits so that the full range is reached:
    // red 31 becomes 248 | 7 = 255, and red 16 becomes 128 | 4 = 132.
    return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

// Weighted average of two colours, channel by channel and rounded down; 255 and 0 with weights 2,
// 1 and divisor 3 give 170. The loop stops before the top byte, so alpha comes out as 0 and the
// caller has to set it.
uint32_t Mix(uint32_t a, uint32_t b, int32_t wa, int32_t wb, int32_t div)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const uint32_t ca = (a >> shift) & 255;
        const uint32_t cb = (b >> shift) & 255;
        out |= ((ca * static_cast<uint32_t>(wa) + cb * static_cast<uint32_t>(wb)) / static_cast<uint32_t>(div))
               << shift;
    }
    return out;
}

// The four colours of a block's colour half. `threeColour` follows the DXT1 rule (c0 <= c1 gives a
// transparent black fourth entry); DXT3 and DXT5 always use four colours.
void BlockColours(const uint8_t* block, bool dxt1, std::array<uint32_t, 4>& colours)
{
    // The two end colours are stored low byte first. Their order as 16-bit numbers matters,
    // because the test below reads the block's mode from it.
    const uint16_t c0 = static_cast<uint16_t>(block[0] | block[1] << 8);
    const uint16_t c1 = static_cast<uint16_t>(block[2] | block[3] << 8);
    colours[0] = Expand565(c0) | 0xFF000000u;
    colours[1] = Expand565(c1) | 0xFF000000u;
    if (!dxt1 || c0 > c1)
    {
        colours[2] = Mix(colours[0], colours[1], 2, 1, 3) | 0xFF000000u;
        colours[3] = Mix(colours[0], colours[1], 1, 2, 3) | 0xFF000000u;
    }
    else
    {
        colours[2] = Mix(colours[0], colours[1], 1, 1, 2) | 0xFF000000u;
        colours[3] = 0;
    }
}

// Decodes one 4x4 block to 16 A8R8G8B8 words, row by row. Colours are written first with their own
// alpha; for DXT3 and DXT5 the alpha byte is then replaced from the first 8 bytes of the block.
void DecodeBlock(int32_t format, const uint8_t* block, std::array<uint32_t, 16>& texels)
{
    const uint8_t* colourHalf = format == qxFormatDXT1 ? block : block + 8;
    std::array<uint32_t, 4> colours{};
    BlockColours(colourHalf, format == qxFormatDXT1, colours);
    // Each row of four texels has one index byte after the two end colours, lowest bits first.
    // Texel 6 is column 2 of row 1, so it reads bits 4 and 5 of byte 5.
    for (int i = 0; i < 16; ++i)
        texels[static_cast<size_t>(i)] = colours[(colourHalf[4 + i / 4] >> (2 * (i % 4))) & 3];
    if (format == qxFormatDXT3)
    {
        for (int i = 0; i < 16; ++i)
        {
            const uint32_t alpha = (block[i / 2] >> (4 * (i % 2))) & 15;
            // Multiplying by 17 spreads 4 bits over the full byte: 15 becomes 255 and 8 becomes
            // 136.
            texels[static_cast<size_t>(i)] = (texels[static_cast<size_t>(i)] & 0xFFFFFFu) | (alpha * 17) << 24;
        }
    }
    else if (format == qxFormatDXT5)
    {
        std::array<uint32_t, 8> alphas{block[0], block[1]};
        // The order of the two end values selects the table. With the first larger, six steps lie
        // between them: 255 and 0 give 218 for k = 1. Otherwise only four steps are made, and the
        // last two entries are fixed at 0 and 255.
        if (alphas[0] > alphas[1])
        {
            for (uint32_t k = 1; k < 7; ++k)
                alphas[k + 1] = ((7 - k) * alphas[0] + k * alphas[1]) / 7;
        }
        else
        {
            for (uint32_t k = 1; k < 5; ++k)
                alphas[k + 1] = ((5 - k) * alphas[0] + k * alphas[1]) / 5;
            alphas[6] = 0;
            alphas[7] = 255;
        }
        // The sixteen 3-bit indices fill 48 bits and cross byte borders, so the six bytes are
        // joined into one integer before being split.
        uint64_t bits = 0;
        for (int i = 0; i < 6; ++i)
            bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
        for (int i = 0; i < 16; ++i)
        {
            const uint32_t alpha = alphas[(bits >> (3 * i)) & 7];
            texels[static_cast<size_t>(i)] = (texels[static_cast<size_t>(i)] & 0xFFFFFFu) | alpha << 24;
        }
    }
}

} // namespace

int32_t ToD3DFormat(int32_t engineFormat)
{
    // The range test keeps negative and too large numbers from indexing the table.
    return engineFormat >= 0 && engineFormat < static_cast<int32_t>(kEngineToD3D.size())
               ? kEngineToD3D[static_cast<size_t>(engineFormat)]
               : qxD3DUnknown;
}

int32_t FromD3DFormat(int32_t d3dFormat)
{
    // The position in the table is the engine's number, so reordering kEngineToD3D changes both
    // directions of the mapping.
    const auto found = std::find(kEngineToD3D.begin(), kEngineToD3D.end(), d3dFormat);
    return found != kEngineToD3D.end() ? static_cast<int32_t>(found - kEngineToD3D.begin()) : qxFormatUnknown;
}

bool IsDepthFormat(int32_t d3dFormat)
{
    return d3dFormat == qxD3DD32 || d3dFormat == qxD3DD24S8 || d3dFormat == qxD3DD16;
}

bool IsBlockFormat(int32_t d3dFormat)
{
    return d3dFormat == qxD3DDXT1 || d3dFormat == qxD3DDXT3 || d3dFormat == qxD3DDXT5;
}

int32_t GetUploadPitch(int32_t engineFormat, int32_t width)
{
    // Partial blocks are rounded up: a DXT1 row 5 texels wide takes (5 + 3) / 4 = 2 blocks, or 16
    // bytes.
    if (engineFormat == qxFormatDXT1 || engineFormat == qxFormatDXT3 || engineFormat == qxFormatDXT5)
        return std::max(1, (width + 3) / 4) * (engineFormat == qxFormatDXT1 ? 8 : 16);
    return GetFormatBits(engineFormat) * width / 8;
}

int32_t GetUploadRows(int32_t engineFormat, int32_t height)
{
    if (engineFormat == qxFormatDXT1 || engineFormat == qxFormatDXT3 || engineFormat == qxFormatDXT5)
        return std::max(1, (height + 3) / 4);
    return height;
}

std::span<const int32_t> GetFormatChain(int32_t d3dFormat)
{
    for (const Chain& chain : kChains)
    {
        if (chain.requested == d3dFormat)
            return ChainOf(chain);
    }
    return {};
}

std::span<const int32_t> GetDepthChain(int32_t d3dFormat)
{
    return IsDepthFormat(d3dFormat) ? GetFormatChain(d3dFormat) : std::span<const int32_t>();
}

int32_t ChooseFromChain(std::span<const int32_t> chain, const std::function<bool(int32_t)>& supported)
{
    // The predicate is asked in chain order and no further once it accepts; an empty chain goes
    // straight to unknown.
    for (const int32_t format : chain)
    {
        if (supported(format))
            return format;
    }
    return qxD3DUnknown;
}

bool DecodeToArgb(int32_t engineFormat, const void* bits, int32_t pitch, int32_t width, int32_t height,
                  std::vector<uint32_t>& out)
{
    // Rejected input leaves out untouched, whereas an unreadable format is noticed only after out
    // has been sized and zeroed.
    if (bits == nullptr || width <= 0 || height <= 0)
        return false;
    const auto* const source = static_cast<const uint8_t*>(bits);
    out.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    const auto at = [&](int32_t x, int32_t y) -> uint32_t& { return out[static_cast<size_t>(y * width + x)]; };
    switch (engineFormat)
    {
    case qxFormatA8R8G8B8:
    case qxFormatX8R8G8B8:
        for (int32_t y = 0; y < height; ++y)
        {
            std::memcpy(&at(0, y), source + static_cast<ptrdiff_t>(y) * pitch, static_cast<size_t>(width) * 4);
            // The spare byte may hold anything, so it is forced to 255 to make the pixels opaque.
            if (engineFormat == qxFormatX8R8G8B8)
                for (int32_t x = 0; x < width; ++x)
                    at(x, y) |= 0xFF000000u;
        }
        return true;
    case qxFormatR8G8B8:
        for (int32_t y = 0; y < height; ++y)
        {
            // Pixels are three bytes in the order blue, green, red, and pitch is the distance in
            // bytes between rows, which may exceed width * 3.
            const uint8_t* row = source + static_cast<ptrdiff_t>(y) * pitch;
            for (int32_t x = 0; x < width; ++x)
                at(x, y) = 0xFF000000u | uint32_t(row[x * 3 + 2]) << 16 | uint32_t(row[x * 3 + 1]) << 8 | row[x * 3];
        }
        return true;
    case qxFormatA8:
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                at(x, y) = uint32_t(source[static_cast<ptrdiff_t>(y) * pitch + x]) << 24;
        return true;
    case qxFormatDXT1:
    case qxFormatDXT3:
    case qxFormatDXT5: {
        const int32_t blockBytes = engineFormat == qxFormatDXT1 ? 8 : 16;
        std::array<uint32_t, 16> texels{};
        // Here pitch spans one row of blocks, not of texels. Sizes that are no multiple of 4 still
        // read whole blocks: a 5x5 image decodes 2x2 blocks, and the bounds test keeps 25 of the
        // 64 texels.
        for (int32_t by = 0; by < (height + 3) / 4; ++by)
        {
            for (int32_t bx = 0; bx < (width + 3) / 4; ++bx)
            {
                DecodeBlock(engineFormat, source + static_cast<ptrdiff_t>(by) * pitch + bx * blockBytes, texels);
                for (int32_t i = 0; i < 16; ++i)
                {
                    const int32_t x = bx * 4 + i % 4;
                    const int32_t y = by * 4 + i / 4;
                    if (x < width && y < height)
                        at(x, y) = texels[static_cast<size_t>(i)];
                }
            }
        }
        return true;
    }
    default:
        return false;
    }
}

std::vector<uint32_t> ResampleArgb(const std::vector<uint32_t>& source, int32_t width, int32_t height, int32_t newWidth,
                                   int32_t newHeight)
{
    if (width == newWidth && height == newHeight)
        return source;
    std::vector<uint32_t> out(static_cast<size_t>(newWidth) * static_cast<size_t>(newHeight));
    const float sx = static_cast<float>(width) / static_cast<float>(newWidth);
    const float sy = static_cast<float>(height) / static_cast<float>(newHeight);
    // The tent spans at least one source texel each way, and the scale when shrinking.
    const float rx = std::max(1.0f, sx);
    const float ry = std::max(1.0f, sy);
    for (int32_t y = 0; y < newHeight; ++y)
    {
        // Texel centres lie at half positions, so the centre of the output texel is scaled and
        // then moved back to source indices. Halving 4 rows puts output row 0 at 0.5 * 2 - 0.5 =
        // 0.5, midway between source rows 0 and 1.
        const float cy = (static_cast<float>(y) + 0.5f) * sy - 0.5f;
        for (int32_t x = 0; x < newWidth; ++x)
        {
            const float cx = (static_cast<float>(x) + 0.5f) * sx - 0.5f;
            std::array<float, 4> sum{};
            float total = 0.0f;
            // The bounds cover the source rows strictly inside the tent. For cy = 0.5 and ry = 2
            // they are -1 to 2; row -1 is skipped, and rows 0, 1 and 2 weigh 0.75, 0.75 and 0.25.
            for (int32_t j = static_cast<int32_t>(std::floor(cy - ry)) + 1; j <= static_cast<int32_t>(cy + ry); ++j)
            {
                const float wy = 1.0f - std::fabs(static_cast<float>(j) - cy) / ry;
                if (wy <= 0.0f || j < 0 || j >= height)
                    continue;
                for (int32_t i = static_cast<int32_t>(std::floor(cx - rx)) + 1; i <= static_cast<int32_t>(cx + rx); ++i)
                {
                    const float wx = 1.0f - std::fabs(static_cast<float>(i) - cx) / rx;
                    if (wx <= 0.0f || i < 0 || i >= width)
                        continue;
                    const uint32_t texel = source[static_cast<size_t>(j * width + i)];
                    for (int c = 0; c < 4; ++c)
                        sum[static_cast<size_t>(c)] += wx * wy * static_cast<float>((texel >> (8 * c)) & 255);
                    total += wx * wy;
                }
            }
            uint32_t texel = 0;
            // Dividing by the weight actually gathered keeps borders from darkening where part of
            // the tent lies outside the image. The result is an average of bytes, so it cannot
            // spill into the next channel.
            for (int c = 0; c < 4 && total > 0.0f; ++c)
                texel |= static_cast<uint32_t>(std::lround(sum[static_cast<size_t>(c)] / total)) << (8 * c);
            out[static_cast<size_t>(y * newWidth + x)] = texel;
        }
    }
    return out;
}
