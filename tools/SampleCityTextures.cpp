// The painted textures of the sample city and its objects: asphalt with lane marks, pavement slabs, facades
// with windows (some lit, as at evening), roofs, water, leaves, the skies' gradients, the props', bosses' and
// projectiles' surfaces, and the mini-map's window and frame.
#include "tools/SampleBuilder.h"
#include "tools/SamplePicture.h"

#include "base/qxFileWriter.h"
#include "base/qxString.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace
{

bool WriteFile(const qxString& name, const std::vector<uint8_t>& bytes)
{
    qxFileWriter out(name);
    out.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    return out.IsOpen();
}

// One lane of the street runs along u; v runs across the whole street (kerb, edge line, lane, centre line,
// lane, edge line, kerb). Between the dashes of the centre line, away from the lines, lies plain asphalt
// (u 0.55..0.95, v 0.2..0.45) that the crossings use.
SamplePicture Road()
{
    SamplePicture picture(64, 64, {62, 62, 66});
    picture.Grain(0.12f, 2, 11);
    const SampleColour kerb{150, 148, 142};
    const SampleColour line{205, 205, 195};
    picture.Fill(0, 0, 64, 2, kerb);
    picture.Fill(0, 62, 64, 64, kerb);
    picture.Fill(0, 4, 64, 6, line);
    picture.Fill(0, 58, 64, 60, line);
    picture.Fill(0, 31, 30, 33, {225, 195, 90});
    return picture;
}

// Pavement: slabs of 16 texels, each a little lighter or darker, with dark joints.
SamplePicture Pavement()
{
    SamplePicture picture(64, 64, {150, 146, 138});
    for (int32_t y = 0; y < 64; ++y)
    {
        for (int32_t x = 0; x < 64; ++x)
        {
            const float slab = SampleNoise(x / 16 * 16, y / 16 * 16, 16, 21, 64, 64);
            picture.At(x, y) = Shade(picture.At(x, y), 0.9f + 0.2f * slab);
            if (x % 16 == 0 || y % 16 == 0)
                picture.At(x, y) = {105, 102, 98};
        }
    }
    picture.Grain(0.06f, 1, 22);
    return picture;
}

// A facade of four bays by four storeys, each bay 32 texels square with its window; about a third of the
// windows are lit.
SamplePicture Facade(const SampleColour& wall, int32_t windowWidth, int32_t seed)
{
    SamplePicture picture(128, 128, wall);
    picture.Grain(0.08f, 2, seed);
    const SampleColour dark{40, 50, 68};
    const SampleColour lit{255, 212, 140};
    const SampleColour sill = Shade(wall, 1.25f);
    for (int32_t storey = 0; storey < 4; ++storey)
    {
        for (int32_t bay = 0; bay < 4; ++bay)
        {
            const int32_t left = bay * 32 + (32 - windowWidth) / 2;
            const int32_t top = storey * 32 + 6;
            const bool on = SampleNoise(bay * 7 + 3, storey * 5 + 1, 1, seed + 1, 1000, 1000) > 0.62f;
            picture.Fill(left - 1, top - 1, left + windowWidth + 1, top + 21, Shade(wall, 0.7f));
            for (int32_t y = 0; y < 20; ++y)
            {
                // Glass brightens towards the top of the pane; lit rooms glow warm.
                const float t = static_cast<float>(y) / 19.0f;
                const SampleColour pane = on ? Shade(lit, 1.0f - 0.25f * t) : Mix(Shade(dark, 1.5f), dark, t);
                picture.Fill(left, top + y, left + windowWidth, top + y + 1, pane);
            }
            // A mullion down the middle and a sill under the pane.
            picture.Fill(left + windowWidth / 2, top, left + windowWidth / 2 + 1, top + 20, Shade(wall, 0.6f));
            picture.Fill(left - 2, top + 21, left + windowWidth + 2, top + 23, sill);
        }
    }
    return picture;
}

SamplePicture Noisy(int32_t size, const SampleColour& colour, float amount, int32_t cell, int32_t seed)
{
    SamplePicture picture(size, size, colour);
    picture.Grain(amount, cell, seed);
    return picture;
}

// A panel of one colour with a darker rim, so that the faces of a block read as faces.
SamplePicture Panel(int32_t size, const SampleColour& colour, int32_t rim)
{
    SamplePicture picture(size, size, Shade(colour, 0.65f));
    picture.Fill(rim, rim, size - rim, size - rim, colour);
    picture.Grain(0.06f, 2, 31);
    return picture;
}

// Diagonal stripes of two colours.
SamplePicture Stripes(int32_t size, const SampleColour& first, const SampleColour& second, int32_t width)
{
    SamplePicture picture(size, size, first);
    for (int32_t y = 0; y < size; ++y)
    {
        for (int32_t x = 0; x < size; ++x)
        {
            if ((x + y) / width % 2 == 1)
                picture.At(x, y) = second;
        }
    }
    return picture;
}

// A sky from the zenith (v 0) through the horizon (v 0.5) to the ground below it (v 1).
SamplePicture Sky(const SampleColour& zenith, const SampleColour& high, const SampleColour& horizon,
                  const SampleColour& below)
{
    SamplePicture picture(4, 128, zenith);
    for (int32_t y = 0; y < 128; ++y)
    {
        const float v = static_cast<float>(y) / 127.0f;
        SampleColour c;
        if (v < 0.3f)
            c = Mix(zenith, high, v / 0.3f);
        else if (v < 0.5f)
            c = Mix(high, horizon, (v - 0.3f) / 0.2f);
        else
            c = Mix(horizon, below, std::min(1.0f, (v - 0.5f) / 0.1f));
        picture.Fill(0, y, 4, y + 1, c);
    }
    return picture;
}

// Leaves: green blots on nothing.
SamplePicture Leaves()
{
    SamplePicture picture(64, 64, {60, 110, 40, 0});
    for (int32_t y = 0; y < 64; ++y)
    {
        for (int32_t x = 0; x < 64; ++x)
        {
            const float n = SampleNoise(x, y, 6, 41, 64, 64);
            if (n > 0.55f)
                picture.At(x, y) = {50.0f + 80.0f * n, 90.0f + 70.0f * n, 30.0f, 255.0f};
        }
    }
    return picture;
}

// The mini-map's window (a dark disc whose inside the map is drawn into) and its frame (a light ring).
SamplePicture Disc(int32_t size, float inner, float outer, const SampleColour& colour)
{
    SamplePicture picture(size, size, {colour.r, colour.g, colour.b, 0.0f});
    const float centre = static_cast<float>(size - 1) / 2.0f;
    for (int32_t y = 0; y < size; ++y)
    {
        for (int32_t x = 0; x < size; ++x)
        {
            const float r = std::hypot(static_cast<float>(x) - centre, static_cast<float>(y) - centre);
            const float in = std::clamp(r - inner + 1.0f, 0.0f, 1.0f);
            const float out = std::clamp(outer + 1.0f - r, 0.0f, 1.0f);
            picture.At(x, y).a = 255.0f * std::min(inner <= 0.0f ? 1.0f : in, out);
        }
    }
    return picture;
}

} // namespace

