// DS8Audio: output ring and mixer thread, the decoded-sound cache, voices, loader threads and the 3-D pass.
#include "audio/DS8Audio.h"

#include "audio/qxSoundData.h"
#include "audio/qxSoundDecoder.h"
#include "audio/qxSoundHandle.h"
#include "audio/qxSoundInstance.h"
#include "audio/qxSoundRequest.h"
#include "audio/qxSoundStream.h"
#include "base/qxLog.h"
#include "base/qxUtil.h"
#include "core/ResourceFactory.h"
#include "core/qxSoundLoader.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// The ring of a streamed sound holds a second of data; a file claiming a higher rate gets a shorter ring
// rather than an allocation sized by the file.
constexpr int32_t kMaxRingRate = 192000;
// Non-streamed sounds are decoded in chunks of this size, so what is allocated follows what the file
// really delivers rather than the length it claims.
constexpr int32_t kDecodeChunk = 1 << 16;
// Reads in a row that fail on damaged data before a whole decode gives up on the rest of the file; each
// failure steps past some damage, so a file that decodes at all gets far fewer.
constexpr int32_t kMaxFailedReads = 64;
// 44100 Hz 16-bit stereo, pulled 512 frames (11.6 ms) at a time.
constexpr qxPcmFormat kOutputFormat{qxMixer::kSampleRate, 2, 512};
} // namespace

DS8Audio* DS8Audio::Create(int32_t)
{
    return new DS8Audio();
}

DS8Audio::DS8Audio(qxPcmOutputKind outputKind)
    : m_ownSounds(std::make_unique<qxSoundFactory>(u"SoundFactory", u"Sound")), m_sounds(m_ownSounds.get()),
      m_outputKind(outputKind)
{
    for (LoaderSlot& slot : m_loaders)
    {
        slot.device = this;
        slot.thread = std::make_unique<qxThread>(&DS8Audio::LoaderThread, &slot, 0.5f);
    }
}

DS8Audio::~DS8Audio()
{
    m_mixerRunning = false;
    if (m_mixerThread != nullptr)
        m_mixerThread->Join();
    if (m_output != nullptr)
    {
        m_output->Stop();
        m_output->Close();
    }
    for (LoaderSlot& slot : m_loaders)
    {
        slot.quit = true;
        slot.event.Set();
        slot.thread->Join();
        // A sound handed to a loader that never ran.
        slot.decoder.reset();
        slot.voice.reset();
    }
    qxLockGuard guard(m_deviceLock);
    // Handles are not touched: their owners may be gone by now.
    m_oneShots.clear();
    m_cache.clear();
}

bool DS8Audio::OpenOutput(qxPcmOutputKind kind)
{
    m_output = CreatePcmOutput(kind);
    if (!m_output->Init())
    {
        LogPrint("DS8Audio: Failed initing DirectSound");
        return false;
    }
    LogInfo("DS8Audio: DirectSound inited");
    if (!m_output->Open(kOutputFormat, &DS8Audio::PullFromRing, this))
    {
        LogPrint("DS8Audio: Failed creating primary buffer");
        return false;
    }
    LogInfo("DS8Audio: Primary buffer created");
    LogInfo("DS8Audio: Primary buffer configured");
    LogInfo("DS8Audio: BufferSize = %d", m_output->ChunkBytes());
    return true;
}

bool DS8Audio::Init(const qxAudioSettings*, void*)
{
    if (m_mixerThread != nullptr)
        return !m_output->IsSilent();
    const bool opened = OpenOutput(m_outputKind);
    if (!opened)
    {
        // Without a sound card the game still runs: the mix goes to an output that drops it at the same
        // pace, so voices play, end and report as usual.
        m_output = CreatePcmOutput(qxPcmOutputKind::Silent);
        m_output->Open(kOutputFormat, &DS8Audio::PullFromRing, this);
    }
    m_output->Lock();
    m_ring.Clear();
    m_output->Unlock();
    m_writePosition = 0;
    m_mixerRunning = true;
    m_mixerThread = std::make_unique<qxThread>(&DS8Audio::MixerThread, this, 1.0f);
    m_output->Start();
    return opened;
}

