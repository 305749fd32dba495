// Ambient sounds of the city.
#include "world/qxAmbientSound.h"

#include "audio/qxSoundInstance.h"
#include "audio/qxVolumeGroup.h"
#include "base/qxFileSystem.h"
#include "base/qxFormat.h"
#include "base/qxRandom.h"
#include "core/qxAudioDevice.h"
#include "core/qxMessageIds.h"
#include "core/qxMessages.h"
#include "render/qxCamera.h"
#include "world/qxWorldHost.h"

// Plays a spot's sounds in one of two ways, chosen by SetSound from the number of files found. A
// single file becomes a looping voice that is held until destruction. Otherwise Step counts down
// and starts a one-shot, and OnFinished sets the next pause through the same countdown.
qxAmbientSound::qxAmbientSound(qxAudioDevice* audio, qxWorldHost* host) : m_audio(audio), m_host(host)
{
    QX_REGISTER_MESSAGE(qxUpdate, OnUpdate);
}

qxAmbientSound::~qxAmbientSound()
{
    if (m_audio == nullptr)
        return;
    // A one-shot still playing must not call back into a deleted sound.
    m_audio->DetachHandle(this);
    if (m_loop != nullptr)
        m_audio->ReleaseVoice(m_loop);
}

void qxAmbientSound::SetSound(const qxString& name)
{
    soundName = name;
    m_files.clear();
    ListFiles(m_files, FormatString("Audio\\Ambient\\%s*.WAV", name), true, true);
    m_countdown = 0.0f;
    if (m_files.size() != 1 || m_audio == nullptr || m_loop != nullptr)
        return;
    m_loop = m_audio->CreateSound(m_files[0], true, false, false);
    // Without a voice the single file is not lost: Step then plays it as a one-shot.
    if (m_loop == nullptr)
        return;
    m_loop->Set3DDistances(nearDistance, farDistance);
    m_loop->Set3DPosition(position);
    m_audio->Volumes().effects.AddChild(m_loop);
    m_loop->Play(true);
}

void qxAmbientSound::Step(float h)
{
    if (m_files.empty() || m_loop != nullptr)
        return;
    m_countdown -= h;
    if (m_countdown >= 0.0f)
        return;
    const qxCamera* const camera = m_host != nullptr ? m_host->GetViewCamera() : nullptr;
    // Out of range the countdown stays below zero, so the sound starts on the first step after the
    // camera comes near.
    if (camera == nullptr || m_audio == nullptr ||
        !((camera->frustum.position - position).LengthSq() < farDistance * farDistance))
        return;
    // Set before the play call, so that a pause set by OnFinished is never overwritten.
    m_countdown = kWaiting;
    const qxString& file = m_files[static_cast<size_t>(RandomInt15()) % m_files.size()];
    m_audio->PlaySound3D(file, position, nearDistance, farDistance, m_audio->Volumes().effects.GetVolume(), this);
}

void qxAmbientSound::OnFinished()
{
    m_countdown = RandomFloat(kMinPause, kMaxPause);
}

void qxAmbientSound::OnUpdate(const qxStepPayload& step, const qxMessageContext&)
{
    Step(step.seconds);
}
