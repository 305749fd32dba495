// qxRect and qxIntRect: half-open rectangles, left <= x < right and top <= y < bottom, so rectangles that
// share an edge never both contain a point on it.
#pragma once

#include "base/qxPoint.h"

#include <cstddef>
#include <cstdint>

// Named ahead because qxRect::ToIntRect returns it by value; that method's body has to wait until
// this class is complete.
class qxIntRect;

class qxRect
{
  public:
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;

    constexpr qxRect() = default;
    constexpr qxRect(float left_, float top_, float right_, float bottom_)
        : left(left_), top(top_), right(right_), bottom(bottom_)
    {
    }

    constexpr bool Contains(const qxPoint& point) const
    {
        // With left 0 and right 10, x = 0 is inside and x = 10 is not. A rectangle with right <=
        // left or bottom <= top contains nothing.
        return point.x >= left && point.x < right && point.y >= top && point.y < bottom;
    }
    constexpr qxIntRect ToIntRect() const;
};

class qxIntRect
{
  public:
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    constexpr qxIntRect() = default;
    constexpr qxIntRect(int32_t left_, int32_t top_, int32_t right_, int32_t bottom_)
        : left(left_), top(top_), right(right_), bottom(bottom_)
    {
    }

    constexpr bool Contains(const qxIntPoint& point) const
    {
        return point.x >= left && point.x < right && point.y >= top && point.y < bottom;
    }
    constexpr qxRect ToRect() const
    {
        // A float holds whole numbers exactly only up to 2^24, so an edge at 16777217 becomes
        // 16777216.
        return {static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                static_cast<float>(bottom)};
    }
};

constexpr qxIntRect qxRect::ToIntRect() const
{
    // Each edge is converted by itself, not as a position and a size, so rectangles that share an
    // edge still share it afterwards.
    return {TruncateToInt(left), TruncateToInt(top), TruncateToInt(right), TruncateToInt(bottom)};
}

// right = x + width, bottom = y + height.
constexpr qxRect MakeRect(const qxPoint& position, const qxPoint& size)
{
    return {position.x, position.y, position.x + size.x, position.y + size.y};
}

// Pins four 4-byte members with bottom last; an added field or virtual method stops the build
// here.
static_assert(sizeof(qxRect) == 16 && offsetof(qxRect, bottom) == 12);
static_assert(sizeof(qxIntRect) == 16 && offsetof(qxIntRect, bottom) == 12);
