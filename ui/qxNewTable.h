// qxNewTable: a scrolling table of rows of cells under column headers; a sortable header sorts the rows by
// the numbers in its column, alternately ascending and descending. Selection as in the list box, silent.
#pragma once

#include "ui/qxNewScrollView.h"
#include "ui/qxNewText.h"

#include <vector>

struct qxNewTableCell
{
    qxNewSprite sprite;
    qxNewText text;
};

struct qxNewTableRow
{
    std::vector<qxNewTableCell> cells;
    bool selectable = true;
    int32_t key = 0;
};

struct qxNewTableColumn
{
    qxNewSprite header{qxColor(0.0f, 1.0f, 1.0f, 1.0f)};
    qxNewText title;
    qxPoint titleOffset;
    float width = 100.0f;
    float headerHeight = 20.0f;
    bool sortable = false;
};

class qxNewTable : public qxNewScrollView
{
  public:
    // Columns titled "Header 1" .. "Header n".
    explicit qxNewTable(int32_t columns = 2);

    void Input(qxFocusStack& stack) override;
    void Draw() override;

    void AddRow(const qxNewTableRow& row);
    // Clears the selection; nothing but that when n is past the end.
    void RemoveRow(int32_t n);
    // Removes the first row with the key; the selection stays on its row (cleared when that row went).
    void RemoveRowByKey(int32_t key);
    void Clear();
    qxNewTableRow* GetRow(int32_t n);
    qxNewTableRow* FindRowByKey(int32_t key);
    qxNewTableColumn* GetColumn(int32_t n);
    int32_t GetRowCount() const { return static_cast<int32_t>(m_rows.size()); }
    int32_t GetSelectedRow() const { return m_selected; }
    // No message, no sound; anything outside the rows means none.
    void SetSelectedRow(int32_t n);
    void SetRowHeight(float height);
    void SetHeadersOn(bool on) { m_headersOn = on; }
    // Flips the direction (the first sort is ascending) and bubble-sorts whole rows by the column's numbers
    // (text that is no number counts 0). The selection follows its row.
    void Sort(int32_t column);
    void SelectNext();
    void SelectPrevious();
    void ScrollIntoView(int32_t n);
    // What is drawn where a screen gives the table no pictures: the frame behind the rows, the selected row's band
    // and the headers' band (plain colours until a screen sets its own: magenta, red and grey).
    qxNewSprite& Frame() { return m_frame; }
    qxNewSprite& Highlight() { return m_highlight; }
    qxNewSprite& HeaderBackground() { return m_headerBackground; }

  private:
    void SelectStep(int32_t direction);
    void ContentChanged();
    float CellValue(int32_t row, int32_t column) const;

    qxNewSprite m_frame;
    qxNewSprite m_highlight;
    qxNewSprite m_headerBackground;
    float m_border = 2.0f;
    bool m_ascending = false;
    bool m_headersOn = true;
    std::vector<qxNewTableRow> m_rows;
    std::vector<qxNewTableColumn> m_columns;
    int32_t m_selected = -1;
    float m_rowHeight = 30.0f;
};
