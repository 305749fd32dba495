// Lists, tables, edit fields and text boxes under scripted input: selection by keys and mouse, double
// clicks, the select-sound throttle, sorting, row removal, editing limits, filters and the end of an edit.
#include "base/qxFormat.h"
#include "ui/qxNewButton.h"
#include "ui/qxNewEditField.h"
#include "ui/qxNewListBox.h"
#include "ui/qxNewTable.h"
#include "ui/qxNewTextBox.h"
#include "ui/tests/qxSectionFixture.h"

#include <gtest/gtest.h>

namespace
{

using Strings = std::vector<std::string>;

class qxListTest : public qxSectionTest
{
  protected:
    // Rows of 30 pixels from (100, 100): 'S' selectable, 'N' not.
    void Fill(const std::string& pattern, float viewHeight = 300.0f)
    {
        // The view height decides whether the rows scroll: ten rows of 30 fill the default 300,
        // while a test of scrolling passes a smaller one.
        Add(list, {100, 100}, {300, viewHeight});
        for (const char c : pattern)
        {
            qxNewListItem item;
            item.text.text = u"Row";
            item.selectable = c == 'S';
            list.AddItem(item);
        }
    }

    // Being a member of the derived fixture, the list is destroyed before the base fixture that
    // the tests share.
    qxNewListBox list;
};

// The search starts next to the current row, skips rows that cannot be selected and gives up after
// one lap. From row 0 of SNNS, down skips two rows to 3, and up wraps to 3 as well. In NSN the lap
// comes back to row 1, which counts as no move: no message and no sound. With nothing selected,
// down begins at the top.
TEST_F(qxListTest, KeysMoveToTheNextSelectableRowWithWrapAndOneLapAtMost)
{
    struct Case
    {
        const char* pattern;
        int32_t start;
        int32_t key;
        int32_t expected;
    };
    const Case cases[] = {
        {"SSS", 2, qxKeyDown, 0}, {"SSS", 0, qxKeyUp, 2},     {"SNNS", 0, qxKeyDown, 3}, {"SNNS", 0, qxKeyUp, 3},
        {"NSN", 1, qxKeyDown, 1}, {"NNN", -1, qxKeyDown, -1}, {"NSN", -1, qxKeyDown, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.pattern) + " from " + std::to_string(c.start));
        qxNewListBox fresh;
        Add(fresh, {100, 100}, {300, 300});
        for (const char p : std::string(c.pattern))
        {
            qxNewListItem item;
            item.selectable = p == 'S';
            fresh.AddItem(item);
        }
        // The start row is set silently; if it sent a message, the exact comparison of messages
        // below would fail.
        fresh.SetSelection(c.start, false);
        // Keys go to the control on top of the stack, so the list is pushed by hand here, where no
        // click has done it. The cursor is moved off the list so that the mouse plays no part.
        host.stack.Push(&fresh);
        input.SetCursorPosition(700, 550);
        input.QueueTap(c.key);
        // The frame lasts 300 ms, longer than the quarter second for which the select sound can be
        // held back, so a missing sound means that the selection did not move.
        Frame(300);
        EXPECT_EQ(fresh.GetSelectedIndex(), c.expected);
        const bool moved = c.expected != c.start;
        EXPECT_EQ(TakeMessages(),
                  moved ? Strings{"state " + Id(fresh) + " " + std::to_string(c.expected) + " 0"} : Strings{});
        EXPECT_EQ(Sounds(), moved ? Strings{"click.wav"} : Strings{});
        // The list ends with this turn of the loop, so it leaves both the stack and the root
        // first, and the next case has only its own list under test.
        host.stack.PopIf(&fresh);
        root.RemoveChild(&fresh);
    }
}

