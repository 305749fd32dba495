// qxKeyBindingWidget: column selection, capture of the next input, unbinding and drawing of the names.
#include "ui/qxKeyBindingWidget.h"

#include "core/qxEngine.h"
#include "core/qxFont.h"
#include "core/qxInputDevice.h"
#include "ui/qxMenuScreen.h"
#include "ui/qxMenuShared.h"
#include "ui/qxUI.h"

namespace
{
// Edits the control binding kept in the holder, in one of two modes. Normally Input lets the base
// class run, then reads the column keys and Delete. During a capture it does nothing but poll
// ScanInput until an input arrives, stores the code and both names, and calls Activate a second
// time to finish. HitTest, Input and Draw all go through SelectedColumn, so pointing, keys and
// drawing agree on the column being edited. The binding is changed in place, and Notify then
// reports it through the holder.
constexpr int32_t kLastScannedCode = 1510;
constexpr float kMouseThreshold = 5.0f;
constexpr float kControllerThreshold = 0.9f;
constexpr float kNameWidth = 150.0f;

// Code for a value at or past the threshold: `negative` at or below -threshold, the next code at or above it.
int32_t Direction(float value, float threshold, int32_t negative)
{
    // With a threshold of 0.9 and `negative` 128, -0.95 gives 128, 0.95 gives 129 and 0.5 gives
    // -1.
    if (value <= -threshold)
        return negative;
    if (value >= threshold)
        return negative + 1;
    return -1;
}
} // namespace

qxKeyBindingWidget::qxKeyBindingWidget(const qxString& caption, qxWidgetValue<qxControlBinding>* holder)
    : qxTextWidget(caption, nullptr), m_holder(holder)
{
    // The holder points back at its row; without a holder the row draws only its caption and takes
    // no input.
    if (m_holder != nullptr)
        m_holder->widget = this;
}

int32_t& qxKeyBindingWidget::SelectedColumn()
{
    // A reference, because callers assign through it: a change made on one row is seen by the rows
    // sharing the column.
    qxMenuScreen* const screen = GetScreen();
    return screen != nullptr ? screen->GetShared().keyBindingColumn : m_ownColumn;
}

qxIntRect qxKeyBindingWidget::ColumnRect(int32_t column) const
{
    const qxIntPoint offset = column == 0 ? m_column1 : m_column2;
    const qxString name = m_holder == nullptr ? qxString()
                          : column == 0       ? m_holder->current.primaryName
                                              : m_holder->current.secondaryName;
    // By the default offsets, a row whose left edge is at 100 has its columns at 350 and 500.
    const int32_t left = m_rect.left + offset.x;
    const int32_t top = m_rect.top + offset.y;
    return {left, top, left + TextWidth(m_font, name), top + FontSize(m_font)};
}

bool qxKeyBindingWidget::HitTest(const qxIntPoint& point)
{
    // A hit accepted here leaves the column as it was; only a hit on one of the names selects one.
    if (qxTextWidget::HitTest(point))
        return true;
    if (!IsEnabled())
        return false;
    if (ColumnRect(0).Contains(point))
    {
        SelectedColumn() = 0;
        return true;
    }
    if (m_secondColumn && ColumnRect(1).Contains(point))
    {
        SelectedColumn() = 1;
        return true;
    }
    return false;
}

void qxKeyBindingWidget::Notify()
{
    if (m_holder != nullptr)
        m_holder->Change(m_holder->current);
}

int32_t qxKeyBindingWidget::ScanInput(qxInputDevice* input)
{
    if (input == nullptr)
        return -1;
    // Ascending order settles several presses in one frame: the lowest code wins, and a press wins
    // over mouse movement and controllers.
    for (int32_t code = 0; code <= kLastScannedCode; ++code)
    {
        if (input->WasPressed(code))
            return code;
    }
    const qxVector3& motion = input->GetMouseMotion();
    // Each axis has two codes, negative first: x at -6 gives qxMouseAxisFirst, y at 6 gives
    // qxMouseAxisFirst + 3.
    const float mouse[3] = {motion.x, motion.y, motion.z};
    for (int32_t axis = 0; axis < 3; ++axis)
    {
        // Strict here: a movement of exactly 5 is none.
        if (mouse[axis] < -kMouseThreshold)
            return qxMouseAxisFirst + 2 * axis;
        if (mouse[axis] > kMouseThreshold)
            return qxMouseAxisFirst + 2 * axis + 1;
    }
    for (int32_t n = 0; n < input->GetControllerCount(); ++n)
    {
        // Each controller has its own block of codes: the axes use base + 128 to 133, the sliders
        // base + 134 to 137.
        const int32_t base = qxControllerFirst + qxControllerCodes * n;
        const qxVector3& axes = input->GetControllerAxes(n);
        const float values[3] = {axes.x, axes.y, axes.z};
        for (int32_t m = 0; m < 3; ++m)
        {
            const int32_t code = Direction(values[m], kControllerThreshold, base + 128 + 2 * m);
            if (code >= 0)
                return code;
        }
        for (int32_t j = 0; j < 2; ++j)
        {
            const int32_t code = Direction(input->GetControllerSlider(n, j), kControllerThreshold, base + 134 + 2 * j);
            if (code >= 0)
                return code;
        }
    }
    return -1;
}

