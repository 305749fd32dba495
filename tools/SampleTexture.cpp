// Sample textures: .QXT files written field by field, with their mip chains, and the HUD font copied from
// a freely redistributable system font.
#include "SampleBuilder.h"

#include "qxFileWriter.h"
#include "qxMemoryWriter.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

std::vector<uint8_t> SampleQxt(const SampleQxtImage& image)
{
    qxMemoryWriter out;
    out.Write("QX2", 3);
    out.WriteInt(2);
    out.WriteInt(image.frames);
    out.WriteFloat(image.lod);
    out.WriteInt(0);
    out.WriteInt(image.imageWidth);
    out.WriteInt(image.imageHeight);
    out.WriteInt(0);
    out.WriteByte(image.formatCode);
    out.WriteInt(static_cast<int32_t>(image.levels.size()));
    // Each level's size stands right before its byte count: level 0's in the header, the others between
    // two levels.
    int32_t width = image.width;
    int32_t height = image.height;
    for (size_t level = 0; level < image.levels.size(); ++level)
    {
        out.WriteInt(width);
        out.WriteInt(height);
        out.WriteInt(static_cast<int32_t>(image.levels[level].size()));
        out.Write(image.levels[level].data(), static_cast<int32_t>(image.levels[level].size()));
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
    }
    return out.Bytes();
}

namespace
{

// R8G8B8 texels of a w x h level, blue first in each texel as the format stores it.
std::vector<uint8_t> Gradient(int32_t width, int32_t height, uint8_t red)
{
    std::vector<uint8_t> texels;
    for (int32_t y = 0; y < height; ++y)
    {
        for (int32_t x = 0; x < width; ++x)
        {
            texels.push_back(static_cast<uint8_t>(y * 255 / std::max(1, height - 1)));
            texels.push_back(static_cast<uint8_t>(x * 255 / std::max(1, width - 1)));
            texels.push_back(red);
        }
    }
    return texels;
}

// A8R8G8B8 texels: a white disc fading out at its edge (a particle or a cursor).
std::vector<uint8_t> Disc(int32_t size)
{
    std::vector<uint8_t> texels;
    const float centre = static_cast<float>(size - 1) / 2.0f;
    for (int32_t y = 0; y < size; ++y)
    {
        for (int32_t x = 0; x < size; ++x)
        {
            const float dx = static_cast<float>(x) - centre;
            const float dy = static_cast<float>(y) - centre;
            const float edge = 1.0f - (dx * dx + dy * dy) / (centre * centre);
            const auto alpha = static_cast<uint8_t>(std::clamp(edge, 0.0f, 1.0f) * 255.0f);
            texels.insert(texels.end(), {255, 255, 255, alpha});
        }
    }
    return texels;
}

// DXT1 blocks of one colour: a red 565 endpoint pair with every index 0.
std::vector<uint8_t> SolidDxt1(int32_t width, int32_t height)
{
    std::vector<uint8_t> blocks;
    for (int32_t i = 0; i < std::max(1, (width + 3) / 4) * std::max(1, (height + 3) / 4); ++i)
        blocks.insert(blocks.end(), {0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0});
    return blocks;
}

// A8R8G8B8 texels of the console's backdrop: dark blue, three quarters opaque, with faint scan lines.
std::vector<uint8_t> Backdrop(int32_t size)
{
    std::vector<uint8_t> texels;
    for (int32_t y = 0; y < size; ++y)
    {
        const auto blue = static_cast<uint8_t>(y % 4 == 0 ? 96 : 64);
        for (int32_t x = 0; x < size; ++x)
            texels.insert(texels.end(), {blue, 24, 16, 192});
    }
    return texels;
}

// A square R8G8B8 gradient with its whole mip chain.
SampleQxtImage GradientWithMipmaps(int32_t size, uint8_t red)
{
    SampleQxtImage image;
    image.formatCode = 5;
    image.width = image.imageWidth = size;
    image.height = image.imageHeight = size;
    for (int32_t side = size; side >= 1; side /= 2)
        image.levels.push_back(Gradient(side, side, red));
    return image;
}

bool WriteFile(const qxString& name, const std::vector<uint8_t>& bytes)
{
    qxFileWriter out(name);
    out.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    return out.IsOpen();
}

} // namespace

bool WriteSampleTextures()
{
    const SampleQxtImage road = GradientWithMipmaps(64, 128);

    SampleQxtImage spark;
    spark.formatCode = 0;
    spark.width = spark.imageWidth = 32;
    spark.height = spark.imageHeight = 32;
    spark.levels.push_back(Disc(32));

    SampleQxtImage sign;
    sign.formatCode = 8;
    sign.width = sign.imageWidth = 16;
    sign.height = sign.imageHeight = 16;
    for (int32_t side = 16; side >= 1; side /= 2)
        sign.levels.push_back(SolidDxt1(side, side));

    // The menu's logo is not a power of two: it loads clamped and without mipmaps.
    SampleQxtImage logo;
    logo.formatCode = 5;
    logo.width = logo.imageWidth = 100;
    logo.height = logo.imageHeight = 36;
    logo.levels.push_back(Gradient(100, 36, 255));

    SampleQxtImage console;
    console.formatCode = 0;
    console.width = console.imageWidth = 64;
    console.height = console.imageHeight = 64;
    console.levels.push_back(Backdrop(64));

    // The sample box's faces and the sample body: a gradient whose corners tell which way the texture lies.
    const SampleQxtImage box = GradientWithMipmaps(16, 200);

    return WriteFile(u"Textures\\Box.QXT", SampleQxt(box)) && WriteFile(u"Textures\\Body.QXT", SampleQxt(box)) &&
           WriteFile(u"Textures\\Console.QXT", SampleQxt(console)) &&
           WriteFile(u"Textures\\Road.QXT", SampleQxt(road)) && WriteFile(u"Textures\\Spark.QXT", SampleQxt(spark)) &&
           WriteFile(u"Textures\\Sign.QXT", SampleQxt(sign)) && WriteFile(u"Menu\\Logo.QXT", SampleQxt(logo));
}

bool WriteSampleFonts()
{
    // DejaVu's licence allows copying and redistribution; Liberation's (OFL) too. The first one found wins.
    static const char* const kCandidates[] = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
        "/usr/share/fonts/truetype/liberation/LiberationSans-Bold.ttf",
    };
    std::error_code error;
    std::filesystem::create_directories("Fonts", error);
    for (const char* candidate : kCandidates)
    {
        if (!std::filesystem::exists(candidate, error))
            continue;
        std::filesystem::copy_file(candidate, "Fonts/HUD Font.TTF", std::filesystem::copy_options::overwrite_existing,
                                   error);
        if (!error)
            return true;
    }
    std::fprintf(stderr, "morvane-sample: no free font to copy as Fonts\\HUD Font.TTF (install fonts-dejavu-core)\n");
    return false;
}
