// qxNewLayout: coordinate conversions through the parent scroll view.
#include "ui/qxNewLayout.h"

#include "ui/qxNewScrollView.h"

// Converts a position kept relative to the parent's content into absolute coordinates for hit
// tests and into clip-viewport coordinates for drawing. The absolute form builds on the parent's
// own absolute position; without a parent the position is used unchanged.
qxPoint qxNewLayout::GetAbsolutePosition() const
{
    if (m_parent == nullptr)
        return m_position;
    const qxPoint parent = m_parent->GetAbsolutePosition();
    const qxPoint offset = m_parent->GetContentOffset();
    return {m_position.x + parent.x + offset.x, m_position.y + parent.y + offset.y};
}

qxPoint qxNewLayout::ToScreen(const qxPoint& local) const
{
    if (m_parent == nullptr)
        return local;
    const qxPoint offset = m_parent->GetContentOffset();
    const qxPoint shift = m_parent->GetClipShift();
    return {local.x + offset.x - shift.x, local.y + offset.y - shift.y};
}

qxPoint qxNewLayout::GetClippedPosition() const
{
    return ToScreen(m_position);
}

void qxNewLayout::ClampToParent(qxPoint& position, qxPoint& size) const
{
    if (m_parent == nullptr)
        return;
    const qxRect& clip = m_parent->GetClipRect();
    // With a clip from 100 to 300, a rectangle at 80 of height 50 becomes one at 100 of height 30.
    // One at 40 misses the clip and ends with height -10.
    if (position.y < clip.top)
    {
        size.y -= clip.top - position.y;
        position.y = clip.top;
    }
    if (position.y + size.y > clip.bottom)
        size.y -= position.y + size.y - clip.bottom;
}

void qxNewLayout::GetHitArea(qxPoint& position, qxPoint& size) const
{
    position = GetAbsolutePosition();
    size = m_size;
    ClampToParent(position, size);
}
