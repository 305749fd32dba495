// qxSoundInstance: one playable sound as game code holds it (an engine loop, a horn, music). Its loudness
// follows its volume group; it owns one mixer channel over shared decoded data or a streaming ring, and is
// either 2-D (volume and pan set directly) or 3-D (both computed from its place seen by the listener).
#pragma once

#include "audio/qxMixChannel.h"
#include "audio/qxVolumeNode.h"
#include "base/qxVector3.h"

#include <memory>

class DS8Audio;
class qxSoundStream;
struct qxSoundData;

struct qxSound3D
{
    qxVector3 position;
    qxVector3 velocity; // stored, not used
    float minDistance = 0.0f;
    float maxDistance = 1.0f;
    float maxDistanceSq = 1.0f;
};

class qxSoundInstance : public qxVolumeNode
{
  public:
    explicit qxSoundInstance(DS8Audio* device);
    // Leaves the mixer, stops the streaming thread and waits for it, gives the data back and leaves the
    // volume group.
    ~qxSoundInstance() override;

    // Limited to 0..1; the effective volume is this times the group's effective volume.
    void SetVolume(float volume) override;
    // The own volume.
    float GetVolume() override;

    // The same data (use count + 1) with default volume, pitch and priority; 3-D when this one is, with a
    // default block. The device does not list it: release it with delete.
    qxSoundInstance* Clone();
    // Playing again while playing only changes the loop setting.
    void Play(bool loop);
    // The position stays where it was.
    void Stop();
    void Rewind();
    void StopAndRewind();
    // Limited to 0.1..10.
    void SetPitch(float pitch);
    void SetIgnoreTimeScale(bool ignore);
    // Higher priorities are mixed first when more voices play than the mixer mixes.
    void SetPriority(float priority);
    // Limited to the sound (a NaN counts as 0).
    void SetPosition(float seconds);
    float GetPosition();
    float GetLength();
    bool IsPlaying();
    void Disable3D();
    void Enable3D();
    // Limited to -1..1; ignored for a 3-D instance.
    void SetPan(float pan);
    void Set3DDistances(float minDistance, float maxDistance);
    void Get3DDistances(float& minDistance, float& maxDistance);
    void Set3DPosition(const qxVector3& position);
    void Set3DVelocity(const qxVector3& velocity);

    // The device's side.
    void AttachData(qxSoundData* data);
    qxMixChannel& Channel() { return m_channel; }
    float EffectiveVolume() const { return m_effectiveVolume; }
    void SetEffectiveVolume(float volume) { m_effectiveVolume = volume; }
    float Pitch() const { return m_pitch; }
    const qxSound3D* Block3D() const { return m_3d.get(); }
    qxSoundStream* Stream() const { return m_stream.get(); }
    void SetStream(std::unique_ptr<qxSoundStream> stream);

  private:
    DS8Audio* const m_device;
    qxMixChannel m_channel;
    std::unique_ptr<qxSoundStream> m_stream;
    float m_effectiveVolume = 1.0f;
    float m_pitch = 1.0f;
    std::unique_ptr<qxSound3D> m_3d;
};
