// qxNewDrawable: the pulse.
#include "qxNewDrawable.h"

#include "qxUI.h"

#include <algorithm>
#include <cmath>

float qxNewDrawable::GetPulse() const
{
    const float value = std::fabs(std::sin(qxUI::Time() * pulseSpeed));
    return std::clamp(value, pulseMinimum, std::max(pulseMinimum, pulseMaximum));
}
