// DS8Audio: the audio device. All sounds are mixed in software into a looping 32768-byte output ring that a
// mixer thread keeps filled 40 ms ahead of the sound card; decoded sounds are cached by name; four loader
// threads decode fire-and-forget sounds off the main thread; once per frame the device updates 3-D voices
// and deletes one finished fire-and-forget sound.
//
// Locks: the device lock guards the cache, the voice list, the one-shot list and the loader slots; the
// mixer lock guards the mixing channels. Where both are needed the device lock comes first.
#pragma once

#include "audio/qxMixer.h"
#include "audio/qxOutputRing.h"
#include "audio/qxVolumeGroup.h"
#include "base/qxEvent.h"
#include "base/qxLock.h"
#include "base/qxMatrix3.h"
#include "base/qxThread.h"
#include "core/ResourceFactory.h"
#include "core/qxAudioDevice.h"
#include "platform/qxPcmOutput.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

class qxSoundDecoder;
struct qxSoundData;

class DS8Audio final : public qxAudioDevice
{
  public:
    static constexpr int32_t kRingBytes = 32768;
    static constexpr int32_t kLoaderCount = 4;

    // The argument is not used.
    static DS8Audio* Create(int32_t unused);

    // The output is chosen at Init: the sound card unless MORVANE_AUDIO=none, or as given here.
    explicit DS8Audio(qxPcmOutputKind outputKind = qxPcmOutputKind::Automatic);
    // Ends the mixer and loader threads and frees the fire-and-forget sounds and the cache. Voices made by
    // CreateVoice belong to their owners, who release them before the device goes.
    ~DS8Audio() override;

    bool Init(const qxAudioSettings* settings, void* window) override;
    void Update(float step) override;
    void SetMaxVoices(int32_t count) override;
    qxSoundInstance* CreateVoice(qxSoundRequest& request) override;
    void ReleaseVoice(qxSoundInstance* instance) override;
    void PlayOneShot3D(qxSoundRequest& request, const qxVector3& position, float minDistance, float maxDistance,
                       float volume, qxSoundHandle* handle) override;
    void PlayOneShot(qxSoundRequest& request, float volume, qxSoundHandle* handle) override;
    void DetachHandle(qxSoundHandle* handle) override;
    void SetActive(float active) override;
    void SetTimeScale(float scale) override;
    void SetListenerPosition(const qxVector3& position) override;
    void SetListenerOrientation(const qxQuaternion& orientation) override;
    void SetListenerVelocity(const qxVector3& velocity) override;
    void SetSoundFactory(qxSoundFactory* sounds) override;
    // The factory names are resolved in: the engine's once handed over, else the device's own.
    qxSoundFactory& GetSoundFactory() const { return *m_sounds; }
    bool ResolveSound(const qxString& name, qxSoundRequest& request) override;
    qxSoundInstance* CreateSound(const qxString& name, bool is3D, bool streamed, bool flag) override;
    void PlaySound(const qxString& name, float volume, qxSoundHandle* handle) override;
    void PlaySound3D(const qxString& name, const qxVector3& position, float minDistance, float maxDistance,
                     float volume, qxSoundHandle* handle) override;
    qxVolumeGroups& Volumes() override { return m_volumes; }

    // New sound data from a decoder. A streamed sound gets a second of silence for its ring (at most that of
    // 192 kHz stereo, whatever rate the file claims); any other is decoded whole, up to its data length.
    static std::unique_ptr<qxSoundData> DecodeSound(qxSoundDecoder& decoder, bool streamed);

    // Volume and pan of a 3-D voice from its place seen by the listener; copies its pitch to the mixer.
    void Update3D(qxSoundInstance& voice) const;

    // One pass of the mixer thread: false when no data was due.
    bool MixerPass();
    // Blocks until every loader slot is idle (shutdown and tests).
    void WaitForLoaders();

    qxMixer& Mixer() { return m_mixer; }
    qxLock& DeviceLock() { return m_deviceLock; }
    qxOutputRing& Ring() { return m_ring; }
    // Null before Init.
    qxPcmOutput* Output() { return m_output.get(); }
    // Under the device lock.
    int32_t CacheEntryCount();
    int32_t OneShotCount();
    // The use count of the decoded sound with that name in the cache; -1 when there is none.
    int32_t CacheUseCount(const qxString& name);

    // Called by a voice as it is deleted.
    void ForgetVoice(qxSoundInstance* voice);

  private:
    // First, so that the groups go last: every voice leaves them before they do.
    qxVolumeGroups m_volumes;
    std::unique_ptr<qxSoundFactory> m_ownSounds;
    qxSoundFactory* m_sounds;

    struct CacheEntry
    {
        qxString name;
        std::unique_ptr<qxSoundData> data;
        // A streamed voice's ring: freed like the others, never looked up by name.
        bool streamed;
    };
    struct OneShot
    {
        std::unique_ptr<qxSoundInstance> voice;
        qxSoundHandle* handle;
    };
    struct LoaderSlot
    {
        DS8Audio* device = nullptr;
        std::unique_ptr<qxSoundInstance> voice;
        std::unique_ptr<qxSoundDecoder> decoder;
        qxEvent event{true};
        qxSoundHandle* handle = nullptr;
        // Taken under the device lock; atomic because WaitForLoaders reads it without that lock.
        std::atomic<bool> idle{true};
        std::atomic<bool> quit{false};
        std::unique_ptr<qxThread> thread;
    };

    static int32_t MixerThread(qxThreadHandle* self, void* param);
    static int32_t LoaderThread(qxThreadHandle* self, void* param);
    static void PullFromRing(void* user, uint8_t* out, int32_t bytes);
    void LoadOneShot(LoaderSlot& slot);
    // A fire-and-forget sound, 3-D when a position is given.
    void StartOneShot(qxSoundRequest& request, const qxVector3* position, float minDistance, float maxDistance,
                      float volume, qxSoundHandle* handle);
    // The first idle slot, or null; under the device lock.
    LoaderSlot* TakeLoaderSlot();
    qxSoundData* FindOrDecode(const qxString& name, qxSoundDecoder& decoder);
    // Frees the first cache entry no instance uses (at most one per call).
    void FreeOneUnusedEntry();
    bool OpenOutput(qxPcmOutputKind kind);

    const qxPcmOutputKind m_outputKind;
    std::unique_ptr<qxPcmOutput> m_output;
    qxOutputRing m_ring{kRingBytes};
    int32_t m_writePosition = 0;

    std::vector<CacheEntry> m_cache;
    std::vector<qxSoundInstance*> m_voices;
    std::vector<OneShot> m_oneShots;
    qxLock m_deviceLock;
    std::array<LoaderSlot, kLoaderCount> m_loaders;
    std::mutex m_idleMutex;
    std::condition_variable m_idleChanged;

    std::atomic<bool> m_mixerRunning{false};
    std::unique_ptr<qxThread> m_mixerThread;
    qxMixer m_mixer;

    qxVector3 m_listenerPosition;
    qxMatrix3 m_listenerRotation;
    qxVector3 m_listenerVelocity;
};
