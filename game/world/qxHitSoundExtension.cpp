// The hit sounds of named objects.
#include "world/qxHitSoundExtension.h"

#include "audio/qxSoundInstance.h"
#include "audio/qxVolumeGroup.h"
#include "base/qxFileSystem.h"
#include "base/qxFormat.h"
#include "base/qxLog.h"
#include "base/qxRandom.h"
#include "core/qxAudioDevice.h"

// Fills a pool of 3-D voices up front, so that a hit only has to move and start one of them. Hits
// take the voices in turn, and the frame of the last start is kept to hold back further hits in
// that frame. Without a device or a matching file the pool stays empty and hits return early.
qxHitSoundExtension::qxHitSoundExtension(const qxString& name, qxAudioDevice* audio,
                                         std::function<int32_t()> frameNumber)
    : qxObjectExtension(false), m_audio(audio), m_frameNumber(std::move(frameNumber))
{
    qxArray<qxString> files = ListFilesArray(FormatString("Audio\\%s*.WAV", name));
    if (files.count == 0)
        LogPrint("%s not found", name);
    else if (m_audio != nullptr)
    {
        for (int32_t i = 0; i < kVoices; ++i)
        {
            qxSoundInstance* const voice = m_audio->CreateSound(files[RandomInt15() % files.count], true, false, false);
            // A voice that fails to load is left out, so the pool may hold fewer than kVoices.
            if (voice == nullptr)
                continue;
            voice->Set3DDistances(kMinDistance, kMaxDistance);
            voice->SetVolume(1.0f);
            m_audio->Volumes().effects.AddChild(voice);
            m_voices.push_back(voice);
        }
    }
    files.Free();
}

qxHitSoundExtension::~qxHitSoundExtension()
{
    // The list has entries only if the device was not null, so no check is needed here.
    for (qxSoundInstance* voice : m_voices)
        m_audio->ReleaseVoice(voice);
}

void qxHitSoundExtension::OnHit(const qxVector3& position)
{
    const int32_t frame = m_frameNumber ? m_frameNumber() : 0;
    if (m_voices.empty() || frame == m_lastFrame)
        return;
    m_lastFrame = frame;
    qxSoundInstance* const voice = m_voices[static_cast<size_t>(m_nextVoice)];
    // The turn may come back to a voice that is still sounding.
    voice->StopAndRewind();
    voice->Set3DPosition(position);
    voice->Play(false);
    m_nextVoice = (m_nextVoice + 1) % static_cast<int32_t>(m_voices.size());
}
