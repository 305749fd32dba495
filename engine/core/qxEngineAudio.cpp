// qxEngine: every call the engine makes into the audio device, in one place.
#include "core/qxAudioDevice.h"
#include "core/qxEngine.h"

void qxEngine::AudioUpdate(float step)
{
    if (m_audio != nullptr)
        m_audio->Update(step);
}

void qxEngine::AudioBeforeRender()
{
    if (m_audio != nullptr)
        m_audio->BeforeRender();
}

void qxEngine::AudioAfterPresent()
{
    if (m_audio != nullptr)
        m_audio->AfterPresent();
}

void qxEngine::DeleteAudioDevice()
{
    m_audio.reset();
}

void qxEngine::PlayEngineSound(const qxString& name)
{
    if (m_audio != nullptr)
        m_audio->PlaySound(name, m_engineVolume ? m_engineVolume() : 1.0f, nullptr);
}
