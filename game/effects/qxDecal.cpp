// Stand-in for the effects' decals.
#include "effects/qxDecal.h"

void qxDecal::Submit()
{
    if (batch != nullptr)
        batch->quads.push_back(static_cast<int32_t>(batch->quads.size()));
}
