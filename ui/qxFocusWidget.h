// qxFocusWidget: a widget that can be focused, enabled and disabled, hit by the mouse within its hit
// rectangle, and activated by the mouse buttons or Enter.
#pragma once

#include "base/qxColor.h"
#include "base/qxString.h"
#include "ui/qxWidget.h"

// State bits.
enum : uint32_t
{
    qxStateFocused = 1,
    qxStateEnabled = 2,
    qxStateAlwaysBright = 4,
    qxStateFocusable = 16,
};

class qxFocusWidget : public qxWidget
{
  public:
    qxFocusWidget() = default;

    // The hit rectangle, shifted by (-2, +2) while focused; a hit on a disabled widget is no hit, and a
    // click on it plays "False.WAV".
    bool HitTest(const qxIntPoint& point) override;
    // Refused when disabled, or when neither focusable nor focus-forced.
    bool SetFocus(bool on) override;
    // Mouse buttons (with repeat) on the widget, the other mouse buttons anywhere, then Enter.
    void Input(const qxIntPoint& pointer) override;
    void Update(float) override {}
    void Draw() override {}
    void Activate(int32_t) override {}
    void Enable(bool on) override;

    const qxIntRect& GetHitRect() const { return m_hitRect; }
    uint32_t GetState() const { return m_state; }
    void SetState(uint32_t state) { m_state = state; }
    bool IsFocused() const { return (m_state & qxStateFocused) != 0; }
    bool IsEnabled() const { return (m_state & qxStateEnabled) != 0; }
    const qxColor& GetColor() const { return m_color; }
    void SetColor(const qxColor& color) { m_color = color; }

  protected:
    // The enabled / "False.WAV" rule on any rectangle (unshifted).
    bool HitRect(const qxIntRect& rect, const qxIntPoint& point) const;
    // The rectangle moved by the focus offset while focused.
    qxIntRect Shifted(const qxIntRect& rect) const;

    qxIntRect m_hitRect;
    uint32_t m_state = qxStateEnabled | qxStateFocusable;
    float m_repeatDelay = 0.25f;
    float m_repeatInterval = 0.05f;
    qxColor m_color{1.0f, 1.0f, 1.0f, 1.0f};
};