void DS8Audio::PullFromRing(void* user, uint8_t* out, int32_t bytes)
{
    static_cast<DS8Audio*>(user)->m_ring.Pull(out, bytes);
}

bool DS8Audio::MixerPass()
{
    const int32_t slice = qxMixer::kBytesPerSecond / 100;
    const int32_t writeLength = 2 * slice;
    const int32_t size = m_ring.Size();
    const int32_t half = size / 2;
    const int32_t cursor = m_ring.WriteCursor();
    const bool due = cursor > m_writePosition || (cursor < half && m_writePosition >= half);
    if (!due)
        return false;
    uint8_t* parts[2];
    int32_t lengths[2];
    if (!m_ring.Lock((m_writePosition + 4 * slice) % size, writeLength, &parts[0], &lengths[0], &parts[1], &lengths[1]))
        return false;
    for (int32_t i = 0; i < 2; ++i)
    {
        if (lengths[i] <= 0)
            continue;
        qxLockGuard guard(m_mixer.Lock());
        m_mixer.MixSlice(lengths[i]);
        m_mixer.Clip(parts[i]);
    }
    m_ring.Unlock();
    m_writePosition = (m_writePosition + writeLength) % size;
    return true;
}

int32_t DS8Audio::MixerThread(qxThreadHandle*, void* param)
{
    auto* const self = static_cast<DS8Audio*>(param);
    while (self->m_mixerRunning)
        SleepSeconds(self->MixerPass() ? 0.01f : 0.0025f);
    return 0;
}

std::unique_ptr<qxSoundData> DS8Audio::DecodeSound(qxSoundDecoder& decoder, bool streamed)
{
    auto data = std::make_unique<qxSoundData>();
    const uint32_t rate = decoder.format.samplesPerSec;
    data->sampleRate = rate <= INT32_MAX ? static_cast<int32_t>(rate) : 0;
    data->stereo = decoder.format.channels == 2;
    data->bits16 = decoder.format.bitsPerSample == 16;
    const int32_t frameBytes = data->BytesPerFrame();
    if (streamed)
    {
        const int64_t second = std::min<int64_t>(decoder.format.avgBytesPerSec, int64_t{kMaxRingRate} * 4);
        data->pcm.Assign(static_cast<int32_t>(second), 0);
    }
    else
    {
        // The decoder is ours alone now: one pass, no looping back to the start.
        decoder.SetLoop(0);
        std::vector<uint8_t> bytes;
        const int32_t length = std::max(decoder.dataLength, 0);
        int32_t failedReads = 0;
        while (static_cast<int32_t>(bytes.size()) < length)
        {
            const int32_t offset = static_cast<int32_t>(bytes.size());
            const int32_t want = std::min(kDecodeChunk, length - offset);
            bytes.resize(static_cast<size_t>(offset) + static_cast<size_t>(want));
            const int32_t got = std::clamp(decoder.Read(bytes.data() + offset, want), 0, want);
            bytes.resize(static_cast<size_t>(offset) + static_cast<size_t>(got));
            failedReads = got > 0 ? 0 : failedReads + 1;
            // A damaged part delivers nothing for its read; only the end of the data ends the sound.
            if (got == 0 && (decoder.IsAtEnd() || failedReads >= kMaxFailedReads))
                break;
        }
        data->pcm.Resize(static_cast<int32_t>(bytes.size()));
        std::copy(bytes.begin(), bytes.end(), data->pcm.data);
    }
    data->frameCount = data->pcm.count / frameBytes;
    data->useCount = 0;
    return data;
}

