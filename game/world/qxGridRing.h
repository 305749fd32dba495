// GridRing: the steps of one square ring of a grid round a point, nearest first, for the searches of a free place
// near an asked one (a car's, a person's), which walk the rings outwards.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct qxGridStep
{
    int32_t i = 0;
    int32_t j = 0;
};

// The steps (i, j) with max(|i|, |j|) == ring, nearest first by the squared distance the caller gives each; where
// two are as near, the smaller |j| first, then the larger i, then the larger j: an order fixed by the steps
// alone, so that machines searching alike find alike.
std::vector<qxGridStep> GridRing(int32_t ring, const std::function<float(int32_t i, int32_t j)>& distanceSq);
