// qxSliderWidget: the bar, its preview sound and the keys and mouse that move it. The bar texture and the
// preview sound are shared by the sliders of one front end's screens and let go with the last one.
#include "ui/qxSliderWidget.h"

#include "audio/qxSoundInstance.h"
#include "audio/qxVolumeGroup.h"
#include "core/qxAudioDevice.h"
#include "core/qxEngine.h"
#include "core/qxFont.h"
#include "core/qxInputDevice.h"
#include "core/qxSpriteBatch.h"
#include "core/qxTexture.h"
#include "core/qxVideoDevice.h"
#include "ui/qxMenuScreen.h"
#include "ui/qxMenuShared.h"
#include "ui/qxUI.h"

#include <algorithm>
#include <memory>

// Turns a held arrow key or a mouse drag into a value between 0 and 1, and lets a looping sound
// and a partly drawn texture follow it. Input calls SetValue, which proposes the value to the
// holder and derives pitch and pan from what the holder kept; Update then fades the sound, and
// Draw crops the bar to the value. Texture, sound and fade level live in one record that the
// sliders count themselves into when they first get a screen and out of when destroyed.
qxSliderWidget::qxSliderWidget(const qxString& caption, qxWidgetValue<float>* holder)
    : qxTextWidget(caption, nullptr), m_holder(holder)
{
    if (m_holder != nullptr)
    {
        m_holder->widget = this;
        m_holder->Change(m_holder->current);
    }
}

void qxSliderWidget::SetScreen(qxMenuScreen* screen)
{
    // The bar and the preview sound come from the screen's devices: a slider holds them from the moment it
    // is on a screen.
    if (GetScreen() == nullptr && screen != nullptr)
    {
        // The base call comes first because UI() reaches the devices through the stored screen,
        // and m_shared must be set before Preview() can return the shared record rather than the
        // slider's own.
        qxTextWidget::SetScreen(screen);
        m_shared = &screen->GetShared();
        qxMenuShared::SliderPreview& shared = Preview();
        // Only the slider that raises the count from zero loads the texture and sound; later ones
        // find them ready.
        if (shared.users++ == 0)
        {
            if (qxVideoDevice* const video = UI().Video())
                shared.bar.reset(video->GetTexture(u"Slider.QXT"));
            if (qxAudioDevice* const audio = UI().Audio())
                shared.sound = audio->CreateSound(u"Slider.WAV", false, false, false);
            shared.volume = 0.0f;
        }
        return;
    }
    qxTextWidget::SetScreen(screen);
}

qxSliderWidget::~qxSliderWidget()
{
    // A slider without a screen was never counted and holds no shared sound.
    if (GetScreen() == nullptr)
        return;
    qxMenuShared::SliderPreview& shared = Preview();
    if (--shared.users > 0)
        return;
    // The voice goes back through the audio device before the reset below clears the pointer; the
    // reset also frees the bar and zeroes the count. UI() needs the screen to be alive still.
    if (shared.sound != nullptr)
    {
        if (qxAudioDevice* const audio = UI().Audio())
            audio->ReleaseVoice(shared.sound);
    }
    shared = qxMenuShared::SliderPreview();
}

qxMenuShared::SliderPreview& qxSliderWidget::Preview() const
{
    return m_shared != nullptr ? m_shared->slider : m_ownPreview;
}

void qxSliderWidget::SetLabels(const qxString& left, const qxString& right, qxFont* font)
{
    m_leftLabel = left;
    m_rightLabel = right;
    m_labelFont = font;
}

float qxSliderWidget::BarWidth() const
{
    const qxTexture* const bar = Preview().bar.get();
    return bar != nullptr ? static_cast<float>(bar->GetImageWidth()) : 0.0f;
}

// Built on the root rectangle without the focus offset, so the bar stays put while the focused
// caption shifts. Without a texture it is empty.
qxIntRect qxSliderWidget::BarRect() const
{
    const qxTexture* const bar = Preview().bar.get();
    const int32_t left = m_rect.left + m_barPosition.x;
    const int32_t top = m_rect.top + m_barPosition.y;
    const int32_t height = bar != nullptr ? bar->GetImageHeight() : 0;
    return {left, top, left + TruncateToInt(BarWidth()), top + height};
}

