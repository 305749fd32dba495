// qxNewListBox: a scrolling list of rows, each an icon and a text, selected with the mouse (also by
// dragging) and the up and down keys; the owner hears qxItemStateChanged and qxItemDoubleClicked.
#pragma once

#include "ui/qxNewScrollView.h"
#include "ui/qxNewText.h"

#include <vector>

struct qxNewListItem
{
    qxNewSprite icon;
    qxNewText text;
    bool selectable = true;
    qxColor unselectableColor{0.5f, 0.5f, 0.5f, 1.0f};
    qxColor selectableColor{1.0f, 1.0f, 1.0f, 1.0f};
};

class qxNewListBox : public qxNewScrollView
{
  public:
    qxNewListBox();

    void Input(qxFocusStack& stack) override;
    void Draw() override;

    // Inserts a copy before the position; -1 or past the end appends. The content height follows.
    void AddItem(const qxNewListItem& item, int32_t position = -1);
    qxNewListItem* GetItem(int32_t n);
    int32_t GetItemCount() const { return static_cast<int32_t>(m_items.size()); }
    int32_t GetSelectedIndex() const { return m_selected; }
    void SetRowHeight(float height);
    float GetRowHeight() const { return m_rowHeight; }
    // Any negative index means none; others wrap into the list. The select sound plays at most every 0.25 s.
    void SetSelection(int32_t index, bool withSound);
    // The next (previous) selectable row with wrap, one lap at most; then it is scrolled into view.
    void SelectNext();
    void SelectPrevious();
    // Scrolls by steps until the row lies inside the view, or until scrolling no longer moves.
    void ScrollIntoView(int32_t n);
    // What the selected row is drawn with (a plain colour until a texture is given).
    qxNewSprite& Highlight() { return m_highlight; }

    qxString hoverSound = u"MouseOver.wav";
    qxString selectSound = u"click.wav";

  private:
    bool SelectWrapped(int32_t index);
    void SelectStep(int32_t direction);

    qxNewSprite m_frame;
    qxNewSprite m_highlight;
    float m_border = 2.0f;
    bool m_dragSelecting = false;
    std::vector<qxNewListItem> m_items;
    int32_t m_selected = -1;
    float m_rowHeight = 30.0f;
    float m_sinceSelectSound = 1.0f;
};
