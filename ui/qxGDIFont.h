// qxGDIFont: a font rasterised as the Windows GDI rasterised it, by the platform's text rasteriser, into the
// process's one 2048 x 2048 raster, with an optional blur and outline glow, one texture per rasterisation
// pass. Also the font constructors the engine, the HUD and the front end call.
#pragma once

#include "base/qxPoint.h"
#include "core/qxFont.h"
#include "ui/qxPageBuffer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class qxVideoDevice;

// What a font looks like, apart from the characters it holds.
struct qxFontStyle
{
    qxString faceName;
    int32_t size = 0;
    bool bold = false;
    float blur = 0.0f;
    float glowRadius = 0.0f;
    qxColor glyphColor{1.0f, 1.0f, 1.0f, 1.0f};
    qxColor glowColor{0.0f, 0.0f, 0.0f, 1.0f};

    friend bool operator==(const qxFontStyle& left, const qxFontStyle& right);
};

// One rasterisation pass ready for its texture: the A8R8G8B8 image (kRasterSide texels a row, `height`
// rows), the extent holding ink, and the glyphs drawn into it (their textures not yet set).
struct qxFontPass
{
    std::unique_ptr<qxPageBuffer> image;
    int32_t height = 0;
    qxIntPoint extent{1, 1};
    std::vector<std::pair<char16_t, qxGlyph>> glyphs;
};

// The raster and the alpha plane of rasterisation, kept from pass to pass and font to font: fresh pages cost
// more than all the work done on them.
struct qxFontScratch
{
    std::unique_ptr<qxPageBuffer> raster;
    std::unique_ptr<qxPageBuffer> alpha;
    // The raster's rows the last pass may have drawn into; the rows below them are zero, or not yet made
    // present, so a pass clears and touches only the rows its glyphs reach.
    int32_t dirtyRows = 0;
};

// Every pass of a set of characters, made without any device, so that a loader thread can make them while
// the thread that owns the device goes on; `margin` and `blur` are what the font keeps afterwards.
struct qxRasterizedGlyphs
{
    std::vector<qxFontPass> passes;
    float margin = 0.0f;
    float blur = 0.0f;
    // Given up on the way (the passes are then incomplete and nothing may use them).
    bool cancelled = false;
};

class qxGDIFont : public qxFont
{
  public:
    // Without a device glyphs measure but have no texture.
    qxGDIFont(const qxString& faceName, int32_t size, bool bold, float blur, float glowRadius,
              const qxColor& glyphColor, const qxColor& glowColor, qxVideoDevice* device = nullptr);

    // Rasterises with the glow margin around every glyph cell.
    void AddGlyphs(const qxString& characters) override;
    // One or more passes (a new one whenever the raster is full); `margin` off packs the cells tightly.
    void Rasterize(const qxString& characters, bool margin);
    // The rasteriser's work for Rasterize, on any thread: it holds the process's rasteriser only while it
    // draws. The style's blur is the one to start from. Once `cancel` is set it gives up at the next glyph or
    // image step (a loader whose program ends).
    static qxRasterizedGlyphs RasterizeGlyphs(const qxFontStyle& style, const qxString& characters, bool margin,
                                              qxFontScratch& scratch, const std::atomic<bool>* cancel = nullptr);
    // The textures of passes made by RasterizeGlyphs for this font's style, on the device's thread; the
    // images go as their textures are made.
    void AddRasterizedGlyphs(qxRasterizedGlyphs glyphs);
    qxFontStyle GetStyle() const;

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
