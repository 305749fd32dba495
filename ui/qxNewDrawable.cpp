// qxNewDrawable: the pulse.
#include "ui/qxNewDrawable.h"

#include <algorithm>
#include <cmath>

// Computes the pulse value, raising the upper bound to at least the minimum because std::clamp
// needs ordered bounds.
float qxNewDrawable::GetPulse(float time) const
{
    const float value = std::fabs(std::sin(time * pulseSpeed));
    return std::clamp(value, pulseMinimum, std::max(pulseMinimum, pulseMaximum));
}
