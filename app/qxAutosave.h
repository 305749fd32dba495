// The settings autosave: the front end sets a countdown whenever an option changes, and the main loop saves
// the settings on the one frame in which the countdown crosses zero.
#pragma once

// Counts the countdown down by the frame step; true when it was above zero and now is not. The countdown
// keeps falling afterwards, so only the crossing saves.
inline bool AdvanceAutosave(float& countdown, float step)
{
    const float before = countdown;
    countdown -= step;
    return before > 0.0f && countdown <= 0.0f;
}
