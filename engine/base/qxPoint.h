// qxPoint and qxIntPoint: 2-D points in floats (positions on screen, sizes) and in whole pixels.
#pragma once

#include <cstddef>
#include <cstdint>

// Float to int as the engine converts everywhere: truncation toward zero. Values outside the int32 range
// and NaN give INT32_MIN, the x86 conversion's "indefinite" answer, instead of undefined behaviour.
constexpr int32_t TruncateToInt(float value)
{
    if (value >= -2147483648.0f && value < 2147483648.0f)
    {
        return static_cast<int32_t>(value);
    }
    return INT32_MIN;
}

class qxIntPoint
{
  public:
    int32_t x = 0;
    int32_t y = 0;

    constexpr qxIntPoint() = default;
    constexpr qxIntPoint(int32_t x_, int32_t y_) : x(x_), y(y_) {}
};

class qxPoint
{
  public:
    float x = 0.0f;
    float y = 0.0f;

    constexpr qxPoint() = default;
    constexpr qxPoint(float x_, float y_) : x(x_), y(y_) {}

    constexpr qxIntPoint ToIntPoint() const { return {TruncateToInt(x), TruncateToInt(y)}; }
};

static_assert(sizeof(qxPoint) == 8 && offsetof(qxPoint, y) == 4);
static_assert(sizeof(qxIntPoint) == 8 && offsetof(qxIntPoint, y) == 4);
