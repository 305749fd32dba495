// Stand-in for the world file's loading steps.
#include "world/qxWorldLoadSteps.h"

std::vector<qxLoadStep> MakeWorldLoadSteps()
{
    constexpr int kSteps = 9;
    std::vector<qxLoadStep> steps;
    for (int i = 0; i < kSteps; ++i)
        steps.emplace_back([](qxWorld&, int32_t&) { return 1.0f; });
    return steps;
}
