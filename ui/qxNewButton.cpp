// qxNewButton: hover, click and the drawing of one or several centred lines.
#include "ui/qxNewButton.h"

#include "ui/qxUI.h"
#include "ui/qxWidgetMessages.h"

// Turns pointer state into focus-stack moves, sounds and a click message, then draws either the
// single text or the list of lines. Input pushes the button when the pointer enters and pops it
// when the pointer leaves. Once a line exists, Draw leaves the single text out.
qxNewButton::qxNewButton() = default;

qxNewButton::qxNewButton(const qxString& text) : m_text(text)
{
}

void qxNewButton::SetLine(int32_t n, const qxString& text)
{
    if (n >= 0 && n < static_cast<int32_t>(m_lines.size()))
        m_lines[static_cast<size_t>(n)].text = text;
    else
        m_lines.emplace_back(text);
}

void qxNewButton::Input(qxFocusStack& stack)
{
    if (!m_enabled || !m_visible || ParentDragging())
        return;
    RunWatchedKeys(stack);
    // Read before the push or pop below, so the pulse follows a hover change one Input call later.
    m_text.pulseOn = stack.IsTop(this);
    m_mouse.Update(UI(), GetHitRect(), Pointer());
    if (m_mouse.inside && !stack.IsTop(this))
    {
        stack.Push(this);
        float& hover = HoverTimer();
        if (hover > 0.1f)
        {
            PlaySound(hoverSound);
            hover = 0.0f;
        }
    }
    else if (!m_mouse.inside && stack.IsTop(this))
    {
        stack.PopIf(this);
    }
    if (m_mouse.clicked)
    {
        m_mouse.clicked = false;
        PlaySound(m_refuse ? refuseSound : clickSound);
        SendClicked(qxItemClicked);
    }
}

void qxNewButton::Draw()
{
    if (!m_visible)
        return;
    const qxPoint position = GetClippedPosition();
    m_background.Draw(UI(), position, GetSize());
    if (m_lines.empty())
    {
        m_text.Draw(UI(), position);
        return;
    }
    float y = position.y;
    for (qxNewText& line : m_lines)
    {
        line.SetColor(m_color);
        line.Draw(UI(), {position.x + (GetWidth() - line.GetWidth(UI())) / 2.0f, y});
        // The step is cut to a whole number: font size 15 at spacing 1.3 gives 19.5, so the next
        // line starts 19 lower.
        y += static_cast<float>(TruncateToInt(static_cast<float>(line.GetFontSize(UI())) * m_lineSpacing));
    }
}
