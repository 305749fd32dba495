// qxWidget: moving the root rectangle, and the engine through the screen.
#include "ui/qxWidget.h"

#include "ui/qxMenuScreen.h"

// Reaches the engine through the screen on every call, so a widget without a screen gets an empty
// qxUI whose devices are null.
qxUI qxWidget::UI() const
{
    return m_screen != nullptr ? m_screen->UI() : qxUI();
}

void qxWidget::MoveRect(qxIntRect& rect, const qxIntPoint& point, bool centre)
{
    // Both sizes are taken before an edge moves, since the later lines overwrite them.
    const int32_t width = rect.right - rect.left;
    const int32_t height = rect.bottom - rect.top;
    rect.left = centre ? point.x - width / 2 : point.x;
    rect.top = point.y;
    rect.right = rect.left + width;
    rect.bottom = rect.top + height;
}

void qxWidget::SetPosition(const qxIntPoint& point, bool centre)
{
    MoveRect(m_rect, point, centre);
}
