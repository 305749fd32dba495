// The game's fonts: thirteen faces the game world makes once, for the HUD, the race and Rush screens, the
// pause overlay, the cut-scene bars and the front end. Only missions draw them, so the world makes them with a
// mission's first load step (or when one is first asked for), not when it is made: the menu's first frame does
// not wait for them.
#pragma once

#include "base/qxString.h"

#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>

class qxFont;

enum class qxGameFont : int32_t
{
    Small14,
    Digits22,
    Hud10,
    Hud9,
    Hud27,
    Hud19,
    Large45,
    Huge100,
    Menu8,
    Menu10,
    Menu12,
    Menu15,
    Menu20,
    Count
};

struct qxGameFontSpec
{
    uint32_t characters; // character-set flags
    int32_t faceKey;     // language text naming the face
    int32_t size;
    bool bold;
    float blur;
    float glow;
    // Not rasterised ahead on the start's loader threads but when it is made: its glyphs cost more than all
    // the others together, and the loader threads would keep the machine busy with it while the menu shows.
    bool rasterisedWhenMade = false;
};

// In the order of qxGameFont; glyphs white, glow black.
inline constexpr qxGameFontSpec kGameFonts[] = {
    {31, 555662, 14, false, 0.0f, 0.0f},        // Small14
    {4, 555661, 22, false, 0.0f, 3.0f},         // Digits22
    {31, 555661, 10, false, 0.0f, 2.0f},        // Hud10
    {31, 555661, 9, false, 0.0f, 2.0f},         // Hud9
    {31, 555661, 27, false, 0.0f, 4.0f},        // Hud27
    {31, 555661, 19, false, 0.0f, 3.0f},        // Hud19
    {31, 555661, 45, true, 0.0f, 5.0f},         // Large45
    {31, 555661, 100, true, 0.0f, 10.0f, true}, // Huge100
    {31, 555662, 8, true, 0.25f, 2.0f},         // Menu8
    {31, 555662, 10, true, 0.5f, 2.0f},         // Menu10
    {31, 555662, 12, true, 0.25f, 2.0f},        // Menu12
    {31, 555662, 15, true, 1.0f, 3.0f},         // Menu15
    {31, 555662, 20, true, 1.0f, 4.0f},         // Menu20
};
static_assert(std::size(kGameFonts) == static_cast<size_t>(qxGameFont::Count));

// Makes a font from its spec and the face name the language gives.
using qxFontFactory = std::function<std::unique_ptr<qxFont>(const qxGameFontSpec& spec, const qxString& face)>;
