// qxNewTextBox: starting an edit, Enter, the kept copy, filters and limits, drawing.
#include "ui/qxNewTextBox.h"

#include "core/qxFont.h"
#include "core/qxSpriteBatch.h"
#include "core/qxTexture.h"
#include "ui/qxUI.h"
#include "ui/qxWidgetMessages.h"

#include <cmath>

namespace
{
// Edits one captioned line of text. While editing, the input device writes into m_typed, and Input
// then puts that text right in a fixed order: kept copy, filter, limits. A click starts an edit
// and takes the focus stack, Enter ends it and tells the owner, and Update drives the blinking
// caret that Draw shows.
constexpr float kMargin = 14.0f;
constexpr float kTextIndent = 7.0f;
} // namespace

qxNewTextBox::qxNewTextBox() = default;

qxFont* qxNewTextBox::Font() const
{
    return UI().DefaultFont();
}

// The input device holds the address of m_typed during an edit, so the capture has to end before
// that member is destroyed.
qxNewTextBox::~qxNewTextBox()
{
    if (m_editing)
        SetEditing(false);
}

void qxNewTextBox::SetBackgroundTexture(std::unique_ptr<qxTexture> texture)
{
    m_backgroundTexture = std::move(texture);
}

void qxNewTextBox::SetEditing(bool on)
{
    qxInputDevice* const input = UI().Input();
    // Acting only on a change keeps the same target from being added twice or removed when it was
    // not added.
    if (input != nullptr && on != m_editing)
    {
        if (on)
            input->AddTextTarget(&m_typed);
        else
            input->RemoveTextTarget(&m_typed);
    }
    m_editing = on;
    m_caretTime = 0.0f;
}

void qxNewTextBox::SetKeepCopy(bool on)
{
    m_readOnly = on;
    // The copy is taken once, here. Input writes it back over m_typed on each call, so a later
    // SetText does not last while read-only is on.
    if (on)
        m_keptCopy = m_typed.text;
}

float qxNewTextBox::Width(const qxString& text) const
{
    return Font() != nullptr ? Font()->GetTextWidth(text) : 0.0f;
}

bool qxNewTextBox::FitsLimits(const qxString& text) const
{
    const float width = Width(text);
    // Every limit has to hold. A box 200 wide allows 186 of text, and a background picture 150
    // wide lowers that to 136. A length equal to m_maxLength still fits.
    if (width > GetWidth() - kMargin || width > m_maxWidth || text.Length() > m_maxLength)
        return false;
    return m_backgroundTexture == nullptr ||
           width <= static_cast<float>(m_backgroundTexture->GetImageWidth()) - kMargin;
}

void qxNewTextBox::Input(qxFocusStack& stack)
{
    qxInputDevice* const input = UI().Input();
    if (input == nullptr)
        return;
    if (!m_alwaysEditing && !m_editing && input->WasPressed(qxMouseButtonFirst))
    {
        const qxPoint pointer = Pointer();
        // The drawn position is in the clip viewport; the pointer test needs the screen.
        const qxPoint origin = GetAbsolutePosition();
        const float fontSize = Font() != nullptr ? static_cast<float>(Font()->GetSize()) : 0.0f;
        const qxRect caption = MakeRect(origin, {Width(m_caption), fontSize});
        // Without a picture the clickable area is m_maxWidth wide and one font size high, starting
        // at the text offset from the caption.
        const qxPoint area = m_backgroundTexture != nullptr
                                 ? qxPoint(static_cast<float>(m_backgroundTexture->GetImageWidth()),
                                           static_cast<float>(m_backgroundTexture->GetImageHeight()))
                                 : qxPoint(m_maxWidth, fontSize);
        const qxRect text = MakeRect({origin.x + m_textOffset.x, origin.y + m_textOffset.y}, area);
        if (caption.Contains(pointer) || text.Contains(pointer))
        {
            SetEditing(true);
            // Checking the top first avoids a second entry for a box that already has the focus.
            if (!stack.IsTop(this))
                stack.Push(this);
        }
    }
    if (m_editing && (input->WasPressed(qxKeyPadEnter) || input->WasPressed(qxKeyEnter)))
    {
        // An always-editing box keeps its capture and its place on the stack after Enter; it only
        // reports.
        if (!m_alwaysEditing)
        {
            SetEditing(false);
            stack.PopIf(this);
        }
        // Set before the message goes out, so the owner's handler already sees WasEntered. It
        // stays true until ClearEntered.
        m_entered = true;
        SendStateChanged(0, 1);
    }
    // Restored before the filter and the limits, so the kept text goes through them too.
    if (m_readOnly)
        m_typed.text = m_keptCopy;
    qxString& text = m_typed.text;
    text = FilterText(text, m_filter);
    // Characters go from the end until the rest fits: with a maximum length of 5, "abcdefg"
    // becomes "abcde". The empty check ends the loop when even no text would fit, as in a box
    // narrower than the margin.
    while (!text.IsEmpty() && !FitsLimits(text))
        text = text.Substring({0, text.Length() - 1});
}

void qxNewTextBox::Update()
{
    if (!m_editing)
        return;
    m_caretTime += UI().Step();
    // The sine is positive for half of each cycle of about 0.63 time units, so the caret shows for
    // about 0.31 and hides as long.
    m_caretValue = std::sin(m_caretTime * 10.0f);
}

void qxNewTextBox::Draw()
{
    qxSpriteBatch* const batch = UI().Batch();
    m_drawnPosition = GetClippedPosition();
    if (!m_visible || batch == nullptr || Font() == nullptr)
        return;
    const qxColor white(1.0f, 1.0f, 1.0f, 1.0f);
    const auto text = [&](const qxString& line, float x, float y) {
        batch->DrawTextAligned(line, Font(), 9, {x, y}, 9, white, batch->GetAlphaShader(), true);
    };
    text(m_caption, m_drawnPosition.x, m_drawnPosition.y);
    const qxPoint box(m_drawnPosition.x + m_textOffset.x, m_drawnPosition.y + m_textOffset.y);
    if (m_backgroundTexture != nullptr)
    {
        const qxRect source(0.0f, 0.0f, static_cast<float>(m_backgroundTexture->GetImageWidth()),
                            static_cast<float>(m_backgroundTexture->GetImageHeight()));
        // Drawn before the typed text, which would otherwise be covered.
        batch->DrawSprite(m_backgroundTexture.get(), source, box, white, batch->GetAlphaShader());
    }
    text(m_typed.text, box.x + kTextIndent, box.y);
    if (m_editing && m_caretValue > 0.0f)
        text(u"_", box.x + kTextIndent + Width(m_typed.text), box.y);
}
