// qxNewGroupLabel: the pulse follows the focus stack's top.
#include "ui/qxNewGroupLabel.h"

#include <algorithm>

// Looks up the id of the focus stack's top among the watched ids on each Input and sets the text's
// pulse from the result; an empty stack or a top outside the group stops the pulse.
qxNewGroupLabel::qxNewGroupLabel(const qxString& text) : m_text(text)
{
}

void qxNewGroupLabel::Input(qxFocusStack& stack)
{
    m_mouse.Update(UI(), GetHitRect(), Pointer());
    const qxNewWidget* const top = stack.Top();
    m_text.pulseOn = top != nullptr && std::find(m_watched.begin(), m_watched.end(), top->GetId()) != m_watched.end();
}

void qxNewGroupLabel::Draw()
{
    if (!m_visible)
        return;
    const qxPoint position = GetClippedPosition();
    m_background.Draw(UI(), position, GetSize());
    m_text.Draw(UI(), position);
}