TEST_F(qxListTest, SelectionIndexIsNoneOrARow)
{
    Fill("SSS");
    // Negative values mean no selection, and an index past the end wraps round: 4 in three rows
    // gives 4 - 3 = 1.
    for (const auto& [given, expected] : std::vector<std::pair<int32_t, int32_t>>{{-2, -1}, {-1, -1}, {4, 1}, {2, 2}})
    {
        list.SetSelection(given, false);
        EXPECT_EQ(list.GetSelectedIndex(), expected) << given;
    }
    qxNewListBox empty;
    // Without rows there is nothing to wrap by, so the index must end as none.
    empty.SetSelection(3, false);
    EXPECT_EQ(empty.GetSelectedIndex(), -1);
}

TEST_F(qxListTest, ClicksSelectTakeTheStackAndTwoQuickOnesOnOneRowDoubleClick)
{
    Fill("SNS");
    input.SetCursorPosition(150, 105); // row 0
    input.QueueTap(qxMouseButtonFirst);
    Frame();
    EXPECT_EQ(list.GetSelectedIndex(), 0);
    EXPECT_TRUE(host.stack.IsTop(&list));
    EXPECT_EQ(TakeMessages(), Strings{"state " + Id(list) + " 0 0"});
    input.QueueTap(qxMouseButtonFirst);
    Frame(100);
    // Clicking the selected row again still reports its state, unlike a key that does not move the
    // selection, and the double click follows that message.
    EXPECT_EQ(TakeMessages(), (Strings{"state " + Id(list) + " 0 0", "double " + Id(list)}));

    input.SetCursorPosition(150, 135); // the unselectable row
    input.QueueTap(qxMouseButtonFirst);
    Frame(100);
    EXPECT_EQ(list.GetSelectedIndex(), 0);
    EXPECT_TRUE(TakeMessages().empty());

    input.SetCursorPosition(150, 165); // row 2 soon after: another row, no double click
    input.QueueTap(qxMouseButtonFirst);
    Frame(100);
    // Quick timing is not enough for a double click: the click before this one was on another row.
    EXPECT_EQ(TakeMessages(), Strings{"state " + Id(list) + " 2 0"});
    input.QueueTap(qxMouseButtonFirst);
    // The test fixes the limit only roughly: 100 ms between clicks is a double click and 300 ms is
    // not.
    Frame(300); // too slow
    EXPECT_EQ(TakeMessages(), Strings{"state " + Id(list) + " 2 0"});

    input.SetCursorPosition(700, 550);
    input.QueueTap(qxMouseButtonFirst);
    Frame();
    // One entry remains when no control holds the stack, so a size of 1 and not 0 means that the
    // list has left it.
    EXPECT_EQ(host.stack.Size(), 1) << "a click outside leaves the stack";
}

TEST_F(qxListTest, DragSelectsRowsWithTheSoundAtMostEveryQuarterSecond)
{
    Fill("SSSSSS");
    input.SetCursorPosition(150, 105);
    // The button is pressed and stays down, so each later cursor position selects the row under it
    // without a new click.
    input.QueuePress(qxMouseButtonFirst);
    Frame(100);
    EXPECT_EQ(Sounds(), Strings{"click.wav"});
    int32_t sounds = 0;
    for (int32_t row = 1; row < 6; ++row)
    {
        input.SetCursorPosition(150, 105 + 30 * row);
        Frame(100);
        EXPECT_EQ(list.GetSelectedIndex(), row);
        // Sounds() hands over what was played since the last call, so the sizes can be added up.
        // After the press at row 0, rows 1 and 2 come 0.1 and 0.2 s later and stay silent, row 3
        // at 0.3 s sounds, and rows 4 and 5 are again too soon.
        sounds += static_cast<int32_t>(Sounds().size());
    }
    EXPECT_EQ(sounds, 1) << "frames of 0.1 s: the next sound only once more than 0.25 s passed";
    input.QueueRelease(qxMouseButtonFirst);
    Frame();
}

