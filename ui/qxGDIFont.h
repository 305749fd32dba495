// qxGDIFont: a font rasterised as the Windows GDI rasterised it, by the platform's text rasteriser, into the
// process's one 2048 x 2048 raster, with an optional blur and outline glow, one texture per rasterisation
// pass. Also the font constructors the engine, the HUD and the front end call.
#pragma once

#include "qxFont.h"

#include <cstdint>

class qxVideoDevice;

class qxGDIFont : public qxFont
{
  public:
    // A null device means the engine's; without any device glyphs measure but have no texture.
    qxGDIFont(const qxString& faceName, int32_t size, bool bold, float blur, float glowRadius,
              const qxColor& glyphColor, const qxColor& glowColor, qxVideoDevice* device = nullptr);

    // Rasterises with the glow margin around every glyph cell.
    void AddGlyphs(const qxString& characters) override;
    // One or more passes (a new one whenever the raster is full); `margin` off packs the cells tightly.
    void Rasterize(const qxString& characters, bool margin);

    static constexpr int32_t kRasterSide = 2048;

  private:
    qxVideoDevice* m_device;
};

// Character-set flags of CreateFont.
enum : uint32_t
{
    qxFontLower = 1,       // a-z
    qxFontUpper = 2,       // A-Z
    qxFontDigits = 4,      // 0-9
    qxFontPunctuation = 8, // space and the 32 other ASCII punctuation codes
    qxFontExtended = 16,   // codes 127 to 287
};

// The characters of a set of flags, in the order lower case, upper case, digits, punctuation, extended.
qxString FontCharacters(uint32_t flags);
qxFont* CreateFont(uint32_t flags, const qxString& faceName, int32_t size, bool bold, float blur, float glowRadius,
                   const qxColor& glyphColor, const qxColor& glowColor, qxVideoDevice* device = nullptr);
qxFont* CreateFontFromChars(const qxString& characters, const qxString& faceName, int32_t size, bool bold, float blur,
                            float glowRadius, const qxColor& glyphColor, const qxColor& glowColor,
                            qxVideoDevice* device = nullptr);
// Exactly the text's characters, blurred by 1 and packed without margin (menu images).
qxFont* CreateFontForText(const qxString& text, const qxString& faceName, int32_t size, bool bold, float glowRadius,
                          const qxColor& glyphColor, const qxColor& glowColor, qxVideoDevice* device = nullptr);

// Makes a font file of the game folder known to the platform's rasteriser (start-up, before the HUD font is
// made), as RegisterFontFile does with the platform's registrar.
bool RegisterGameFontFile(const qxString& name);
