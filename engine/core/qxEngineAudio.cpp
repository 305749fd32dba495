// qxEngine: every call the engine makes into the audio device, in one place.
#include "qxEngine.h"

void qxEngine::AudioUpdate(float)
{
}

void qxEngine::AudioBeforeRender()
{
}

void qxEngine::AudioAfterPresent()
{
}

void qxEngine::DeleteAudioDevice()
{
    m_audio = nullptr;
}

void qxEngine::PlayEngineSound(const qxString&)
{
}