TEST_F(qxListTest, ScrollIntoViewEndsForTallRowsAndFixedViews)
{
    Fill("SSSSSSSSSSSSSSSSSSSS", 100.0f); // 600 pixels of rows in a 100-pixel view
    list.ScrollIntoView(19);
    // Row 19 ends at 20 x 30 = 600, and showing its end in a view of 100 needs an offset of 100 -
    // 600 = -500. Scrolling down makes the offset negative.
    EXPECT_FLOAT_EQ(list.GetContentOffset().y, -500.0f);
    list.ScrollIntoView(0);
    EXPECT_FLOAT_EQ(list.GetContentOffset().y, 0.0f);
    list.SetRowHeight(400.0f); // a row taller than the view
    list.ScrollIntoView(3);
    // No offset shows a row of 400 pixels whole in a view of 100, so a loop that scrolls until the
    // row fits would not end. The check asks only that the call returns and the content is not
    // pushed below its top.
    EXPECT_LE(list.GetContentOffset().y, 0.0f);
    qxNewListBox fixed;
    Add(fixed, {0, 0}, {100, 100});
    qxNewListItem item;
    fixed.AddItem(item);
    fixed.SetRowHeight(500.0f);
    fixed.SetSize({100, 600}); // no longer scrollable after the rows were laid out
    fixed.SetContentHeight(100.0f);
    fixed.SetRowHeight(1000.0f);
    // Nothing is checked after this call because returning from it is the test: the row of 1000
    // pixels does not fit the view of 600, and scrolling cannot help, as the content height was
    // set smaller than the view.
    fixed.ScrollIntoView(0);
}

TEST_F(qxListTest, ListDrawsTheHighlightAndRowsInsideItsViewport)
{
    Fill("SN");
    // Code can select a row that clicks and keys pass over; the highlight is drawn for it all the
    // same.
    list.SetSelection(1, false);
    // Drops what was drawn during the setup, so the counts and positions below belong to one
    // frame.
    batch->ClearDraws();
    Frame();
    const std::vector<qxRecordedDraw> fills = Draws("FillRect");
    // The root's background, the list's frame and background, then the highlight.
    ASSERT_EQ(fills.size(), 4u);
    // Row 1 is recorded at 30 and not at 130: draws inside the list are measured from its
    // viewport, not from the screen.
    EXPECT_FLOAT_EQ(fills[3].destination.top, 30.0f);
    EXPECT_FLOAT_EQ(fills[3].color.r, 1.0f);
    const std::vector<qxRecordedDraw> texts = Draws("DrawTextAligned");
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_FLOAT_EQ(texts[1].position.y, 30.0f);
    EXPECT_FLOAT_EQ(texts[1].color.r, 0.5f) << "the colour of a row that cannot be selected";
}

class qxTableTest : public qxSectionTest
{
  protected:
    // One row per value of the first column, keyed 100, 101, ...
    void Fill(const std::vector<const char16_t*>& values)
    {
        Add(table, {100, 100}, {300, 300});
        int32_t key = 100;
        for (const char16_t* value : values)
        {
            qxNewTableRow row;
            row.cells.resize(2);
            row.cells[0].text.text = value;
            row.cells[1].text.text = FormatString("%d", key);
            // The key is raised only after the second cell has taken it as text, so the text and
            // the key of a row agree.
            row.key = key++;
            table.AddRow(row);
        }
    }

    // Lists the rows' keys in their present order. The keys stay with their rows, so this shows
    // what a sort or a removal did even when two rows have the same text.
    std::vector<int32_t> Keys()
    {
        std::vector<int32_t> keys;
        for (int32_t i = 0; i < table.GetRowCount(); ++i)
            keys.push_back(table.GetRow(i)->key);
        return keys;
    }

    qxNewTable table;
};

