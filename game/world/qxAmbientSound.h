// qxAmbientSound: the sound of a "SOUND" spot of the world file. The files "Audio\Ambient\<name>*.WAV" are its
// sounds: one file loops for ever around the spot; several take turns as one-shots, a random one now and then
// (5 to 10 s after the last one ended) while the camera is within the far distance.
#pragma once

#include "audio/qxSoundHandle.h"
#include "base/qxString.h"
#include "base/qxVector3.h"
#include "core/qxMessageMap.h"
#include "core/qxMessageReceiver.h"
#include "core/qxTypedObject.h"

#include <vector>

class qxAudioDevice;
class qxSoundInstance;
class qxWorldHost;
struct qxStepPayload;

class qxAmbientSound : public qxMessageReceiver, public qxSoundHandle
{
    QX_DECLARE_CLASS(qxAmbientSound)
    QX_DECLARE_MESSAGE_MAP(qxAmbientSound, qxMessageReceiver)

  public:
    // While a one-shot plays the countdown waits here; the sound's end sets the real pause.
    static constexpr float kWaiting = 1.0e7f;
    static constexpr float kMinPause = 5.0f;
    static constexpr float kMaxPause = 10.0f;

    // Without a device the sound stays silent; the host's camera decides when one-shots play.
    qxAmbientSound(qxAudioDevice* audio, qxWorldHost* host);
    ~qxAmbientSound() override;

    qxAmbientSound(const qxAmbientSound&) = delete;
    qxAmbientSound& operator=(const qxAmbientSound&) = delete;

    // Lists the files (position and distances must be set first); exactly one file becomes a looping 3-D voice
    // at the position with distances (near, far). Countdown 0.
    void SetSound(const qxString& name);
    // One update of h seconds: the countdown of a one-shot sound, and the one-shot when it is due and the
    // camera is near.
    void Step(float h);
    // The one-shot ended: the next may come in 5 to 10 s.
    void OnFinished() override;

    const std::vector<qxString>& GetFiles() const { return m_files; }
    qxSoundInstance* GetLoop() const { return m_loop; }
    float GetCountdown() const { return m_countdown; }

    qxString soundName;
    qxVector3 position;
    float nearDistance = 0.0f;
    float farDistance = 0.0f;

  private:
    void OnUpdate(const qxStepPayload& step, const qxMessageContext& context);

    qxAudioDevice* m_audio = nullptr;
    qxWorldHost* m_host = nullptr;
    qxSoundInstance* m_loop = nullptr; // the device's voice, released with the sound
    std::vector<qxString> m_files;
    float m_countdown = 0.0f;
};
