// qxNewListBox: selection by keys and mouse, double clicks, keeping the selection in view, drawing.
#include "ui/qxNewListBox.h"

#include "core/qxInputDevice.h"
#include "ui/qxUI.h"
#include "ui/qxWidgetMessages.h"

#include <algorithm>

// Keeps one selected row, or -1 for none, in a scrolling list and moves it by arrow keys, click or
// held button. Input runs the scroll view's Input before it reads m_viewMouse; keys count only
// while the list tops the focus stack, but rows react to the pointer without that. SetSelection
// stores the index and plays the sound, and its callers here send the state-change message
// themselves.
qxNewListBox::qxNewListBox() : m_frame(qxColor(0.0f, 1.0f, 1.0f, 1.0f)), m_highlight(qxColor(1.0f, 0.0f, 0.0f, 1.0f))
{
}

void qxNewListBox::AddItem(const qxNewListItem& item, int32_t position)
{
    // A position equal to the count is a valid insert at the end; other values outside the list
    // append as well.
    if (position < 0 || position > GetItemCount())
        m_items.push_back(item);
    else
        m_items.insert(m_items.begin() + position, item);
    SetContentHeight(static_cast<float>(m_items.size()) * m_rowHeight);
}

qxNewListItem* qxNewListBox::GetItem(int32_t n)
{
    return n >= 0 && n < GetItemCount() ? &m_items[static_cast<size_t>(n)] : nullptr;
}

void qxNewListBox::SetRowHeight(float height)
{
    m_rowHeight = height;
    SetContentHeight(static_cast<float>(m_items.size()) * m_rowHeight);
}

void qxNewListBox::SetSelection(int32_t index, bool withSound)
{
    const int32_t count = GetItemCount();
    // Wraps upwards only: with 5 items, 7 becomes 2, while a negative index clears the selection.
    index = index < 0 || count == 0 ? -1 : index % count;
    // The time limit keeps a repeating key, which steps every 0.05, from playing the sound on each
    // row.
    if (withSound && !selectSound.IsEmpty() && m_enabled && m_visible && index != m_selected &&
        m_sinceSelectSound > 0.25f)
    {
        UI().PlayWidgetSound(selectSound);
        m_sinceSelectSound = 0.0f;
    }
    m_selected = index;
}

bool qxNewListBox::SelectWrapped(int32_t index)
{
    const int32_t count = GetItemCount();
    if (count == 0)
    {
        m_selected = -1;
        return true;
    }
    // The remainder keeps the sign in C++: with 5 items, -1 % 5 is -1, and adding 5 gives 4, the
    // last row.
    index = ((index % count) + count) % count;
    // False changes nothing and tells SelectStep to try the row beyond.
    if (!m_items[static_cast<size_t>(index)].selectable)
        return false;
    if (index != m_selected)
    {
        SetSelection(index, true);
        SendStateChanged(index, 0);
    }
    return true;
}

void qxNewListBox::SelectStep(int32_t direction)
{
    // m_selected stays put until a try succeeds, so each step reaches one row further: from row 1
    // with row 2 unselectable, it tries 2, then 3. One full round is the bound, which ends the
    // loop when no row is selectable.
    for (int32_t step = 1; step <= GetItemCount(); ++step)
    {
        if (SelectWrapped(m_selected + direction * step))
            break;
    }
    ScrollIntoView(m_selected);
}

void qxNewListBox::SelectNext()
{
    SelectStep(1);
}

void qxNewListBox::SelectPrevious()
{
    SelectStep(-1);
}

void qxNewListBox::ScrollIntoView(int32_t n)
{
    ScrollRowIntoView(n, GetItemCount(), m_rowHeight);
}

void qxNewListBox::Input(qxFocusStack& stack)
{
    if (!m_enabled || ParentDragging())
        return;
    UpdateClip();
    qxNewScrollView::Input(stack);
    const float step = UI().Step();
    m_sinceClick += step;
    m_sinceSelectSound += step;
    qxInputDevice* const input = UI().Input();
    if (input == nullptr)
        return;
    if (m_viewMouse.outsideClick)
        stack.PopIf(this);
    if (stack.IsTop(this))
    {
        if (input->IsRepeating(qxKeyUp, 0.25f, 0.05f))
            SelectPrevious();
        if (input->IsRepeating(qxKeyDown, 0.25f, 0.05f))
            SelectNext();
    }
    const qxPoint pointer = Pointer();
    const bool clicked = m_viewMouse.clicked;
    const bool down = input->IsDown(qxMouseButtonFirst);
    bool rowHit = false;
    for (int32_t row = 0; row < GetItemCount(); ++row)
    {
        // A click on an unselectable row leaves rowHit false and the selection as it was.
        if (!m_items[static_cast<size_t>(row)].selectable ||
            !RowRect(static_cast<float>(row) * m_rowHeight, m_rowHeight).Contains(pointer))
            continue;
        if (clicked)
        {
            SetSelection(row, true);
            SendStateChanged(row, 0);
            m_dragSelecting = true;
            rowHit = true;
        }
        else if (down)
        {
            // Runs on each pass while the button is held over a row, so the owner is told again
            // even when the row is unchanged, unlike in SelectWrapped.
            SetSelection(row, true);
            SendStateChanged(row, 0);
        }
    }
    if (!down)
        m_dragSelecting = false;
    if (!clicked)
        return;
    FinishClick(stack, rowHit, m_selected);
}

void qxNewListBox::Draw()
{
    if (!m_visible)
        return;
    // EndClip below is reached only after BeginContents has returned true.
    if (!BeginContents(m_frame, m_border))
        return;
    const qxPoint origin = ClipOrigin();
    for (int32_t row = 0; row < GetItemCount(); ++row)
    {
        qxNewListItem& item = m_items[static_cast<size_t>(row)];
        // Row 3 at height 20 with a content offset of -30 lies 3 * 20 - 30 = 30 below the origin.
        const qxPoint position(origin.x, origin.y + m_contentOffset.y + static_cast<float>(row) * m_rowHeight);
        const qxPoint size(GetWidth() - BarWidth(), m_rowHeight);
        if (row == m_selected)
            m_highlight.Draw(UI(), position, size);
        if (item.icon.GetTexture() != nullptr)
            item.icon.Draw(UI(), position, size);
        // The look colour changes at once; the alpha keeps fading in.
        const qxColor& color = item.selectable ? item.selectableColor : item.unselectableColor;
        item.text.color = color;
        item.text.current = {color.r, color.g, color.b, item.text.current.a};
        item.text.Draw(UI(), position);
    }
    EndClip();
}
