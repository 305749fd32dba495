// Sample textures: .QXT files written field by field, with their mip chains, and the HUD font copied from
// a freely redistributable system font.
#include "tools/SampleBuilder.h"

#include "base/qxFormat.h"
#include "platform/qxGlyphRasterizer.h"

#include "base/qxMemoryWriter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>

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

// A8R8G8B8 texels (bytes b, g, r, a) each a function of the texel's offset from the centre and of the radius
// of the inscribed circle.
template <typename TexelOfOffset> std::vector<uint8_t> Radial(int32_t size, TexelOfOffset texelOf)
{
    std::vector<uint8_t> texels;
    const float centre = static_cast<float>(size - 1) / 2.0f;
    for (int32_t y = 0; y < size; ++y)
    {
        for (int32_t x = 0; x < size; ++x)
        {
            const std::array<uint8_t, 4> texel =
                texelOf(static_cast<float>(x) - centre, static_cast<float>(y) - centre, centre);
            texels.insert(texels.end(), texel.begin(), texel.end());
        }
    }
    return texels;
}

// One colour whose alpha is a function of the texel's offset from the centre and of the radius.
template <typename AlphaOfOffset>
std::vector<uint8_t> TintedRadial(int32_t size, uint8_t red, uint8_t green, uint8_t blue, AlphaOfOffset alphaOf)
{
    return Radial(size, [&](float dx, float dy, float centre) {
        const auto alpha = static_cast<uint8_t>(std::clamp(alphaOf(dx, dy, centre), 0.0f, 1.0f) * 255.0f);
        return std::array<uint8_t, 4>{blue, green, red, alpha};
    });
}

// A soft disc of one colour, opaque at the centre and clear at the edge.
std::vector<uint8_t> TintedDisc(int32_t size, uint8_t red, uint8_t green, uint8_t blue)
{
    return TintedRadial(size, red, green, blue, [](float dx, float dy, float centre) {
        return 1.0f - (dx * dx + dy * dy) / (centre * centre);
    });
}

// The 5 x 7 capitals of the buttons' words: each row's bits, the leftmost column highest.
struct Glyph
{
    char letter;
    uint8_t rows[7];
};
constexpr Glyph kGlyphs[] = {
    {'A', {14, 17, 17, 31, 17, 17, 17}}, {'E', {31, 16, 16, 30, 16, 16, 31}}, {'F', {31, 16, 16, 30, 16, 16, 16}},
    {'H', {17, 17, 17, 31, 17, 17, 17}}, {'I', {14, 4, 4, 4, 4, 4, 14}},      {'L', {16, 16, 16, 16, 16, 16, 31}},
    {'N', {17, 25, 21, 19, 17, 17, 17}}, {'O', {14, 17, 17, 17, 17, 17, 14}}, {'R', {30, 17, 17, 30, 20, 18, 17}},
    {'S', {15, 16, 16, 14, 1, 1, 30}},   {'T', {31, 4, 4, 4, 4, 4, 4}},
};

// Writes a word in capitals across the middle of square A8R8G8B8 texels, in opaque black 5 x 7 letters, so
// that an image button says what it does. Only the letters the sample's buttons use are drawn.
void Label(std::vector<uint8_t>& texels, int32_t size, const char* word)
{
    const auto length = static_cast<int32_t>(std::strlen(word));
    const int32_t left = (size - (6 * length - 1)) / 2;
    const int32_t top = (size - 7) / 2;
    for (int32_t i = 0; i < length; ++i)
    {
        for (const Glyph& glyph : kGlyphs)
        {
            if (glyph.letter != word[i])
                continue;
            for (int32_t row = 0; row < 7; ++row)
            {
                for (int32_t column = 0; column < 5; ++column)
                {
                    if ((glyph.rows[row] >> (4 - column) & 1) == 0)
                        continue;
                    const auto at = static_cast<size_t>(((top + row) * size + left + 6 * i + column) * 4);
                    texels[at] = texels[at + 1] = texels[at + 2] = 0;
                    texels[at + 3] = 255;
                }
            }
        }
    }
}