qxSoundData* DS8Audio::FindOrDecode(const qxString& name, qxSoundDecoder& decoder)
{
    for (const CacheEntry& entry : m_cache)
    {
        if (!entry.streamed && entry.name == name)
            return entry.data.get();
    }
    m_cache.push_back({name, DecodeSound(decoder, false), false});
    return m_cache.back().data.get();
}

void DS8Audio::FreeOneUnusedEntry()
{
    for (auto it = m_cache.begin(); it != m_cache.end(); ++it)
    {
        if (it->data->useCount == 0)
        {
            m_cache.erase(it);
            return;
        }
    }
}

qxSoundInstance* DS8Audio::CreateVoice(qxSoundRequest& request)
{
    qxSilenceDecoder silence;
    qxSoundDecoder& decoder = request.decoder != nullptr ? *request.decoder : silence;
    const bool streamed = request.streamed && request.decoder != nullptr;
    qxSoundInstance* voice;
    {
        qxLockGuard guard(m_deviceLock);
        qxSoundData* data;
        if (streamed)
        {
            // The ring lives in the cache, to be freed with the others, but is never found by name: another
            // voice of the same file must not play this one's live ring.
            m_cache.push_back({request.name, DecodeSound(decoder, true), true});
            data = m_cache.back().data.get();
        }
        else
            data = FindOrDecode(request.name, decoder);
        voice = new qxSoundInstance(this);
        voice->AttachData(data);
        m_voices.push_back(voice);
    }
    if (streamed)
    {
        voice->SetStream(std::make_unique<qxSoundStream>(voice, std::move(request.decoder)));
    }
    if (request.is3D)
        voice->Enable3D();
    return voice;
}

void DS8Audio::ReleaseVoice(qxSoundInstance* instance)
{
    qxLockGuard guard(m_deviceLock);
    RemoveFromVector(m_voices, instance);
    // A fire-and-forget voice handed back through its handle leaves the device's lists as well, or the
    // device would report on it and delete it a second time when it ends.
    // The caller's handle owns it from here, whichever list held it.
    std::unique_ptr<qxSoundInstance> owned(instance);
    for (OneShot& shot : m_oneShots)
    {
        if (shot.voice.get() == instance)
            shot.voice.release();
    }
    std::erase_if(m_oneShots, [](const OneShot& shot) { return shot.voice == nullptr; });
    for (LoaderSlot& slot : m_loaders)
    {
        if (slot.voice.get() == instance && instance != nullptr)
        {
            // Still waiting for its loader, which holds this lock while it loads: it finds nothing to do.
            slot.decoder.reset();
            slot.voice.release();
            slot.handle = nullptr;
        }
    }
    owned.reset();
    FreeOneUnusedEntry();
}

void DS8Audio::ForgetVoice(qxSoundInstance* voice)
{
    qxLockGuard guard(m_deviceLock);
    RemoveFromVector(m_voices, voice);
}

DS8Audio::LoaderSlot* DS8Audio::TakeLoaderSlot()
{
    for (LoaderSlot& slot : m_loaders)
    {
        if (slot.idle)
            return &slot;
    }
    return nullptr;
}

void DS8Audio::PlayOneShot(qxSoundRequest& request, float volume, qxSoundHandle* handle)
{
    StartOneShot(request, nullptr, 0.0f, 0.0f, volume, handle);
}

void DS8Audio::PlayOneShot3D(qxSoundRequest& request, const qxVector3& position, float minDistance, float maxDistance,
                             float volume, qxSoundHandle* handle)
{
    StartOneShot(request, &position, minDistance, maxDistance, volume, handle);
}

