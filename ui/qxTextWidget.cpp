// qxTextWidget: text placement, the pulse and drawing.
#include "ui/qxTextWidget.h"

#include "core/qxFont.h"
#include "core/qxSpriteBatch.h"
#include "ui/qxUI.h"

#include <algorithm>

namespace
{
// Keeps a line of text, its extra lines and the rectangle that catches the pointer in step with
// the font and the focus. Update refits the rectangle and moves the pulse, TextColor turns the
// pulse into alpha, and Draw and HitTest both start from DrawOrigin so that extra lines are hit
// where they are drawn. A widget made without a font measures zero until SetScreen supplies the
// default one.
constexpr uint32_t kRising = 1;
constexpr uint32_t kTopLeftAnchors = 9;
} // namespace

qxTextWidget::qxTextWidget(const qxString& text, qxFont* font)
    : m_font(font), m_fontIsDefault(font == nullptr), m_text(text)
{
    FitHitRect();
    // A null font measures 0, so the root rectangle gets a fixed height that does not depend on
    // the font.
    m_rect.bottom = m_rect.top + 24;
}

void qxTextWidget::SetScreen(qxMenuScreen* screen)
{
    qxFocusWidget::SetScreen(screen);
    if (m_fontIsDefault)
    {
        m_font = UI().DefaultFont();
        FitHitRect();
    }
}

void qxTextWidget::FitHitRect()
{
    m_hitRect.right = m_hitRect.left + TextWidth(m_font, m_text);
    m_hitRect.bottom = m_hitRect.top + FontSize(m_font);
}

int32_t qxTextWidget::TextWidth(qxFont* font, const qxString& text)
{
    return font != nullptr ? TruncateToInt(font->GetTextWidth(text)) : 0;
}

int32_t qxTextWidget::FontSize(qxFont* font)
{
    return font != nullptr ? font->GetSize() : 0;
}

// Centring uses the hit rectangle's current width, which is 0 for a default-font widget not yet on
// a screen; its left edge then lands on the point itself. The root rectangle follows by its
// top-left corner, so the two stay aligned.
void qxTextWidget::SetPosition(const qxIntPoint& point, bool centre)
{
    MoveRect(m_hitRect, point, centre);
    MoveRect(m_rect, {m_hitRect.left, m_hitRect.top}, false);
}

bool qxTextWidget::HitTest(const qxIntPoint& point)
{
    if (qxFocusWidget::HitTest(point))
        return true;
    const qxIntPoint origin = DrawOrigin();
    for (const qxExtraLine& line : m_extraLines)
    {
        qxFont* const font = line.font != nullptr ? line.font : m_font;
        const qxIntRect rect{origin.x + line.x, origin.y + line.y, origin.x + line.x + TextWidth(font, line.text),
                             origin.y + line.y + FontSize(font)};
        if (HitRect(rect, point))
            return true;
    }
    return false;
}

void qxTextWidget::Update(float step)
{
    // SetText does not measure, so a changed text gets its new hit size here.
    FitHitRect();
    if (!IsFocused())
    {
        // The pulse's direction is kept: focused again, it goes on the way it went.
        m_pulseAlpha = std::min(1.0f, m_pulseAlpha + 4.0f * step);
        return;
    }
    // The focused pulse swings between 1 and 0.25 at 2 per second, 0.375 seconds each way.
    // Clamping at each end before turning keeps a long frame from overshooting: from 0.5, a step
    // of 0.25 would reach 0 but stops at 0.25.
    if ((m_pulseFlags & kRising) == 0)
    {
        m_pulseAlpha -= 2.0f * step;
        if (m_pulseAlpha <= 0.25f)
        {
            m_pulseAlpha = 0.25f;
            m_pulseFlags |= kRising;
        }
    }
    else
    {
        m_pulseAlpha += 2.0f * step;
        if (m_pulseAlpha >= 1.0f)
        {
            m_pulseAlpha = 1.0f;
            m_pulseFlags &= ~kRising;
        }
    }
}

qxColor qxTextWidget::TextColor() const
{
    if (IsEnabled() || (m_state & qxStateAlwaysBright) != 0)
        return {m_color.r, m_color.g, m_color.b, m_color.a * m_pulseAlpha};
    // The grey is multiplied by the widget colour, so a tinted widget stays tinted when disabled,
    // and the pulse still drives its alpha.
    const qxColor grey(127, 127, 152, m_pulseAlpha);
    return {grey.r * m_color.r, grey.g * m_color.g, grey.b * m_color.b, grey.a * m_color.a};
}

qxIntPoint qxTextWidget::DrawOrigin() const
{
    if (!IsFocused())
        return {m_rect.left, m_rect.top};
    return {m_rect.left + m_focusOffset.x, m_rect.top + m_focusOffset.y};
}

void qxTextWidget::DrawString(const qxString& text, qxFont* font, const qxIntPoint& position,
                              const qxColor& color) const
{
    qxSpriteBatch* const batch = UI().Batch();
    if (batch == nullptr || font == nullptr)
        return;
    batch->DrawTextAligned(text, font, kTopLeftAnchors,
                           {static_cast<float>(position.x), static_cast<float>(position.y)}, kTopLeftAnchors, color,
                           batch->GetAlphaShader(), true);
}

void qxTextWidget::Draw()
{
    const qxColor color = TextColor();
    const qxIntPoint origin = DrawOrigin();
    DrawString(m_text, m_font, origin, color);
    for (const qxExtraLine& line : m_extraLines)
        DrawString(line.text, line.font != nullptr ? line.font : m_font, {origin.x + line.x, origin.y + line.y}, color);
}
