// qxCreateSound: plays a sound picked at random from the files matching a name pattern, in 2-D or in 3-D at
// a point or at an entity, once or looping. A looping sound follows its anchor, and stays the action's until a
// qxDestroySound takes it or the action goes; firing again ends the loop it had before, so no loop is ever left
// playing that nothing can stop.
#pragma once

#include "base/qxString.h"
#include "base/qxVector3.h"
#include "script/machinery/qxTrigger.h"

#include <cstdint>

class qxAudioDevice;
class qxSoundInstance;
struct qxGetTriggerSound;

class qxCreateSound : public qxTrigger
{
    QX_DECLARE_CLASS(qxCreateSound)
    QX_DECLARE_MESSAGE_MAP(qxCreateSound, qxTrigger)

  public:
    explicit qxCreateSound(qxScriptServices* services = nullptr);
    // A loop still held ends with the action.
    ~qxCreateSound() override;

    // While enabled: mirrors, plays one of the matching files (nothing when none matches) and fires the
    // targets with the sender.
    virtual void Trigger(int32_t sender);
    // Keeps a looping 3-D sound at its anchor.
    virtual void Update();
    // Releases the loop, then the object goes.
    void OnDestroy() override;

    // Where the sound plays: offset alone, or offset in the frame of the anchor's last reported entity when
    // that entity says where it is. False (position = offset) when there is no such entity.
    bool AnchorPosition(qxVector3& position) const;
    // The looping instance held now; null when none.
    qxSoundInstance* GetLoopInstance() const { return m_loop; }

    // A trigger whose last reported entity carries the sound
    int32_t anchorTrigger = 0;
    // A file pattern under "Audio\\" (may hold * and ?)
    qxString soundName;
    // Play in 3-D
    uint8_t spatial = 0;
    // Position in the anchor's frame, or in the world without an anchor
    qxVector3 offset;
    // 3-D full-volume distance
    float minDistance = 100.0f;
    // 3-D distance of silence
    float maxDistance = 1000.0f;
    uint8_t looped = 0;
    // One-shot sounds use the profile's effects volume setting itself
    uint8_t specialVolume = 0;

  protected:
    void Transfer(qxDumpFields& fields) override;

  private:
    void OnTrigger(const qxTriggerMessage* message, const qxMessageContext&);
    void OnUpdate();
    void OnGetSound(qxGetTriggerSound& query, const qxMessageContext&);
    void ReleaseLoop();

    // Not saved: the loop started last and the device that made it.
    qxSoundInstance* m_loop = nullptr;
    qxAudioDevice* m_loopDevice = nullptr;
    // The refused pattern is named once, not on every firing.
    uint8_t m_patternRefused = 0;
};
