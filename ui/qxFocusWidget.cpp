// qxFocusWidget: focus, enable state, hit tests and activation.
#include "ui/qxFocusWidget.h"

#include "core/qxInputDevice.h"
#include "ui/qxUI.h"

qxIntRect qxFocusWidget::Shifted(const qxIntRect& rect) const
{
    if (!IsFocused())
        return rect;
    // All four edges move, so the size stays: {10, 10, 50, 30} becomes {8, 12, 48, 32}.
    return {rect.left - 2, rect.top + 2, rect.right - 2, rect.bottom + 2};
}

bool qxFocusWidget::HitRect(const qxIntRect& rect, const qxIntPoint& point) const
{
    if (!rect.Contains(point))
        return false;
    if (IsEnabled())
        return true;
    // Reached only with the pointer inside a disabled widget; a press is needed for the sound, so
    // hovering stays silent.
    qxInputDevice* const input = UI().Input();
    if (input != nullptr && (input->WasPressed(qxMouseButtonFirst) || input->WasPressed(qxMouseButtonFirst + 1)))
        UI().PlayMenuSound(u"False.WAV");
    return false;
}

bool qxFocusWidget::HitTest(const qxIntPoint& point)
{
    return HitRect(Shifted(m_hitRect), point);
}

bool qxFocusWidget::SetFocus(bool on)
{
    if (!IsEnabled())
        return false;
    if ((m_state & qxStateFocusable) == 0 && (m_widgetFlags & qxWidgetFocusForced) == 0)
        return false;
    m_state = on ? (m_state | qxStateFocused) : (m_state & ~qxStateFocused);
    return true;
}

void qxFocusWidget::Enable(bool on)
{
    // Focus goes before the enabled bit, because SetFocus refuses a disabled widget and would
    // leave the focused bit set.
    if (!on)
        SetFocus(false);
    m_state = on ? (m_state | qxStateEnabled) : (m_state & ~qxStateEnabled);
}

void qxFocusWidget::Input(const qxIntPoint& pointer)
{
    qxInputDevice* const input = UI().Input();
    if (input == nullptr)
        return;
    const bool left = input->IsRepeating(qxMouseButtonFirst, m_repeatDelay, m_repeatInterval);
    const bool right = input->IsRepeating(qxMouseButtonFirst + 1, m_repeatDelay, m_repeatInterval);
    // When both buttons fire in one call, left wins and there is a single activation.
    if ((left || right) && HitTest(pointer))
        Activate(left ? qxActivateLeft : qxActivateRight);
    // No hit test here, so the pointer may be anywhere. The three checks are independent, so one
    // call can activate the widget more than once.
    if (input->WasPressed(qxMouseButtonFirst + 2) || input->WasPressed(qxMouseButtonFirst + 3))
        Activate(qxActivateOther);
    if (input->WasPressed(qxKeyEnter) || input->WasPressed(qxKeyPadEnter))
        Activate(qxActivateEnter);
}
