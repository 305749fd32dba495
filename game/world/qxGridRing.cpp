// GridRing: a ring's steps and their order.
#include "world/qxGridRing.h"

#include <algorithm>
#include <cstdlib>

// Walks the whole square from -ring to ring on both axes, keeps its border and sorts that by
// distance. Each distance is asked for once and stored beside its step, so the comparison never
// calls back.
std::vector<qxGridStep> GridRing(int32_t ring, const std::function<float(int32_t i, int32_t j)>& distanceSq)
{
    struct Candidate
    {
        float distanceSq;
        qxGridStep step;
    };
    std::vector<Candidate> candidates;
    for (int32_t i = -ring; i <= ring; ++i)
    {
        for (int32_t j = -ring; j <= ring; ++j)
        {
            // Ring 0 gives the single step (0, 0), ring 1 gives eight; a negative ring gives none.
            if (std::max(std::abs(i), std::abs(j)) == ring)
                candidates.push_back({distanceSq(i, j), {i, j}});
        }
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.distanceSq != b.distanceSq)
            return a.distanceSq < b.distanceSq;
        // With distances i * i + j * j, ring 1 starts (1, 0), (-1, 0), (0, 1), (0, -1).
        if (std::abs(a.step.j) != std::abs(b.step.j))
            return std::abs(a.step.j) < std::abs(b.step.j);
        return a.step.i != b.step.i ? a.step.i > b.step.i : a.step.j > b.step.j;
    });
    std::vector<qxGridStep> steps;
    steps.reserve(candidates.size());
    for (const Candidate& candidate : candidates)
        steps.push_back(candidate.step);
    return steps;
}
