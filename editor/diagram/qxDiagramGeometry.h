// The diagram's plane geometry: rectangles, centres, where a link leaves a box, its arrow head and whether a
// point lies on it. Coordinates are logical diagram units. Node rectangles come from script files, so every
// function here takes any int32 values without overflowing, and results beyond the int32 range saturate.
#pragma once

#include "base/qxPoint.h"
#include "base/qxRect.h"

#include <cstdint>

// Truncation toward zero, saturating at the int32 range; NaN gives 0.
int32_t TruncateToDiagramUnit(double value);
// a + b, saturating at the int32 range.
int32_t AddDiagramUnits(int32_t a, int32_t b);

// left <= right and top <= bottom, by swapping.
qxIntRect NormaliseRect(const qxIntRect& rect);
// ((left + right) / 2, (top + bottom) / 2) in integer division.
qxIntPoint RectCentre(const qxIntRect& rect);
// The half-open rule: left <= x < right and top <= y < bottom, in 64 bits so that edges built by adding to a
// rectangle's own (a handle beside it) cannot overflow.
bool RectContains(int64_t left, int64_t top, int64_t right, int64_t bottom, qxIntPoint point);

// Where the segment from the rectangle's centre toward the point leaves the rectangle. A point at the centre
// gives the centre (there is no direction); a point straight above or below leaves through the top or bottom
// edge even for a box of no width.
qxIntPoint EdgePoint(const qxIntRect& rect, qxIntPoint toward);

// The two barb ends of the arrow head at end for the link from the centre from to the centre to: 20 units
// back along the link and 4 to each side, each coordinate of end + R(a)v computed in double precision and
// only then truncated. (Truncating the rotated offset first, or working in single precision, moves an
// axis-aligned barb by a unit.) The centres must differ.
void ArrowBarbs(qxIntPoint from, qxIntPoint to, qxIntPoint end, qxIntPoint& barb1, qxIntPoint& barb2);

// Whether the point lies on the link between the centres from (the node holding the link) and to: inside the
// segment's bounding box, and within 2 units of the line measured along the axis in which the link runs
// shorter. Coinciding centres have no link to hit.
bool PointOnLink(qxIntPoint from, qxIntPoint to, qxIntPoint point);
