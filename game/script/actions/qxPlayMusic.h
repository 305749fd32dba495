// qxPlayMusic: streams a music file that follows the entity its starter reports, and fades it out on reset.
// The music plays in 2-D while the entity is the player's own body (or nothing is reported) and in 3-D at the
// entity otherwise. A trigger while the music plays or still fades out changes nothing.
#pragma once

#include "base/qxString.h"
#include "script/machinery/qxTrigger.h"

#include <cstdint>

class qxAudioDevice;
class qxSoundInstance;
struct qxStepPayload;

class qxPlayMusic : public qxTrigger
{
    QX_DECLARE_CLASS(qxPlayMusic)
    QX_DECLARE_MESSAGE_MAP(qxPlayMusic, qxTrigger)

  public:
    // How the music plays.
    static constexpr int32_t kNotPlaced = -1;
    static constexpr int32_t kPlaced2D = 0;
    static constexpr int32_t kPlaced3D = 1;
    // The 3-D music's distances and its share of the volume.
    static constexpr float kNearDistance = 100.0f;
    static constexpr float kFarDistance = 1000.0f;
    static constexpr float kVolume3D = 0.5f;

    explicit qxPlayMusic(qxScriptServices* services = nullptr);
    // The stream ends with the action.
    ~qxPlayMusic() override;

    // While enabled: mirrors; with no stream, starts one (looping, in the music group) for the sender; fires
    // the targets.
    virtual void Trigger(int32_t sender);
    // Places the playing music, or fades the music out after a reset (volume per second).
    virtual void Update(float seconds);
    // The music is no longer wanted: it fades out, or stops at once with immediateStop.
    virtual void Reset();
    // The stream goes at once with the object.
    void OnDestroy() override;

    qxSoundInstance* GetMusicInstance() const { return m_music; }
    bool IsActive() const { return active != 0; }
    int32_t GetPlacement() const { return placement; }

    qxString musicName;
    // The playing volume, also the fade-out rate per second
    float volume = 1.0f;
    // Not saved (the editor alone sets it): stop at once on reset instead of fading.
    uint8_t immediateStop = 0;

  protected:
    void Transfer(qxDumpFields& fields) override;

  private:
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&);
    void OnUpdate(const qxStepPayload& step, const qxMessageContext&);
    void OnReset();
    void ReleaseMusic();
    void Place();

    qxSoundInstance* m_music = nullptr;
    qxAudioDevice* m_device = nullptr;
    uint8_t active = 0;
    int32_t sourceTrigger = 0;
    int32_t placement = kNotPlaced;
};
