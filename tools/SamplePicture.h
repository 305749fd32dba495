// Pictures the sample's textures are painted on: a float RGBA canvas with a few drawing helpers and a writer
// that turns it into a .QXT file with its whole mip chain.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

// Channels 0..255, alpha 0..255.
struct SampleColour
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 255.0f;
};

SampleColour Mix(const SampleColour& from, const SampleColour& to, float t);
// The colour with its red, green and blue scaled.
SampleColour Shade(const SampleColour& colour, float factor);

// Value noise of the texel (x, y) in 0..1 at that cell size, the same on every build; it wraps at the
// picture's width and height so that tiled textures show no seams.
float SampleNoise(int32_t x, int32_t y, int32_t cell, int32_t seed, int32_t wrapX, int32_t wrapY);

class SamplePicture
{
  public:
    SamplePicture(int32_t width, int32_t height, const SampleColour& fill);

    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    SampleColour& At(int32_t x, int32_t y);
    const SampleColour& At(int32_t x, int32_t y) const;
    // The rectangle [left, right) x [top, bottom), clipped to the picture.
    void Fill(int32_t left, int32_t top, int32_t right, int32_t bottom, const SampleColour& colour);
    // Every texel's colour scaled by 1 - amount + 2 x amount x noise, so that flat areas get a grain.
    void Grain(float amount, int32_t cell, int32_t seed);
    // A8R8G8B8 (with alpha) or R8G8B8 texels of the whole mip chain, as a .QXT file; sizes are powers of two.
    std::vector<uint8_t> Qxt(bool alpha) const;

  private:
    int32_t m_width;
    int32_t m_height;
    std::vector<SampleColour> m_texels;
};
