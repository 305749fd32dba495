// qxSliderWidget: a 0..1 setting shown as a bar that fills from the left; the arrow keys sweep it, the
// mouse drags it, and a looping preview sound follows the value with its pitch and pan.
#pragma once

#include "qxTextWidget.h"
#include "qxWidgetValue.h"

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

    // The shared preview: pitch, pan and volume as last set (kept even without an audio device).
    static float GetPreviewPitch();
    static float GetPreviewPan();
    static float GetPreviewVolume();

  private:
    qxIntRect BarRect() const;
    float BarWidth() const;

    qxWidgetValue<float>* m_holder;
    qxString m_leftLabel;
    qxString m_rightLabel;
    qxFont* m_labelFont = nullptr;
    qxIntPoint m_barPosition{250, 0};
};
