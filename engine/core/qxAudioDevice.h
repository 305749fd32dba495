// qxAudioDevice: the engine's one audio device as game code sees it: voices it keeps, fire-and-forget
// sounds, the listener, and the helpers that turn a short sound name into a playable sound.
#pragma once

#include "base/qxQuaternion.h"
#include "base/qxString.h"
#include "base/qxVector3.h"

#include <cstdint>

class qxSoundHandle;
class qxSoundLoader;
template <typename Loader> class qxLoaderFactory;
using qxSoundFactory = qxLoaderFactory<qxSoundLoader>;
class qxSoundInstance;
struct qxVolumeGroups;
struct qxSoundRequest;

// What Init receives besides the window; the device reads nothing from it.
struct qxAudioSettings
{
};

class qxAudioDevice
{
  public:
    virtual ~qxAudioDevice() = default;

    // The window is the platform's handle, kept only for interfaces that tie sound to a window.
    virtual bool Init(const qxAudioSettings* settings, void* window) = 0;
    // Housekeeping once per engine frame.
    virtual void Update(float step) = 0;
    // How many voices the mixer mixes; the others advance silently.
    virtual void SetMaxVoices(int32_t count) = 0;
    // A voice the caller owns (release it with ReleaseVoice). A streamed request's decoder goes to the
    // voice's streaming thread.
    virtual qxSoundInstance* CreateVoice(qxSoundRequest& request) = 0;
    // Stops and deletes the voice.
    virtual void ReleaseVoice(qxSoundInstance* instance) = 0;
    // Fire-and-forget sounds: the device takes the request's decoder in every case.
    virtual void PlayOneShot3D(qxSoundRequest& request, const qxVector3& position, float minDistance, float maxDistance,
                               float volume, qxSoundHandle* handle) = 0;
    virtual void PlayOneShot(qxSoundRequest& request, float volume, qxSoundHandle* handle) = 0;
    // The device never touches this handle again.
    virtual void DetachHandle(qxSoundHandle* handle) = 0;
    // 0 pauses the mixing of every voice (voices keep advancing in time); anything else resumes it.
    virtual void SetActive(float active) = 0;
    // Playback rate factor for every voice that does not ignore time scale (slow motion).
    virtual void SetTimeScale(float scale) = 0;

    virtual void SetListenerPosition(const qxVector3& position) = 0;
    virtual void SetListenerOrientation(const qxQuaternion& orientation) = 0;
    virtual void SetListenerVelocity(const qxVector3& velocity) = 0;

    // The engine frame's hooks around rendering; a device with nothing to do there leaves them empty.
    virtual void BeforeRender() {}
    virtual void AfterPresent() {}

    // The factory sound names are resolved and decoded through: the engine hands over its own when it is given
    // the device (null gives the device back its own). A device that resolves no names ignores it.
    virtual void SetSoundFactory(qxSoundFactory*) {}
    // The request's name becomes the sound factory's resolution of the name and its decoder the one the
    // extension picks. True when a loader was found (even if its decoder then fails on the file).
    virtual bool ResolveSound(const qxString& name, qxSoundRequest& request) = 0;
    // Never null: a sound that cannot be resolved becomes one second of silence ("Default").
    virtual qxSoundInstance* CreateSound(const qxString& name, bool is3D, bool streamed, bool flag) = 0;
    // Nothing at all when volume <= 0, and nothing when the name does not resolve.
    virtual void PlaySound(const qxString& name, float volume, qxSoundHandle* handle) = 0;
    virtual void PlaySound3D(const qxString& name, const qxVector3& position, float minDistance, float maxDistance,
                             float volume, qxSoundHandle* handle) = 0;

    // The game's volume groups (audio/qxVolumeGroup.h), one set for each device, living as long as it.
    virtual qxVolumeGroups& Volumes() = 0;
};