void DS8Audio::StartOneShot(qxSoundRequest& request, const qxVector3* position, float minDistance, float maxDistance,
                            float volume, qxSoundHandle* handle)
{
    qxLockGuard guard(m_deviceLock);
    LoaderSlot* const slot = request.decoder != nullptr ? TakeLoaderSlot() : nullptr;
    if (slot == nullptr)
    {
        // Every loader is busy: the sound is dropped, and with it the decoder and its open file.
        request.decoder.reset();
        return;
    }
    auto voice = std::make_unique<qxSoundInstance>(this);
    voice->SetEffectiveVolume(volume);
    if (position != nullptr)
    {
        voice->Enable3D();
        voice->Set3DPosition(*position);
        voice->Set3DDistances(minDistance, maxDistance);
    }
    if (handle != nullptr)
        handle->instance = voice.get();
    slot->voice = std::move(voice);
    slot->decoder = std::move(request.decoder);
    slot->handle = handle;
    slot->idle = false;
    slot->event.Set();
}

int32_t DS8Audio::LoaderThread(qxThreadHandle*, void* param)
{
    auto* const slot = static_cast<LoaderSlot*>(param);
    while (slot->event.Wait() && !slot->quit)
        slot->device->LoadOneShot(*slot);
    return 0;
}

void DS8Audio::LoadOneShot(LoaderSlot& slot)
{
    {
        qxLockGuard guard(m_deviceLock);
        if (slot.decoder != nullptr && slot.voice != nullptr)
        {
            qxSoundData* const data = FindOrDecode(slot.decoder->name, *slot.decoder);
            slot.decoder.reset();
            qxSoundInstance& voice = *slot.voice;
            voice.AttachData(data);
            voice.Channel().SetVolumePan(voice.EffectiveVolume(), voice.Channel().pan);
            voice.Play(false);
            m_oneShots.push_back({std::move(slot.voice), slot.handle});
            slot.handle = nullptr;
        }
        std::lock_guard<std::mutex> idleGuard(m_idleMutex);
        slot.idle = true;
    }
    m_idleChanged.notify_all();
}

void DS8Audio::WaitForLoaders()
{
    std::unique_lock<std::mutex> lock(m_idleMutex);
    m_idleChanged.wait(lock, [this] {
        return std::all_of(m_loaders.begin(), m_loaders.end(), [](const LoaderSlot& slot) { return slot.idle.load(); });
    });
}

void DS8Audio::DetachHandle(qxSoundHandle* handle)
{
    qxLockGuard guard(m_deviceLock);
    for (OneShot& shot : m_oneShots)
    {
        if (shot.handle == handle)
            shot.handle = nullptr;
    }
    for (LoaderSlot& slot : m_loaders)
    {
        if (slot.handle == handle)
            slot.handle = nullptr;
    }
}

void DS8Audio::Update(float)
{
    {
        qxLockGuard guard(m_deviceLock);
        {
            qxLockGuard mixerGuard(m_mixer.Lock());
            for (qxSoundInstance* const voice : m_voices)
            {
                if (voice->IsPlaying() && voice->Block3D() != nullptr)
                    Update3D(*voice);
            }
        }
        const auto finished = std::find_if(m_oneShots.begin(), m_oneShots.end(),
                                           [](const OneShot& shot) { return !shot.voice->IsPlaying(); });
        if (finished != m_oneShots.end())
        {
            OneShot shot = std::move(*finished);
            m_oneShots.erase(finished);
            if (shot.handle != nullptr)
            {
                shot.handle->OnFinished();
                shot.handle->instance = nullptr;
            }
            shot.voice.reset();
            FreeOneUnusedEntry();
        }
    }
    if (m_output != nullptr && m_output->IsLost())
        m_output->Reopen();
}

void DS8Audio::Update3D(qxSoundInstance& voice) const
{
    const qxSound3D* const block = voice.Block3D();
    if (block == nullptr)
        return;
    const qxVector3 offset = block->position - m_listenerPosition;
    const float distanceSq = offset.LengthSq();
    float volume = 0.0f;
    float pan = 0.0f;
    if (!(distanceSq > block->maxDistanceSq))
    {
        const qxVector3 local = offset.Rotate(m_listenerRotation);
        const float distance = std::sqrt(distanceSq);
        const float range = block->maxDistance - block->minDistance;
        // Without a range between the distances the sound is either at full volume or silent.
        const float fade = range > 0.0f ? std::clamp((distance - block->minDistance) / range, 0.0f, 1.0f)
                                        : (distance <= block->minDistance ? 0.0f : 1.0f);
        volume = (1.0f - fade) * voice.EffectiveVolume();
        pan = distance > 0.0f ? local.x / distance : 0.0f;
    }
    qxMixChannel& channel = voice.Channel();
    channel.SetVolumePan(volume, pan);
    channel.pitch = voice.Pitch();
}

