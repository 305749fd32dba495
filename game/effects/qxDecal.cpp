// qxDecal: queuing a quad with its batch.
#include "effects/qxDecal.h"

#include <algorithm>

void qxDecal::Submit() const
{
    if (batch == nullptr)
        return;
    qxDecalQuad& quad = batch->quads.emplace_back();
    std::copy(std::begin(corners), std::end(corners), std::begin(quad.corners));
    std::copy(&uv[0][0], &uv[0][0] + 8, &quad.uv[0][0]);
    quad.colour = colour;
}
