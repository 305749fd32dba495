// qxRecordingDiagramPainter: the state it tracks and the records it keeps.
#include "editor/diagram/qxRecordingDiagramPainter.h"

#include <algorithm>

void qxRecordingDiagramPainter::Restore()
{
    // A restore without a save keeps the state, as a device context refuses it.
    if (m_saved.empty())
        return;
    // The clip comes back with the rest, which is the one way a clip narrowed by ClipTo becomes
    // wider again.
    m_state = m_saved.back();
    m_saved.pop_back();
}

void qxRecordingDiagramPainter::ClipTo(const qxIntRect& rect)
{
    if (!m_state.clip)
    {
        m_state.clip = rect;
        return;
    }
    qxIntRect& clip = *m_state.clip;
    // The clip {0, 0, 100, 100} cut by {50, 20, 150, 80} becomes {50, 20, 100, 80}. Rectangles
    // that do not meet give a left beyond the right, or a top beyond the bottom, and are kept that
    // way.
    clip = {std::max(clip.left, rect.left), std::max(clip.top, rect.top), std::min(clip.right, rect.right),
            std::min(clip.bottom, rect.bottom)};
}

void qxRecordingDiagramPainter::SetPen(qxDiagramColour colour, int32_t width)
{
    m_state.pen = colour;
    m_state.penWidth = width;
}

void qxRecordingDiagramPainter::Rectangle(const qxIntRect& rect)
{
    // The state is copied into the record, so later pen or clip changes do not alter it.
    m_drawn.push_back({Shape::Rectangle, rect, {}, {}, {}, {}, m_state});
}

void qxRecordingDiagramPainter::FillRect(const qxIntRect& rect, qxDiagramColour colour)
{
    m_drawn.push_back({Shape::Fill, rect, {}, {}, colour, {}, m_state});
}

void qxRecordingDiagramPainter::Line(qxIntPoint from, qxIntPoint to)
{
    m_drawn.push_back({Shape::Line, {}, from, to, {}, {}, m_state});
}

void qxRecordingDiagramPainter::Text(qxIntPoint at, const qxString& text)
{
    m_drawn.push_back({Shape::Text, {}, at, {}, {}, text, m_state});
}
