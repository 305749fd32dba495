// qxColor: a colour of four floats, nominally 0..1, with the D3DXCOLOR layout.
#pragma once

#include <cstddef>
#include <cstdint>

class qxColor
{
  public:
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr qxColor() = default;
    constexpr qxColor(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
    // Red, green and blue as 0..255 bytes; alpha is already 0..1 and is kept as given.
    constexpr qxColor(int32_t r_, int32_t g_, int32_t b_, float a_)
        : r(static_cast<float>(r_) * (1.0f / 255.0f)), g(static_cast<float>(g_) * (1.0f / 255.0f)),
          b(static_cast<float>(b_) * (1.0f / 255.0f)), a(a_)
    {
    }
};

static_assert(sizeof(qxColor) == 16);
static_assert(offsetof(qxColor, r) == 0 && offsetof(qxColor, a) == 12);
