// qxUI: the engine the widgets draw, listen and play through.
#include "qxUI.h"

#include "qxAudioDevice.h"
#include "qxEngine.h"
#include "qxVolumeGroup.h"

namespace
{
qxEngine* s_engine = nullptr;

void Play(const qxString& name, qxVolumeGroup& group)
{
    qxAudioDevice* const audio = qxUI::Engine().GetAudioDevice();
    if (audio != nullptr && !name.IsEmpty())
        audio->PlaySound(name, group.GetVolume(), nullptr);
}
} // namespace

qxEngine& qxUI::Engine()
{
    return s_engine != nullptr ? *s_engine : qxEngine::Get();
}

void qxUI::SetEngine(qxEngine* engine)
{
    s_engine = engine;
}

qxInputDevice* qxUI::Input()
{
    return Engine().GetInputDevice();
}

qxSpriteBatch* qxUI::Batch()
{
    return Engine().GetSpriteBatch();
}

qxVideoDevice* qxUI::Video()
{
    return Engine().GetVideoDevice();
}

float qxUI::Step()
{
    return Engine().GetFrameStep();
}

float qxUI::Time()
{
    return Engine().GetSecondsActive();
}

qxFont* qxUI::DefaultFont()
{
    return Engine().GetHUDFont();
}

void qxUI::PlayMenuSound(const qxString& name)
{
    Play(name, MenuVolume);
}

void qxUI::PlayWidgetSound(const qxString& name)
{
    Play(name, MenuWidgetVolume);
}

float& qxUI::HoverTimer()
{
    static float timer = 10.0f;
    return timer;
}
