// qxNewDrawable: the look shared by section-menu sprites and texts: a colour, an optional pulse of the
// alpha, and visibility.
#pragma once

#include "base/qxColor.h"

#include <cstdint>

class qxNewDrawable
{
  public:
    // |sin(running time x speed)| clamped to [minimum, maximum]; the time is the engine layer's, in seconds.
    float GetPulse(float time) const;

    qxColor color{1.0f, 1.0f, 1.0f, 1.0f};
    float pulseSpeed = 4.0f;
    float pulseMinimum = 0.3f;
    float pulseMaximum = 1.0f;
    bool pulseOn = false;
    bool visible = true;
};
