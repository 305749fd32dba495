// qxSliderWidget: a 0..1 setting shown as a bar that fills from the left; the arrow keys sweep it, the
// mouse drags it, and a looping preview sound follows the value with its pitch and pan.
#pragma once

#include "ui/qxMenuShared.h"
#include "ui/qxTextWidget.h"
#include "ui/qxWidgetValue.h"

class qxSoundInstance;
class qxTexture;

class qxSliderWidget : public qxTextWidget
{
  public:
    qxSliderWidget(const qxString& caption, qxWidgetValue<float>* holder);
    ~qxSliderWidget() override;

    void SetScreen(qxMenuScreen* screen) override;
    bool HitTest(const qxIntPoint& point) override;
    bool SetFocus(bool on) override;
    void Input(const qxIntPoint& pointer) override;
    void Update(float step) override;
    void Draw() override;
    void Activate(int32_t) override {}

    // Clamped to 0..1, proposed to the holder, and previewed.
    void SetValue(float value);
    float GetValue() const { return m_holder != nullptr ? m_holder->current : 0.0f; }

    void SetLabels(const qxString& left, const qxString& right, qxFont* font);

    // The preview the slider shares with the other sliders of its screens' front end; its own before it is on
    // a screen.
    qxMenuShared::SliderPreview& Preview() const;

  private:
    qxIntRect BarRect() const;
    float BarWidth() const;

    qxWidgetValue<float>* m_holder;
    qxString m_leftLabel;
    qxString m_rightLabel;
    qxFont* m_labelFont = nullptr;
    qxIntPoint m_barPosition{250, 0};
    qxMenuShared* m_shared = nullptr;
    mutable qxMenuShared::SliderPreview m_ownPreview;
};