TEST_F(qxTableTest, SortingTogglesAndKeepsTheSelectedRow)
{
    Fill({u"3", u"x", u" 1.5", u"-2", u"3", u"0"});
    // Rows with two cells are enough to give the table its columns; their default titles count
    // from 1, so column 1 is Header 2.
    EXPECT_EQ(table.GetColumn(1)->title.text, qxString(u"Header 2"));
    table.SetSelectedRow(0); // key 100
    table.Sort(0);
    // The values are 3, 0, 1.5, -2, 3 and 0 for keys 100 to 105: x counts as 0 and the space
    // before 1.5 is ignored. Equal values keep their order, 101 before 105 and 100 before 104.
    EXPECT_EQ(Keys(), (std::vector<int32_t>{103, 101, 105, 102, 100, 104})) << "ascending, stable, text as 0";
    // The selection is held as an index, so sorting has to move it with its row, here from 0 to 4.
    EXPECT_EQ(table.GetRow(table.GetSelectedRow())->key, 100);
    table.Sort(0);
    // Descending order is a stable sort of its own, not the ascending one reversed: 100 still
    // stands before 104.
    EXPECT_EQ(Keys(), (std::vector<int32_t>{100, 104, 102, 101, 105, 103}));
    EXPECT_EQ(table.GetRow(table.GetSelectedRow())->key, 100);
    table.Sort(5); // a column no row has: every value is 0, nothing moves
    EXPECT_EQ(Keys(), (std::vector<int32_t>{100, 104, 102, 101, 105, 103}));
}

TEST_F(qxTableTest, HeaderClickSortsSortableColumnsOnly)
{
    Fill({u"2", u"1"});
    // The headers lie above the table's own rectangle, which starts at y 100, so a click at 90
    // hits a header and not a row.
    input.SetCursorPosition(150, 90); // the first header
    input.QueueTap(qxMouseButtonFirst);
    Frame();
    // Columns are not sortable until they are told to be, so the first click changes nothing; the
    // second, at the same place, sorts 1 before 2.
    EXPECT_EQ(Keys(), (std::vector<int32_t>{100, 101}));
    table.GetColumn(0)->sortable = true;
    input.QueueTap(qxMouseButtonFirst);
    Frame();
    EXPECT_EQ(Keys(), (std::vector<int32_t>{101, 100}));
}

TEST_F(qxTableTest, TableDrawsHeadersAboveAndCellsByColumnWidth)
{
    Fill({u"7", u"8"});
    table.GetColumn(0)->width = 120.0f;
    table.SetSelectedRow(1);
    batch->ClearDraws();
    Frame();
    const std::vector<qxRecordedDraw> texts = Draws("DrawTextAligned");
    // Two headers and two rows of two cells make six texts, the headers first and then the cells
    // row by row, which the indexes below rely on.
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[0].text, qxString(u"Header 1"));
    EXPECT_FLOAT_EQ(texts[0].position.y, 80.0f);
    // The second header starts at the table's left edge plus the first column's width, 100 + 120 =
    // 220. Headers are recorded in screen positions, cells in the table's viewport.
    EXPECT_FLOAT_EQ(texts[1].position.x, 220.0f);
    EXPECT_EQ(texts[5].text, qxString(u"101"));
    EXPECT_FLOAT_EQ(texts[5].position.x, 120.0f) << "inside the table's viewport";
    EXPECT_FLOAT_EQ(texts[5].position.y, 30.0f);
}

TEST_F(qxTableTest, RemovingRowsKeepsTheSelectionOnARealRow)
{
    Fill({u"a", u"b", u"c", u"d"});
    table.SetSelectedRow(2); // key 102
    table.RemoveRowByKey(100);
    // Removing a row above the selected one moves the index from 2 to 1, so that it still points
    // to key 102. A key that no row has, tried next, removes nothing.
    EXPECT_EQ(table.GetRow(table.GetSelectedRow())->key, 102);
    table.RemoveRowByKey(999);
    EXPECT_EQ(table.GetRowCount(), 3);
    // Three rows need only 90 pixels, but the content is not made lower than the view of 300.
    EXPECT_FLOAT_EQ(table.GetContentHeight(), 300.0f);
    table.RemoveRowByKey(102);
    EXPECT_EQ(table.GetSelectedRow(), -1);
    table.SetSelectedRow(2);
    table.RemoveRowByKey(103); // the last row, selected
    EXPECT_EQ(table.GetSelectedRow(), -1);
    table.SetSelectedRow(0);
    // An index past the end removes no row but still clears the selection.
    table.RemoveRow(7);
    EXPECT_EQ(table.GetSelectedRow(), -1);
    EXPECT_EQ(table.GetRowCount(), 1);
    table.Clear();
    EXPECT_EQ(table.GetRowCount(), 0);
    // A row that does not exist is a null pointer, so callers must check an index they are not
    // sure of.
    EXPECT_EQ(table.GetRow(0), nullptr);
}

