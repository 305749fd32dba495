// qxInputDevice: typed characters into the front text target, and the repeat and hold rules every device shares.
#include "core/qxInputDevice.h"

void qxInputDevice::TypeCharacter(char16_t character)
{
    if (m_textTargets.empty())
        return;
    qxTextTarget& target = *m_textTargets.front();
    if (character != 8)
    {
        target.text += character;
        ++target.counter;
        return;
    }
    if (!target.text.IsEmpty())
        target.text = target.text.Substring({0, target.text.Length() - 1});
    if (target.counter > 0)
        --target.counter;
    // A zero unit inside the text ends it, as the text target's C-string users read it.
    target.text = target.text.Substring({0, target.text.CStrLength()});
}

bool qxInputDevice::RepeatRule(bool pressed, bool heldAsLast, float& accumulator, float delay, float interval)
{
    if (pressed)
        return true;
    if (!heldAsLast || accumulator <= 0.0f || accumulator < delay)
        return false;
    float difference = accumulator - delay;
    if (difference == 0.0f)
        return true;
    if (difference < interval)
        return false;
    while (interval > 0.0f && difference >= interval)
        difference -= interval;
    accumulator = delay + difference;
    return true;
}

bool qxInputDevice::HoldRule(bool pressed, bool heldAsLast, float accumulator, float seconds)
{
    return pressed || (heldAsLast && accumulator > 0.0f && accumulator >= seconds);
}
