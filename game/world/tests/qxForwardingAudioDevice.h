// A test audio device that hands every call to a real, silent one; tests derive from it and note only the
// calls they look at, calling the base to keep the sound behaving as in the game.
#pragma once

#include "audio/DS8Audio.h"

// Wraps a DS8Audio member instead of deriving from it, so a test can override single calls while
// the rest pass through with arguments and results unchanged. Whatever m_real calls on itself
// while serving a request stays inside it and does not come back through a derived override, so a
// test sees just the calls made on the wrapper. An override that leaves out the base call keeps
// m_real from learning of that call, and later calls then work on a different state.
class qxForwardingAudioDevice : public qxAudioDevice
{
  public:
    bool Init(const qxAudioSettings* settings, void* window) override { return m_real.Init(settings, window); }
    void Update(float step) override { m_real.Update(step); }
    void SetMaxVoices(int32_t count) override { m_real.SetMaxVoices(count); }
    qxSoundInstance* CreateVoice(qxSoundRequest& request) override { return m_real.CreateVoice(request); }
    // Takes instances that came from m_real, since CreateVoice returns its pointer unwrapped.
    void ReleaseVoice(qxSoundInstance* instance) override { m_real.ReleaseVoice(instance); }
    void PlayOneShot3D(qxSoundRequest& request, const qxVector3& position, float minDistance, float maxDistance,
                       float volume, qxSoundHandle* handle) override
    {
        m_real.PlayOneShot3D(request, position, minDistance, maxDistance, volume, handle);
    }
    void PlayOneShot(qxSoundRequest& request, float volume, qxSoundHandle* handle) override
    {
        m_real.PlayOneShot(request, volume, handle);
    }
    void DetachHandle(qxSoundHandle* handle) override { m_real.DetachHandle(handle); }
    void SetActive(float active) override { m_real.SetActive(active); }
    void SetTimeScale(float scale) override { m_real.SetTimeScale(scale); }
    void SetListenerPosition(const qxVector3& position) override { m_real.SetListenerPosition(position); }
    void SetListenerOrientation(const qxQuaternion& orientation) override
    {
        m_real.SetListenerOrientation(orientation);
    }
    void SetListenerVelocity(const qxVector3& velocity) override { m_real.SetListenerVelocity(velocity); }
    void SetSoundFactory(qxSoundFactory* sounds) override { m_real.SetSoundFactory(sounds); }
    // The request goes on by reference, so what m_real writes into it reaches the caller directly.
    bool ResolveSound(const qxString& name, qxSoundRequest& request) override
    {
        return m_real.ResolveSound(name, request);
    }
    qxSoundInstance* CreateSound(const qxString& name, bool is3D, bool streamed, bool flag) override
    {
        return m_real.CreateSound(name, is3D, streamed, flag);
    }
    void PlaySound(const qxString& name, float volume, qxSoundHandle* handle) override
    {
        m_real.PlaySound(name, volume, handle);
    }
    void PlaySound3D(const qxString& name, const qxVector3& position, float minDistance, float maxDistance,
                     float volume, qxSoundHandle* handle) override
    {
        m_real.PlaySound3D(name, position, minDistance, maxDistance, volume, handle);
    }
    // The reference points into m_real's side, not to a copy, so it must not be used after this
    // wrapper is destroyed.
    qxVolumeGroups& Volumes() override { return m_real.Volumes(); }

  private:
    // Private, so derived devices reach it through the base methods alone; it is built and
    // destroyed with the wrapper.
    DS8Audio m_real{qxPcmOutputKind::SilentManual};
};