bool qxSliderWidget::HitTest(const qxIntPoint& point)
{
    if (!IsEnabled())
        return qxFocusWidget::HitTest(point); // false, with the refusal sound on a click
    return qxFocusWidget::HitTest(point) || BarRect().Contains(point);
}

bool qxSliderWidget::SetFocus(bool on)
{
    if (!IsEnabled())
        return false;
    qxMenuShared::SliderPreview& shared = Preview();
    if (!on && shared.sound != nullptr)
        shared.sound->Stop();
    return qxFocusWidget::SetFocus(on);
}

void qxSliderWidget::SetValue(float value)
{
    value = std::clamp(value, 0.0f, 1.0f);
    if (m_holder != nullptr)
        m_holder->Change(value);
    // Read back because OnChange may have altered the proposal; the sound follows the kept value.
    // A kept 0.25 gives pitch 1.25 and pan -0.5.
    const float stored = GetValue();
    qxMenuShared::SliderPreview& shared = Preview();
    shared.pitch = stored + 1.0f;
    shared.pan = stored * 2.0f - 1.0f;
    if (shared.sound != nullptr)
    {
        shared.sound->SetPitch(shared.pitch);
        shared.sound->SetPan(shared.pan);
        // Starts the loop only from silence, so a held key that calls this each frame does not
        // restart it.
        if (shared.volume == 0.0f)
            shared.sound->Play(true);
    }
    shared.volume = 1.0f;
}

void qxSliderWidget::Input(const qxIntPoint& pointer)
{
    qxInputDevice* const input = UI().Input();
    if (input == nullptr)
        return;
    // The step is the frame's length in seconds, so a held key crosses the whole range in one
    // second at any frame rate.
    const float step = UI().Step();
    if (input->IsDown(qxKeyLeft))
        SetValue(GetValue() - step);
    if (input->IsDown(qxKeyRight))
        SetValue(GetValue() + step);
    const qxIntRect bar = BarRect();
    // The margin makes the ends easy to reach: a pointer up to 10 pixels past either side still
    // drags, and SetValue clamps the result.
    const qxIntRect grab{bar.left - 10, bar.top - 5, bar.right + 10, bar.bottom + 5};
    const float width = BarWidth();
    // The width test also keeps the division from running without a texture. At 16 pixels into a
    // 64-pixel bar the value is 0.25.
    if (input->IsDown(qxMouseButtonFirst) && grab.Contains(pointer) && width > 0.0f)
        SetValue(static_cast<float>(pointer.x - bar.left) / width);
}

void qxSliderWidget::Update(float step)
{
    qxTextWidget::Update(step);
    qxMenuShared::SliderPreview& shared = Preview();
    if (shared.volume <= 0.0f)
        return;
    if (shared.sound != nullptr)
        shared.sound->SetVolume(shared.volume);
    // A full level fades out in a tenth of a second unless SetValue raises it again. The max lands
    // on exactly 0, which the equality tests here and in SetValue rely on.
    shared.volume = std::max(0.0f, shared.volume - 10.0f * step);
    if (shared.volume == 0.0f && shared.sound != nullptr)
        shared.sound->Stop();
}

void qxSliderWidget::Draw()
{
    qxTextWidget::Draw();
    qxSpriteBatch* const batch = UI().Batch();
    qxTexture* const texture = Preview().bar.get();
    if (batch == nullptr || texture == nullptr)
        return;
    const qxIntRect bar = BarRect();
    // Crops the source instead of scaling it: a value of 0.5 on a 64-pixel texture draws its left
    // 32 pixels.
    const float filled = GetValue() * BarWidth();
    const float height = static_cast<float>(bar.bottom - bar.top);
    const qxPoint position(static_cast<float>(bar.left), static_cast<float>(bar.top));
    batch->DrawSprite(texture, {0.0f, 0.0f, filled, height}, position, {1.0f, 1.0f, 1.0f, IsEnabled() ? 1.0f : 0.5f},
                      batch->GetAlphaShader());
    if (m_labelFont == nullptr)
        return;
    const qxColor white(1.0f, 1.0f, 1.0f, 1.0f);
    const int32_t y = bar.top - TruncateToInt(1.5f * static_cast<float>(m_labelFont->GetSize()));
    DrawString(m_leftLabel, m_labelFont, {bar.left, y}, white);
    DrawString(m_rightLabel, m_labelFont, {bar.right - TextWidth(m_labelFont, m_rightLabel), y}, white);
}