bool WriteSampleLookTextures()
{
    const std::pair<const char16_t*, SamplePicture> solid[] = {
        {u"Textures\\Road.QXT", Road()},
        {u"Textures\\Ground.QXT", Pavement()},
        {u"Textures\\Building.QXT", Facade({172, 162, 142}, 18, 51)},
        {u"Textures\\Building2.QXT", Facade({138, 72, 56}, 16, 52)},
        {u"Textures\\Building3.QXT", Facade({92, 102, 118}, 24, 53)},
        {u"Textures\\Roof.QXT", Noisy(32, {78, 76, 74}, 0.15f, 2, 54)},
        {u"Textures\\Water.QXT", Noisy(64, {34, 78, 104}, 0.18f, 8, 55)},
        {u"Textures\\Box.QXT", Panel(32, {118, 122, 128}, 2)},
        {u"Textures\\Arrow.QXT", Panel(16, {255, 214, 20}, 1)},
        {u"Textures\\Chopper.QXT", Panel(32, {72, 88, 52}, 3)},
        {u"Textures\\Gate.QXT", Stripes(32, {20, 80, 235}, {240, 240, 235}, 8)},
        {u"Textures\\Metal.QXT", Noisy(32, {74, 78, 86}, 0.12f, 2, 56)},
        {u"Textures\\Missile.QXT", Stripes(32, {40, 210, 230}, {235, 240, 240}, 16)},
        {u"Textures\\RockEffect.QXT", Noisy(64, {96, 118, 72}, 0.3f, 4, 57)},
        {u"Textures\\Body.QXT", Noisy(16, {52, 64, 92}, 0.15f, 2, 58)},
        // The start's sky is an evening's: deep blue above, warm haze at the horizon. The mission's later sky is
        // nearer sunset.
        {u"Skies\\Sample\\SkyDome.QXT", Sky({28, 44, 96}, {84, 104, 160}, {236, 170, 120}, {52, 48, 56})},
        {u"Skies\\Evening\\SkyDome.QXT", Sky({40, 26, 70}, {120, 70, 110}, {250, 120, 60}, {50, 36, 40})},
    };
    for (const auto& [name, picture] : solid)
    {
        if (!WriteFile(name, picture.Qxt(false)))
            return false;
    }
    const std::pair<const char16_t*, SamplePicture> blended[] = {
        {u"Textures\\Leaf.QXT", Leaves()},
        {u"Textures\\MapMask.QXT", Disc(128, 0.0f, 62.0f, {22, 28, 36})},
        {u"Textures\\MapBorder.QXT", Disc(128, 59.0f, 63.0f, {210, 214, 220})},
    };
    for (const auto& [name, picture] : blended)
    {
        if (!WriteFile(name, picture.Qxt(true)))
            return false;
    }
    return true;
}
