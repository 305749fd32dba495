// The diagram's plane geometry.
#include "editor/diagram/qxDiagramGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>

namespace
{

// Callers add in 64 bits first, so the exact sum is clamped here before it is narrowed.
int32_t Saturate(int64_t value)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

} // namespace

int32_t TruncateToDiagramUnit(double value)
{
    // Tested first because std::clamp passes NaN through, and converting NaN to an integer is
    // undefined.
    if (std::isnan(value))
        return 0;
    // Both int32 limits are exact in a double, so the cast below is always in range: 3e9 gives
    // 2147483647, and -2.7 gives -2.
    const double clamped = std::clamp(value, static_cast<double>(std::numeric_limits<int32_t>::min()),
                                      static_cast<double>(std::numeric_limits<int32_t>::max()));
    return static_cast<int32_t>(clamped);
}

int32_t AddDiagramUnits(int32_t a, int32_t b)
{
    return Saturate(static_cast<int64_t>(a) + b);
}

qxIntRect NormaliseRect(const qxIntRect& rect)
{
    // Each axis is ordered on its own: {10, 0, 4, 8} becomes {4, 0, 10, 8}.
    return {std::min(rect.left, rect.right), std::min(rect.top, rect.bottom), std::max(rect.left, rect.right),
            std::max(rect.top, rect.bottom)};
}

qxIntPoint RectCentre(const qxIntRect& rect)
{
    // The average of two int32 always fits; the sum does not.
    return {static_cast<int32_t>((static_cast<int64_t>(rect.left) + rect.right) / 2),
            static_cast<int32_t>((static_cast<int64_t>(rect.top) + rect.bottom) / 2)};
}

bool RectContains(int64_t left, int64_t top, int64_t right, int64_t bottom, qxIntPoint point)
{
    return left <= point.x && point.x < right && top <= point.y && point.y < bottom;
}

// Picks the edge by comparing slopes, then scales the direction until it reaches that edge. For
// the box {0, 0, 100, 40} and the point (150, 120), the centre is (50, 20) and dx = dy = 100; 40 <
// 1 * 100 selects the bottom edge, and x = 0 + 50 + 20 * 100 / 100 gives (70, 40).
qxIntPoint EdgePoint(const qxIntRect& rect, qxIntPoint toward)
{
    const qxIntPoint centre = RectCentre(rect);
    const int64_t width = static_cast<int64_t>(rect.right) - rect.left;
    const int64_t height = static_cast<int64_t>(rect.bottom) - rect.top;
    const double dx = static_cast<double>(static_cast<int64_t>(toward.x) - centre.x);
    const double dy = static_cast<double>(static_cast<int64_t>(toward.y) - centre.y);
    const double adx = std::fabs(dx);
    const double ady = std::fabs(dy);
    if (adx == 0.0 && ady == 0.0)
        return centre;
    // Through the top or bottom edge when the link is steeper than the box's diagonal.
    bool throughTopOrBottom = false;
    // Handled apart because the slope below divides by adx. A level link (ady of 0) keeps false
    // and leaves through a side.
    if (adx == 0.0)
        throughTopOrBottom = true;
    else if (ady != 0.0)
        throughTopOrBottom = static_cast<double>(height) < ady / adx * static_cast<double>(width);
    // Here ady cannot be 0, and in the side case below adx cannot be 0, so neither division fails.
    // Dividing by the magnitude keeps the sign of the other axis.
    if (throughTopOrBottom)
    {
        const int32_t y = toward.y < centre.y ? rect.top : rect.bottom;
        const double x = static_cast<double>(rect.left) + static_cast<double>(width / 2) +
                         static_cast<double>(height / 2) * dx / ady;
        return {TruncateToDiagramUnit(x), y};
    }
    const int32_t x = toward.x < centre.x ? rect.left : rect.right;
    const double y =
        static_cast<double>(rect.top) + static_cast<double>(height / 2) + static_cast<double>(width / 2) * dy / adx;
    return {x, TruncateToDiagramUnit(y)};
}

void ArrowBarbs(qxIntPoint from, qxIntPoint to, qxIntPoint end, qxIntPoint& barb1, qxIntPoint& barb2)
{
    const double dx = static_cast<double>(static_cast<int64_t>(to.x) - from.x);
    const double dy = static_cast<double>(static_cast<int64_t>(to.y) - from.y);
    const double distance = std::sqrt(dx * dx + dy * dy);
    // Rounding could push the quotient just past 1, where asin gives NaN, hence the clamp.
    double angle = distance > 0.0 ? std::asin(std::clamp(dy / distance, -1.0, 1.0)) : 0.0;
    // asin covers only directions to the right, so a leftward link is mirrored. For dx = -30, dy =
    // 40 it gives 53.13 degrees, which becomes -233.13, whose cosine is -0.6 and sine 0.8, as the
    // link needs.
    if (to.x < from.x)
        angle = -(angle + std::numbers::pi);
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const auto barb = [&](double vx, double vy) {
        const double rx = vx * c - vy * s;
        const double ry = vx * s + vy * c;
        return qxIntPoint(TruncateToDiagramUnit(static_cast<double>(end.x) + rx),
                          TruncateToDiagramUnit(static_cast<double>(end.y) + ry));
    };
    // For a link running right that ends at (100, 50) the angle is 0 and the barbs are (80, 46)
    // and (80, 54).
    barb1 = barb(-20.0, -4.0);
    barb2 = barb(-20.0, 4.0);
}

bool PointOnLink(qxIntPoint from, qxIntPoint to, qxIntPoint point)
{
    if (from.x == to.x && from.y == to.y)
        return false;
    // Measured from the end with the smaller x; the holding node's end when both have the same x.
    const qxIntPoint start = to.x < from.x ? to : from;
    const qxIntPoint finish = to.x < from.x ? from : to;
    if (point.x < start.x || point.x > finish.x)
        return false;
    // Only x was ordered above; the link may still rise or fall, so the y range needs min and max.
    if (point.y < std::min(start.y, finish.y) || point.y > std::max(start.y, finish.y))
        return false;
    const int64_t dx = static_cast<int64_t>(finish.x) - start.x;
    const int64_t dy = static_cast<int64_t>(finish.y) - start.y;
    const int64_t rx = static_cast<int64_t>(point.x) - start.x;
    const int64_t ry = static_cast<int64_t>(point.y) - start.y;
    // A vertical link: the bounding box leaves only its own column.
    if (dx == 0)
        return rx == 0;
    const double slope = static_cast<double>(dy) / static_cast<double>(dx);
    // A flat link is measured in y. From (0, 0) to (100, 50), the point (41, 22) is compared with
    // trunc(20.5) = 20 and hits; (41, 23) misses.
    if (std::llabs(dy) < std::llabs(dx))
        return std::llabs(static_cast<int64_t>(std::trunc(slope * static_cast<double>(rx))) - ry) <= 2;
    // At 45 degrees or steeper the distance is measured in x. dy is at least as large as dx here,
    // so the slope is not 0 and can be divided by.
    return std::llabs(static_cast<int64_t>(std::trunc(static_cast<double>(ry) / slope)) - rx) <= 2;
}
