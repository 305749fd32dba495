// The timeline the fading actions share (the screen image's opacity, the time scalar's ramp): rising over the
// fade-in, 1 for the wait, falling over the fade-out, and over after that.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>

// The factor at a time in seconds, within 0..1 (times from a file may be negative); none once the fade-out has
// ended or when the times are not numbers.
inline std::optional<float> FadeFactor(float time, float fadeIn, float wait, float fadeOut)
{
    float k = 0.0f;
    if (time < fadeIn)
        k = time / fadeIn;
    else if (time - fadeIn < wait)
        k = 1.0f;
    else if (time - fadeIn - wait < fadeOut)
        k = 1.0f - (time - fadeIn - wait) / fadeOut;
    else
        return std::nullopt;
    if (std::isnan(k))
        return std::nullopt;
    return std::clamp(k, 0.0f, 1.0f);
}
