// qxInputDevice: typed characters into the front text target.
#include "qxInputDevice.h"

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