TEST_F(qxTableTest, TableSelectsSilentlyAndAClickOutsideClearsTheSelection)
{
    Fill({u"a", u"b", u"c"});
    table.GetRow(1)->selectable = false;
    input.SetCursorPosition(150, 105);
    input.QueueTap(qxMouseButtonFirst);
    Frame();
    EXPECT_EQ(table.GetSelectedRow(), 0);
    EXPECT_TRUE(host.stack.IsTop(&table));
    // The list plays click.wav for such a click; the table reports the same kind of state message
    // without the sound.
    EXPECT_TRUE(Sounds().empty());
    EXPECT_EQ(TakeMessages(), Strings{"state " + Id(table) + " 0 0"});
    input.QueueTap(qxMouseButtonFirst);
    Frame(100);
    EXPECT_EQ(TakeMessages(), (Strings{"state " + Id(table) + " 0 0", "double " + Id(table)}));
    input.QueueTap(qxKeyDown);
    Frame();
    // Row 1 cannot be selected, so the key goes from 0 to 2, and the next press wraps from there
    // to 0.
    EXPECT_EQ(table.GetSelectedRow(), 2);
    input.QueueTap(qxKeyDown);
    Frame();
    EXPECT_EQ(table.GetSelectedRow(), 0);
    TakeMessages();
    input.SetCursorPosition(700, 550);
    input.QueueTap(qxMouseButtonFirst);
    Frame();
    // A click elsewhere takes the table off the stack and also drops its selection.
    EXPECT_EQ(table.GetSelectedRow(), -1);
    EXPECT_EQ(host.stack.Size(), 1);
}

class qxEditTest : public qxSectionTest
{
  protected:
    void SetUp() override
    {
        // The base fixture is set up first, since Add puts the controls into what it prepares.
        qxSectionTest::SetUp();
        Add(field, {100, 100}, {400, 20}); // the fixed font is 8 pixels a character
        Add(other, {100, 200}, {100, 20});
    }

    // Clicks the field at x (from its left) to start editing.
    void ClickField(int32_t x = 390)
    {
        input.SetCursorPosition(100 + x, 105);
        input.QueueTap(qxMouseButtonFirst);
        Frame();
    }

    qxNewEditField field;
    qxNewButton other{u"Other"};
};