// A soft ring of one colour, opaque at two thirds of the radius and clear at the centre and the edge.
std::vector<uint8_t> TintedRing(int32_t size, uint8_t red, uint8_t green, uint8_t blue)
{
    return TintedRadial(size, red, green, blue, [](float dx, float dy, float centre) {
        return 1.0f - std::fabs(std::sqrt(dx * dx + dy * dy) / centre - 0.66f) * 4.0f;
    });
}

// A8R8G8B8 texels of a band across u: one colour, opaque along the middle and clear at both edges; the
// same down every column, so a strip's v may run on and repeat.
std::vector<uint8_t> Band(int32_t size, uint8_t red, uint8_t green, uint8_t blue)
{
    std::vector<uint8_t> texels;
    for (int32_t y = 0; y < size; ++y)
    {
        for (int32_t x = 0; x < size; ++x)
        {
            const float across = 2.0f * static_cast<float>(x) / static_cast<float>(size - 1) - 1.0f;
            const auto alpha = static_cast<uint8_t>(std::clamp(1.0f - across * across, 0.0f, 1.0f) * 255.0f);
            texels.insert(texels.end(), {blue, green, red, alpha});
        }
    }
    return texels;
}

// A8R8G8B8 texels of a headlight's picture: warm white at the centre, dimming towards the edge and black on the
// outermost ring, so that a clamped lookup outside the lamp's cone adds nothing.
std::vector<uint8_t> LampPicture(int32_t size)
{
    return Radial(size, [](float dx, float dy, float centre) {
        const float r = std::sqrt(dx * dx + dy * dy) / (centre - 1.0f);
        const float level = std::clamp(1.0f - r * r, 0.0f, 1.0f);
        const auto channel = [level](float full) { return static_cast<uint8_t>(level * full); };
        return std::array<uint8_t, 4>{channel(200.0f), channel(235.0f), channel(255.0f), 255};
    });
}

// A8R8G8B8 texels of a light's fall-off along u: full at 0, nothing at the far end; the same down every column.
std::vector<uint8_t> FallOff(int32_t width, int32_t height)
{
    std::vector<uint8_t> texels;
    for (int32_t y = 0; y < height; ++y)
    {
        for (int32_t x = 0; x < width; ++x)
        {
            const auto level = static_cast<uint8_t>(255 - x * 255 / std::max(1, width - 1));
            texels.insert(texels.end(), {level, level, level, 255});
        }
    }
    return texels;
}

// Opaque A8R8G8B8 texels of one colour.
std::vector<uint8_t> Solid(int32_t width, int32_t height, uint8_t red, uint8_t green, uint8_t blue)
{
    std::vector<uint8_t> texels;
    for (int32_t i = 0; i < width * height; ++i)
        texels.insert(texels.end(), {blue, green, red, 255});
    return texels;
}

