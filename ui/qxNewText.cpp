// qxNewText: drawing, the fade-in and box placement.
#include "ui/qxNewText.h"

#include "core/qxFont.h"
#include "core/qxSpriteBatch.h"
#include "ui/qxUI.h"

#include <algorithm>

// Measures, places and draws one line of text, with each method finding its font through GetFont,
// so sizes always match what is drawn. Draw also advances the fade, which therefore runs only
// while the text is being drawn.
qxFont* qxNewText::GetFont(const qxUI& ui) const
{
    return font != nullptr ? font : ui.DefaultFont();
}

void qxNewText::SetColor(const qxColor& newColor)
{
    // With both colours equal no fade follows. A fade starts when current is given a lower alpha
    // than color.
    color = newColor;
    current = newColor;
}

float qxNewText::GetWidth(const qxUI& ui) const
{
    qxFont* const drawn = GetFont(ui);
    return drawn != nullptr ? drawn->GetTextWidth(text) : 0.0f;
}

int32_t qxNewText::GetFontSize(const qxUI& ui) const
{
    qxFont* const drawn = GetFont(ui);
    return drawn != nullptr ? drawn->GetSize() : 0;
}

void qxNewText::PlaceInBox(const qxUI& ui, const qxPoint& position, float boxHeight)
{
    offset.x = position.x;
    // A 40-high box with a 20-high font gives (40 - 20) x 0.25 = 5 below the position.
    offset.y =
        position.y + static_cast<float>(TruncateToInt((boxHeight - static_cast<float>(GetFontSize(ui))) * 0.25f));
}

void qxNewText::Draw(const qxUI& ui, const qxPoint& position)
{
    qxSpriteBatch* const batch = ui.Batch();
    qxFont* const drawn = GetFont(ui);
    if (!visible || drawn == nullptr || batch == nullptr)
        return;
    if (pulseOn)
    {
        current = color;
        current.a = GetPulse(ui.Time());
    }
    else if (current.a < color.a)
    {
        // The min stops the fade exactly at the look alpha; a step of 0.1 adds 0.05.
        current.a = std::min(color.a, current.a + ui.Step() * 0.5f);
    }
    batch->DrawTextAligned(text, drawn, 9, {position.x + offset.x, position.y + offset.y}, 9, current,
                           batch->GetAlphaShader(), flags != 0);
}
