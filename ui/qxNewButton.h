// qxNewButton: a clickable text of the section screens. It takes the focus stack while the pointer is over
// it, plays its hover and click sounds, and tells its owner qxItemClicked.
#pragma once

#include "ui/qxNewMouseState.h"
#include "ui/qxNewText.h"
#include "ui/qxNewWidget.h"

#include <vector>

class qxNewButton : public qxNewWidget
{
  public:
    qxNewButton();
    explicit qxNewButton(const qxString& text);

    void Input(qxFocusStack& stack) override;
    void Draw() override;

    // Sets line n, or appends a line when n is past the end.
    void SetLine(int32_t n, const qxString& text);
    qxNewText& Text() { return m_text; }
    const std::vector<qxNewText>& Lines() const { return m_lines; }
    // A refusing button plays the refusal sound instead of the click sound (and still reports the click).
    void SetRefuse(bool on) { m_refuse = on; }
    // The colour the lines are drawn in (white until set).
    void SetLinesColor(const qxColor& color) { m_color = color; }
    const qxColor& GetLinesColor() const { return m_color; }
    const qxNewMouseState& GetMouse() const { return m_mouse; }

    qxString hoverSound = u"MouseOver.wav";
    qxString clickSound = u"click.wav";
    qxString refuseSound = u"false.wav";

  private:
    qxNewText m_text;
    qxNewMouseState m_mouse;
    qxColor m_color{1.0f, 1.0f, 1.0f, 1.0f};
    std::vector<qxNewText> m_lines;
    bool m_refuse = false;
    float m_lineSpacing = 1.3f;
};
