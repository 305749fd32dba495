// qxNewEditField: editing keys, typed characters within the limits, the end of an edit, and the caret.
#include "ui/qxNewEditField.h"

#include "core/qxFont.h"
#include "ui/qxUI.h"

#include <algorithm>
#include <cmath>

namespace
{
// Edits one line of text in place: Input moves the caret and deletes by key, then passes the
// characters collected in m_typed through the filter and the limits. StartEditing and StopEditing
// pair up to register m_typed with the input device and take it off again. An edit lasts only
// while the field tops the focus stack; losing that place, a click outside or Enter ends it with a
// state-change message. Update advances the blink that Draw uses as the caret's alpha.
constexpr float kRepeatDelay = 0.25f;
constexpr float kRepeatInterval = 0.05f;
constexpr float kRightMargin = 14.0f;
// Input codes (keyboard scan codes) the editor reads beyond the engine's named ones.
constexpr int32_t kKeyBackspace = 14;
constexpr int32_t kKeyHome = 199;
constexpr int32_t kKeyEnd = 207;
} // namespace

qxNewEditField::qxNewEditField()
{
    m_background.color = {0.0f, 0.0f, 0.0f, 1.0f};
}

qxNewEditField::~qxNewEditField()
{
    // The device was given the address of m_typed, so it has to be taken back before that member
    // is destroyed.
    if (m_editing)
        StopEditing();
}

void qxNewEditField::SetText(const qxString& text)
{
    m_text.text = text;
    m_typed.text = qxString();
    m_caret = std::clamp(m_caret, 0, m_text.text.Length());
}

void qxNewEditField::StartEditing(qxFocusStack& stack)
{
    m_editing = true;
    m_caretTime = 0.0f;
    m_typed.text = qxString();
    if (qxInputDevice* const input = UI().Input())
        input->AddTextTarget(&m_typed);
    if (!stack.IsTop(this))
        stack.Push(this);
}

void qxNewEditField::StopEditing()
{
    m_editing = false;
    if (qxInputDevice* const input = UI().Input())
        input->RemoveTextTarget(&m_typed);
}

bool qxNewEditField::FitsLimits(const qxString& text) const
{
    const float width = m_text.GetFont(UI()) != nullptr ? m_text.GetFont(UI())->GetTextWidth(text) : 0.0f;
    // A field 200 wide with a text offset of 6 leaves 200 - 6 - 14 = 180 for the text, or
    // m_maxWidth when that is smaller.
    return width <= GetWidth() - m_text.offset.x - kRightMargin && width <= m_maxWidth && text.Length() <= m_maxLength;
}

bool qxNewEditField::EditKeys(qxInputDevice& input)
{
    qxString& text = m_text.text;
    if (input.IsRepeating(qxKeyLeft, kRepeatDelay, kRepeatInterval))
        m_caret = std::max(0, m_caret - 1);
    if (input.IsRepeating(qxKeyRight, kRepeatDelay, kRepeatInterval))
        m_caret = std::min(text.Length(), m_caret + 1);
    if (input.WasPressed(kKeyHome))
        m_caret = 0;
    if (input.WasPressed(kKeyEnd))
        m_caret = text.Length();
    bool deleted = false;
    if (input.IsRepeating(qxKeyDelete, kRepeatDelay, kRepeatInterval) && !text.IsEmpty() && m_caret < text.Length())
    {
        EraseCharAt(text, m_caret);
        deleted = true;
    }
    if (input.IsRepeating(kKeyBackspace, kRepeatDelay, kRepeatInterval) && !text.IsEmpty())
    {
        if (m_caret > 0)
        {
            // Removes the character left of the caret: in "abc" with the caret at 2, index 1 goes
            // and the caret drops to 1.
            EraseCharAt(text, m_caret - 1);
            --m_caret;
        }
        deleted = true;
    }
    m_caret = std::clamp(m_caret, 0, text.Length());
    return deleted;
}

