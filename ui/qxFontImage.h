// The image steps of font rasterisation, apart from any rasteriser: the bitmap height, the coverage as an
// alpha plane, the in-place blur, the glyph-coloured image or the outline glow made from the alpha, and the
// used extent. Alpha planes are a byte a texel; images are A8R8G8B8 words; both rows top first, `width`
// texels a row.
#pragma once

#include "base/qxColor.h"
#include "base/qxPoint.h"

#include <cstdint>

// 2048 halved while the used height stays below half of it.
int32_t FontBitmapHeight(int32_t usedHeight);
// The coverage (the raster's low byte) of every texel.
void FontCoverageAlpha(const uint32_t* raster, int32_t width, int32_t height, uint8_t* alpha);
// Blurs the alpha in place, in passes of at most 1 each, rows top to bottom and columns left to right, every
// texel from its neighbours as they stand at that moment (an edge texel counts itself for the neighbour
// beyond the edge); returns the blur left, which is 0.
float BlurFontAlpha(uint8_t* alpha, int32_t width, int32_t height, float blur);
// The glyph colour (each channel x 255, truncated) with the alpha.
void FontColourImage(const uint8_t* alpha, int32_t width, int32_t height, const qxColor& glyph, uint32_t* image);
// The outline: every inked texel opaque in a ramp from the glow colour (alpha 0) to the glyph colour
// (alpha 255), and around each a disc of the glow colour of radius R, fading over its last pixel and with
// the ink's coverage, spanning x - R <= x' < x + R (rows alike). Where discs overlap the strongest counts;
// a texel no disc reaches stays 0.
void GlowFontImage(const uint8_t* alpha, int32_t width, int32_t height, float radius, const qxColor& glyph,
                   const qxColor& glow, uint32_t* image);
// One past the largest column and row holding a non-zero alpha; at least 1 x 1, so a texture of blank
// glyphs still has a size to divide by.
qxIntPoint FontUsedExtent(const uint32_t* image, int32_t width, int32_t height);
