// qxNewTable: rows and columns, sorting, silent selection, headers and drawing.
#include "ui/qxNewTable.h"

#include "base/qxFormat.h"
#include "core/qxInputDevice.h"
#include "ui/qxUI.h"
#include "ui/qxWidgetMessages.h"

#include <algorithm>
#include <utility>

qxNewTable::qxNewTable(int32_t columns)
    : m_frame(qxColor(1.0f, 0.0f, 1.0f, 1.0f)), m_highlight(qxColor(1.0f, 0.0f, 0.0f, 1.0f)),
      m_headerBackground(qxColor(0.75f, 0.75f, 0.75f, 1.0f))
{
    for (int32_t n = 1; n <= columns; ++n)
    {
        qxNewTableColumn column;
        column.title.text = FormatString("Header %d", n);
        m_columns.push_back(column);
    }
}

// Every change of rows or row height passes through here. Ten rows of 30 make a content height of
// 300, and SetContentSize also scrolls the table back to the top.
void qxNewTable::ContentChanged()
{
    SetContentHeight(static_cast<float>(m_rows.size()) * m_rowHeight);
}

void qxNewTable::AddRow(const qxNewTableRow& row)
{
    m_rows.push_back(row);
    ContentChanged();
}

void qxNewTable::RemoveRow(int32_t n)
{
    if (n >= 0 && n < GetRowCount())
        m_rows.erase(m_rows.begin() + n);
    // Removing by index always drops the selection, even when n is out of range; RemoveRowByKey
    // keeps it on its row where it can.
    m_selected = -1;
    ContentChanged();
}

void qxNewTable::RemoveRowByKey(int32_t key)
{
    // With duplicate keys only the first match is removed.
    const auto found =
        std::find_if(m_rows.begin(), m_rows.end(), [key](const qxNewTableRow& r) { return r.key == key; });
    if (found != m_rows.end())
    {
        const int32_t removed = static_cast<int32_t>(found - m_rows.begin());
        m_rows.erase(found);
        // Later rows move up by one, so with row 5 selected, removing row 2 makes the selection 4,
        // while removing row 5 itself leaves none.
        if (removed == m_selected)
            m_selected = -1;
        else if (removed < m_selected)
            --m_selected;
        // The remembered click is an index as well. From the removed row on it would name a
        // different row, and the next click there could pass for a double click.
        if (m_lastClicked >= removed)
            m_lastClicked = -1;
    }
    ContentChanged();
}

void qxNewTable::Clear()
{
    m_rows.clear();
    m_selected = -1;
    ContentChanged();
}

qxNewTableRow* qxNewTable::GetRow(int32_t n)
{
    // Points into m_rows, so the pointer is good only until rows are added, removed or sorted.
    return n >= 0 && n < GetRowCount() ? &m_rows[static_cast<size_t>(n)] : nullptr;
}

qxNewTableRow* qxNewTable::FindRowByKey(int32_t key)
{
    const auto found =
        std::find_if(m_rows.begin(), m_rows.end(), [key](const qxNewTableRow& r) { return r.key == key; });
    return found != m_rows.end() ? &*found : nullptr;
}

qxNewTableColumn* qxNewTable::GetColumn(int32_t n)
{
    return n >= 0 && n < static_cast<int32_t>(m_columns.size()) ? &m_columns[static_cast<size_t>(n)] : nullptr;
}

void qxNewTable::SetSelectedRow(int32_t n)
{
    // Sends no message, unlike a choice made by key or mouse.
    m_selected = n >= 0 && n < GetRowCount() ? n : -1;
}

void qxNewTable::SetRowHeight(float height)
{
    m_rowHeight = height;
    ContentChanged();
}

float qxNewTable::CellValue(int32_t row, int32_t column) const
{
    const std::vector<qxNewTableCell>& cells = m_rows[static_cast<size_t>(row)].cells;
    // A row may have fewer cells than there are columns; a missing one sorts as 0. The row index
    // itself is not checked.
    return column < static_cast<int32_t>(cells.size()) ? cells[static_cast<size_t>(column)].text.text.ToFloat() : 0.0f;
}

void qxNewTable::Sort(int32_t column)
{
    // A negative column must stop here, since CellValue only checks the upper end before casting
    // to size_t.
    if (column < 0)
        return;
    // Each call reverses the direction, whichever column is asked for.
    m_ascending = !m_ascending;
    bool swapped = true;
    while (swapped)
    {
        swapped = false;
        for (int32_t i = 0; i + 1 < GetRowCount(); ++i)
        {
            const float first = CellValue(i, column);
            const float second = CellValue(i + 1, column);
            // Strict comparisons leave equal rows in their order and let the loop end; swapping
            // equals would go on forever. Ascending, 3, 1, 2 becomes 1, 2, 3 in the first pass,
            // and a second pass without swaps finishes.
            if (m_ascending ? first > second : first < second)
            {
                std::swap(m_rows[static_cast<size_t>(i)], m_rows[static_cast<size_t>(i) + 1]);
                // The highlight stays on the row it marked.
                if (m_selected == i)
                    m_selected = i + 1;
                else if (m_selected == i + 1)
                    m_selected = i;
                swapped = true;
            }
        }
    }
    m_lastClicked = -1;
}

void qxNewTable::SelectStep(int32_t direction)
{
    const int32_t count = GetRowCount();
    if (count == 0)
        return;
    int32_t index = m_selected;
    for (int32_t step = 0; step < count; ++step)
    {
        // The special case starts an upward step from no selection at the last row. With five rows
        // the plain formula would turn -1 into -2 and then 3, missing row 4. Adding count before
        // the second % wraps 0 - 1 round to 4.
        index = index < 0 && direction < 0 ? count - 1 : ((index + direction) % count + count) % count;
        if (m_rows[static_cast<size_t>(index)].selectable)
        {
            m_selected = index;
            SendStateChanged(index, 0);
            return;
        }
    }
}

