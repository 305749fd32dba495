// qxTextWidget: a focusable line of text whose highlight pulses while it is focused, with optional extra
// lines drawn beside it; the base of every option-page item.
#pragma once

#include "ui/qxFocusWidget.h"

#include <vector>

class qxFont;

struct qxExtraLine
{
    qxString text;
    int32_t x = 0;
    int32_t y = 0;
    qxFont* font = nullptr;
};

class qxTextWidget : public qxFocusWidget
{
  public:
    // Null font: the engine's default font, once the widget is on a screen.
    qxTextWidget(const qxString& text, qxFont* font);

    void SetScreen(qxMenuScreen* screen) override;
    void SetPosition(const qxIntPoint& point, bool centre) override;
    bool HitTest(const qxIntPoint& point) override;
    void Update(float step) override;
    void Draw() override;

    const qxString& GetText() const { return m_text; }
    void SetText(const qxString& text) { m_text = text; }
    qxFont* GetFont() const { return m_font; }
    float GetPulseAlpha() const { return m_pulseAlpha; }
    std::vector<qxExtraLine>& ExtraLines() { return m_extraLines; }

  protected:
    // The text's colour now: bright (the widget colour, alpha times the pulse) or greyed.
    qxColor TextColor() const;
    // Draws the text with the shadow, anchored top-left, with the alpha sprite shader.
    void DrawString(const qxString& text, qxFont* font, const qxIntPoint& position, const qxColor& color) const;
    static int32_t TextWidth(qxFont* font, const qxString& text);
    static int32_t FontSize(qxFont* font);
    // The root rectangle's top-left plus the focus offset while focused.
    qxIntPoint DrawOrigin() const;
    // The hit rectangle takes the text's size in the font.
    void FitHitRect();

    uint32_t m_pulseFlags = 0;
    float m_pulseAlpha = 1.0f;
    qxFont* m_font = nullptr;
    bool m_fontIsDefault = false;
    qxString m_text;
    std::vector<qxExtraLine> m_extraLines;
    qxIntPoint m_focusOffset{-2, 2};
};