void qxNewEditField::Input(qxFocusStack& stack)
{
    qxInputDevice* const input = UI().Input();
    if (!m_enabled || ParentDragging() || input == nullptr)
        return;
    RunWatchedKeys(stack);
    const qxPoint pointer = Pointer();
    m_mouse.Update(UI(), GetHitRect(), pointer);
    qxString& text = m_text.text;
    if (m_mouse.clicked)
    {
        if (!m_readOnly && !m_editing)
            StartEditing(stack);
        // The end is the fallback for a click left of the text, right of it, or without a font to
        // measure by.
        m_caret = text.Length();
        const float x = pointer.x - GetAbsolutePosition().x - m_text.offset.x;
        qxFont* const font = m_text.GetFont(UI());
        if (font != nullptr && x >= 0.0f && x < font->GetTextWidth(text))
        {
            int32_t index = 1;
            // With characters 10 wide, x = 25 passes the widths 10 and 20 and stops at index 3, so
            // the caret lands after the clicked character. Starting at 1 means a click on the
            // first character puts it after that one.
            while (index < text.Length() && font->GetTextWidth(text.Substring({0, index})) <= x)
                ++index;
            m_caret = index;
        }
    }
    bool deleted = false;
    if (stack.IsTop(this))
        deleted = EditKeys(*input);
    // Tested before the outside click: here another widget has already taken the top, so there is
    // nothing of this field's to pop.
    if (m_editing && !stack.IsTop(this))
    {
        StopEditing();
        SendStateChanged(0, 0);
    }
    else if (m_editing && m_mouse.outsideClick)
    {
        stack.PopIf(this);
        StopEditing();
        SendStateChanged(0, 0);
    }
    // Copied and emptied before the deletion test, so characters arriving in a pass that deletes
    // are dropped and not inserted in a later one.
    const qxString typed = FilterText(m_typed.text, m_filter);
    m_typed.text = qxString();
    if (!deleted)
    {
        // Only what fits goes in: text already there is never pushed out.
        for (int32_t i = 0; i < typed.Length(); ++i)
        {
            qxString candidate = text.Substring({0, m_caret});
            candidate += typed[i];
            candidate += text.SubstringFrom(m_caret);
            // The first character that does not fit ends the whole insertion: with "abc" and a
            // maximum length of 4, typing "xy" adds x and drops y.
            if (!FitsLimits(candidate))
                break;
            text = candidate;
            ++m_caret;
        }
    }
    // A text set from outside that breaks the limits loses its end.
    while (!text.IsEmpty() && !FitsLimits(text))
        text = text.Substring({0, text.Length() - 1});
    m_caret = std::clamp(m_caret, 0, text.Length());
    // Comes after the insertion, so characters typed in the same pass are already in the text when
    // the owner is told.
    if (m_editing && !m_readOnly && (input->WasPressed(qxKeyPadEnter) || input->WasPressed(qxKeyEnter)))
    {
        StopEditing();
        SendStateChanged(0, 1);
        stack.PopIf(this);
    }
}

void qxNewEditField::Update()
{
    if (!m_editing)
        return;
    m_caretTime += UI().Step();
    // The sine is positive for half of each period; Draw shows the caret only then, with this
    // value as its alpha.
    m_caretValue = std::sin(m_caretTime * 10.0f);
}

void qxNewEditField::Draw()
{
    if (!m_visible)
        return;
    const qxPoint position = GetClippedPosition();
    m_background.Draw(UI(), position, GetSize());
    m_text.Draw(UI(), position);
    qxFont* const font = m_text.GetFont(UI());
    if (!m_editing || !(m_caretValue > 0.0f) || font == nullptr)
        return;
    // Text() lets callers change the string without moving m_caret, so it is clamped again before
    // cutting.
    const qxString before = m_text.text.Substring({0, std::clamp(m_caret, 0, m_text.text.Length())});
    qxNewText caret(u"_");
    caret.font = font;
    caret.SetColor({m_caretColor.r, m_caretColor.g, m_caretColor.b, m_caretValue});
    caret.Draw(UI(), {position.x + font->GetTextWidth(before) + m_text.offset.x + 2.0f,
                      position.y + static_cast<float>(font->GetSize() / 4)});
}