void qxNewTable::SelectNext()
{
    SelectStep(1);
}

void qxNewTable::SelectPrevious()
{
    SelectStep(-1);
}

void qxNewTable::ScrollIntoView(int32_t n)
{
    ScrollRowIntoView(n, GetRowCount(), m_rowHeight);
}

void qxNewTable::Input(qxFocusStack& stack)
{
    if (!m_enabled || ParentDragging())
        return;
    // The base Input and RowRect both rely on m_clipRect, so it is refreshed before either is
    // used.
    UpdateClip();
    qxNewScrollView::Input(stack);
    // Runs each frame to time the double click that FinishClick looks for.
    m_sinceClick += UI().Step();
    qxInputDevice* const input = UI().Input();
    if (input == nullptr)
        return;
    // Comes before the keys, so a table that has just lost the focus does not act on them in the
    // same frame.
    if (m_viewMouse.outsideClick && stack.IsTop(this))
    {
        stack.PopIf(this);
        m_selected = -1;
    }
    bool keyed = false;
    if (stack.IsTop(this))
    {
        if (input->IsRepeating(qxKeyUp, 0.25f, 0.05f))
        {
            SelectPrevious();
            keyed = true;
        }
        if (input->IsRepeating(qxKeyDown, 0.25f, 0.05f))
        {
            SelectNext();
            keyed = true;
        }
    }
    const qxPoint pointer = Pointer();
    // The headers sit above the view's rectangle, where m_viewMouse reports no clicks, so the
    // button is read directly and the header is clamped to the parent's clip instead.
    if (m_headersOn && input->WasPressed(qxMouseButtonFirst))
    {
        const qxRect bounds = GetParent() != nullptr ? GetParent()->GetClipRect() : qxRect(0.0f, 0.0f, 800.0f, 600.0f);
        const qxPoint view = GetAbsolutePosition();
        float x = view.x;
        for (int32_t c = 0; c < static_cast<int32_t>(m_columns.size()); ++c)
        {
            const qxNewTableColumn& column = m_columns[static_cast<size_t>(c)];
            qxRect header(x, view.y - column.headerHeight, x + column.width, view.y);
            header.top = std::clamp(header.top, bounds.top, bounds.bottom);
            header.bottom = std::clamp(header.bottom, bounds.top, bounds.bottom);
            if (column.sortable && header.Contains(pointer))
                Sort(c);
            x += column.width;
        }
    }
    const bool clicked = m_viewMouse.clicked;
    bool rowHit = false;
    // Holding the button drags the selection along, with a message every frame the pointer is on a
    // selectable row. rowHit is set only by the press itself, so dragging never counts towards a
    // double click.
    if (clicked || input->IsDown(qxMouseButtonFirst))
    {
        for (int32_t row = 0; row < GetRowCount(); ++row)
        {
            if (!m_rows[static_cast<size_t>(row)].selectable ||
                !RowRect(static_cast<float>(row) * m_rowHeight, m_rowHeight).Contains(pointer))
                continue;
            m_selected = row;
            SendStateChanged(row, 0);
            rowHit = clicked;
        }
    }
    // Only keys scroll. A row chosen by mouse is already in sight, and moving it would put another
    // row under the pointer.
    if (keyed)
        ScrollIntoView(m_selected);
    // A click on empty space goes on to FinishClick too: it takes the focus but, with rowHit
    // false, cannot be a double click.
    if (!clicked)
        return;
    FinishClick(stack, rowHit, m_selected);
}

void qxNewTable::Draw()
{
    if (!m_visible)
        return;
    const qxPoint position = GetClippedPosition();
    // The frame, header band and titles lie outside the view's rectangle, so they are drawn before
    // BeginClip would cut them off.
    DrawFrame(m_frame, m_border, 0.0f);
    if (m_headersOn && !m_columns.empty())
    {
        // The first column's header height sets the band and the title line for all columns.
        const float headerHeight = m_columns[0].headerHeight;
        DrawFrame(m_frame, m_border, headerHeight);
        m_headerBackground.Draw(UI(), {position.x, position.y - headerHeight}, {GetWidth(), headerHeight});
        float x = position.x;
        for (qxNewTableColumn& column : m_columns)
        {
            column.title.Draw(UI(), {x + column.titleOffset.x, position.y - headerHeight + column.titleOffset.y});
            x += column.width;
        }
    }
    if (!BeginClip())
        return;
    qxNewScrollView::Draw();
    const qxPoint origin = ClipOrigin();
    for (int32_t row = 0; row < GetRowCount(); ++row)
    {
        // Every row is drawn and the viewport cuts off what is out of sight. Row 4 at 30 pixels a
        // row and an offset of -50 lands 70 below the origin.
        const qxPoint rowPosition(origin.x, origin.y + m_contentOffset.y + static_cast<float>(row) * m_rowHeight);
        if (row == m_selected)
            m_highlight.Draw(UI(), rowPosition, {GetWidth() - BarWidth(), m_rowHeight});
        float x = rowPosition.x;
        std::vector<qxNewTableCell>& cells = m_rows[static_cast<size_t>(row)].cells;
        for (size_t c = 0; c < cells.size(); ++c)
        {
            cells[c].text.Draw(UI(), {x, rowPosition.y});
            // A row may hold more cells than there are columns; the extra ones add no width
            // instead of reading past m_columns.
            x += c < m_columns.size() ? m_columns[c].width : 0.0f;
        }
    }
    EndClip();
}
