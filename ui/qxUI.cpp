// qxUI: the engine the widgets draw, listen and play through.
#include "ui/qxUI.h"

#include "audio/qxVolumeGroup.h"
#include "core/qxAudioDevice.h"
#include "core/qxEngine.h"

namespace
{
// Answers each device request through one engine pointer and gives null or 0 when there is no
// engine, so callers test the device rather than the engine. Both menu sounds run through this
// helper, which takes a pointer to a volume group member and reads that group only once the audio
// device is known to exist.
void Play(const qxEngine* engine, const qxString& name, qxVolumeGroup qxVolumeGroups::*group)
{
    qxAudioDevice* const audio = engine != nullptr ? engine->GetAudioDevice() : nullptr;
    if (audio != nullptr && !name.IsEmpty())
        audio->PlaySound(name, (audio->Volumes().*group).GetVolume(), nullptr);
}
} // namespace

qxInputDevice* qxUI::Input() const
{
    return m_engine != nullptr ? m_engine->GetInputDevice() : nullptr;
}

qxSpriteBatch* qxUI::Batch() const
{
    return m_engine != nullptr ? m_engine->GetSpriteBatch() : nullptr;
}

qxVideoDevice* qxUI::Video() const
{
    return m_engine != nullptr ? m_engine->GetVideoDevice() : nullptr;
}

qxAudioDevice* qxUI::Audio() const
{
    return m_engine != nullptr ? m_engine->GetAudioDevice() : nullptr;
}

float qxUI::Step() const
{
    // A step of 0 leaves anything scaled by it where it is, such as the slider's sweep and the
    // text pulse.
    return m_engine != nullptr ? m_engine->GetFrameStep() : 0.0f;
}

float qxUI::Time() const
{
    return m_engine != nullptr ? m_engine->GetSecondsActive() : 0.0f;
}

qxFont* qxUI::DefaultFont() const
{
    return m_engine != nullptr ? m_engine->GetHUDFont() : nullptr;
}

void qxUI::PlayMenuSound(const qxString& name) const
{
    Play(m_engine, name, &qxVolumeGroups::menu);
}

void qxUI::PlayWidgetSound(const qxString& name) const
{
    Play(m_engine, name, &qxVolumeGroups::menuWidgets);
}
