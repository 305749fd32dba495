// The image steps of font rasterisation, apart from any rasteriser: the bitmap height, the RGBA image made
// from coverage, the in-place blur, the outline glow and the used extent. Images are A8R8G8B8 words, rows
// top first, `width` words a row.
#pragma once

#include "qxColor.h"
#include "qxPoint.h"

#include <cstdint>
#include <vector>

// 2048 halved while the used height stays below half of it.
int32_t FontBitmapHeight(int32_t usedHeight);
// The glyph colour (each channel x 255, truncated) with the coverage (the raster's low byte) as alpha.
std::vector<uint32_t> FontCoverageImage(const uint32_t* raster, int32_t width, int32_t height, const qxColor& glyph);
// Blurs the alpha in place, in passes of at most 1 each, rows top to bottom and columns left to right, every
// texel from its neighbours as they stand at that moment; returns the blur left, which is 0.
float BlurFontAlpha(std::vector<uint32_t>& image, int32_t width, int32_t height, float blur);
// The outline: every inked texel opaque in a ramp from the glow colour (alpha 0) to the glyph colour
// (alpha 255), and a disc of the glow colour of radius R, fading over its last pixel, around each.
std::vector<uint32_t> GlowFontImage(const std::vector<uint32_t>& image, int32_t width, int32_t height, float radius,
                                    const qxColor& glyph, const qxColor& glow);
// One past the largest column and row holding a non-zero alpha; at least 1 x 1, so a texture of blank
// glyphs still has a size to divide by.
qxIntPoint FontUsedExtent(const std::vector<uint32_t>& image, int32_t width, int32_t height);