void qxKeyBindingWidget::Input(const qxIntPoint& pointer)
{
    qxInputDevice* const input = UI().Input();
    if (input == nullptr || m_holder == nullptr)
        return;
    qxControlBinding& action = m_holder->current;
    // The base class is not run while capturing, so Enter, Delete and the arrows can be bound
    // instead of acting on the row.
    if (m_capturing)
    {
        const int32_t code = ScanInput(input);
        if (code < 0)
            return;
        (SelectedColumn() == 0 ? action.primaryCode : action.secondaryCode) = code;
        // One input cannot fill both columns. The primary keeps it, even when the capture was for
        // the secondary: with primary 30, capturing 30 as secondary leaves the secondary at -1.
        if (action.primaryCode == action.secondaryCode)
            action.secondaryCode = -1;
        // Both names are renewed, since the duplicate rule may have changed the column that was
        // not selected.
        action.primaryName = input->GetInputName(action.primaryCode);
        action.secondaryName = input->GetInputName(action.secondaryCode);
        // m_capturing is true here, so this ends the capture. It must follow the writes above,
        // because it notifies the holder.
        Activate(qxActivateEnter);
        return;
    }
    // Enter may start a capture here; the column keys and Delete are still read in this frame.
    qxFocusWidget::Input(pointer);
    if (m_secondColumn)
    {
        if (input->IsRepeating(qxKeyLeft, 0.25f, 0.05f) || input->IsRepeating(qxKeyRight, 0.25f, 0.05f))
        {
            SelectedColumn() = SelectedColumn() == 0 ? 1 : 0;
            UI().PlayMenuSound(u"Click.WAV");
        }
    }
    else
    {
        // The shared column may have been left at 1 by another row; here that would send a capture
        // or Delete to the undrawn secondary.
        SelectedColumn() = 0;
    }
    if (input->WasPressed(qxKeyDelete))
    {
        const int32_t column = SelectedColumn();
        (column == 0 ? action.primaryCode : action.secondaryCode) = -1;
        (column == 0 ? action.primaryName : action.secondaryName) = input->GetInputName(-1);
        UI().PlayMenuSound(u"Click.WAV");
        Notify();
    }
}

void qxKeyBindingWidget::Activate(int32_t)
{
    m_capturing = !m_capturing;
    // Runs at the start of a capture too, when the binding is still unchanged.
    Notify();
    UI().PlayMenuSound(u"Click.WAV");
    if (qxMenuScreen* const screen = GetScreen())
    {
        // The screen gives up mouse and keyboard during the capture, so the captured input does
        // not also move the focus.
        screen->SetCursorVisible(!m_capturing);
        screen->SetKeyboardInput(!m_capturing);
        screen->SetMouseInput(!m_capturing);
    }
}

qxString qxKeyBindingWidget::FitName(const qxString& name, qxFont* font, float maxWidth)
{
    if (font == nullptr || font->GetTextWidth(name) <= maxWidth)
        return name;
    qxString cut = name;
    // With characters 10 wide and a limit of 150, an 18-character name is cut to 15. The length
    // test ends the loop at an empty name, leaving just the dots.
    while (cut.Length() > 0 && font->GetTextWidth(cut) > maxWidth)
        cut = cut.Substring({0, cut.Length() - 1});
    return cut + qxString(u"...");
}

void qxKeyBindingWidget::Draw()
{
    qxTextWidget::Draw();
    if (m_holder == nullptr)
        return;
    const qxColor white(1.0f, 1.0f, 1.0f, 1.0f);
    for (int32_t column = 0; column < (m_secondColumn ? 2 : 1); ++column)
    {
        const bool selected = column == SelectedColumn();
        const qxString& name = column == 0 ? m_holder->current.primaryName : m_holder->current.secondaryName;
        const qxIntRect rect = ColumnRect(column);
        qxIntPoint position{rect.left, rect.top};
        // Only the drawing shifts; ColumnRect, and with it the hit area, stays put.
        if (selected && IsFocused())
            position = {position.x - 2, position.y + 2};
        qxColor color = white;
        if (selected)
            color = m_capturing ? qxColor(64, 128, 160, 1.0f) : qxColor(1.0f, 1.0f, 1.0f, m_pulseAlpha);
        DrawString(FitName(name, m_font, kNameWidth), m_font, position, color);
    }
}