// A8R8G8B8 texels: a white disc fading out at its edge (a particle or a cursor).
std::vector<uint8_t> Disc(int32_t size)
{
    return TintedDisc(size, 255, 255, 255);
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

// A8R8G8B8 texels of the menu pointer: an opaque white arrow with a black outline, its tip at the top-left
// texel (the screen draws the texture's corner at the pointer).
std::vector<uint8_t> Arrow(int32_t size)
{
    std::vector<uint8_t> texels;
    for (int32_t y = 0; y < size; ++y)
    {
        for (int32_t x = 0; x < size; ++x)
        {
            // A right triangle whose hypotenuse runs from the tip down at 60 degrees.
            const int32_t reach = y / 2;
            if (x > reach || y >= size * 3 / 4)
                texels.insert(texels.end(), {0, 0, 0, 0});
            else if (x == 0 || x == reach || y == size * 3 / 4 - 1)
                texels.insert(texels.end(), {0, 0, 0, 255});
            else
                texels.insert(texels.end(), {255, 255, 255, 255});
        }
    }
    return texels;
}

// A8R8G8B8 texels of the slider's bar: opaque, red at the low end brightening to orange at the high end,
// so the part a slider draws shows how far it is filled.
std::vector<uint8_t> Bar(int32_t width, int32_t height)
{
    std::vector<uint8_t> texels;
    for (int32_t y = 0; y < height; ++y)
    {
        for (int32_t x = 0; x < width; ++x)
        {
            const auto green = static_cast<uint8_t>(x * 160 / std::max(1, width - 1));
            texels.insert(texels.end(), {0, green, 224, 255});
        }
    }
    return texels;
}

// An image of one level whose level 0 is the whole image.
SampleQxtImage OneLevel(uint8_t formatCode, int32_t width, int32_t height, std::vector<uint8_t> texels)
{
    SampleQxtImage image;
    image.formatCode = formatCode;
    image.width = image.imageWidth = width;
    image.height = image.imageHeight = height;
    image.levels.push_back(std::move(texels));
    return image;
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

} // namespace

// A8R8G8B8 texels: a vertical gradient from one colour at the top to another at the bottom, opaque.
std::vector<uint8_t> VerticalGradient(int32_t width, int32_t height, const uint8_t (&top)[3],
                                      const uint8_t (&bottom)[3])
{
    std::vector<uint8_t> texels;
    for (int32_t y = 0; y < height; ++y)
    {
        uint8_t rgb[3];
        for (int32_t c = 0; c < 3; ++c)
            rgb[c] = static_cast<uint8_t>(top[c] + (bottom[c] - top[c]) * y / std::max(1, height - 1));
        for (int32_t x = 0; x < width; ++x)
            texels.insert(texels.end(), {rgb[2], rgb[1], rgb[0], 255});
    }
    return texels;
}

namespace
{

// The classic menus' pictures: the main menu's and the option pages' backgrounds (dark blue and dark green
// gradients), the loading picture, the loading bar, the effect band that drifts across the
// menus (a faint additive stripe) and one picture per menu item ("menuimage_<menu>_<item>.QXT", tinted discs
// whose colour tells the items apart).
bool WriteMenuTextures()
{
    const uint8_t navy[3] = {10, 20, 70};
    const uint8_t black[3] = {0, 0, 0};
    const uint8_t green[3] = {10, 60, 30};
    const uint8_t plum[3] = {60, 20, 60};
    const uint8_t orange[3] = {255, 150, 0};
    const uint8_t yellow[3] = {255, 230, 80};
    std::vector<uint8_t> band;
    for (int32_t y = 0; y < 64; ++y)
    {
        for (int32_t x = 0; x < 64; ++x)
        {
            const auto glow = static_cast<uint8_t>(40 - std::abs(x - 32));
            band.insert(band.end(), {glow, glow, glow, 255});
        }
    }
    if (!WriteSampleFile(u"Menu\\Menu.QXT", SampleQxt(OneLevel(0, 64, 64, VerticalGradient(64, 64, navy, black)))) ||
        !WriteSampleFile(u"Menu\\Options.QXT",
                         SampleQxt(OneLevel(0, 64, 64, VerticalGradient(64, 64, green, black)))) ||
        !WriteSampleFile(u"Menu\\Loading.QXT", SampleQxt(OneLevel(0, 64, 64, VerticalGradient(64, 64, navy, plum)))) ||
        !WriteSampleFile(u"Menu\\LoadingBar.QXT",
                         SampleQxt(OneLevel(0, 512, 16, VerticalGradient(512, 16, yellow, orange)))) ||
        !WriteSampleFile(u"Menu\\MenuEffect.QXT", SampleQxt(OneLevel(0, 64, 64, band))))
        return false;
    // The multiplayer browser: its background and its host, mode (one per mode) and refresh buttons.
    const uint8_t teal[3] = {10, 60, 70};
    if (!WriteSampleFile(u"Menu\\MPJoin.QXT", SampleQxt(OneLevel(0, 64, 64, VerticalGradient(64, 64, teal, black)))))
        return false;
    struct Button
    {
        const char16_t* name;
        uint8_t red;
        const char* label;
    };
    const Button buttons[] = {{u"Menu\\MPCreate.QXT", 90, "HOST"},
                              {u"Menu\\MPConnect_Local.QXT", 150, "LAN"},
                              {u"Menu\\MPConnect_Live.QXT", 200, "INTERNET"},
                              {u"Menu\\MPRefresh.QXT", 250, "REFRESH"}};
    for (const Button& button : buttons)
    {
        std::vector<uint8_t> texels = TintedDisc(64, button.red, 160, 60);
        Label(texels, 64, button.label);
        if (!WriteSampleFile(button.name, SampleQxt(OneLevel(0, 64, 64, texels))))
            return false;
    }
    const int32_t items[2] = {6, 4};
    for (int32_t menu = 1; menu <= 2; ++menu)
    {
        for (int32_t item = 1; item <= items[menu - 1]; ++item)
        {
            const auto red = static_cast<uint8_t>(80 + 30 * item);
            const auto blue = static_cast<uint8_t>(menu == 1 ? 220 : 90);
            const qxString name = FormatString("Menu\\menuimage_%d_%d.QXT", menu, item);
            if (!WriteSampleFile(name, SampleQxt(OneLevel(0, 128, 128, TintedDisc(128, red, 120, blue)))))
                return false;
        }
    }
    return true;
}

} // namespace

bool WriteSampleTextures()
{
    const SampleQxtImage spark = OneLevel(0, 32, 32, Disc(32));

    SampleQxtImage sign;
    sign.formatCode = 8;
    sign.width = sign.imageWidth = 16;
    sign.height = sign.imageHeight = 16;
    for (int32_t side = 16; side >= 1; side /= 2)
        sign.levels.push_back(SolidDxt1(side, side));

    // The menu's logo is not a power of two: it loads clamped and without mipmaps.
    const SampleQxtImage logo = OneLevel(5, 100, 36, Gradient(100, 36, 255));

    const SampleQxtImage console = OneLevel(0, 64, 64, Backdrop(64));
    // The menu screens' pointer and the sliders' bar, found by the name the widgets ask for.
    const SampleQxtImage mouse = OneLevel(0, 32, 32, Arrow(32));
    const SampleQxtImage slider = OneLevel(0, 256, 16, Bar(256, 16));

    // What the game world loads at start-up: soft discs for the five light halos, and gradients standing in
    // for the world's shadow, shininess, detail and rock-effect maps.
    const SampleQxtImage halo = OneLevel(0, 32, 32, Disc(32));
    const SampleQxtImage worldMap = GradientWithMipmaps(16, 64);
    for (const char16_t* name : {u"Textures\\Halo01.QXT", u"Textures\\Halo02.QXT", u"Textures\\halo_copred.QXT",
                                 u"Textures\\halo_copblue.QXT", u"Textures\\StreetHalo.QXT"})
    {
        if (!WriteSampleFile(name, SampleQxt(halo)))
            return false;
    }
    for (const char16_t* name : {u"Textures\\Shadow.QXT", u"Textures\\Shiny.QXT", u"Textures\\Detail.QXT"})
    {
        if (!WriteSampleFile(name, SampleQxt(worldMap)))
            return false;
    }

    // The particle makers' flames, smoke puffs and blood drops, the blood splats on the ground (the sparks
    // take "Spark.QXT": names are found whatever their letter case), the dark blob under cars and the light an
    // armed pedestrian's gun throws on the ground.
    for (const auto& [name, red, green, blue] : {std::tuple{u"Textures\\Fire.QXT", 255, 150, 40},
                                                 {u"Textures\\Smoke.QXT", 110, 110, 110},
                                                 {u"Textures\\Blood.QXT", 140, 0, 0},
                                                 {u"Textures\\BloodSplat.QXT", 110, 0, 0},
                                                 {u"Textures\\PedShadow.QXT", 0, 0, 0},
                                                 {u"Textures\\PedFire.QXT", 255, 210, 90}})
    {
        const auto tint = [](int value) { return static_cast<uint8_t>(value); };
        if (!WriteSampleFile(name, SampleQxt(OneLevel(0, 32, 32, TintedDisc(32, tint(red), tint(green), tint(blue))))))
            return false;
    }

    // The shadow under a car: dark over the car's whole box, fading out only near the quad's edges.
    {
        const auto edge = [](float d, float centre) { return std::clamp((1.0f - d / centre) * 5.0f, 0.0f, 1.0f); };
        const std::vector<uint8_t> texels = Radial(32, [&edge](float dx, float dy, float centre) {
            const auto alpha = static_cast<uint8_t>(200.0f * edge(std::fabs(dx), centre) * edge(std::fabs(dy), centre));
            return std::array<uint8_t, 4>{0, 0, 0, alpha};
        });
        if (!WriteSampleFile(u"Textures\\CarShadow.QXT", SampleQxt(OneLevel(0, 32, 32, texels))))
            return false;
    }

    // The mission editor's volumes: a pale blue that lets the city show through.
    {
        std::vector<uint8_t> texels = Solid(8, 8, 120, 190, 255);
        for (size_t alpha = 3; alpha < texels.size(); alpha += 4)
            texels[alpha] = 80;
        if (!WriteSampleFile(u"Textures\\Volume.QXT", SampleQxt(OneLevel(0, 8, 8, texels))))
            return false;
    }

    // Skid marks are dark bands on the road; speed trails pale blue light. The sun's flare: a wide warm glow
    // at the sun and four smaller rings of colour along the line through the screen's centre.
    if (!WriteSampleFile(u"Textures\\Skid.QXT", SampleQxt(OneLevel(0, 32, 32, Band(32, 20, 20, 20)))) ||
        !WriteSampleFile(u"Textures\\Trail.QXT", SampleQxt(OneLevel(0, 32, 32, Band(32, 180, 215, 255)))))
        return false;
    for (const auto& [name, size, red, green, blue] : {std::tuple{u"Textures\\vlare0.QXT", 48, 255, 240, 200},
                                                       {u"Textures\\vlare1.QXT", 24, 255, 160, 60},
                                                       {u"Textures\\vlare2.QXT", 12, 120, 160, 255},
                                                       {u"Textures\\vlare3.QXT", 24, 120, 255, 140},
                                                       {u"Textures\\vlare4.QXT", 32, 200, 120, 255}})
    {
        const auto tint = [](int value) { return static_cast<uint8_t>(value); };
        if (!WriteSampleFile(name,
                             SampleQxt(OneLevel(0, size, size, TintedDisc(size, tint(red), tint(green), tint(blue))))))
            return false;
    }

    // Explosions: two flip-books of flashes, each a folder of frames shown in name order, from a white-hot
    // core through orange to a dull red; and the shock wave's pale ring.
    struct FlashFrame
    {
        int32_t size;
        int red, green, blue;
    };
    const std::vector<std::pair<const char*, std::vector<FlashFrame>>> flipBooks = {
        {"Explosion1",
         {{32, 255, 250, 220}, {32, 255, 200, 90}, {32, 255, 140, 40}, {32, 200, 70, 20}, {32, 120, 40, 20}}},
        {"Explosion2", {{32, 255, 240, 180}, {32, 255, 170, 60}, {32, 230, 100, 30}, {32, 140, 50, 20}}},
    };
    for (const auto& [folder, frames] : flipBooks)
    {
        std::error_code folderError;
        std::filesystem::create_directories(std::string("Textures/FX/") + folder, folderError);
        if (folderError)
            return false;
        for (size_t i = 0; i < frames.size(); ++i)
        {
            const FlashFrame& f = frames[i];
            const auto tint = [](int value) { return static_cast<uint8_t>(value); };
            const std::string frame = "Textures\\FX\\" + std::string(folder) + "\\Frame0" + std::to_string(i) + ".QXT";
            const qxString name(frame.c_str());
            if (!WriteSampleFile(name,
                                 SampleQxt(OneLevel(0, f.size, f.size,
                                                    TintedDisc(f.size, tint(f.red), tint(f.green), tint(f.blue))))))
                return false;
        }
    }
    if (!WriteSampleFile(u"Textures\\Shockwave.QXT", SampleQxt(OneLevel(0, 64, 64, TintedRing(64, 255, 235, 200)))))
        return false;
    // The flame thrower's blade, and the HUD icons of the flame thrower and the air strike.
    if (!WriteSampleFile(u"Textures\\FireBlade.QXT", SampleQxt(OneLevel(0, 32, 32, TintedDisc(32, 255, 150, 40)))) ||
        !WriteSampleFile(u"Textures\\Hud_Flamer.QXT", SampleQxt(OneLevel(0, 32, 32, TintedDisc(32, 240, 110, 20)))) ||
        !WriteSampleFile(u"Textures\\Hud_Airstrike.QXT", SampleQxt(OneLevel(0, 32, 32, TintedRing(32, 90, 200, 90)))))
        return false;

    // Bullets: a dark scorched hole, a pale yellow tracer streak, brass for the spent shells.
    if (!WriteSampleFile(u"Textures\\BulletHole.QXT", SampleQxt(OneLevel(0, 16, 16, TintedDisc(16, 20, 18, 15)))) ||
        !WriteSampleFile(u"Textures\\Tracer.QXT", SampleQxt(OneLevel(0, 8, 8, Solid(8, 8, 255, 240, 160)))) ||
        !WriteSampleFile(u"Textures\\Brass.QXT", SampleQxt(OneLevel(0, 8, 8, Solid(8, 8, 200, 160, 60)))))
        return false;

    // Weapon icons of the HUD: a dark disc for the mine dropper, a gunmetal bar for the chain gun.
    if (!WriteSampleFile(u"Textures\\Hud_Mine.QXT", SampleQxt(OneLevel(0, 32, 32, TintedDisc(32, 60, 70, 40)))) ||
        !WriteSampleFile(u"Textures\\Hud_ChainGun.QXT", SampleQxt(OneLevel(0, 32, 16, Solid(32, 16, 90, 95, 105)))))
        return false;
    // The launchers' HUD icons: an orange disc for the rocket pods, a red one for the homing missile.
    if (!WriteSampleFile(u"Textures\\Hud_Rocket.QXT", SampleQxt(OneLevel(0, 32, 32, TintedDisc(32, 255, 140, 20)))) ||
        !WriteSampleFile(u"Textures\\Hud_Missile.QXT", SampleQxt(OneLevel(0, 32, 32, TintedDisc(32, 220, 30, 30)))))
        return false;

    // The mini-map the session loads for the driver HUD: the city map (the world writes the sample city's own
    // over it) and the dot; its window and frame are painted with the city's textures.
    const SampleQxtImage mapDot = OneLevel(0, 8, 8, Disc(8));
    for (const auto& [name, image] : {std::pair{u"Textures\\Map.QXT", &worldMap},
                                      {u"Textures\\MapDot.QXT", &mapDot},
                                      // A Rush player's car on the radar, white so that the slot's colour tints it.
                                      {u"Textures\\Map_Car.QXT", &mapDot}})
    {
        if (!WriteSampleFile(name, SampleQxt(*image)))
            return false;
    }

    // The driver HUD: the tachometer dial, its needle and the damage bar, in plain colours a picture test can
    // tell apart.
    const SampleQxtImage dial = OneLevel(0, 152, 152, TintedDisc(152, 60, 60, 200));
    const SampleQxtImage needle = OneLevel(0, 8, 64, Solid(8, 64, 255, 200, 0));
    const SampleQxtImage damage = OneLevel(0, 16, 128, Solid(16, 128, 0, 220, 0));
    for (const auto& [name, image] : {std::pair{u"Textures\\HUD_main.QXT", &dial},
                                      {u"Textures\\HUD_tachoarrow.QXT", &needle},
                                      {u"Textures\\HUD_damage.QXT", &damage}})
    {
        if (!WriteSampleFile(name, SampleQxt(*image)))
            return false;
    }

    // The sample city's ground, buildings, water and leaves, the lamps' and traffic lights' ground glows,
    // and the sky's texture, found in the sky folder while the sky model loads.
    std::error_code error;
    for (const char* folder : {"Skies/Sample", "Skies/Evening"})
    {
        std::filesystem::create_directories(folder, error);
        if (error)
            return false;
    }
    if (!WriteSampleLookTextures())
        return false;
    // The traffic lights' ground glows are red and green, so a light's
    // colour shows on the road as it changes.
    // The street lamps' pool of light is warm and dim: it adds to a road the evening sky already lights.
    if (!WriteSampleFile(u"Textures\\Lightmap.QXT", SampleQxt(OneLevel(0, 32, 32, TintedDisc(32, 100, 86, 60)))) ||
        // The traffic lights' glows add to a ground the sky already lights, and a red and a green one overlap at a
        // crossing: dim, so together they tint the road instead of washing it out.
        !WriteSampleFile(u"Textures\\Lightmap_R.QXT", SampleQxt(OneLevel(0, 32, 32, TintedDisc(32, 56, 8, 8)))) ||
        !WriteSampleFile(u"Textures\\Lightmap_G.QXT", SampleQxt(OneLevel(0, 32, 32, TintedDisc(32, 8, 56, 8)))))
        return false;

    // The car light's picture and its fall-off with distance.
    if (!WriteSampleFile(u"Textures\\CarLight.QXT", SampleQxt(OneLevel(0, 64, 64, LampPicture(64)))) ||
        !WriteSampleFile(u"Textures\\CarLightFade.QXT", SampleQxt(OneLevel(0, 64, 4, FallOff(64, 4)))))
        return false;

    if (!WriteMenuTextures())
        return false;
    return WriteSampleFile(u"Menu\\Mouse.QXT", SampleQxt(mouse)) &&
           WriteSampleFile(u"Menu\\Slider.QXT", SampleQxt(slider)) &&
           WriteSampleFile(u"Textures\\Console.QXT", SampleQxt(console)) &&
           WriteSampleFile(u"Textures\\Spark.QXT", SampleQxt(spark)) &&
           WriteSampleFile(u"Textures\\Sign.QXT", SampleQxt(sign)) &&
           WriteSampleFile(u"Menu\\Logo.QXT", SampleQxt(logo));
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

bool WriteSampleCredits()
{
    // The credits page shows this picture alone: the credits are lettered into it with the sample's own font,
    // white over a plum gradient.
    constexpr int32_t kWidth = 512;
    constexpr int32_t kHeight = 512;
    const uint8_t plum[3] = {60, 20, 60};
    const uint8_t black[3] = {0, 0, 0};
    std::vector<uint8_t> texels = VerticalGradient(kWidth, kHeight, plum, black);
    const std::unique_ptr<qxGlyphRasterizer> letters = CreateFreeTypeFileRasterizer("Fonts/HUD Font.TTF");
    struct Line
    {
        const char* text;
        int32_t em;
    };
    static constexpr Line kLines[] = {{"MORVANE", 48},
                                      {"", 20},
                                      {"Game, engine and tools", 22},
                                      {"the Morvane developers", 18},
                                      {"", 20},
                                      {"Sample city, cars and missions", 22},
                                      {"made by morvane-sample", 18},
                                      {"", 20},
                                      {"Thank you for playing", 22}};
    std::vector<uint32_t> coverage(static_cast<size_t>(kWidth) * kHeight, 0u);
    const qxGlyphRaster raster{coverage.data(), kWidth, kHeight};
    int32_t y = 90;
    for (const Line& line : kLines)
    {
        if (!letters->SelectFont("", line.em, true))
            return false;
        int32_t width = 0;
        int32_t height = line.em;
        for (const char* c = line.text; *c != 0; ++c)
        {
            int32_t advance = 0;
            letters->Measure(static_cast<unsigned char>(*c), advance, height);
            width += advance;
        }
        int32_t x = (kWidth - width) / 2;
        for (const char* c = line.text; *c != 0; ++c)
        {
            int32_t advance = 0;
            letters->Measure(static_cast<unsigned char>(*c), advance, height);
            letters->Draw(static_cast<unsigned char>(*c), x, y, raster);
            x += advance;
        }
        y += height + 4;
    }
    for (size_t i = 0; i < coverage.size(); ++i)
    {
        const uint32_t alpha = coverage[i] & 0xFFu;
        for (size_t c = 0; c < 3; ++c)
        {
            uint8_t& texel = texels[i * 4 + c];
            texel = static_cast<uint8_t>((texel * (255u - alpha) + 255u * alpha) / 255u);
        }
    }
    return WriteSampleFile(u"Menu\\Credits.QXT", SampleQxt(OneLevel(0, kWidth, kHeight, texels)));
}