TEST_F(qxEditTest, EditingSequences)
{
    struct Case
    {
        const char* name;
        const char16_t* start;
        // A case is a list of input steps, each run in a frame of its own, so that a step acts on
        // the text and caret the one before it has left.
        std::vector<std::function<void(qxScriptedInputDevice&)>> steps;
        const char16_t* expected;
        int32_t caret;
    };
    // The code and the text pointer are captured by value because the returned step runs long
    // after the helper has returned; the pointers lead to string literals, which outlive it.
    const auto key = [](int32_t code) { return [code](qxScriptedInputDevice& in) { in.QueueTap(code); }; };
    const auto type = [](const char16_t* text) { return [text](qxScriptedInputDevice& in) { in.QueueText(text); }; };
    // In insert in the middle, the caret starts at 3 behind abc, two steps left bring it to 1, and
    // XY goes in there, which gives aXYbc with the caret at 3. Deleting at either end changes
    // nothing, and moving past the end leaves the caret at the text's length.
    const Case cases[] = {
        {"type at the end", u"ab", {type(u"cd")}, u"abcd", 4},
        {"backspace at 0", u"abc", {key(199), key(14)}, u"abc", 0},
        {"delete at the end", u"abc", {key(211)}, u"abc", 3},
        {"delete in the middle", u"abc", {key(199), key(211)}, u"bc", 0},
        {"backspace in the middle", u"abc", {key(qxKeyLeft), key(14)}, u"ac", 1},
        {"insert in the middle", u"abc", {key(qxKeyLeft), key(qxKeyLeft), type(u"XY")}, u"aXYbc", 3},
        {"caret stays in range", u"ab", {key(qxKeyRight), key(qxKeyRight), key(207)}, u"ab", 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        field.SetText(c.start);
        ClickField();
        ASSERT_TRUE(field.IsEditing());
        for (const auto& step : c.steps)
        {
            step(input);
            Frame();
        }
        EXPECT_EQ(field.GetText(), qxString(c.expected));
        EXPECT_EQ(field.GetCaret(), c.caret);
        // Enter ends the edit, so the next case starts a new one with its own text; the message
        // this sends is thrown away.
        input.QueueTap(qxKeyEnter);
        Frame();
        TakeMessages();
    }
}

TEST_F(qxEditTest, FullFieldKeepsItsTextWhereverTheCaretIs)
{
    // At 8 pixels each, 256 characters need 2048, so with 4000 pixels it is the character limit
    // that stops the typing and not the width.
    field.SetSize({4000, 20});
    field.SetMaxWidth(4000.0f);
    qxString full;
    for (int32_t i = 0; i < 256; ++i)
        full += static_cast<char16_t>(u'a' + i % 26);
    field.SetText(full);
    ClickField(10); // the caret after the second character
    EXPECT_EQ(field.GetCaret(), 2);
    input.QueueText(u"XYZ");
    Frame();
    EXPECT_EQ(field.GetText(), full) << "nothing typed fits, nothing already there is lost";
    // This removes b before the caret and makes room for one character: X goes in at index 1, Y
    // and Z are dropped, and the caret ends at 2.
    input.QueueTap(14);
    Frame();
    input.QueueText(u"XYZ");
    Frame();
    EXPECT_EQ(field.GetText().Length(), 256);
    EXPECT_EQ(field.GetText().Substring({0, 3}), qxString(u"aXc"));
    // The last character must survive; an insertion that pushed the text along and cut its end
    // would lose it.
    EXPECT_EQ(field.GetText()[255], full[255]);
    EXPECT_EQ(field.GetCaret(), 2);

    // The field's width also limits: 400 - 14 pixels is 48 characters of 8.
    field.SetSize({400, 20});
    field.SetText(u"");
    // The field is still being edited, so the new size applies to the typing at once: 386 / 8 =
    // 48.25, and a 49th character would not fit. The maximum width of 4000 is still set, but the
    // smaller limit wins.
    input.QueueText(qxString(u"0123456789012345678901234567890123456789012345678901234567890123456789"));
    Frame();
    EXPECT_EQ(field.GetText().Length(), 48);
}

TEST_F(qxEditTest, FilterDropsDisallowedCharacters)
{
    field.SetFilter(qxFilterDigits);
    ClickField();
    input.QueueText(u"a1b2 3");
    Frame();
    EXPECT_EQ(field.GetText(), qxString(u"123"));
    // The filter changes in the middle of an edit and is applied to typed characters only, so the
    // digits already in the field stay.
    field.SetFilter(qxFilterLetters);
    input.QueueText(u"x9\u00e9-");
    Frame();
    EXPECT_EQ(field.GetText(), qxString(u"123x\u00e9"));
    field.SetFilter(qxFilterAlphanumeric);
    // The underscore does not count as alphanumeric, while the digit and the letter both pass.
    input.QueueText(u"_7q");
    Frame();
    EXPECT_EQ(field.GetText(), qxString(u"123x\u00e97q"));
}

TEST_F(qxEditTest, EnterEndsWithFlagOneAndLosingTheStackWithFlagZero)
{
    ClickField();
    EXPECT_TRUE(host.stack.IsTop(&field));
    // The field receives typed text only while it is registered as a text target, so the count
    // shows that the capture starts with the edit and ends with it.
    EXPECT_EQ(input.GetTextTargetCount(), 1u);
    input.QueueText(u"hi");
    // The text and the Enter key arrive in the same frame, and the text must be taken in before
    // the edit ends.
    input.QueueTap(qxKeyEnter);
    Frame();
    EXPECT_FALSE(field.IsEditing());
    EXPECT_EQ(field.GetText(), qxString(u"hi"));
    // The last number tells how the edit ended: 1 for Enter, and 0 below, where another control
    // takes the stack.
    EXPECT_EQ(TakeMessages(), Strings{"state " + Id(field) + " 0 1"});
    EXPECT_EQ(host.stack.Size(), 1);
    EXPECT_EQ(input.GetTextTargetCount(), 0u);

    ClickField();
    input.SetCursorPosition(120, 205); // the other button takes the stack
    input.QueueTap(qxMouseButtonFirst);
    Frame();
    EXPECT_FALSE(field.IsEditing());
    // The field ends its edit and reports it before the button reports its click, so whoever
    // handles the click already has the finished text.
    EXPECT_EQ(TakeMessages(), (Strings{"state " + Id(field) + " 0 0", "clicked " + Id(other)}));

    field.SetReadOnly(true);
    ClickField();
    EXPECT_FALSE(field.IsEditing());
}

TEST_F(qxEditTest, DeletedEditorStopsTheCapture)
{
    // The field is made with new so that it can be destroyed while it is still being edited. Its
    // destructor has to take it out of the stack and the text targets, as both would otherwise
    // keep a pointer to it.
    auto* const box = new qxNewEditField();
    Add(*box, {100, 300}, {200, 20});
    input.SetCursorPosition(150, 305);
    input.QueueTap(qxMouseButtonFirst);
    Frame();
    ASSERT_TRUE(box->IsEditing());
    delete box;
    EXPECT_EQ(input.GetTextTargetCount(), 0u);
    EXPECT_EQ(host.stack.Size(), 1);
    // Typing once more shows that no input is sent to the deleted field; getting through the frame
    // is the check.
    input.QueueText(u"after");
    Frame();
}

TEST_F(qxEditTest, TextBoxAppendsReportsEnterAndKeepsItsCopy)
{
    qxNewTextBox box;
    Add(box, {100, 400}, {300, 20});
    box.SetCaption(u"Name");
    box.SetTextOffset({50, 0});
    input.SetCursorPosition(160, 405);
    input.QueueTap(qxMouseButtonFirst);
    Frame();
    ASSERT_TRUE(box.IsEditing());
    EXPECT_TRUE(host.stack.IsTop(&box));
    input.QueueText(u"Ann");
    Frame();
    EXPECT_EQ(box.GetText(), qxString(u"Ann"));
    input.QueueTap(qxKeyPadEnter);
    Frame();
    EXPECT_TRUE(box.WasEntered());
    EXPECT_FALSE(box.IsEditing());
    EXPECT_EQ(TakeMessages(), Strings{"state " + Id(box) + " 0 1"});

    box.SetKeepCopy(true);
    box.SetAlwaysEditing(true);
    box.SetEditing(true);
    input.QueueText(u"xyz");
    Frame();
    // While the copy is kept, typed text does not reach it, and it is not saved up either: after
    // the switch is turned off, e is added to Ann and not to Annxyz.
    EXPECT_EQ(box.GetText(), qxString(u"Ann"));
    box.SetKeepCopy(false);
    input.QueueText(u"e");
    Frame();
    EXPECT_EQ(box.GetText(), qxString(u"Anne"));
    input.QueueTap(qxKeyEnter);
    Frame();
    EXPECT_TRUE(box.IsEditing()) << "always editing";
    // Enter does not end the edit while the box is always editing, so it is ended here by a call
    // before the box goes out of scope.
    box.SetEditing(false);
}

} // namespace
