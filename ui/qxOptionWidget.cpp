// qxOptionWidget: stepping through the enabled options, and showing the chosen one.
#include "ui/qxOptionWidget.h"

#include "core/qxInputDevice.h"
#include "ui/qxUI.h"

// Lets the player step through a list of texts, with the chosen index kept in the holder rather
// than here. Keys and clicks both end in Next or Previous, which look for an enabled option and
// pass it to Choose. Drawing and hit testing share ShownIndex and ValueRect, so the clickable area
// follows the visible text. The holder is not owned and must stay alive while the widget uses it;
// without one the index is -1.
qxOptionWidget::qxOptionWidget(const qxString& caption, const std::vector<qxString>& options,
                               qxWidgetValue<int32_t>* holder, qxFont* font)
    : qxTextWidget(caption, font), m_options(options), m_holder(holder), m_enabled(options.size(), true)
{
    if (m_holder != nullptr)
    {
        m_holder->widget = this;
        m_holder->Change(m_holder->current);
    }
}

void qxOptionWidget::SetOptionEnabled(int32_t option, bool on)
{
    // Options outside the list are ignored. Disabling the current option leaves it chosen; it is
    // passed over only in later steps.
    if (option >= 0 && option < static_cast<int32_t>(m_enabled.size()))
        m_enabled[static_cast<size_t>(option)] = on;
}

void qxOptionWidget::Choose(int32_t candidate)
{
    // Set even when the search came back to the current option; the holder's Change is called only
    // for a different index.
    m_changed = true;
    if (m_holder != nullptr && candidate != m_holder->current)
        m_holder->Change(candidate);
    UI().PlayMenuSound(u"Click.WAV");
}

void qxOptionWidget::Next()
{
    const int32_t count = static_cast<int32_t>(m_options.size());
    const int32_t index = GetIndex();
    // At the last option without wrapping nothing happens, not even the click sound.
    if (count == 0 || (!m_wrap && index == count - 1))
        return;
    // The second modulo keeps a negative index in range. No choice (-1) leads to option 0, and the
    // last option leads back to 0.
    int32_t candidate = ((index + 1) % count + count) % count;
    // With four options, option 2 disabled and index 1, the candidate moves from 2 to 3. The count
    // of tries ends the search even when all are disabled.
    for (int32_t tries = 0; tries < count && !m_enabled[static_cast<size_t>(candidate)]; ++tries)
        candidate = (candidate + 1) % count;
    Choose(candidate);
}

void qxOptionWidget::Previous()
{
    const int32_t count = static_cast<int32_t>(m_options.size());
    const int32_t index = GetIndex();
    if (count == 0 || (!m_wrap && index == 0))
        return;
    // Index 0, no choice and an index beyond the list all lead to the last option.
    int32_t candidate = index - 1 < 0 || index - 1 >= count ? count - 1 : index - 1;
    for (int32_t tries = 0; tries < count && !m_enabled[static_cast<size_t>(candidate)]; ++tries)
        candidate = candidate == 0 ? count - 1 : candidate - 1;
    Choose(candidate);
}

void qxOptionWidget::Input(const qxIntPoint& pointer)
{
    qxFocusWidget::Input(pointer);
    qxInputDevice* const input = UI().Input();
    if (input == nullptr || m_options.empty())
        return;
    if (input->IsRepeating(qxKeyLeft, m_repeatDelay, m_repeatInterval))
        Previous();
    if (input->IsRepeating(qxKeyRight, m_repeatDelay, m_repeatInterval))
        Next();
}

void qxOptionWidget::Activate(int32_t kind)
{
    if (m_options.empty())
        return;
    // The left button steps forward, although the left arrow key steps back.
    if (kind == qxActivateEnter || kind == qxActivateLeft)
        Next();
    else if (kind == qxActivateRight)
        Previous();
}

int32_t qxOptionWidget::ShownIndex() const
{
    // No option chosen shows nothing, a preview included.
    int32_t index = GetIndex();
    if (index == -1)
        return -1;
    // The preview replaces the real choice only while the widget is disabled.
    if (!IsEnabled() && m_previewIndex != -1)
        index = m_previewIndex;
    // Any index outside the list becomes -1, so callers need only check for a negative result
    // before indexing m_options.
    return index >= 0 && index < static_cast<int32_t>(m_options.size()) ? index : -1;
}

qxIntRect qxOptionWidget::ValueRect(int32_t shown) const
{
    const int32_t left = m_rect.left + m_valuePosition.x;
    const int32_t top = m_rect.top + m_valuePosition.y;
    // The index must be valid here. With the widget's left at 100 and the value 250 further in, a
    // text 80 wide spans 350 to 430.
    return {left, top, left + TextWidth(m_font, m_options[static_cast<size_t>(shown)]), top + FontSize(m_font)};
}

bool qxOptionWidget::HitTest(const qxIntPoint& point)
{
    if (qxFocusWidget::HitTest(point))
        return true;
    // The value's text counts as part of the widget as well, as wide as the option shown at the
    // moment.
    const int32_t shown = ShownIndex();
    return shown >= 0 && HitRect(ValueRect(shown), point);
}

void qxOptionWidget::Draw()
{
    qxTextWidget::Draw();
    const int32_t shown = ShownIndex();
    if (shown < 0)
        return;
    // The always-bright state keeps a disabled widget's value white; otherwise it turns grey. Both
    // colours take the pulse alpha.
    const bool bright = IsEnabled() || (m_state & qxStateAlwaysBright) != 0;
    const qxColor color = bright ? qxColor(1.0f, 1.0f, 1.0f, m_pulseAlpha) : qxColor(127, 127, 152, m_pulseAlpha);
    const qxIntRect rect = ValueRect(shown);
    DrawString(m_options[static_cast<size_t>(shown)], m_font, {rect.left, rect.top}, color);
}