void DS8Audio::SetMaxVoices(int32_t count)
{
    qxLockGuard guard(m_mixer.Lock());
    m_mixer.maxChannels = count;
}

void DS8Audio::SetTimeScale(float scale)
{
    qxLockGuard guard(m_mixer.Lock());
    m_mixer.timeScale = scale;
}

void DS8Audio::SetActive(float active)
{
    m_mixer.paused = active == 0.0f;
}

void DS8Audio::SetListenerPosition(const qxVector3& position)
{
    qxLockGuard guard(m_deviceLock);
    m_listenerPosition = position;
}

void DS8Audio::SetListenerOrientation(const qxQuaternion& orientation)
{
    qxLockGuard guard(m_deviceLock);
    m_listenerRotation.SetQuaternion(orientation);
}

void DS8Audio::SetListenerVelocity(const qxVector3& velocity)
{
    qxLockGuard guard(m_deviceLock);
    m_listenerVelocity = velocity;
}

int32_t DS8Audio::CacheEntryCount()
{
    qxLockGuard guard(m_deviceLock);
    return static_cast<int32_t>(m_cache.size());
}

int32_t DS8Audio::OneShotCount()
{
    qxLockGuard guard(m_deviceLock);
    return static_cast<int32_t>(m_oneShots.size());
}

int32_t DS8Audio::CacheUseCount(const qxString& name)
{
    qxLockGuard guard(m_deviceLock);
    for (const CacheEntry& entry : m_cache)
    {
        if (!entry.streamed && entry.name == name)
            return entry.data->useCount;
    }
    return -1;
}

// The helpers that turn a sound name into a request, a voice or a fire-and-forget sound.

void DS8Audio::SetSoundFactory(qxSoundFactory* sounds)
{
    m_sounds = sounds != nullptr ? sounds : m_ownSounds.get();
}

bool DS8Audio::ResolveSound(const qxString& name, qxSoundRequest& request)
{
    request.name = m_sounds->Resolve(name, true);
    if (request.name.IsEmpty())
        return false;
    qxSoundLoader* const loader = m_sounds->FindByExtension(name);
    if (loader == nullptr)
        return false;
    request.decoder.reset(loader->CreateDecoder(request.name));
    return true;
}

qxSoundInstance* DS8Audio::CreateSound(const qxString& name, bool is3D, bool streamed, bool flag)
{
    qxSoundRequest request;
    request.is3D = is3D;
    request.streamed = streamed;
    request.flag = flag;
    if (!ResolveSound(name, request))
    {
        request.name = "Default";
        request.streamed = false;
        request.flag = false;
        request.decoder = std::make_unique<qxSilenceDecoder>();
    }
    return CreateVoice(request);
}

void DS8Audio::PlaySound(const qxString& name, float volume, qxSoundHandle* handle)
{
    if (!(volume > 0.0f))
        return;
    qxSoundRequest request;
    if (!ResolveSound(name, request))
        return;
    request.streamed = true; // handed over
    PlayOneShot(request, volume, handle);
}

void DS8Audio::PlaySound3D(const qxString& name, const qxVector3& position, float minDistance, float maxDistance,
                           float volume, qxSoundHandle* handle)
{
    if (!(volume > 0.0f))
        return;
    qxSoundRequest request;
    request.is3D = true;
    if (!ResolveSound(name, request))
        return;
    request.streamed = true; // handed over
    PlayOneShot3D(request, position, minDistance, maxDistance, volume, handle);
}
