// qxHitSoundExtension: the sound a named object makes when it is knocked loose (wood, phone, lamp post,
// parking meter, metal, traffic light, leaves, cone). The world makes the eight of them once and shares each
// among all objects of its kind, so it is never chainable; at most one of its voices starts per frame, so a
// row of posts knocked at once does not play a row of sounds.
#pragma once

#include "base/qxString.h"
#include "world/qxObjectExtension.h"

#include <cstdint>
#include <functional>
#include <vector>

class qxAudioDevice;
class qxSoundInstance;

class qxHitSoundExtension : public qxObjectExtension
{
  public:
    static constexpr int32_t kVoices = 8;
    static constexpr float kMinDistance = 25.0f;
    static constexpr float kMaxDistance = 250.0f;

    // Eight 3-D voices of files matching "Audio\<name>*.WAV", each picked at random; "<name> not found"
    // when none matches (it stays silent). The frame number tells which frame a hit comes in.
    qxHitSoundExtension(const qxString& name, qxAudioDevice* audio, std::function<int32_t()> frameNumber);
    ~qxHitSoundExtension() override;

    // Plays the next voice at the position, unless one started in this frame already.
    void OnHit(const qxVector3& position) override;

    int32_t GetVoiceCount() const { return static_cast<int32_t>(m_voices.size()); }
    qxSoundInstance* GetVoice(int32_t index) const { return m_voices[static_cast<size_t>(index)]; }
    int32_t GetNextVoice() const { return m_nextVoice; }

  private:
    qxAudioDevice* m_audio;
    std::function<int32_t()> m_frameNumber;
    std::vector<qxSoundInstance*> m_voices; // released through the device
    int32_t m_nextVoice = 0;
    int32_t m_lastFrame = 0;
};
